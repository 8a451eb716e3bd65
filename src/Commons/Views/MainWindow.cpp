#include "MainWindow.hpp"

#include "Commons/Views/Accessibility.hpp"
#include "Commons/Views/FocusRing.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Commons/Views/ViewHelpers.hpp"

#include <QApplication>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QWidget>

namespace fleet {

MainWindow::MainWindow(const Theme& theme, QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Nexolt Fleet"));
    installKitAccessibility();
    installFocusRing();
    applyKitPalette(*this, theme);
    // A window that gains a child drawn through the GPU (the web sign-in page) after Qt made
    // its native window has that window made anew: it vanishes and comes back re-centred. A
    // hidden such child from the start has it made once, ready for one. A platform without
    // OpenGL (offscreen), or one whose web pages draw in software, has no such children and
    // needs none.
    if (QOpenGLContext probe; !webPagesDrawInSoftware() && probe.create()) {
        auto* gpuReady = new QOpenGLWidget(this);
        gpuReady->setObjectName(QStringLiteral("gpuReady"));
        gpuReady->setAttribute(Qt::WA_DontShowOnScreen);
        gpuReady->hide();
    }
    auto* root = new QWidget(this);
    root->setObjectName(QStringLiteral("root"));
    root->setAutoFillBackground(true);
    setCentralWidget(root);
    resize(defaultWidth, defaultHeight);
    // Presses reach the widget under the pointer, not the window: the window watches them
    // on their way.
    qApp->installEventFilter(this);
}

void MainWindow::chooseWebPageRenderer()
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        return;
    QOpenGLContext context;
    if (!context.create())
        return;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        return;
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QByteArray renderer = QByteArray(name ? name : "").toLower();
    context.doneCurrent();
    if (renderer.contains("llvmpipe") || renderer.contains("softpipe") || renderer.contains("software") ||
        renderer.contains("swiftshader"))
        qputenv("QT_QUICK_BACKEND", "software");
}

void MainWindow::letScreenReadersReadWebPages()
{
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
}

bool MainWindow::webPagesDrawInSoftware()
{
    return qEnvironmentVariable("QT_QUICK_BACKEND") == QLatin1String("software");
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::KeyPress)
        return false;
    // A key event may be sent to an object that is being destroyed (a web view hands the
    // focus on from its destructor): the key's receiver is never touched, only whose window
    // is active.
    if (type == QEvent::KeyPress) {
        if (QApplication::activeWindow() == this)
            lastInput_.isPointer = false;
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return false;
    lastInput_ = {true, static_cast<QMouseEvent*>(event)->globalPosition().toPoint(), widget};
    return false;
}

MainWindow::~MainWindow()
{
    // The screens go first, deleting their widgets while the window still holds them.
    root_.reset();
}

void MainWindow::setRootViewController(std::shared_ptr<ViewController> controller)
{
    if (root_ && root_->isViewLoaded()) {
        root_->viewWillDisappear();
        root_->view()->hide();
        root_->viewDidDisappear();
    }
    root_ = std::move(controller);
    if (!root_)
        return;
    QWidget* view = root_->view();
    view->setParent(centralWidget());
    fillParent(view);
    view->lower();
    root_->viewWillAppear();
    view->show();
    root_->viewDidAppear();
}

} // namespace fleet
