#pragma once

#include "Base/Json.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

// The signed-in user's account data ("core/get_account_data" with {"type": 2}). Every
// value that does not fit its field reads as missing and keeps the default; reading never
// fails and does not look at "error".
struct AccountInfo {
    struct SiteAccess {
        std::string serviceName;
        std::string dnsName;
        bool operator==(const SiteAccess&) const = default;
    };

    struct AccountInfoSettings {
        struct AccountInfoPlan {
            struct AccountInfoService {
                std::string name;
                std::int64_t type = 0;
                std::uint64_t usage = 0;
                std::int64_t maxUsage = 0;
                std::string cost;
                std::int64_t interval = 0;
                bool operator==(const AccountInfoService&) const = default;
            };

            std::uint64_t flags = 0;
            std::int64_t blockBalance = 0;
            std::int64_t denyBalance = 0;
            std::int64_t minDaysCounter = 0;
            std::int64_t historyPeriod = 0;
            std::vector<AccountInfoService> services; // in the reply's order
            bool operator==(const AccountInfoPlan&) const = default;
        };

        double balance = 0;
        AccountInfoPlan plan;
        AccountInfoPlan personal;
        AccountInfoPlan combined;
        bool operator==(const AccountInfoSettings&) const = default;
    };

    std::string plan;
    bool isEnabled = false; // "enabled" of exactly 1
    std::uint64_t flags = 0;
    std::string balance; // only a text
    std::int64_t daysCounter = 0;
    std::optional<AccountInfoSettings> settings;
    std::vector<SiteAccess> siteAccess; // empty unless every value is a text
    std::int64_t dealerRights = 0;
    std::vector<std::string> subPlans;

    static AccountInfo fromJson(const Json& json);
    bool operator==(const AccountInfo&) const = default;
};

} // namespace fleet
