#pragma once

#include "Models/UnitNotification.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace fleet {

// The steps of a new rule, as the rule wizard lists them.
enum class RuleWizardStep {
    units,
    triggerKind,
    messageParameter,
    triggerSettings,
    geofences
};

// The steps a new rule goes through with the trigger kind chosen: an alarm rule ends with the
// choice of its kind, a message-parameter rule chooses its parameter before the settings, a
// geofence rule its geofences; before a kind is chosen, the settings of the first kinds.
std::vector<RuleWizardStep> ruleWizardSteps(std::optional<UnitNotification::ControlType> kind);

// The text key of the step's title.
std::string_view titleKey(RuleWizardStep step);

} // namespace fleet
