/*
 * Lays out the alert card by hand and routes its clicks. The constructor, configure, addButton and
 * resizeEvent end in layoutContent, which works out the geometry from the card's current size and
 * the title's text. A message passes through linkifiedText, which turns web addresses into
 * anchors; a click on one comes back through linkActivated, which checks the address before
 * handing it to openURL. Button actions are kept in dict_ under their button, where buttonPressed
 * finds them.
 */
#include "ClickableAlertView.hpp"

#include "Platform/Qt/QtColors.hpp"
#include "Platform/Qt/QtText.hpp"
#include "TableViewCell.hpp"
#include "TextButton.hpp"
#include "ViewHelpers.hpp"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QScrollArea>

namespace fleet {

namespace {
constexpr int sideMargin = 16;
constexpr int topMargin = 20;
constexpr int textSpacing = 8;
constexpr int bottomMargin = 20;
} // namespace

// Walks the matches and escapes the text between them and each address separately, so the only
// live markup in the result is the anchors and line breaks added here. Tags typed into a message
// show as plain characters. Text without an address comes out escaped as one piece.
QString linkifiedText(const QString& text)
{
    // The last character class leaves out closing punctuation, so an address that ends a sentence
    // or stands in brackets keeps the full stop or bracket outside the link.
    static const QRegularExpression link(QStringLiteral(R"((?:https?://|www\.)[^\s<>"']+[^\s<>"'.,;:!?)])"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString html;
    qsizetype last = 0;
    for (auto it = link.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        html += text.mid(last, match.capturedStart() - last).toHtmlEscaped();
        const QString address = match.captured();
        // Without a scheme QUrl would report an empty one and linkActivated would drop the click.
        const QString href = address.startsWith(QLatin1String("www."), Qt::CaseInsensitive)
                                 ? QStringLiteral("http://") + address
                                 : address;
        html += QStringLiteral("<a href=\"%1\">%2</a>").arg(href.toHtmlEscaped(), address.toHtmlEscaped());
        last = match.capturedEnd();
    }
    html += text.mid(last).toHtmlEscaped();
    // Must follow the escaping, which would turn the tags into visible text. It cannot break an
    // address, since the pattern stops at white space.
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return html;
}

ClickableAlertView::ClickableAlertView(QWidget* parent) : View(parent)
{
    openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };

    contentView = new View(this);
    contentView->setBackgroundColor(Qt::white);
    contentView->setBorder(Qt::transparent, 1, 14);
    titleLabel = makeLabel(systemFont(17, QFont::DemiBold), namedQColor("dark_gray_5"), contentView);
    titleLabel->setWordWrap(true);
    titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // A message too long for the card scrolls above the buttons.
    messageArea_ = new QScrollArea(contentView);
    messageArea_->setFrameShape(QFrame::NoFrame);
    messageArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    messageArea_->setWidgetResizable(true);
    messageArea_->viewport()->setAutoFillBackground(false);
    messageLabel = makeLabel(systemFont(15), namedQColor("dark_gray_5"));
    messageLabel->setWordWrap(true);
    messageLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    messageLabel->setTextFormat(Qt::RichText);
    messageLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // If the label opened links itself it would not emit linkActivated, and the checks there would
    // be passed over.
    messageLabel->setOpenExternalLinks(false);
    connect(messageLabel, &QLabel::linkActivated, this, &ClickableAlertView::linkActivated);
    messageArea_->setWidget(messageLabel);
    // Has to come after setWidget, which turns background filling on for the widget it takes; the
    // card's white would otherwise be covered.
    messageLabel->setAutoFillBackground(false);
    auto* topLine = new SeparatorLine(namedQColor("light_gray_3"), 0.5, false, contentView);
    topLine->setObjectName(QStringLiteral("topLine"));
    buttonsStackView = new QWidget(contentView);
    stack_ = new QHBoxLayout(buttonsStackView);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(0);
    layoutContent();
}

void ClickableAlertView::configure(const std::optional<QString>& title, const std::optional<QString>& message,
                                   const QString& messageName)
{
    titleLabel->setText(title.value_or(QString()));
    messageArea_->setAccessibleName(messageName);
    messageLabel->setText(message ? linkifiedText(*message) : QString());
    layoutContent();
}

void ClickableAlertView::addButton(const QString& title, std::function<void()> action)
{
    auto* button = new TextButton;
    button->setText(title);
    button->setFont(systemFont(17));
    button->setFixedHeight(buttonHeight);
    // Every button takes an equal share of the row.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(button, &QAbstractButton::clicked, this, [this, button] { buttonPressed(button); });
    // Separators take the odd places: after one button the count is 1, so a line goes in before
    // the second, making 3, and the same holds for the third. No line stands before the first
    // button or after the last.
    if (stack_->count() % 2 == 1)
        stack_->addWidget(new SeparatorLine(namedQColor("light_gray_3"), 0.5, Qt::Vertical));
    stack_->addWidget(button, 1);
    dict_[button] = std::move(action);
    layoutContent();
}

// A button with no entry, or one added with an empty action, does nothing when pressed.
void ClickableAlertView::buttonPressed(QAbstractButton* sender)
{
    if (dict_.empty())
        return;
    const auto found = dict_.find(sender);
    if (found != dict_.end() && found->second) {
        // A copy: the action may close the card.
        const std::function<void()> action = found->second;
        action();
    }
}

std::vector<QWidget*> ClickableAlertView::arrangedSubviews() const
{
    std::vector<QWidget*> views;
    for (int index = 0; index < stack_->count(); ++index)
        if (QWidget* widget = stack_->itemAt(index)->widget())
            views.push_back(widget);
    return views;
}

// Adds up the same pieces layoutContent places. With a title 20 high and a message 40 high: 20 +
// 20 + 8 + 40 + 20 + 1 + 44 = 153, the 1 being the line above the buttons. The button row counts
// even before a button is added.
int ClickableAlertView::naturalHeight(int width) const
{
    const int textWidth = std::max(1, width - 2 * sideMargin);
    const int title = textHeight(titleLabel->text(), textWidth, titleLabel->font());
    const int message = messageLabel->text().isEmpty() ? 0 : messageLabel->heightForWidth(textWidth);
    return topMargin + title + (title && message ? textSpacing : 0) + message + bottomMargin + 1 + buttonHeight;
}

void ClickableAlertView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    layoutContent();
}

// The buttons are pinned to the bottom and the message gets what is left between them and the
// title. At a height of 153 with a title 20 high, the buttons start at 109 and the message at 48,
// leaving it 41. On a card too short the message area shrinks to nothing rather than going
// negative.
void ClickableAlertView::layoutContent()
{
    contentView->setGeometry(rect());
    const int textWidth = std::max(0, width() - 2 * sideMargin);
    const int title = textHeight(titleLabel->text(), textWidth, titleLabel->font());
    titleLabel->setGeometry(sideMargin, topMargin, textWidth, title);
    const int buttonsTop = height() - buttonHeight;
    const int messageTop = topMargin + title + (title ? textSpacing : 0);
    messageArea_->setGeometry(sideMargin, messageTop, textWidth, std::max(0, buttonsTop - bottomMargin - messageTop));
    buttonsStackView->setGeometry(0, buttonsTop, width(), buttonHeight);
    // The line has no field of its own, so it is found by name among the card's direct children;
    // the separators between buttons sit deeper.
    for (auto* line : contentView->findChildren<SeparatorLine*>(QStringLiteral("topLine"), Qt::FindDirectChildrenOnly))
        line->setGeometry(0, buttonsTop - 1, width(), 1);
}

void ClickableAlertView::linkActivated(const QString& link)
{
    // The lock only tests that an owner still exists; nothing is called on it.
    if (!delegate.lock() || !openURL)
        return;
    // QUrl stores the scheme in lower case, so an address typed in capitals still passes the
    // comparison below.
    const QUrl url(link);
    // A server's message may hold any kind of address; only web pages are opened.
    if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
        openURL(url);
}

} // namespace fleet
