/*
 * Shows a contact card inside a scrolling page and starts a support mail from it. viewDidLoad()
 * creates the widgets once, and layout() then positions them by hand on every resize, measuring
 * the wrapped texts to find the card's height. The page is made at least as tall as the window and
 * scrolls only when the card needs more. Closing undoes whichever way the screen was opened.
 */
#include "HelpViewController.hpp"

#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/NavigationController.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Help/HelpContent.hpp"
#include "HelpImages.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

namespace fleet {

namespace {

// The request button: a white outline with a white title on the card.
class OutlineButton final : public QPushButton {
public:
    explicit OutlineButton(QWidget* parent) : QPushButton(parent) { setCursor(Qt::PointingHandCursor); }

protected:
    // Paints the whole button itself, without the native style, so the hover, pressed and focus
    // looks must all be drawn here.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = Qt::white;
        // Pressed wins over hover: 25 percent white while down, 12 percent under the mouse,
        // otherwise clear so that the card's colour shows through.
        fill.setAlphaF(isDown() ? 0.25 : (underMouse() ? 0.12 : 0));
        painter.setBrush(fill);
        painter.setPen(QPen(Qt::white, hasFocus() ? 2 : 1));
        // The pen is centred on the path, so an inset of 1 keeps even the focus outline, 2 wide,
        // inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
        painter.setPen(Qt::white);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

void HelpViewController::viewDidLoad()
{
    auto* root = view();
    setScreenBackground(*root, Qt::white);
    root->setAccessibleName(text(texts_, "help_tolvar_title"));

    scrollView = new QScrollArea(root);
    scrollView->setFrameShape(QFrame::NoFrame);
    scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page scrolls by keys, so a screen reader meets it too.
    scrollView->setAccessibleName(root->accessibleName());
    // Created without a parent because setWidget() takes ownership. The scroll area is not told to
    // resize it, so layout() has to set its size.
    container_ = new QWidget;
    setScreenBackground(*container_, Qt::white);
    scrollView->setWidget(container_);

    auto* close = new ImageButton(container_);
    close->setImage(
        QPixmap::fromImage(IconFontLoader().image(IconFontCode::cross, Qt::black, std::nullopt, std::nullopt, 18)));
    close->setAccessibleName(text(texts_, "CLOSE"));
    close->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(close, &QAbstractButton::clicked, root, [this] { closeModule(); });
    closeButton = close;

    cardView = new View(container_);
    // cardView is declared as a plain QWidget, and the casts reach the setters of View. They hold
    // because the object was created as a View just above.
    static_cast<View*>(cardView.data())->setBackgroundColor(baseColor(*root));
    static_cast<View*>(cardView.data())->setCornerRadius(8);
    logoImageView = new QLabel(cardView);
    logoImageView->setPixmap(helpImage(QStringLiteral("logo_tolvar"), root->devicePixelRatioF()));
    titleLabel = makeLabel(systemFont(24, QFont::Bold), Qt::white, cardView);
    descriptionLabel = makeLabel(systemFont(16, QFont::Bold), Qt::white, cardView);
    for (QLabel* label : {titleLabel.data(), descriptionLabel.data()}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    titleLabel->setText(text(texts_, "help_tolvar_title"));
    descriptionLabel->setText(text(texts_, "help_tolvar_description"));
    auto* request = new OutlineButton(cardView);
    request->setText(text(texts_, "help_request_manager"));
    request->setAccessibleName(request->text());
    request->setFont(systemFont(16, QFont::Medium));
    request->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(request, &QAbstractButton::clicked, root, [this] { requestManager(); });
    requestManagerButton = request;

    closeOnEscape();
    onResize(*root, [this] { layout(); });
    layout();
    // Focus starts on the mail request, so the keyboard can trigger it without tabbing past the
    // cross.
    requestManagerButton->setFocus(Qt::OtherFocusReason);
}

void HelpViewController::layout()
{
    auto* root = view();
    scrollView->setGeometry(root->rect());
    // The horizontal bar is switched off, so content under a visible vertical bar could not be
    // scrolled into view. Its width is taken off first.
    const int width =
        root->width() - (scrollView->verticalScrollBar()->isVisible() ? scrollView->verticalScrollBar()->width() : 0);
    closeButton->setGeometry(width - 65, 0, 65, 55);
    // The card is 16 narrower than the page (at most a readable column), its texts 32 narrower.
    const int cardWidth = std::min(width - 16, 640);
    // A page 1000 wide gives a card of 640 with texts of 608, starting at x = 180. One 400 wide
    // gives 384 and 352, starting at 8.
    const int inner = cardWidth - 32;
    // The logical size is used, so the logo takes the same room at any pixel ratio. If the logo
    // has no picture, its height is 0 and the title starts at 24 + 0 + 12 = 36.
    const QSize logo = logoImageView->pixmap().deviceIndependentSize().toSize();
    logoImageView->setGeometry(16, 24, logo.width(), logo.height());
    int y = 24 + logo.height() + 12;
    titleLabel->setGeometry(16, y, inner, titleLabel->heightForWidth(inner));
    y = titleLabel->geometry().bottom() + 1 + 12;
    descriptionLabel->setGeometry(16, y, inner, descriptionLabel->heightForWidth(inner));
    y = descriptionLabel->geometry().bottom() + 1 + 24;
    requestManagerButton->setGeometry(16, y, inner, 52);
    // Here y is still the top of the request button, so its height of 52 and a bottom margin of 24
    // complete the card.
    const int cardHeight = y + 52 + 24;
    cardView->setGeometry((width - cardWidth) / 2, 55, cardWidth, cardHeight);
    // The card begins at 55, level with the lower edge of the cross, and keeps 10 free below. In a
    // window 700 high, a card of 400 needs 465 and the page stays at 700; a card of 800 needs 865
    // and scrolls.
    container_->resize(width, std::max(root->height(), 55 + cardHeight + 10));
}

bool HelpViewController::requestManager()
{
    // An unset callback counts as no mail program. The order matters, since calling an empty
    // std::function throws.
    if (!dependencies_.canSendMail || !dependencies_.canSendMail() || !dependencies_.openUrl)
        return false;
    dependencies_.openUrl(mailtoUrl(dependencies_.supportEmail));
    return true;
}

void HelpViewController::closeModule()
{
    // Presentation is checked first and returns, so one request to close never both dismisses and
    // pops.
    if (auto presenting = presentingViewController()) {
        presenting->dismiss(true);
        return;
    }
    if (auto navigation = navigationController())
        navigation->popViewController(true);
}

} // namespace fleet
