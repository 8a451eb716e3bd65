/*
 * Creates the pop-up as a child of the window, which therefore owns it and can be searched for an
 * existing one before another is made.
 */
#include "ViewControllerHelpers.hpp"

#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/PopUpWithButton.hpp"
#include "Commons/Views/ResultView.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"

#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

namespace fleet {

bool showWindowPopUp(QWidget& anyWidgetOfTheWindow, const QString& message, const Localization& texts)
{
    QWidget* window = anyWidgetOfTheWindow.window();
    if (!window)
        return false;
    for (auto* child : window->children())
        if (qobject_cast<PopUpWithButton*>(child))
            return false;
    auto* popUp = new PopUpWithButton(PopUpWithButton::Appearance::defaultAppearance(), {}, window);
    popUp->messageLabel->setText(message);
    popUp->actionButton->setText(QString::fromStdString(texts.text("GOT_IT")));
    popUp->actionButton->setAccessibleName(popUp->actionButton->text());
    popUp->setAccessibleName(message);
    popUp->setTopInset(topInset() + 16);
    const QPointer<PopUpWithButton> guard(popUp);
    // Deletion is deferred because this runs from the pop-up's own button handling. Until the
    // event loop deletes it, the pop-up still counts as shown and a new one is refused.
    popUp->onAction = [guard] {
        if (guard)
            guard->deleteLater();
    };
    // Spans the window's width and takes the height the text needs at that width. It is called
    // once directly for the first layout, then again on window resizes; the guard makes it
    // harmless after the pop-up is gone.
    auto place = [guard, window] {
        if (guard)
            guard->setGeometry(0, 0, window->width(), guard->heightForWidth(window->width()));
    };
    place();
    onResize(*window, place);
    popUp->show();
    popUp->raise();
    popUp->actionButton->setFocus();
    return true;
}

} // namespace fleet
