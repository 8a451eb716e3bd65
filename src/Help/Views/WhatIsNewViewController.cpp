/*
 * Builds a full-window screen from widgets placed by hand and leaves the decisions to the
 * presenter in `output`. Loading creates the widgets at zero opacity and ends by telling the
 * presenter that the view is ready, and the presenter may answer within that same call with
 * showMessages or close. showMessages fills the list and starts the fade-in. The button, the
 * arrow, Enter and cancelFromKeyboard all lead to the presenter's didTapContinue, which calls
 * close back at most once.
 */
#include "WhatIsNewViewController.hpp"

#include "Commons/Views/KitText.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "HelpImages.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace fleet {

namespace {

// The bullet: a ring in the base colour.
class RingView final : public QWidget {
public:
    explicit RingView(QColor color, QWidget* parent) : QWidget(parent), color_(std::move(color))
    {
        setFixedSize(12, 12);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(color_, 2));
        // The 2-pixel pen is centred on the outline, so the circle is drawn one pixel inside the
        // widget: 10 across in a 12-pixel square, with the stroke just reaching the edge instead
        // of being clipped.
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }

private:
    QColor color_;
};

} // namespace

void WhatIsNewViewController::viewDidLoad()
{
    auto* root = view();
    setScreenBackground(*root, Qt::white);
    root->setAccessibleName(text(texts_, "WHAT_IS_NEW_TITLE"));
    // Keeps the empty screen from flashing up; only showMessages raises the opacity again.
    setAlpha(*root, 0);

    headerView = new QWidget(root);
    stars_ = new QLabel(headerView);
    stars_->setScaledContents(true);
    mars_ = new QLabel(headerView);
    mars_->setScaledContents(true);
    astronaut_ = new QLabel(headerView);
    // The astronaut has a fixed size, so its picture is set once here. The stars and mars depend
    // on the window's width and get theirs in layout.
    astronaut_->setPixmap(helpImage(QStringLiteral("astronaut"), root->devicePixelRatioF(), {172, 172}));

    tableView = new QScrollArea(root);
    tableView->setFrameShape(QFrame::NoFrame);
    tableView->setWidgetResizable(true);
    tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list scrolls by keys, so a screen reader meets it too.
    tableView->setAccessibleName(root->accessibleName());
    list_ = new QWidget;
    setScreenBackground(*list_, Qt::white);
    auto* column = new QVBoxLayout(list_);
    column->setContentsMargins(24, 48, 24, 24);
    column->setSpacing(24);
    titleLabel = makeLabel(systemFont(20, QFont::DemiBold), namedQColor("dark_gray_5"), list_);
    titleLabel->setText(text(texts_, "WHAT_IS_NEW_TITLE"));
    column->addWidget(titleLabel);
    // Takes up the spare height so that the title and rows stay at the top. showMessages inserts
    // its rows before this stretch.
    column->addStretch(1);
    // The scroll area takes ownership of the list, which was created without a parent.
    tableView->setWidget(list_);

    continueButton = new TextButton(root);
    continueButton->setText(text(texts_, "WHAT_IS_NEW_CONTINUE"));
    continueButton->setAccessibleName(continueButton->text());
    continueButton->setFont(systemFont(13, QFont::DemiBold));
    continueButton->setTitleColor(baseColor(*root));
    continueButton->setFocusPolicy(Qt::StrongFocus);
    auto* arrow = new TextButton(root);
    arrow->setIcon(QIcon(helpImage(QStringLiteral("arrow_next"), root->devicePixelRatioF(), {16, 16})));
    arrow->setIconSize({16, 16});
    arrow->setAccessibleName(continueButton->text());
    // The arrow does the same as the button beside it, so it is left out of the focus order and
    // the keyboard meets the action once.
    arrow->setFocusPolicy(Qt::NoFocus);
    arrowButton = arrow;
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(continueButton), arrowButton.data()})
        QObject::connect(button, &QAbstractButton::clicked, root, [this] {
            if (output)
                output->didTapContinue();
        });
    installEventHandler(*root, [this](QEvent& event) {
        if (event.type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent&>(event).key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        if (output)
            output->didTapContinue();
        // Returning true consumes the key; all other events return false and go on to their usual
        // handling.
        return true;
    });
    closeOnEscape();
    onResize(*root, [this] { layout(); });
    layout();
    // Has to come last: the presenter can call showMessages before this returns, and that needs
    // the list, its column layout and the button.
    if (output)
        output->viewIsReady();
}

// Places everything from the view's current size, at loading and on each resize. At 390 by 800 the
// header is 340 high, the list runs from 340 to 752 and the footer fills the last 48.
void WhatIsNewViewController::layout()
{
    auto* root = view();
    const int width = root->width();
    const int headerHeight = 20 + qRound(0.4 * root->height());
    headerView->setGeometry(0, 0, width, headerHeight);
    const QSize size(width, headerHeight);
    // The label still has the size of the previous layout here, so the pictures are rendered again
    // only when the header's size changed. The test must stay ahead of the setGeometry below,
    // which makes the two sizes equal.
    if (stars_->size() != size) {
        stars_->setPixmap(helpImage(QStringLiteral("stars"), root->devicePixelRatioF(), size));
        mars_->setPixmap(helpImage(QStringLiteral("mars"), root->devicePixelRatioF(), {width, width * 3 / 10}));
    }
    stars_->setGeometry(0, 0, width, headerHeight);
    // Starts 50 pixels above the header's bottom edge; whatever is taller is clipped by the
    // header. At a width of 390 the picture is 117 high and its top 50 rows show.
    mars_->setGeometry(0, headerHeight - 50, width, width * 3 / 10);
    astronaut_->setGeometry((width - 172) / 2, (headerHeight - 172) / 2, 172, 172);
    astronaut_->raise();
    const int footerTop = root->height() - footerHeight;
    // In a very short window the header and footer overlap, and the list gets height 0 rather than
    // a negative one: at height 100 the header ends at 60 but the footer starts at 52.
    tableView->setGeometry(0, headerHeight, width, std::max(0, footerTop - headerHeight));
    const int arrowLeft = width - 16 - 16;
    arrowButton->setGeometry(arrowLeft, footerTop + (footerHeight - 16) / 2, 16, 16);
    const int buttonWidth = continueButton->sizeHint().width() + 16;
    continueButton->setGeometry(arrowLeft - 16 - buttonWidth, footerTop, buttonWidth, footerHeight);
}

void WhatIsNewViewController::showMessages(const std::vector<std::string>& messages)
{
    auto* column = static_cast<QVBoxLayout*>(list_->layout());
    const QColor ring = baseColor(*view());
    // Position 0 of the column is the title, so the rows go in from 1 on, in order and ahead of
    // the stretch.
    int index = 1;
    for (const auto& message : messages) {
        auto* row = new QWidget(list_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        auto* bullet = new RingView(ring, row);
        line->addWidget(bullet, 0, Qt::AlignTop);
        auto* label = makeLabel(systemFont(15), namedQColor("dark_gray_5"), row);
        // Without this QLabel would guess the format, and a message that looks like markup would
        // be shown as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setText(text(message));
        line->addWidget(label, 1);
        messageLabels.push_back(label);
        column->insertWidget(index++, row);
    }
    continueButton->setFocus(Qt::OtherFocusReason);
    // The animation deletes itself when it ends, so nothing keeps a pointer to it.
    alphaAnimation(*view(), 1, fadeInMs)->start(QAbstractAnimation::DeleteWhenStopped);
}

void WhatIsNewViewController::close()
{
    // Also when the screen finishes while it is still being presented: the dismissal waits for
    // the presentation to end.
    QTimer::singleShot(0, view(), [weak = weak_from_this()] {
        // The controller may be gone by the time the queued call runs; the weak pointer neither
        // keeps it alive nor lets the call touch it afterwards.
        auto self = weak.lock();
        if (!self)
            return;
        if (auto presenting = self->presentingViewController())
            presenting->dismiss(true);
    });
}

void WhatIsNewViewController::viewDidAppear()
{
    // The keys go to the screen that covers the window, not to the tabs under it.
    if (continueButton)
        continueButton->setFocus(Qt::OtherFocusReason);
}

// Takes the same path as the button, so leaving by the keyboard also marks the version as shown.
void WhatIsNewViewController::cancelFromKeyboard()
{
    if (output)
        output->didTapContinue();
}

} // namespace fleet
