#include "ViewController.hpp"

#include "NavigationController.hpp"
#include "Theme.hpp"
#include "ViewHelpers.hpp"

#include "ChoiceMenu.hpp"
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMainWindow>
#include <QPropertyAnimation>
#include <QShortcut>
#include <QVariantAnimation>
#include <QWidget>

#include <utility>

namespace fleet {

namespace {

constexpr int modalDurationMs = 300;
constexpr const char* controllerProperty = "fleet.viewController";

// Modals cover the whole window: they sit in the window's central widget (or the top-level
// widget itself when the screen is shown without a MainWindow).
QWidget* modalHost(QWidget* view)
{
    QWidget* top = view->window();
    if (auto* main = qobject_cast<QMainWindow*>(top); main && main->centralWidget())
        return main->centralWidget();
    return top;
}

} // namespace

ViewController::ViewController() = default;

ViewController::~ViewController()
{
    delete view_.data();
}

QWidget* ViewController::view()
{
    if (!view_ && !loading_) {
        loading_ = true;
        loadView();
        if (!view_)
            setView(new QWidget);
        applyKitPalette(*view_);
        loading_ = false;
        viewDidLoad();
    }
    return view_.data();
}

bool ViewController::isViewLoaded() const
{
    return !view_.isNull();
}

void ViewController::loadView()
{
    auto* root = new QWidget;
    root->setAutoFillBackground(true);
    setView(root);
}

void ViewController::setView(QWidget* view)
{
    view_ = view;
    view->setProperty(controllerProperty, QVariant::fromValue(static_cast<void*>(this)));
}

ViewController* ViewController::owning(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        const QVariant value = widget->property(controllerProperty);
        if (value.isValid())
            return static_cast<ViewController*>(value.value<void*>());
    }
    return nullptr;
}

std::shared_ptr<NavigationController> ViewController::navigationController() const
{
    return navigationController_.lock();
}

namespace {

// The focus moves into a modal that has just appeared, to its first control, so that the
// keyboard acts on what the user sees rather than on the screen under it.
void focusInto(QWidget& modal)
{
    if (modal.isAncestorOf(QApplication::focusWidget()))
        return;
    for (QWidget* widget = modal.nextInFocusChain(); widget && widget != &modal; widget = widget->nextInFocusChain()) {
        if (!modal.isAncestorOf(widget))
            continue;
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(&modal) && widget->isEnabled()) {
            widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    if (modal.focusPolicy() == Qt::NoFocus)
        modal.setFocusPolicy(Qt::StrongFocus);
    modal.setFocus(Qt::OtherFocusReason);
}

} // namespace

void ViewController::cancelFromKeyboard()
{
    dismiss(true);
}

void ViewController::closeOnEscape()
{
    QWidget* root = view();
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), root);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QShortcut::activated, root, [this] { cancelFromKeyboard(); });
}

void ViewController::present(std::shared_ptr<ViewController> controller, bool animated,
                             std::function<void()> completion)
{
    if (!controller || presented_)
        return;
    QWidget* host = modalHost(view());
    QWidget* modal = controller->view();
    if (isDesktopWidth(*host))
        if (auto size = controller->dialogSize()) {
            presentAsDialog(std::move(controller), *size, std::move(completion));
            return;
        }
    presented_ = controller;
    controller->presenting_ = weak_from_this();
    controller->opener_ = view()->window()->focusWidget();
    modal->setParent(host);
    fillParent(modal);
    controller->viewWillAppear();
    modal->show();
    modal->raise();
    // The keyboard goes to what comes in at once: while it slides in, keys would still act on
    // the screen under it (a second Space on the button that opened it).
    if (controller->takesFocusWhenPresented())
        focusInto(*modal);
    auto finish = [weak = std::weak_ptr(controller), completion = std::move(completion)] {
        if (auto presented = weak.lock()) {
            presented->viewDidAppear();
            // A controller that presented another as it appeared (a prompt) leaves it the focus.
            if (QWidget* shown = presented->view_.data(); shown && presented->presentingViewController() &&
                                                          !presented->presented_ &&
                                                          presented->takesFocusWhenPresented())
                focusInto(*shown);
        }
        if (completion)
            completion();
    };
    if (!animated) {
        finish();
        return;
    }
    if (controller->modalTransitionStyle == ModalTransitionStyle::crossDissolve) {
        setAlpha(*modal, 0);
        QVariantAnimation* fade = alphaAnimation(*modal, 1, modalDurationMs);
        QObject::connect(fade, &QVariantAnimation::finished, modal, finish);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    auto* slide = new QPropertyAnimation(modal, "pos", modal);
    slide->setDuration(modalDurationMs);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->setStartValue(QPoint(0, host->height()));
    slide->setEndValue(QPoint(0, 0));
    QObject::connect(slide, &QPropertyAnimation::finished, modal, finish);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

namespace {

// A presented controller's dialog: Escape and the window's close button ask the controller
// to cancel, which dismisses it (or not: an alert without a cancel button stays).
class PresentedDialog final : public QDialog {
public:
    PresentedDialog(QWidget* window, std::weak_ptr<ViewController> controller)
        : QDialog(window), controller_(std::move(controller))
    {
    }
    void reject() override
    {
        if (auto controller = controller_.lock())
            controller->cancelFromKeyboard();
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        reject();
    }

private:
    std::weak_ptr<ViewController> controller_;
};

} // namespace

void ViewController::presentAsDialog(std::shared_ptr<ViewController> controller, QSize size,
                                     std::function<void()> completion)
{
    QWidget* window = view()->window();
    presented_ = controller;
    controller->presenting_ = weak_from_this();
    controller->opener_ = view()->window()->focusWidget();
    auto* dialog = new PresentedDialog(window, controller);
    // A dialog is a window of its own and inherits nothing: it takes the kit's palette of
    // the window it belongs to.
    dialog->setPalette(window->palette());
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(window->windowTitle());
    dialog->setFixedSize(size);
    if (controller->dialogAnchor)
        dialog->move(controller->dialogAnchor->placed(size, anchoredBounds(*window)));
    controller->dialog_ = dialog;
    QWidget* modal = controller->view();
    modal->setParent(dialog);
    fillParent(modal);
    controller->viewWillAppear();
    modal->show();
    dialog->show();
    // The keyboard goes to the dialog at once, whether or not the window system activates it.
    dialog->raise();
    dialog->activateWindow();
    controller->viewDidAppear();
    if (controller->presentingViewController() && controller->takesFocusWhenPresented())
        focusInto(*modal);
    if (completion)
        completion();
}

void ViewController::dismiss(bool animated, std::function<void()> completion)
{
    if (!presented_) {
        if (auto presenting = presenting_.lock())
            presenting->dismiss(animated, std::move(completion));
        return;
    }
    // The presenter lets go at once, so that a second dismiss finds nothing to do; the
    // animation keeps the dismissed controller alive until it has slid away.
    std::shared_ptr<ViewController> dismissed = std::move(presented_);
    presented_.reset();
    dismissed->presenting_.reset();
    dismissed->viewWillDisappear();
    auto finish = [dismissed, under = QPointer<QWidget>(view_), completion = std::move(completion)]() mutable {
        // Whether the keyboard is in what goes, before hiding it moves the keyboard on.
        QWidget* focused = QApplication::focusWidget();
        const bool hadFocus =
            !focused ||
            (dismissed->view_ && (focused == dismissed->view_.data() || dismissed->view_->isAncestorOf(focused)));
        const bool wasDialog = !dismissed->dialog_.isNull();
        if (QWidget* modal = dismissed->view_.data())
            modal->hide();
        if (QPointer<QWidget> dialog = dismissed->dialog_) {
            // The view is the controller's: it leaves the dialog before the dialog goes.
            if (QWidget* modal = dismissed->view_.data())
                modal->setParent(nullptr);
            dismissed->dialog_.clear();
            dialog->hide();
            dialog->deleteLater();
        }
        dismissed->viewDidDisappear();
        // The keyboard goes back to the control that opened the dismissed controller, unless it
        // found a place of its own meanwhile.
        if (QPointer<QWidget> opener = std::exchange(dismissed->opener_, nullptr);
            hadFocus && opener && opener->isVisible() && opener->isEnabled()) {
            if (wasDialog)
                opener->window()->activateWindow();
            opener->setFocus(Qt::OtherFocusReason);
        } else if (hadFocus && wasDialog && under && under->isVisible()) {
            // A dialog opened by a control that takes no focus leaves the keyboard to the screen
            // under it.
            under->window()->activateWindow();
            focusInto(*under);
        }
        if (completion)
            completion();
    };
    QWidget* modal = dismissed->view_.data();
    if (!animated || !modal || !modal->parentWidget() || dismissed->dialog_) {
        finish();
        return;
    }
    if (dismissed->modalTransitionStyle == ModalTransitionStyle::crossDissolve) {
        QVariantAnimation* fade = alphaAnimation(*modal, 0, modalDurationMs, modal->parentWidget());
        QObject::connect(fade, &QVariantAnimation::finished, modal->parentWidget(), std::move(finish));
        fade->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    auto* slide = new QPropertyAnimation(modal, "pos");
    slide->setDuration(modalDurationMs);
    slide->setEasingCurve(QEasingCurve::InCubic);
    slide->setEndValue(QPoint(0, modal->parentWidget()->height()));
    QObject::connect(slide, &QPropertyAnimation::finished, modal->parentWidget(), std::move(finish));
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace fleet
