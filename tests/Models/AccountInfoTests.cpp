/*
 * Feeds JSON replies to AccountInfo::fromJson, which returns a plain value, so an unusable reply
 * shows up as default fields and not as an empty result. A key whose value does not fit leaves its
 * own field at the default. A table covers single keys one at a time, and a fuller reply then
 * covers the nested settings, plans and services.
 */
#include "Models/AccountInfo.hpp"

#include <gtest/gtest.h>

using namespace fleet;

TEST(AccountInfo, EmptyReplyGivesDefaults)
{
    EXPECT_EQ(AccountInfo::fromJson(Json::object()), AccountInfo{});
    EXPECT_EQ(AccountInfo::fromJson(Json::array()), AccountInfo{});
    // An error reply is an ordinary object without the expected keys, so it cannot be told from an
    // empty account here.
    EXPECT_EQ(AccountInfo::fromJson(Json{{"error", 7}}), AccountInfo{});
}

TEST(AccountInfo, ValuesThatDoNotFitReadAsMissing)
{
    // The nested braces build JSON: a list of pairs that each start with a string becomes an
    // object, so siteAccess is an object, while {"x", 1} stays an array. For enabled, the number 1
    // counts as on; 2 and true both read as off. Lists are all or nothing: one number among the
    // texts empties the whole field.
    const struct {
        const char* name;
        Json reply;
        std::function<bool(const AccountInfo&)> holds;
    } cases[] = {
        {"enabled 1", {{"enabled", 1}}, [](const auto& i) { return i.isEnabled; }},
        {"enabled 2", {{"enabled", 2}}, [](const auto& i) { return !i.isEnabled; }},
        {"enabled true", {{"enabled", true}}, [](const auto& i) { return !i.isEnabled; }},
        {"numeric balance", {{"balance", 12.5}}, [](const auto& i) { return i.balance.empty(); }},
        {"text balance", {{"balance", "12.50"}}, [](const auto& i) { return i.balance == "12.50"; }},
        {"negative flags", {{"flags", -1}}, [](const auto& i) { return i.flags == 0; }},
        {"large flags",
         {{"flags", 18446744073709551615ull}},
         [](const auto& i) { return i.flags == 18446744073709551615ull; }},
        {"site access with a number",
         {{"siteAccess", {{"a", "a.example"}, {"b", 5}}}},
         [](const auto& i) { return i.siteAccess.empty(); }},
        {"site access",
         {{"siteAccess", {{"a", "a.example"}}}},
         [](const auto& i) {
             return i.siteAccess == std::vector<AccountInfo::SiteAccess>{{"a", "a.example"}};
         }},
        {"sub-plans with a number", {{"subPlans", {"x", 1}}}, [](const auto& i) { return i.subPlans.empty(); }},
        {"sub-plans",
         {{"subPlans", {"x", "y"}}},
         [](const auto& i) {
             return i.subPlans == std::vector<std::string>{"x", "y"};
         }},
        {"empty settings",
         {{"settings", Json::object()}},
         [](const auto& i) { return i.settings == AccountInfo::AccountInfoSettings{}; }},
        {"settings balance as text",
         {{"settings", {{"balance", "3"}}}},
         [](const auto& i) { return i.settings && i.settings->balance == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The predicate yields a bare true or false, so the trace above is what names the failing
        // row.
        EXPECT_TRUE(c.holds(AccountInfo::fromJson(c.reply)));
    }
}

TEST(AccountInfo, PlansKeepEveryServiceByName)
{
    const auto info = AccountInfo::fromJson(Json::parse(R"({
        "plan": "fleet", "daysCounter": 30, "dealerRights": 1,
        "settings": {"balance": 4.5,
                     "plan": {"flags": 3, "historyPeriod": 90,
                              "services": {"avl_unit": {"type": 1, "usage": 4, "maxUsage": -1, "cost": "0", "interval": 2},
                                           "reports": 7}},
                     "personal": "none"}
    })"));
    EXPECT_EQ(info.plan, "fleet");
    EXPECT_EQ(info.daysCounter, 30);
    // Stops the test here if settings is missing, because the lines below dereference the
    // optional.
    ASSERT_TRUE(info.settings);
    EXPECT_EQ(info.settings->balance, 4.5);
    EXPECT_EQ(info.settings->plan.flags, 3u);
    EXPECT_EQ(info.settings->plan.historyPeriod, 90);
    using Service = AccountInfo::AccountInfoSettings::AccountInfoPlan::AccountInfoService;
    // The value 7 under "reports" is no object, yet the service stays in the list with its name
    // and zero or empty fields. A maxUsage of -1 is kept as sent.
    EXPECT_EQ(info.settings->plan.services,
              (std::vector<Service>{{"avl_unit", 1, 4, -1, "0", 2}, {"reports", 0, 0, 0, "", 0}}));
    // Text in place of a plan gives a default plan and leaves the rest of settings intact.
    EXPECT_EQ(info.settings->personal, AccountInfo::AccountInfoSettings::AccountInfoPlan{});
}
