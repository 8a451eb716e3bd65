/*
 * Collects buttons first and builds the card from them when the view loads, so a button set after
 * that never reaches the card. On a phone-like screen the card starts transparent, fades in when
 * the view appears and fades out in hideAlert, whose end triggers the dismissal. As a dialog it
 * takes the whole root view and skips both fades. The card is held by a QPointer, and the methods
 * that use it return early when it is gone.
 */
#include "AlertViewController.hpp"

#include "Platform/Qt/QtColors.hpp"
#include "ViewHelpers.hpp"

#include <QEvent>
#include <QVariantAnimation>

namespace fleet {

AlertViewController::AlertViewController(std::optional<QString> title, std::optional<QString> message,
                                         QString messageName)
    : titleText(std::move(title)), messageText(std::move(message)), messageName(std::move(messageName))
{
}

void AlertViewController::setButton(const QString& title, std::function<void()> action)
{
    if (action) {
        actions[index] = {{title, std::move(action)}};
    } else {
        // The closure is stored in this controller's own map, so a strong pointer would keep the
        // alert alive for ever. The controller must already be held by a shared_ptr here, or the
        // weak pointer is empty and the button does nothing.
        std::weak_ptr<ViewController> weak = weak_from_this();
        actions[index] = {{title, [weak] {
                               if (auto alert = std::static_pointer_cast<AlertViewController>(weak.lock()))
                                   alert->hideAlert();
                           }}};
    }
    ++index;
}

void AlertViewController::loadView()
{
    setView(new View);
}

void AlertViewController::viewDidLoad()
{
    closeOnEscape();
    auto* root = static_cast<View*>(view());
    root->setBackgroundColor(Qt::transparent);
    auto* card = new ClickableAlertView(root);
    setAlpha(*card, 0);
    card->configure(titleText, messageText, messageName);
    card->delegate = weakAs<ClickableAlertViewDelegate>();
    // The map iterates by ascending order number, so the buttons keep the order of the setButton
    // calls.
    for (const auto& [order, entry] : actions) {
        const QString title = entry.empty() ? QString() : entry.begin()->first;
        std::function<void()> action = entry.empty() || !entry.begin()->second ? [] {} : entry.begin()->second;
        card->addButton(title, std::move(action));
    }
    alertView = card;
    onResize(*root, [this] { layoutCard(); });
    layoutCard();
}

void AlertViewController::layoutCard()
{
    if (!alertView)
        return;
    QWidget* root = view();
    if (isPresentedAsDialog()) {
        alertView->setGeometry(root->rect());
        return;
    }
    const int width = std::max(0, root->width() - 2 * sideInset);
    // The limit comes from the screen, while the centring uses the root view. With both 800 high,
    // a root 400 wide and a natural height of 500, the card is 292 wide, 400 high and starts at y
    // 200.
    const int maximum = mainScreenSize().height() / 2;
    const int height = std::min(alertView->naturalHeight(width), maximum);
    alertView->setGeometry(sideInset, (root->height() - height) / 2, width, height);
}

std::optional<QSize> AlertViewController::dialogSize()
{
    // Called for its effect: the card must exist before it can be measured.
    view();
    if (!alertView)
        return std::nullopt;
    return QSize(dialogWidth, std::min(alertView->naturalHeight(dialogWidth), mainScreenSize().height() * 3 / 4));
}

void AlertViewController::viewDidAppear()
{
    if (!alertView)
        return;
    if (isPresentedAsDialog()) {
        setAlpha(*alertView, 1);
        layoutCard();
        return;
    }
    auto* root = static_cast<View*>(view());
    const QColor dimmed = namedQColor("dark_gray_5_with_alpha_50");
    auto* fade = alphaAnimation(*alertView, 1, fadeDurationMs);
    QObject::connect(fade, &QVariantAnimation::valueChanged, root, [root, dimmed](const QVariant& value) {
        root->setBackgroundColor(withAlpha(dimmed, value.toReal()));
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void AlertViewController::hideAlert()
{
    if (!alertView)
        return;
    if (isPresentedAsDialog()) {
        dismiss(false);
        return;
    }
    auto* root = static_cast<View*>(view());
    const QColor from = root->layer().backgroundColor;
    auto* fade = alphaAnimation(*alertView, 0, fadeDurationMs);
    // The card is captured as a QPointer because it may be deleted while the fade still runs.
    QObject::connect(fade, &QVariantAnimation::valueChanged, root, [root, from, card = alertView](const QVariant&) {
        root->setBackgroundColor(withAlpha(from, card ? alpha(*card) : 0));
    });
    // Dismissed whether the fade finished or was stopped.
    QObject::connect(fade, &QObject::destroyed, root, [weak = weak_from_this()] {
        if (auto alert = weak.lock())
            alert->dismiss(true);
    });
    // Deleting the animation when it stops is what emits destroyed, and with it the dismissal
    // above.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace fleet
