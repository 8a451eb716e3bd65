// The account's data ("core/get_account_data") and the messages the platform sends its users
// (the user item's "usnf"). The account's blocking notice and the messages are set through the
// control endpoints, so that a test meets an account about to be blocked, a user with several
// messages and one with none; --user-messages gives the demo's user some from the start.
#include "FleetServer.hpp"

#include <httplib.h>

namespace fleet::sim {

using nlohmann::json;

namespace {

std::optional<std::int64_t> accountInteger(const json& object, const char* key)
{
    if (!object.is_object() || !object.contains(key) || !object[key].is_number_integer())
        return std::nullopt;
    return object[key].get<std::int64_t>();
}

std::string accountText(const json& object, const char* key, std::string fallback)
{
    if (!object.is_object() || !object.contains(key) || !object[key].is_string())
        return fallback;
    return object[key].get<std::string>();
}

} // namespace

std::optional<json> FleetServer::accountCall(const std::string& svc, const json& params)
{
    if (svc != "core/get_account_data")
        return std::nullopt;
    if (!accountInteger(params, "type"))
        return json{{"error", 4}};
    json plan{
        {"flags", account_.flags},
        {"blockBalance", 0},
        {"denyBalance", 0},
        {"minDaysCounter", account_.minDaysCounter},
        {"historyPeriod", 365},
        {"services", {{"avl_unit", {{"type", 1}, {"usage", model_.unitCount()}, {"maxUsage", FleetModel::maxUnits}}}}}};
    return json{{"plan", "Fleet simulation"},
                {"enabled", 1},
                {"flags", 0},
                {"balance", "250.00"},
                {"daysCounter", account_.daysCounter},
                {"settings", {{"balance", 250.0}, {"plan", plan}, {"personal", plan}, {"combined", plan}}},
                {"siteAccess", json::object()},
                {"dealerRights", 0},
                {"subPlans", json::array()}};
}

json FleetServer::addUserMessageLocked(std::int64_t userId, const std::string& header, const std::string& body,
                                       bool multiple, double time)
{
    auto& messages = model_.userMessages(userId);
    const std::int64_t number = static_cast<std::int64_t>(messages.size()) + 1;
    json description{{"body", body}};
    if (multiple)
        description["multiple"] = 1;
    json entry{{"id", number},
               {"t", static_cast<std::int64_t>(time)},
               {"d", description.dump()},
               {"h", header},
               {"s", "fleet-sim"}};
    messages[std::to_string(number)] = entry;
    broadcast(userId, flags::userMessages, {{"usnfu", {number, entry}}});
    return entry;
}

void FleetServer::seedUserMessages()
{
    static const char* const bodies[] = {
        "Scheduled maintenance of the platform on Sunday from 02:00 to 04:00.",
        "New: reports can now be sent by <b>e-mail</b>. See https://example.org/reports for more.",
        "Your tariff changes on the first of next month.",
    };
    for (int i = 0; i < options_.userMessages; ++i)
        addUserMessageLocked(FleetModel::userId, "Platform news " + std::to_string(i + 1), bodies[i % 3], false,
                             options_.fleet.startTime - 3600.0 * (options_.userMessages - i));
}

void FleetServer::accountRoutes()
{
    // {"daysCounter": 10, "minDaysCounter": 5, "flags": 32}: the account's days and plan flags
    // from now on (0x20 asks for the blocking notice).
    server_->Post("/sim/account", [this](const httplib::Request& req, httplib::Response& res) {
        const auto request = json::parse(req.body, nullptr, false);
        std::lock_guard lock(mutex_);
        account_.daysCounter = accountInteger(request, "daysCounter").value_or(account_.daysCounter);
        account_.minDaysCounter = accountInteger(request, "minDaysCounter").value_or(account_.minDaysCounter);
        account_.flags = static_cast<std::uint64_t>(
            accountInteger(request, "flags").value_or(static_cast<std::int64_t>(account_.flags)));
        res.set_content("{}", "application/json");
    });
    // {"header": "…", "body": "…", "multiple": 1, "user": 1001}: a message to the user now; the
    // next poll of every session that follows the user brings it.
    server_->Post("/sim/user-message", [this](const httplib::Request& req, httplib::Response& res) {
        const auto request = json::parse(req.body, nullptr, false);
        std::lock_guard lock(mutex_);
        const auto user = accountInteger(request, "user").value_or(FleetModel::userId);
        if (model_.kindOf(user) != ItemKind::user) {
            res.status = 400;
            return;
        }
        const auto entry =
            addUserMessageLocked(user, accountText(request, "header", "Message"), accountText(request, "body", ""),
                                 accountInteger(request, "multiple") == 1, clockLocked());
        res.set_content(entry.dump(), "application/json");
    });
}

} // namespace fleet::sim
