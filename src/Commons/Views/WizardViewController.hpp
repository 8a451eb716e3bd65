#pragma once

#include "ViewController.hpp"

#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QShortcut;

namespace fleet {

class CustomButton;
class NavigationController;
class WizardViewController;

// A screen shown as one step of a WizardViewController: what the wizard asks of it, and the
// wizard it tells of its changes. Main queue only.
class WizardStep {
public:
    virtual ~WizardStep() = default;

    // The heading over the step.
    virtual QString stepTitle() const = 0;
    // Whether the step holds what Next (or Finish) needs.
    virtual bool isStepComplete() const = 0;
    // Whether the user chose or typed anything on it: the wizard asks before dropping it.
    virtual bool hasStepEntries() const = 0;
    // Next or Finish: the step goes on (its opener pushes the next step, or finishes the work).
    virtual void stepForward() = 0;
    // Back: the step hands back what it must and leaves through popStep().
    virtual void stepBack() = 0;
    // Where the keyboard starts on the step (its rows); none: the first control that takes it.
    virtual QWidget* stepFocus() const { return nullptr; }

    // The wizard showing the step, while it does.
    std::shared_ptr<WizardViewController> wizard() const { return wizard_.lock(); }
    // The step's title, completeness or entries changed.
    void stepDidChange() const;

private:
    friend class WizardViewController;
    std::weak_ptr<WizardViewController> wizard_;
};

// What a wizard says, in the user's language.
struct WizardTexts {
    QString title; // of the dialog
    QString back;
    QString next;
    QString finish;
    QString cancel;
    QString steps;       // the list of steps, for screen readers
    QString currentStep; // said of the current step in that list
    QString doneStep;    // said of a step passed
    // Asked before what was entered is dropped, with its two answers.
    QString discardQuestion;
    QString discard;
    QString keep;
};

// A form in steps, as a dialog: the planned steps listed at the left (passed ones ticked, the
// current one marked), the current step's screen under its heading, and Back, Cancel and Next
// (Finish on the last planned step) along the bottom.
//
// - The steps are screens on a stack of their own. The opener pushes the first; each step's
//   stepForward() has its opener push the next, or ends the work (and the opener closes the
//   wizard). Back asks the step, which leaves by popStep().
// - Next is enabled while the current step is complete, and Enter is Next then; otherwise Enter
//   goes to the step (a list chooses its row with it).
// - A step left by Back stays as it was: going forward to the same step again (the opener asks
//   takeUp() for it by its key) shows it with what was entered.
// - Escape, Cancel and the window's close button close the wizard at once while no step holds
//   entries, and otherwise ask first; keeping leaves everything as it was.
// - Each step gets the keyboard as it shows (where the step says, else on its first control),
//   and coming back to a step it gets it where it had it.
// In a window of a phone's width it covers the window instead. Main queue only.
class WizardViewController final : public ViewController {
public:
    static constexpr int stepsWidth = 220;

    explicit WizardViewController(WizardTexts texts);
    ~WizardViewController() override;

    // The titles of all steps as now planned: those passed, the current one and those to come
    // (a choice on a step may change them). Without it the steps on the stack are listed.
    std::function<std::vector<QString>()> plannedSteps;

    // The dialog's size, for the window it opens over.
    void setPreferredSize(QSize size) { preferredSize_ = size; }
    std::optional<QSize> dialogSize() override { return preferredSize_; }
    // It puts the keyboard into its current step itself, as it appears.
    bool takesFocusWhenPresented() const override { return false; }

    // Shows `step` as the next step; `key` names it for takeUp(), and `whenLeft`, called when
    // Back leaves it, returns what puts its part of the shared work back when it is taken up
    // again.
    void pushStep(std::shared_ptr<ViewController> step, std::string key = {},
                  std::function<std::function<void()>()> whenLeft = {});
    // Shows again, as Back left it, the step named `key` when it is the one that came after the
    // current step; false when there is none (the opener then makes a new one).
    bool takeUp(const std::string& key);
    // Leaves the current step for the one before it, when `step` is the current one.
    void popStep(const ViewController& step);

    std::shared_ptr<ViewController> currentStep() const;
    const std::vector<std::shared_ptr<ViewController>>& steps() const;
    // The titles the list of steps shows now.
    std::vector<QString> shownSteps() const { return shown_; }

    // Reads the current step again (its title, whether it is complete, the planned steps).
    void refresh();
    // Next (or Finish) and Back, as their buttons do.
    void goForward();
    void goBack();
    // Escape, Cancel, the close button: closes, or first asks when a step holds entries.
    void cancelFromKeyboard() override;
    // Closes without asking (the work is done).
    void close();

    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewWillDisappear() override;
    void viewDidDisappear() override;

    QPointer<QWidget> stepsView;
    QPointer<QLabel> titleLabel;
    QPointer<QPushButton> backButton;
    QPointer<QPushButton> cancelButton;
    QPointer<CustomButton> nextButton;

protected:
    void viewDidLoad() override;

private:
    struct Kept {
        std::shared_ptr<ViewController> step;
        std::string key;
        std::function<void()> takeUp;
    };
    struct Placed {
        std::string key;
        std::function<std::function<void()>()> whenLeft;
    };
    bool hasEntries() const;
    void showSteps(const std::vector<QString>& titles, std::size_t current);
    void focusCurrentStep();

    const WizardTexts texts_;
    const std::shared_ptr<NavigationController> stack_;
    std::optional<QSize> preferredSize_;
    std::map<const ViewController*, Placed> placed_;
    std::vector<Kept> kept_;
    std::vector<QString> shown_;
    std::size_t shownCurrent_ = 0;
    std::vector<QPointer<QWidget>> stepRows_;
    std::vector<QPointer<QShortcut>> enterKeys_;
    // Where the keyboard was in each step, for coming back to it.
    std::map<const ViewController*, QPointer<QWidget>> focusIn_;
    QMetaObject::Connection focusWatch_;
};

} // namespace fleet
