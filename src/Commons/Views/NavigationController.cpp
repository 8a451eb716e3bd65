/*
 * Keeps a stack of screens and shows the last one inside its own view. Each operation changes the
 * stack first and then hands the outgoing and incoming screens to transition(), which makes the
 * appearance calls, moves the focus and slides the views if asked to. While a slide runs, further
 * operations are queued and replayed in order when it ends. Until the view is loaded only the
 * stack changes; viewDidLoad() then adopts whatever it holds.
 */
#include "NavigationController.hpp"

#include "ViewHelpers.hpp"

#include <QApplication>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QWidget>

namespace fleet {

NavigationController::NavigationController(std::shared_ptr<ViewController> root)
{
    if (root)
        stack_.push_back(std::move(root));
}

NavigationController::~NavigationController()
{
    // The slide's finished handler uses this object. Stopping midway ends the slide without that
    // signal.
    if (animation_)
        animation_->stop();
}

void NavigationController::viewDidLoad()
{
    view()->setObjectName(QStringLiteral("navigationController"));
    // adopt() hides each view, so the top one is shown only after the loop.
    for (const auto& controller : stack_)
        adopt(controller);
    if (auto top = topViewController())
        top->view()->show();
}

void NavigationController::adopt(const std::shared_ptr<ViewController>& controller)
{
    // shared_from_this() needs an owning shared_ptr, which does not exist yet in the constructor;
    // adoption therefore waits for the view to load.
    controller->navigationController_ = std::static_pointer_cast<NavigationController>(shared_from_this());
    QWidget* child = controller->view();
    if (child->parentWidget() != view()) {
        child->setParent(view());
        fillParent(child);
    }
    child->hide();
}

std::shared_ptr<ViewController> NavigationController::topViewController() const
{
    return stack_.empty() ? nullptr : stack_.back();
}

bool NavigationController::isTransitioning() const
{
    return !animation_.isNull();
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated)
{
    if (!controller)
        return;
    if (isTransitioning()) {
        pending_.push_back([this, controller, animated] { pushViewController(controller, animated); });
        return;
    }
    auto from = topViewController();
    stack_.push_back(controller);
    if (!isViewLoaded())
        return;
    adopt(controller);
    transition(from, controller, Direction::forward, animated, {});
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated)
{
    if (isTransitioning()) {
        pending_.push_back([this, animated] { popViewController(animated); });
        // A pop that is put off returns null, as the screen it will remove is settled only when it
        // runs.
        return nullptr;
    }
    // The root is never popped.
    if (stack_.size() < 2)
        return nullptr;
    auto popped = stack_.back();
    stack_.pop_back();
    if (isViewLoaded())
        transition(popped, topViewController(), Direction::backward, animated, {popped});
    return popped;
}

void NavigationController::popToRootViewController(bool animated)
{
    if (isTransitioning()) {
        pending_.push_back([this, animated] { popToRootViewController(animated); });
        return;
    }
    if (stack_.size() < 2)
        return;
    // Copied before the stack is cut, so the screens stay owned until the transition ends. With A,
    // B, C on the stack, B and C are released and only C slides away.
    std::vector<std::shared_ptr<ViewController>> released(stack_.begin() + 1, stack_.end());
    auto from = stack_.back();
    stack_.resize(1);
    if (isViewLoaded())
        transition(from, stack_.front(), Direction::backward, animated, std::move(released));
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated)
{
    if (isTransitioning()) {
        pending_.push_back([this, controllers, animated] { setViewControllers(controllers, animated); });
        return;
    }
    auto from = topViewController();
    std::vector<std::shared_ptr<ViewController>> released;
    for (const auto& old : stack_)
        if (std::find(controllers.begin(), controllers.end(), old) == controllers.end())
            released.push_back(old);
    stack_ = std::move(controllers);
    if (!isViewLoaded())
        return;
    // The current top is skipped because adopt() would hide it just before it has to slide out.
    for (const auto& controller : stack_)
        if (controller != from)
            adopt(controller);
    auto to = topViewController();
    // The same screen stays on top, so nothing slides and no appearance calls are made.
    if (to == from) {
        for (const auto& old : released)
            if (QWidget* gone = old->view_.data())
                gone->hide();
        return;
    }
    transition(from, to, Direction::forward, animated, std::move(released));
}

void NavigationController::transition(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to,
                                      Direction direction, bool animated,
                                      std::vector<std::shared_ptr<ViewController>> released)
{
    // Read once, so that the calls before and after the slide stay paired even if the visibility
    // changes in between.
    const bool visible = view()->isVisible();
    QWidget* fromView = from ? from->view_.data() : nullptr;
    // A screen given up for another keeps where its focus was; coming back to it gives the
    // focus back there (the row that opened a card, not whatever Qt picks as the card hides).
    QPointer<QWidget> focusBack;
    if (direction == Direction::forward && from && fromView)
        if (QWidget* focused = QApplication::focusWidget(); focused && fromView->isAncestorOf(focused))
            focusBefore_[from.get()] = focused;
    if (direction == Direction::backward && to)
        if (auto kept = focusBefore_.find(to.get()); kept != focusBefore_.end()) {
            focusBack = kept->second;
            focusBefore_.erase(kept);
        }
    if (from && visible)
        from->viewWillDisappear();
    if (to && visible)
        to->viewWillAppear();
    QWidget* toView = to ? to->view() : nullptr;
    if (toView) {
        toView->setGeometry(view()->rect());
        toView->show();
        // Going forward the new view slides in over the old one; going back the old one stays
        // above and uncovers the view beneath.
        if (direction == Direction::forward)
            toView->raise();
        else if (fromView)
            fromView->raise();
    }
    // The captured pointers keep the outgoing and released screens alive through the slide, though
    // the stack has already dropped them.
    auto finish = [from, to, visible, focusBack, released = std::move(released)]() {
        if (from) {
            if (QWidget* fromView = from->view_.data()) {
                fromView->hide();
                // A slide leaves the outgoing view off to one side, so it is put back in place for
                // its next showing.
                fromView->move(0, 0);
            }
            if (visible)
                from->viewDidDisappear();
        }
        if (to) {
            to->view()->move(0, 0);
            if (visible)
                to->viewDidAppear();
        }
        // The widget may have been deleted, moved, hidden or disabled since its focus was noted.
        if (focusBack && to && to->view_ && to->view_->isAncestorOf(focusBack) && focusBack->isVisible() &&
            focusBack->isEnabled())
            focusBack->setFocus(Qt::OtherFocusReason);
        // A released screen's view stays hidden in the stack's view until the screen goes.
        for (const auto& gone : released)
            gone->navigationController_.reset();
    };
    if (!animated || !visible || !fromView || !toView) {
        finish();
        return;
    }
    const int width = view()->width();
    auto* group = new QParallelAnimationGroup(view());
    auto slide = [group](QWidget* widget, int start, int end) {
        auto* animation = new QPropertyAnimation(widget, "pos", group);
        animation->setDuration(transitionDurationMs);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setStartValue(QPoint(start, 0));
        animation->setEndValue(QPoint(end, 0));
        group->addAnimation(animation);
    };
    // At a width of 390, forward moves the new view from 390 to 0 and the old one from 0 to -130.
    // Backward, the old view goes from 0 to 390 and the new one from -130 to 0.
    if (direction == Direction::forward) {
        slide(toView, width, 0);
        slide(fromView, 0, -width / 3);
    } else {
        slide(fromView, 0, width);
        slide(toView, -width / 3, 0);
    }
    // Set before the start, since this pointer is what makes isTransitioning() true and sends
    // later operations to the queue.
    animation_ = group;
    QObject::connect(group, &QParallelAnimationGroup::finished, view(), [this, finish]() mutable {
        // finish() runs while animation_ is still set, so a push made from viewDidAppear() is
        // queued and then picked up by runPending(). The group is deleted later because it is
        // still emitting its signal.
        finish();
        animation_->deleteLater();
        animation_.clear();
        runPending();
    });
    group->start();
}

void NavigationController::runPending()
{
    // The queue is moved out first, as the calls below may add to it. If the first of three starts
    // a slide, the other two go back ahead of anything added meanwhile.
    auto pending = std::move(pending_);
    pending_.clear();
    for (std::size_t i = 0; i < pending.size(); ++i) {
        pending[i]();
        if (isTransitioning()) {
            // The rest waits for the transition that this one started.
            pending_.insert(pending_.begin(), pending.begin() + static_cast<std::ptrdiff_t>(i) + 1, pending.end());
            return;
        }
    }
}

// This and the three methods below pass the stack's own appearance on to its top screen;
// transition() makes these calls itself only while the stack is visible.
void NavigationController::viewWillAppear()
{
    if (auto top = topViewController())
        top->viewWillAppear();
}

void NavigationController::viewDidAppear()
{
    if (auto top = topViewController())
        top->viewDidAppear();
}

void NavigationController::viewWillDisappear()
{
    if (auto top = topViewController())
        top->viewWillDisappear();
}

void NavigationController::viewDidDisappear()
{
    if (auto top = topViewController())
        top->viewDidDisappear();
}

} // namespace fleet
