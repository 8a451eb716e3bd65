#pragma once

#include "ViewController.hpp"

#include <unordered_map>
#include <vector>

#include <QParallelAnimationGroup>
#include <QPointer>

namespace fleet {

// The app's one stack of screens, the root of the window. Pushing slides the new screen in
// from the right edge while the old one moves a third of the way out to the left; popping
// reverses it (0.35 s). The stack has no bar of its own: the screens draw their HeaderView.
// While a transition runs, further pushes and pops wait for it, so the stack never shows a
// half-finished state; a pop of the root screen is refused.
class NavigationController final : public ViewController {
public:
    static constexpr int transitionDurationMs = 350;

    explicit NavigationController(std::shared_ptr<ViewController> root = nullptr);
    ~NavigationController() override;

    void pushViewController(std::shared_ptr<ViewController> controller, bool animated = true);
    // The popped screen, or none when only the root is left.
    std::shared_ptr<ViewController> popViewController(bool animated = true);
    void popToRootViewController(bool animated = true);
    // Replaces the whole stack; the last one shows.
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated = false);

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    std::shared_ptr<ViewController> topViewController() const;
    bool isTransitioning() const;

    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewWillDisappear() override;
    void viewDidDisappear() override;

protected:
    void viewDidLoad() override;

private:
    enum class Direction {
        forward,
        backward
    };
    void transition(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to, Direction direction,
                    bool animated, std::vector<std::shared_ptr<ViewController>> released);
    void adopt(const std::shared_ptr<ViewController>& controller);
    void runPending();

    std::vector<std::shared_ptr<ViewController>> stack_;
    QPointer<QParallelAnimationGroup> animation_;
    std::vector<std::function<void()>> pending_;
    // Where the focus was in each screen that another was pushed over.
    std::unordered_map<const ViewController*, QPointer<QWidget>> focusBefore_;
};

} // namespace fleet
