#pragma once

#include "Base/Json.hpp"
#include "Models/UnitNotification.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace fleet {

class Localization;

// What a new rule is created with besides the user's choices: the session's server time and
// time zone, the desktop's first UI language ("en" without one), the app's display name (the
// name its push registration uses) and the signed-in user (0 without one).
struct NotificationRuleOwner {
    double serverTime = 0;
    std::int64_t timeZoneValue = 0;
    std::string language = "en";
    std::string appName;
    std::int64_t userId = 0;
};

// A rule being made step by step (units, trigger kind, trigger settings, name), shared by the
// steps of the rule editor on the main queue, and the create request's parameters it gives.
struct AddNotificationTransferModel {
    std::vector<std::int64_t> unitIds;
    UnitNotification::ControlType controlType = UnitNotification::ControlType::unknown;
    // The trigger's settings the steps collected ("geozone_ids", "type", …).
    Json controlTypeSettings = Json::object();
    std::string name;

    // Sixteen base keys, "trg" {"p", "t"} and "txt": the kind's default trigger parameters with
    // the settings added where the defaults have no such key (a default wins), and the kind's
    // message text in the user's language (empty for a kind without one). Changes nothing.
    Json notificationParams(const NotificationRuleOwner& owner, const Localization& texts) const;
};

} // namespace fleet
