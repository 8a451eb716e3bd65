#pragma once

#include "Commons/Views/WizardViewController.hpp"

#include <QSize>

#include <memory>

namespace fleet {

class Localization;

// The wizard of a new rule, opened over a window of `window`'s size: its steps are listed for
// the kind marked on its trigger kind step (an alarm rule ends there), Escape with a step's
// entries asks before the new rule is dropped. Main queue only.
std::shared_ptr<WizardViewController> makeRuleWizard(const Localization& texts, QSize window);

// Its dialog's size in a window of that size: as large as reads well, a margin inside the window.
QSize ruleWizardSize(QSize window);

} // namespace fleet
