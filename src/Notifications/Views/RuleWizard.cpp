/*
 * Makes the wizard for a new rule from its texts, a size derived from the window and a callback
 * that lists the step titles. The callback works the list out anew on each call from the kind
 * marked at that moment, so the titles follow the mark.
 */
#include "RuleWizard.hpp"

#include "Commons/Views/KitText.hpp"
#include "Notifications/RuleWizardSteps.hpp"
#include "Notifications/Views/SingleSelectionListViewController.hpp"

#include <algorithm>

namespace fleet {

QSize ruleWizardSize(QSize window)
{
    constexpr int margin = 32;
    // A window of 1000 by 700 gives 936 by 636. The lower bounds win over the margin: a window 620
    // wide still gives 600.
    return {std::clamp(window.width() - 2 * margin, 600, 960), std::clamp(window.height() - 2 * margin, 420, 680)};
}

std::shared_ptr<WizardViewController> makeRuleWizard(const Localization& texts, QSize window)
{
    WizardTexts words;
    words.title = text(texts, "NOTIFICATION_CREATE");
    words.back = text(texts, "WIZARD_BACK");
    words.next = text(texts, "NEXT");
    words.finish = text(texts, "WIZARD_FINISH");
    words.cancel = text(texts, "CANCEL");
    words.steps = text(texts, "A11Y_WIZARD_STEPS");
    words.currentStep = text(texts, "A11Y_CURRENT_STEP");
    words.doneStep = text(texts, "A11Y_STEP_DONE");
    words.discardQuestion = text(texts, "NOTIFICATION_DISCARD_QUESTION");
    words.discard = text(texts, "DISCARD");
    words.keep = text(texts, "KEEP_EDITING");
    auto wizard = std::make_shared<WizardViewController>(std::move(words));
    wizard->setPreferredSize(ruleWizardSize(window));
    // The wizard holds this callback itself, so a shared pointer in it would keep the wizard alive
    // for good. `texts` is held by reference and has to outlive the wizard.
    std::weak_ptr<WizardViewController> weak = wizard;
    wizard->plannedSteps = [weak, &texts] {
        // Stays empty until a row is marked, and ruleWizardSteps is then asked for the steps
        // without a kind.
        std::optional<UnitNotification::ControlType> kind;
        if (auto shown = weak.lock())
            for (const auto& step : shown->steps())
                if (auto choice = std::dynamic_pointer_cast<SingleSelectionListViewController>(step))
                    kind = choice->chosenKind();
        std::vector<QString> titles;
        for (const auto step : ruleWizardSteps(kind))
            titles.push_back(text(texts, titleKey(step)));
        return titles;
    };
    return wizard;
}

} // namespace fleet
