/*
 * Shows a title, a message and buttons on a card, and runs the chosen action's handler once
 * closing has begun. viewDidLoad builds the card and orders the buttons; layoutCard then places
 * the card and layoutCardContent the texts and buttons inside it. Clicks, Return and Escape all
 * end in tap, which refuses missing and disabled actions. The card may stand in the alert's own
 * view, fill a dialog or be embedded in another screen, and both layout and closing depend on
 * which of these holds.
 */
#include "AlertController.hpp"

#include "Platform/Qt/QtColors.hpp"
#include "Platform/Qt/QtText.hpp"
#include "TableViewCell.hpp"
#include "TextButton.hpp"
#include "View.hpp"
#include "ViewHelpers.hpp"

#include <algorithm>
#include <functional>

#include <QAbstractButton>
#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

namespace fleet {

namespace {

constexpr int sideMargin = AlertController::textSideMargin;
constexpr int topMargin = 20;
constexpr int textSpacing = 4;
constexpr int bottomMargin = 20;
constexpr int screenMargin = 20;

// Enter (Return or the keypad's) on a button presses it, as Space does; elsewhere in the alert
// it goes to `press` with no button, for the alert's default one.
class EnterPresses final : public QObject {
public:
    EnterPresses(QObject* parent, std::function<void(QAbstractButton*)> press)
        : QObject(parent), press_(std::move(press))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Enter carries the keypad modifier, so that one is allowed; with Shift, Ctrl
        // or another modifier the key goes on as usual.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        // The cast gives null when the key reached the alert's view and not a button, which asks
        // for the default action.
        press_(qobject_cast<QAbstractButton*>(watched));
        return true;
    }

private:
    std::function<void(QAbstractButton*)> press_;
};

} // namespace

AlertAction::AlertAction(QString title, Style style, std::function<void(AlertAction&)> handler)
    : title_(std::move(title)), style_(style), handler_(std::move(handler))
{
}

void AlertAction::setEnabled(bool enabled)
{
    enabled_ = enabled;
    // Before the view loads there is no button; viewDidLoad reads the flag when it makes one.
    if (button_)
        button_->setEnabled(enabled);
}

AlertController::AlertController(QString title, QString message)
    : titleFont(systemFont(17, QFont::DemiBold)), titleColor(Qt::black), messageFont(systemFont(13)),
      messageColor(Qt::black), title_(std::move(title)), message_(std::move(message))
{
    modalTransitionStyle = ModalTransitionStyle::crossDissolve;
}

void AlertController::addAction(std::shared_ptr<AlertAction> action)
{
    // Null is dropped here, so later loops use the entries without a check. Add actions before the
    // view loads: buttons are made only then.
    if (action)
        actions_.push_back(std::move(action));
}

void AlertController::loadView()
{
    auto* root = new View;
    root->setFocusPolicy(Qt::StrongFocus);
    setView(root);
}

void AlertController::viewDidLoad()
{
    auto* root = static_cast<View*>(view());
    // The alert takes the focus itself when its buttons do not: a screen reader names it.
    root->setAccessibleName(title_.isEmpty() ? message_ : title_);
    if (dimsBackground)
        root->setBackgroundColor(namedQColor("dark_gray_5_with_alpha_50"));

    card_ = new View(root);
    card_->setBackgroundColor(Qt::white);
    card_->setCornerRadius(14);
    titleLabel_ = makeLabel(titleFont, titleColor, card_);
    messageLabel_ = makeLabel(messageFont, messageColor, card_);
    for (auto [label, text] : {std::pair{titleLabel_.data(), title_}, std::pair{messageLabel_.data(), message_}}) {
        label->setText(text);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setVisible(!text.isEmpty());
    }

    // Two buttons share a row, the cancel one first; more stand one under the other, the
    // cancel one last.
    std::vector<std::shared_ptr<AlertAction>> ordered = actions_;
    const auto isCancel = [](const auto& action) { return action->style() == AlertAction::Style::cancel; };
    // With two actions, OK and Cancel become Cancel, OK. With three, A, Cancel and B become A, B,
    // Cancel. The partition is stable, so the others keep the order they were added in.
    if (ordered.size() == 2)
        std::stable_partition(ordered.begin(), ordered.end(), isCancel);
    else
        std::stable_partition(ordered.begin(), ordered.end(), [&](const auto& a) { return !isCancel(a); });
    const bool sideBySide = ordered.size() == 2;
    const auto preferred = preferred_.lock();
    auto* enter = new EnterPresses(root, [this](QAbstractButton* button) {
        if (button) {
            button->click();
            return;
        }
        auto chosen = preferred_.lock();
        // Without a preferred action, Return takes the sole action. With several there is no
        // default: chosen stays null and tap ignores it.
        if (!chosen && actions_.size() == 1)
            chosen = actions_.front();
        tap(chosen);
    });
    root->installEventFilter(enter);
    const auto makeButton = [&](const std::shared_ptr<AlertAction>& action) {
        auto* button = new TextButton;
        button->installEventFilter(enter);
        button->setText(action->title());
        // The preferred action is bold; only when there is none does the cancel action take its
        // place.
        const bool bold = action == preferred || (!preferred && isCancel(action));
        button->setFont(systemFont(17, bold ? QFont::DemiBold : QFont::Normal));
        if (action->style() == AlertAction::Style::destructive)
            button->setTitleColor(namedQColor("red_1"));
        button->setFixedHeight(buttonHeight);
        // The title's width is ignored, so with equal stretch two buttons split the row evenly
        // however long their titles are.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        button->setEnabled(action->isEnabled());
        action->button_ = button;
        // The button holds the action weakly and so does not keep it alive; if the action has
        // gone, tap receives null.
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [this, weak = std::weak_ptr(action)] { tap(weak.lock()); });
        return button;
    };
    const QColor line = namedQColor("light_gray_3");
    buttons_ = new QWidget(card_);
    auto* column = new QVBoxLayout(buttons_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (sideBySide) {
        column->addWidget(new SeparatorLine(line, 0.5, Qt::Horizontal));
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        row->addWidget(makeButton(ordered[0]), 1);
        row->addWidget(new SeparatorLine(line, 0.5, Qt::Vertical));
        row->addWidget(makeButton(ordered[1]), 1);
        column->addLayout(row);
    } else {
        for (const auto& action : ordered) {
            column->addWidget(new SeparatorLine(line, 0.5, Qt::Horizontal));
            column->addWidget(makeButton(action));
        }
    }

    // The keyboard comes to the action the alert shows as its default first, so that Return
    // does what the bold button says; Tab goes on to the others.
    if (preferred && preferred->button_) {
        // Chains the rest after the preferred button in their shown order: Cancel, OK with OK
        // preferred is walked as OK, Cancel. This comes after the layouts are filled, because
        // setTabOrder needs both widgets in the same window.
        QWidget* previous = preferred->button_;
        for (const auto& action : ordered)
            if (action != preferred && action->button_) {
                QWidget::setTabOrder(previous, action->button_);
                previous = action->button_;
            }
    }
    // The card has its own handler, so its content is also laid out again when an embedding screen
    // resizes it.
    onResize(*card_, [this] { layoutCardContent(); });
    onResize(*root, [this] { layoutCard(); });
    closeOnEscape();
    // The card goes first: its width decides how the texts wrap.
    layoutCard();
    layoutCardContent();
}

int AlertController::naturalHeight(int cardWidth) const
{
    const int wrapWidth = AlertController::textWidth(cardWidth);
    const int titleHeight = title_.isEmpty() ? 0 : textHeight(title_, wrapWidth, titleFont);
    const int messageHeight = message_.isEmpty() ? 0 : textHeight(message_, wrapWidth, messageFont);
    const int buttonsHeight = buttons_ ? buttons_->sizeHint().height() : 0;
    // The gap counts only between two texts. A title of 20, a message of 32 and buttons of 44 give
    // 20 + 20 + 4 + 32 + 20 + 44 = 140.
    return topMargin + titleHeight + (titleHeight && messageHeight ? textSpacing : 0) + messageHeight + bottomMargin +
           buttonsHeight;
}

void AlertController::layoutCard()
{
    // Placed by this alert only while it is in its own view; a screen that embeds it places it.
    if (!card_ || card_->parentWidget() != view())
        return;
    if (isPresentedAsDialog()) {
        card_->setGeometry(view()->rect());
        return;
    }
    const int available = std::max(0, view()->height() - 2 * screenMargin);
    // Equal minimum and maximum mean that the card was given a fixed height, which is kept as it
    // is; otherwise the natural height is used, up to the view's height less the margins.
    const bool fixed = card_->minimumHeight() == card_->maximumHeight();
    const int height = fixed ? card_->height() : std::min(naturalHeight(alertWidth), available);
    card_->setGeometry((view()->width() - alertWidth) / 2, (view()->height() - height) / 2, alertWidth, height);
}

void AlertController::layoutCardContent()
{
    if (!card_)
        return;
    const int wrapWidth = AlertController::textWidth(card_->width());
    const int titleHeight = title_.isEmpty() ? 0 : textHeight(title_, wrapWidth, titleFont);
    const int messageHeight = message_.isEmpty() ? 0 : textHeight(message_, wrapWidth, messageFont);
    const int buttonsHeight = buttons_ ? buttons_->sizeHint().height() : 0;
    titleLabel_->setGeometry(sideMargin, topMargin, wrapWidth, titleHeight);
    const int messageTop = topMargin + titleHeight + (titleHeight ? textSpacing : 0);
    // The buttons keep their full height at the bottom and the message gets what is left. In a
    // card of 100 with buttons of 44 and a message top of 44, it has 12; with no room it has 0,
    // not a negative height.
    messageLabel_->setGeometry(sideMargin, messageTop, wrapWidth,
                               std::max(0, std::min(messageHeight, card_->height() - buttonsHeight - messageTop)));
    buttons_->setGeometry(0, card_->height() - buttonsHeight, card_->width(), buttonsHeight);
}

void AlertController::tap(const std::shared_ptr<AlertAction>& action)
{
    // Return on the alert's view does not pass through a button, so a disabled default action has
    // to be refused here.
    if (!action || !action->isEnabled())
        return;
    // The alert, the screen that embeds it and the action outlive the closing until the
    // handler has run, whoever else holds them: a handler reads what they show (a prompt's
    // text), and the closing lets go of the last reference its presenter held.
    const auto keep = shared_from_this();
    const auto host = embeddingHost();
    // The parameter may refer to an element of actions_, so a copy holds the action independently
    // of that list.
    const auto tapped = action;
    close();
    if (tapped->handler_)
        tapped->handler_(*tapped);
}

std::shared_ptr<ViewController> AlertController::embeddingHost() const
{
    if (!card_ || !card_->parentWidget())
        return nullptr;
    // While the card is in the alert's own view the owner found is this alert, which does not
    // count as a host.
    ViewController* host = ViewController::owning(card_->parentWidget());
    return host && host != this ? host->weak_from_this().lock() : nullptr;
}

void AlertController::close()
{
    if (presentingViewController()) {
        dismiss(true);
        return;
    }
    // Embedded: the screen whose view holds the card goes.
    if (auto host = embeddingHost())
        host->dismiss(true);
}

std::optional<QSize> AlertController::dialogSize()
{
    // Loads the view first, since the height depends on buttons that viewDidLoad creates.
    view();
    // The height is capped at three quarters of the screen: 810 of 1080, or 450 when no screen is
    // known.
    const QSize screen = view()->screen() ? view()->screen()->availableSize() : QSize(dialogWidth, 600);
    return QSize(dialogWidth, std::min(naturalHeight(dialogWidth), screen.height() * 3 / 4));
}

void AlertController::viewWillAppear()
{
    if (!isPresentedAsDialog() || !card_)
        return;
    // The dialog's own frame stands for the card's rounded edge and the dimmed screen.
    static_cast<View*>(view())->setBackgroundColor(Qt::white);
    card_->setCornerRadius(0);
    // Placed again because the card now fills the whole view instead of being centred at the
    // alert's width.
    layoutCard();
}

void AlertController::cancelFromKeyboard()
{
    // Escape stands for the first cancel action and runs its handler. An alert without one stays
    // open, and so does one whose cancel action is disabled.
    for (const auto& action : actions_)
        if (action->style() == AlertAction::Style::cancel) {
            tap(action);
            return;
        }
}

} // namespace fleet
