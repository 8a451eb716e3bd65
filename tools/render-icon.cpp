// Renders the app's scalable icon into the PNG sizes the icon theme keeps, at build time:
// render-icon SVG OUTPUT-FOLDER SIZE… writes OUTPUT-FOLDER/<size>x<size>/com.nexolt.fleet.png.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

// Loads the SVG once and draws it afresh for each size into its own square image, saved under a
// folder named after that size. The first bad size or failed save ends the run, leaving the
// earlier sizes on disk.
int main(int argc, char* argv[])
{
    // QGuiApplication picks its platform plugin when constructed, so this must come first;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: render-icon SVG OUTPUT-FOLDER SIZE...\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render-icon: %s is not a readable SVG\n", argv[1]);
        return 1;
    }
    const QString base = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        // toInt gives 0 for text that is not a number, so the range check refuses that too.
        const int size = QString::fromLocal8Bit(argv[i]).toInt();
        if (size <= 0 || size > 1024)
            return 2;
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialised pixels, which would show wherever the icon does not
        // paint.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        const QString folder = QStringLiteral("%1/%2x%2").arg(base).arg(size);
        QDir().mkpath(folder);
        if (!image.save(folder + QStringLiteral("/com.nexolt.fleet.png")))
            return 1;
    }
    return 0;
}
