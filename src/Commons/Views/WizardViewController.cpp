/*
 * Runs a multi-step dialog around a stack of screens, with a list of steps, a heading and a button
 * bar about the top screen. pushStep() and popStep() change the stack and then call refresh(),
 * which derives the list, heading, button texts and enabled states from it, and
 * focusCurrentStep(), which places the keyboard. Next and Back don't move the stack when the top
 * screen is a WizardStep: goForward() and goBack() hand the request to that step. Steps popped
 * with a key wait in kept_, nearest first, so that takeUp() can push the same object again.
 */
#include "WizardViewController.hpp"

#include "AlertFactory.hpp"
#include "CustomButton.hpp"
#include "NavigationController.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "SearchBar.hpp"
#include "Theme.hpp"
#include "View.hpp"
#include "ViewHelpers.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace fleet {

namespace {

constexpr int stepRowHeight = 40;
constexpr int badgeSize = 24;
constexpr int buttonHeight = 36;
constexpr int buttonMinimumWidth = 96;

// Null both for an empty pointer and for a screen that isn't a WizardStep. Such plain screens may
// sit on the stack; callers then treat them as having no title, never complete and without
// entries.
WizardStep* asStep(const std::shared_ptr<ViewController>& screen)
{
    return dynamic_cast<WizardStep*>(screen.get());
}

// One step in the list: its number in a circle (a tick once passed, filled while current) and
// its title beside it.
class StepRow final : public QWidget {
public:
    enum class State {
        passed,
        current,
        coming
    };
    StepRow(int number, QString title, State state, QWidget* parent)
        : QWidget(parent), number_(number), title_(std::move(title)), state_(state)
    {
        setFixedHeight(stepRowHeight);
        // The title sets no minimum width of its own, since paintEvent() elides it; a long title
        // can't widen the column.
        setMinimumWidth(badgeSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Centred in the fixed row height: (40 - 24) / 2 puts the badge's top at y = 8.
        const QRectF badge(1, (height() - badgeSize) / 2.0, badgeSize, badgeSize);
        const QColor theme = baseColor(*this);
        painter.setPen(QPen(state_ == State::coming ? namedQColor("light_gray_4") : theme, 1.5));
        painter.setBrush(state_ == State::current ? theme : QColor(Qt::transparent));
        // Inset by half the pen's width of 1.5, so that the stroke lies inside the badge's square
        // instead of straddling its edge.
        painter.drawEllipse(badge.adjusted(0.75, 0.75, -0.75, -0.75));
        painter.setFont(systemFont(12, QFont::DemiBold));
        painter.setPen(state_ == State::current  ? activeColor(*this)
                       : state_ == State::passed ? theme
                                                 : namedQColor("dark_gray_2"));
        painter.drawText(badge, Qt::AlignCenter,
                         state_ == State::passed ? QStringLiteral("✓") : QString::number(number_));
        painter.setFont(systemFont(14, state_ == State::current ? QFont::DemiBold : QFont::Normal));
        painter.setPen(state_ == State::coming ? namedQColor("dark_gray_2") : namedQColor("dark_gray_5"));
        // The badge ends at 1 + 24 = 25, so the title starts at x = 35 and takes the rest of the
        // row. In a list 220 wide with side margins of 16 and 12 the row is 192 wide, which leaves
        // 157 for the title.
        const QRectF text(badge.right() + 10, 0, width() - badge.right() - 10, height());
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(title_, Qt::ElideRight, static_cast<int>(text.width())));
    }

private:
    int number_;
    QString title_;
    State state_;
};

// Takes an already created button, so a plain QPushButton and a CustomButton get the same size and
// font. The result is the same pointer typed as QPushButton; a caller that needs the derived type
// keeps its own.
QPushButton* makeButton(QPushButton* button, const QString& title)
{
    button->setText(title);
    button->setAccessibleName(title);
    button->setMinimumSize(buttonMinimumWidth, buttonHeight);
    button->setFont(systemFont(14));
    // Enter belongs to the wizard's Next, not to whichever button had the keyboard last.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Does nothing while no wizard is linked: the weak pointer is empty until pushStep() sets it, and
// locks to null once the wizard is gone.
void WizardStep::stepDidChange() const
{
    if (auto shown = wizard())
        shown->refresh();
}

// The stack exists before the view does, so a step may be pushed early. refresh() and
// focusCurrentStep() return at once then, and viewDidLoad() and viewDidAppear() catch up.
WizardViewController::WizardViewController(WizardTexts texts)
    : texts_(std::move(texts)), stack_(std::make_shared<NavigationController>())
{
}

WizardViewController::~WizardViewController()
{
    // Cut first: the handler reads stack_ and writes focusIn_, which must not happen while these
    // members are being torn down.
    QObject::disconnect(focusWatch_);
    for (const auto& step : stack_->viewControllers())
        if (auto* shown = asStep(step))
            shown->wizard_.reset();
}

// Creates the widgets once. The closing refresh() has to stay last, because it writes to the list,
// heading and buttons that are stored on the way.
void WizardViewController::viewDidLoad()
{
    QWidget* root = view();
    setScreenBackground(*root, Qt::white);
    root->setAccessibleName(texts_.title);
    auto* row = new QHBoxLayout(root);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* list = new View(root);
    list->setBackgroundColor(namedQColor("light_gray_1"));
    list->setFixedWidth(stepsWidth);
    list->setAccessibleName(texts_.steps);
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(16, 20, 12, 16);
    listColumn->setSpacing(4);
    // showSteps() inserts its rows in front of this stretch, which keeps them packed at the top of
    // the column.
    listColumn->addStretch(1);
    stepsView = list;
    row->addWidget(list);

    auto* page = new QWidget(root);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* heading = makeLabel(systemFont(20, QFont::DemiBold), namedQColor("dark_gray_5"), page);
    // A step's title is shown literally, even if it contains something that looks like markup.
    heading->setTextFormat(Qt::PlainText);
    heading->setContentsMargins(20, 16, 20, 12);
    titleLabel = heading;
    column->addWidget(heading);
    QWidget* content = stack_->view();
    content->setParent(page);
    column->addWidget(content, 1);

    auto* line = new View(page);
    line->setBackgroundColor(namedQColor("light_gray_3"));
    line->setFixedHeight(1);
    column->addWidget(line);
    auto* bar = new QWidget(page);
    auto* buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(16, 12, 16, 12);
    buttons->setSpacing(8);
    backButton = makeButton(new QPushButton(bar), texts_.back);
    cancelButton = makeButton(new QPushButton(bar), texts_.cancel);
    auto* next = new CustomButton(bar);
    makeButton(next, texts_.next);
    next->setCornerRadius(6);
    // Stays off until refresh() finds a complete step on top.
    next->setEnabled(false);
    nextButton = next;
    buttons->addWidget(backButton);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(next);
    column->addWidget(bar);
    row->addWidget(page, 1);

    QObject::connect(backButton, &QPushButton::clicked, root, [this] { goBack(); });
    QObject::connect(cancelButton, &QPushButton::clicked, root, [this] { cancelFromKeyboard(); });
    QObject::connect(next, &QPushButton::clicked, root, [this] { goForward(); });
    // Enter is Next while the step is complete; otherwise the step has it (a list chooses a row).
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Qt reports the main key and the keypad's as two different keys, so each needs its own
        // shortcut. Both go into enterKeys_, where refresh() switches them together with the Next
        // button.
        auto* enter = new QShortcut(QKeySequence(key), root);
        enter->setContext(Qt::WidgetWithChildrenShortcut);
        enter->setEnabled(false);
        QObject::connect(enter, &QShortcut::activated, root, [this] { goForward(); });
        enterKeys_.emplace_back(enter);
    }
    // Escape in the steps is theirs to hand on; on the list and the buttons it is the wizard's.
    for (QWidget* part : {static_cast<QWidget*>(list), bar}) {
        // The parent sets the reach: with this context the shortcut fires only while the focus is
        // in `part` or one of its children, so Escape pressed inside a step doesn't come here.
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), part);
        escape->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(escape, &QShortcut::activated, root, [this] { cancelFromKeyboard(); });
    }
    // Holds no step: the last hold on a step must not end inside a focus change while the
    // wizard's widgets are being deleted.
    focusWatch_ = QObject::connect(qApp, &QApplication::focusChanged, root, [this](QWidget*, QWidget* now) {
        const auto& stack = stack_->viewControllers();
        ViewController* step = stack.empty() ? nullptr : stack.back().get();
        // Only focus inside the current step is remembered. A move to the button bar, or a loss of
        // focus (`now` is null), leaves the step's last entry as it was, so Back and Next clicks
        // don't overwrite it.
        if (now && step && step->isViewLoaded() && step->view()->isAncestorOf(now))
            focusIn_[step] = now;
    });
    refresh();
}

// With steps B and C kept, in that order, pushing B again leaves C kept, while pushing some other
// step drops both.
void WizardViewController::pushStep(std::shared_ptr<ViewController> step, std::string key,
                                    std::function<std::function<void()>()> whenLeft)
{
    if (!step)
        return;
    // A step taken up again leaves the ones kept after it for later; any other drops them all.
    if (!kept_.empty() && kept_.front().step == step)
        kept_.erase(kept_.begin());
    else
        kept_.clear();
    // Linked before the push, so the step can already reach its wizard while the stack takes it
    // in. shared_from_this() requires the wizard itself to be owned by a shared_ptr.
    if (auto* shown = asStep(step))
        shown->wizard_ = std::static_pointer_cast<WizardViewController>(shared_from_this());
    // Recorded under the step's address for popStep() to find; pushing the same step again
    // replaces its key and callback.
    placed_[step.get()] = {std::move(key), std::move(whenLeft)};
    stack_->pushViewController(step, false);
    refresh();
    focusCurrentStep();
}

// Only the nearest kept step can match. With B and C kept, asking for C gives false until B has
// been taken up. An empty key never matches.
bool WizardViewController::takeUp(const std::string& key)
{
    if (key.empty() || kept_.empty() || kept_.front().key != key)
        return false;
    // A copy, because pushStep() erases the front of kept_. The restoring callback runs before the
    // push, so the shared work is back in place when refresh() reads the step.
    auto kept = kept_.front();
    if (kept.takeUp)
        kept.takeUp();
    // The key and whenLeft of the earlier push are used again, so that the step can be kept once
    // more on the next Back.
    const auto placed = placed_[kept.step.get()];
    pushStep(kept.step, placed.key, placed.whenLeft);
    return true;
}

// Ignored unless `step` is on top with another below it. The first step therefore can't be popped,
// and a second call for a step that has already left does nothing.
void WizardViewController::popStep(const ViewController& step)
{
    const auto& shown = stack_->viewControllers();
    if (shown.size() < 2 || shown.back().get() != &step)
        return;
    auto left = stack_->popViewController(false);
    if (!left)
        return;
    const auto placed = placed_.find(left.get());
    // Put at the front, so that kept_ follows the forward order: leaving C and then B gives B, C.
    // whenLeft runs now, and what it returns is stored for takeUp(). A step without a key can't be
    // asked for again, so the ones kept after it are dropped too.
    if (placed != placed_.end() && !placed->second.key.empty())
        kept_.insert(kept_.begin(), {left, placed->second.key,
                                     placed->second.whenLeft ? placed->second.whenLeft() : std::function<void()>()});
    else
        kept_.clear();
    refresh();
    focusCurrentStep();
}

std::shared_ptr<ViewController> WizardViewController::currentStep() const
{
    return stack_->topViewController();
}

const std::vector<std::shared_ptr<ViewController>>& WizardViewController::steps() const
{
    return stack_->viewControllers();
}

void WizardViewController::refresh()
{
    // A step may tell of a change while the wizard's view is still being made.
    if (!isViewLoaded() || !nextButton)
        return;
    const auto& stack = stack_->viewControllers();
    std::vector<QString> titles = plannedSteps ? plannedSteps() : std::vector<QString>{};
    // The plan wins where it has a title; steps on the stack beyond its end add their own. A plan
    // of 3 with 5 steps on the stack gains two titles, and without a plan all of them come from
    // the stack.
    for (std::size_t i = titles.size(); i < stack.size(); ++i) {
        const auto* step = asStep(stack[i]);
        titles.push_back(step ? step->stepTitle() : QString());
    }
    const std::size_t current = stack.empty() ? 0 : stack.size() - 1;
    showSteps(titles, current);

    const auto* step = stack.empty() ? nullptr : asStep(stack.back());
    titleLabel->setText(step ? step->stepTitle() : QString());
    if (QWidget* content = stack_->view())
        content->setAccessibleName(titleLabel->text());
    backButton->setEnabled(stack.size() > 1);
    // With 3 titles and 2 steps on the stack, current is 1 and 2 >= 3 fails, so the button says
    // Next; the third step makes it 3 >= 3 and Finish. Without a plan the top step is the last
    // title, so it reads Finish.
    const bool last = current + 1 >= titles.size();
    const QString forward = last ? texts_.finish : texts_.next;
    nextButton->setText(forward);
    nextButton->setAccessibleName(forward);
    // False for an empty stack and for a screen that isn't a WizardStep, which turns off Next and
    // both Enter shortcuts.
    const bool complete = step && step->isStepComplete();
    nextButton->setEnabled(complete);
    for (const auto& enter : enterKeys_)
        if (enter)
            enter->setEnabled(complete);
}

void WizardViewController::showSteps(const std::vector<QString>& titles, std::size_t current)
{
    // Steps may report every small change, and each report ends up here; the rows are rebuilt only
    // when a title, their number or the current position differs.
    if (titles == shown_ && stepRows_.size() == titles.size() && current == shownCurrent_)
        return;
    shown_ = titles;
    shownCurrent_ = current;
    // Deleting a row also takes it out of the layout. A row already destroyed elsewhere reads as
    // null through its QPointer, and deleting null is harmless.
    for (auto& old : stepRows_)
        delete old.data();
    stepRows_.clear();
    auto* column = static_cast<QVBoxLayout*>(stepsView->layout());
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const auto state = i < current    ? StepRow::State::passed
                           : i == current ? StepRow::State::current
                                          : StepRow::State::coming;
        auto* shownRow = new StepRow(static_cast<int>(i) + 1, titles[i], state, stepsView);
        // The row paints its number and title itself, so a screen reader learns them only from the
        // texts set here, such as "2. " and the title.
        shownRow->setAccessibleName(QStringLiteral("%1. %2").arg(i + 1).arg(titles[i]));
        shownRow->setAccessibleDescription(state == StepRow::State::current  ? texts_.currentStep
                                           : state == StepRow::State::passed ? texts_.doneStep
                                                                             : QString());
        column->insertWidget(static_cast<int>(i), shownRow);
        stepRows_.emplace_back(shownRow);
    }
}

void WizardViewController::goForward()
{
    // This shared pointer keeps the step alive during stepForward(), which may change the stack or
    // close the wizard. Completeness is checked again because callers other than the button can
    // get here, and nothing moves while another screen is presented over the wizard or the step.
    auto step = currentStep();
    auto* shown = asStep(step);
    if (!shown || !shown->isStepComplete() || presentedViewController() || step->presentedViewController())
        return;
    shown->stepForward();
}

void WizardViewController::goBack()
{
    auto step = currentStep();
    // The size test comes first, so `step` isn't dereferenced on an empty stack. A WizardStep is
    // asked and leaves through popStep() itself; a plain screen is popped directly.
    if (stack_->viewControllers().size() < 2 || presentedViewController() || step->presentedViewController())
        return;
    if (auto* shown = asStep(step))
        shown->stepBack();
    else
        popStep(*step);
}

// Asks only the steps now on the stack; those waiting in kept_ don't count.
bool WizardViewController::hasEntries() const
{
    const auto& stack = stack_->viewControllers();
    return std::any_of(stack.begin(), stack.end(), [](const auto& step) {
        const auto* shown = asStep(step);
        return shown && shown->hasStepEntries();
    });
}

void WizardViewController::cancelFromKeyboard()
{
    // While the question, or another screen, is up, a further Escape or Cancel doesn't stack a
    // second one.
    if (presentedViewController())
        return;
    if (!hasEntries()) {
        close();
        return;
    }
    auto question = AlertFactory::makeAlert(texts_.discardQuestion, std::nullopt);
    // Weak, so that the alert's handlers don't keep the wizard alive.
    std::weak_ptr<WizardViewController> weak = std::static_pointer_cast<WizardViewController>(shared_from_this());
    // Kept: the keyboard goes back into the step (the field Escape closed may have taken it out).
    auto keep = std::make_shared<AlertAction>(texts_.keep, AlertAction::Style::cancel, [weak](AlertAction&) {
        // The zero timer moves the focus change out of the alert's handler and into the event
        // loop. With the view as its context it is dropped if the view goes first, and the weak
        // pointer is locked again because the wizard may have gone in between.
        if (auto self = weak.lock())
            QTimer::singleShot(0, self->view(), [weak] {
                if (auto shown = weak.lock())
                    shown->focusCurrentStep();
            });
    });
    question->addAction(keep);
    question->addAction(
        std::make_shared<AlertAction>(texts_.discard, AlertAction::Style::destructive, [weak](AlertAction&) {
            if (auto self = weak.lock())
                self->close();
        }));
    question->setPreferredAction(keep);
    present(question);
}

void WizardViewController::close()
{
    // The presenter does the closing; a wizard that isn't presented stays as it is.
    if (auto presenting = presentingViewController())
        presenting->dismiss(false);
}

// Tries in turn the focus already inside the step, the widget remembered in focusIn_, the step's
// own stepFocus(), and the first control reachable by Tab. If none will do, the focus stays where
// it is.
void WizardViewController::focusCurrentStep()
{
    auto step = currentStep();
    if (!step || !isViewLoaded() || !view()->isVisible())
        return;
    QWidget* root = step->view();
    if (QWidget* focused = QApplication::focusWidget(); focused && focused->isVisible() && root->isAncestorOf(focused))
        return;
    // The remembered widget may since have been deleted (its QPointer is null then), hidden,
    // disabled or moved out of the step; in each case the next choice gets its turn.
    if (auto kept = focusIn_.find(step.get()); kept != focusIn_.end() && kept->second && kept->second->isVisible() &&
                                               kept->second->isEnabled() && root->isAncestorOf(kept->second)) {
        kept->second->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (const auto* shown = asStep(step)) {
        QWidget* start = shown->stepFocus();
        if (start && start->isVisible() && start->isEnabled() && root->isAncestorOf(start)) {
            start->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // The focus chain is a ring through the whole window, so the walk ends on coming back to root
    // and skips widgets outside the step.
    for (QWidget* widget = root->nextInFocusChain(); widget && widget != root; widget = widget->nextInFocusChain())
        if (root->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() &&
            widget->isEnabled()) {
            widget->setFocus(Qt::TabFocusReason);
            return;
        }
}

void WizardViewController::viewWillAppear()
{
    // Only a dialog's window is renamed; otherwise the wizard covers a window that has its own
    // title.
    if (isPresentedAsDialog())
        view()->window()->setWindowTitle(texts_.title);
    stack_->viewWillAppear();
}

void WizardViewController::viewDidAppear()
{
    stack_->viewDidAppear();
    // Repeated here because focusCurrentStep() gives up while the view isn't visible, so steps
    // pushed before this point haven't had the keyboard yet.
    refresh();
    focusCurrentStep();
}

void WizardViewController::viewWillDisappear()
{
    stack_->viewWillDisappear();
}

void WizardViewController::viewDidDisappear()
{
    stack_->viewDidDisappear();
}

} // namespace fleet
