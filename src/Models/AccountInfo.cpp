#include "AccountInfo.hpp"

namespace fleet {

namespace {

using Plan = AccountInfo::AccountInfoSettings::AccountInfoPlan;

Plan readPlan(const Json* json)
{
    Plan plan;
    if (!json || !json->is_object())
        return plan;
    plan.flags = json::read(*json, "flags", json::uint64).value_or(0);
    plan.blockBalance = json::read(*json, "blockBalance", json::int64).value_or(0);
    plan.denyBalance = json::read(*json, "denyBalance", json::int64).value_or(0);
    plan.minDaysCounter = json::read(*json, "minDaysCounter", json::int64).value_or(0);
    plan.historyPeriod = json::read(*json, "historyPeriod", json::int64).value_or(0);
    if (const Json* services = json::member(*json, "services"); services && services->is_object())
        for (const auto& [name, value] : services->items()) {
            Plan::AccountInfoService service;
            service.name = name;
            service.type = json::read(value, "type", json::int64).value_or(0);
            service.usage = json::read(value, "usage", json::uint64).value_or(0);
            service.maxUsage = json::read(value, "maxUsage", json::int64).value_or(0);
            service.cost = json::read(value, "cost", json::text).value_or("");
            service.interval = json::read(value, "interval", json::int64).value_or(0);
            plan.services.push_back(std::move(service));
        }
    return plan;
}

} // namespace

AccountInfo AccountInfo::fromJson(const Json& json)
{
    AccountInfo info;
    info.plan = json::read(json, "plan", json::text).value_or("");
    info.isEnabled = json::read(json, "enabled", json::number) == 1.0;
    info.flags = json::read(json, "flags", json::uint64).value_or(0);
    info.balance = json::read(json, "balance", json::text).value_or("");
    info.daysCounter = json::read(json, "daysCounter", json::int64).value_or(0);
    if (const Json* settings = json::member(json, "settings"); settings && settings->is_object()) {
        AccountInfoSettings read;
        read.balance = json::read(*settings, "balance", json::number).value_or(0);
        read.plan = readPlan(json::member(*settings, "plan"));
        read.personal = readPlan(json::member(*settings, "personal"));
        read.combined = readPlan(json::member(*settings, "combined"));
        info.settings = std::move(read);
    }
    if (const Json* access = json::member(json, "siteAccess"); access && access->is_object()) {
        std::vector<SiteAccess> entries;
        bool allTexts = true;
        for (const auto& [name, value] : access->items()) {
            if (!value.is_string()) {
                allTexts = false;
                break;
            }
            entries.push_back({name, value.get<std::string>()});
        }
        if (allTexts)
            info.siteAccess = std::move(entries);
    }
    info.dealerRights = json::read(json, "dealerRights", json::int64).value_or(0);
    if (const Json* subPlans = json::member(json, "subPlans"))
        if (auto texts = json::list(*subPlans, json::text))
            info.subPlans = std::move(*texts);
    return info;
}

} // namespace fleet
