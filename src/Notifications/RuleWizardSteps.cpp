/*
 * Chooses the ordered steps of the rule wizard from the trigger kind and gives each step the text
 * key of its title; both functions are stateless.
 */
#include "Notifications/RuleWizardSteps.hpp"

namespace fleet {

std::vector<RuleWizardStep> ruleWizardSteps(std::optional<UnitNotification::ControlType> kind)
{
    using ControlType = UnitNotification::ControlType;
    using Step = RuleWizardStep;
    // No kind yet is read as speed, which falls to the default branch: units, trigger kind,
    // settings. The road speed kind takes that branch too.
    switch (kind.value_or(ControlType::speed)) {
    case ControlType::alarm:
        return {Step::units, Step::triggerKind};
    case ControlType::msg_param:
        return {Step::units, Step::triggerKind, Step::messageParameter, Step::triggerSettings};
    case ControlType::geozone:
        return {Step::units, Step::triggerKind, Step::geofences};
    default:
        return {Step::units, Step::triggerKind, Step::triggerSettings};
    }
}

std::string_view titleKey(RuleWizardStep step)
{
    switch (step) {
    case RuleWizardStep::units:
        return "NOTIFICATION_SELECT_UNITS";
    case RuleWizardStep::triggerKind:
        return "NOTIFICATION_TRIGGER_TYPE";
    case RuleWizardStep::messageParameter:
        return "NOTIFICATION_PARAMETER_MESSAGE";
    case RuleWizardStep::triggerSettings:
        return "NOTIFICATION_SETTINGS_TRIGGER_TYPE";
    case RuleWizardStep::geofences:
        return "NOTIFICATION_GEOFENCES";
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // about a new step without a title.
    return {};
}

} // namespace fleet
