/*
 * Runs the tutorial as two full-window pictures, each with its own button, of which one pair is
 * visible at a time. Both pairs are built up front, and page_ says which one is current. Buttons
 * and keys lead to showPage(), which switches visibility, lays the page out and moves the focus.
 * The last button hands over to output_, which ends the tutorial.
 */
#include "TutorialViewController.hpp"

#include "Commons/Views/KitText.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "HelpImages.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QKeySequence>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>

namespace fleet {

namespace {

// A bordered button: the title in 15 pt medium, 24 from the sides and 7 from the top and bottom.
class BorderedButton final : public QPushButton {
public:
    BorderedButton(QColor textColor, QColor borderColor, QWidget* parent)
        : QPushButton(parent), textColor_(std::move(textColor)), borderColor_(std::move(borderColor))
    {
        // Set before any measuring, because sizeHint() reads the font and layout() sizes the
        // button by that hint.
        setFont(systemFont(15, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
    }
    // Adds both side paddings to the measured title: a title 80 wide in a font 18 high gives 128
    // by 32.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 48, metrics.height() + 14};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(borderColor_, hasFocus() ? 2 : 1));
        painter.setBrush(Qt::NoBrush);
        // The inset of 1 leaves room for half of the focus pen, which is 2 wide, so the outline is
        // not clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
        painter.setPen(textColor_);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QColor textColor_;
    QColor borderColor_;
};

} // namespace

void TutorialViewController::viewDidLoad()
{
    auto* root = view();
    setScreenBackground(*root, Qt::white);
    for (int page = 0; page < TutorialPresenter::pageCount; ++page) {
        auto* picture = new QLabel(root);
        picture->setAlignment(Qt::AlignCenter);
        // Lets the label paint its palette's window colour around the picture; layout() picks that
        // colour.
        picture->setAutoFillBackground(true);
        pictures[page] = picture;
        // The last page gets translucent white borders and the finishing title, the other one the
        // base colour and "NEXT".
        const bool last = page + 1 == TutorialPresenter::pageCount;
        auto* button = last ? new BorderedButton(Qt::white, namedQColor("white_with_alpha_50"), root)
                            : new BorderedButton(baseColor(*root), baseColor(*root), root);
        button->setText(text(texts_, last ? "START_USING" : "NEXT"));
        button->setAccessibleName(button->text());
        button->setFocusPolicy(Qt::StrongFocus);
        // Going straight to page 1 is enough while there are two pages; more pages would need the
        // page's own successor here.
        QObject::connect(button, &QAbstractButton::clicked, root, [this, last] {
            if (!last)
                showPage(1);
            else if (output_)
                output_->didFinishTutorial();
        });
        buttons[page] = button;
    }
    // Shortcuts, so that the page buttons, which move the focus with the arrows, do not eat them.
    const auto turn = [this](int delta) {
        // At either end there is no neighbour, so the key does nothing and the pages do not wrap
        // round.
        auto page = delta > 0 ? TutorialPresenter::pageAfter(page_) : TutorialPresenter::pageBefore(page_);
        if (page)
            showPage(*page);
    };
    for (const auto& [key, delta] : {std::pair{Qt::Key_Right, 1}, std::pair{Qt::Key_PageDown, 1},
                                     std::pair{Qt::Key_Left, -1}, std::pair{Qt::Key_PageUp, -1}}) {
        auto* shortcut = new QShortcut(QKeySequence(key), root);
        // The keys work while the focus is on the root or one of its children, not while it is in
        // another window.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // Both the function and the step are copied, because these locals are gone by the time a
        // key is pressed.
        QObject::connect(shortcut, &QShortcut::activated, root, [turn, step = delta] { turn(step); });
    }
    closeOnEscape();
    onResize(*root, [this] { layout(); });
    showPage(0);
}

void TutorialViewController::showPage(int page)
{
    // An invalid page is ignored, which keeps page_ usable as an index into pictures and buttons.
    if (page < 0 || page >= TutorialPresenter::pageCount)
        return;
    page_ = page;
    for (int i = 0; i < TutorialPresenter::pageCount; ++i) {
        pictures[i]->setVisible(i == page);
        buttons[i]->setVisible(i == page);
    }
    view()->setAccessibleName(buttons[page]->text());
    layout();
    // Comes after the visibility change, since hiding the old button takes the focus away from it
    // and a hidden button could not hold it.
    buttons[page]->setFocus(Qt::OtherFocusReason);
}

// Places only the current page. The other one catches up when showPage() makes it current.
void TutorialViewController::layout()
{
    auto* root = view();
    auto* picture = pictures[page_].data();
    picture->setGeometry(root->rect());
    // The pictures are drawn for a tall screen: on a wide window the whole picture shows,
    // as high as the window, and its own background fills the sides.
    const QString name = QString::fromStdString(tutorialImageName(imageLanguage_, page_ + 1));
    // The tiny 2 by 2 drawing only tests whether the picture exists. If it does not, natural stays
    // invalid and the label keeps what it has.
    const QSize natural = helpImage(name, 1, {2, 2}).isNull() ? QSize() : QSize(1242, 2688);
    // The window size last drawn for is kept on the label, so turning pages at an unchanged size
    // does not scale the picture again.
    if (natural.isValid() && picture->property("shownFor").toSize() != root->size()) {
        // In a window of 1000 by 800 the picture becomes 369 by 800, leaving about 315 on each
        // side for the background.
        const QSize fitted = natural.scaled(root->size(), Qt::KeepAspectRatio);
        const QPixmap image = helpImage(name, root->devicePixelRatioF(), fitted);
        picture->setPixmap(image);
        QPalette palette = picture->palette();
        // The colour is sampled near the corner of the picture, so the sides continue its edge.
        palette.setColor(QPalette::Window, image.toImage().pixelColor(1, 1));
        picture->setPalette(palette);
        picture->setProperty("shownFor", root->size());
    }
    auto* button = buttons[page_].data();
    const QSize size = button->sizeHint();
    // Anchored 24 from the right and 32 from the bottom: a button of 128 by 32 in a 1000 by 800
    // window lands at 848, 736.
    button->setGeometry(root->width() - 24 - size.width(), root->height() - 32 - size.height(), size.width(),
                        size.height());
    // The picture covers the whole root, so the button must be stacked above it to be seen and
    // clicked.
    button->raise();
}

void TutorialViewController::cancelFromKeyboard()
{
    // With no handler set, Escape leaves the tutorial open.
    if (onCancel)
        onCancel();
}

} // namespace fleet
