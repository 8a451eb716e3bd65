#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QPointer>
#include <QSize>

class QWidget;

namespace fleet {

class NavigationController;

// One screen. Every screen of the app follows the same pattern; read this first.
//
// Ownership
// - A view controller is created with std::make_shared and owns its widget tree: the root
//   widget made by loadView() and everything under it. The widgets are deleted with the
//   controller (or earlier, by Qt, when the window they sit in goes away; the controller then
//   finds its view gone and makes no second delete).
// - The navigation controller holds the controllers of its stack, a presenting controller
//   holds the one it presented, the window holds the root. Nothing else holds a screen
//   strongly.
// - Module wiring: the controller holds its presenter (`output`, strong); the presenter holds
//   the controller weakly as its `…ViewInput` (std::weak_ptr<FooViewInput>), plus its
//   interactor and router; interactor and router hold their counterparts weakly. The
//   `…ViewInput` and `…RouterInput` interfaces are plain C++ in the subsystem's core folder,
//   so presenters are tested with fakes and no display. weakAs<T>() hands out such a weak
//   reference to this controller.
// - Widget signals connect with the widget as context and capture `this` of the controller:
//   the widget dies no later than its controller, so such a slot never runs on a dead screen.
//   Asynchronous work (queues, timers, network completions) captures weak_from_this().
// - All widget work is on the main queue. A presenter that calls its view from another thread
//   either hops to MainQueue first or calls an operation documented as hopping itself
//   (showLoading()/hideLoading()). Release the last reference to a screen on the main queue.
//
// Building the view
// - loadView() makes the root widget (a plain white QWidget unless overridden); viewDidLoad()
//   then builds the content, typically with the scaffolding of ScreenScaffolding.hpp (band,
//   HeaderView, search bar, TableView) and a LoadingView. Both run on the first view() call.
// - Sizes: one point of the layout constants is one device-independent pixel; fonts are sized
//   in pixels (systemFont()), so a 17 pt title is 17 px on a 1x screen and sharp on HiDPI.
// - Colours: named colours and the theme colours of the configuration, never literals.
//   Animation times are those of the design, run with Qt's animation framework.
//
// Desktop forms of the phone's gestures (same outcome, see also Gestures.hpp)
// - tap: left click (and Return/Space on a focused control);
// - long press: holding the left button for 0.5 s, or a right click / the context-menu key;
// - swipe: a horizontal drag of the mouse, or the arrow keys;
// - pull to refresh: dragging a table down past its top, or F5.
// A presented controller takes the keyboard focus (its first control) and Escape cancels it;
// dismissed, it gives the focus back to the control that had it when it was presented.
class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    ViewController();
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The root widget; made (loadView(), then viewDidLoad()) on the first call.
    QWidget* view();
    bool isViewLoaded() const;

    // The navigation controller whose stack holds this screen, when there is one.
    std::shared_ptr<NavigationController> navigationController() const;
    std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
    std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }

    enum class ModalTransitionStyle {
        coverVertical,
        crossDissolve
    };
    // How this controller comes and goes when presented: sliding up from the bottom and down
    // again, or fading in and out; both take 0.3 s.
    ModalTransitionStyle modalTransitionStyle = ModalTransitionStyle::coverVertical;

    // Shows the controller modally over the whole window, animated after the controller's
    // modalTransitionStyle. The presenting screen stays under it, so a modal with a clear
    // background shows it through.
    // A controller presents at most one other; a second call while one is shown is ignored.
    void present(std::shared_ptr<ViewController> controller, bool animated = true,
                 std::function<void()> completion = {});
    // Dismisses the controller this one presented, or this one when it presented nothing.
    void dismiss(bool animated = true, std::function<void()> completion = {});

    // The size of the dialog a desktop shows this controller as, or none (the default): a
    // controller that has one (an alert, a prompt) is presented, in a window of a desktop's
    // width (isDesktopWidth), as a dialog of its own of that size, modal to the window, with
    // no dimmed backdrop and no animation; its view fills the dialog. Escape or the dialog's
    // close button is its cancelFromKeyboard(); its dismissal closes the dialog.
    virtual std::optional<QSize> dialogSize() { return std::nullopt; }
    // Whether this controller is shown now as such a dialog (set before viewWillAppear()).
    bool isPresentedAsDialog() const { return !dialog_.isNull(); }

    // Whether presenting this controller moves the focus into it (the default). A controller
    // that shows itself in a window of its own (a menu, a dialog) leaves the focus to that
    // window, and the focus stays where it was in the window under it.
    virtual bool takesFocusWhenPresented() const { return true; }

    // Escape on a controller that asked for it (closeOnEscape()), the focus anywhere in it: the
    // cancel of a sheet or an alert. By default the controller is dismissed.
    virtual void cancelFromKeyboard();

    // Appearance, called by the navigation controller, the window and present/dismiss.
    virtual void viewWillAppear() {}
    virtual void viewDidAppear() {}
    virtual void viewWillDisappear() {}
    virtual void viewDidDisappear() {}

    // This controller as one of the interfaces it adopts, held weakly (for presenters and
    // delegates). Empty when the controller does not adopt T.
    template <class T>
    std::weak_ptr<T> weakAs()
    {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }

    // The controller whose root view holds the widget (the widget itself or an ancestor).
    static ViewController* owning(const QWidget* widget);

protected:
    virtual void loadView();
    virtual void viewDidLoad() {}
    // For loadView() overrides: the widget becomes the root view, owned by this controller.
    void setView(QWidget* view);
    // Makes Escape call cancelFromKeyboard() while the focus is in this controller's view.
    void closeOnEscape();

private:
    friend class NavigationController;

    void presentAsDialog(std::shared_ptr<ViewController> controller, QSize size, std::function<void()> completion);

    QPointer<QWidget> view_;
    QPointer<QWidget> dialog_;
    // Where the focus was in the window when this controller was presented (not in a menu that
    // asked for it); it goes back there at the dismissal.
    QPointer<QWidget> opener_;
    bool loading_ = false;
    std::weak_ptr<NavigationController> navigationController_;
    std::weak_ptr<ViewController> presenting_;
    std::shared_ptr<ViewController> presented_;
};

} // namespace fleet
