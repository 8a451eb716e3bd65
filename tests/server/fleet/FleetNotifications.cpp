// The account's notification rules and the messages they raise: the rules in the account
// resource ("unf") and their data, both message loads of the account, the messages as events of
// the poll, and a control endpoint that raises one message at once.
#include "FleetServer.hpp"

#include <httplib.h>

#include <algorithm>
#include <cmath>

namespace fleet::sim {

using json = nlohmann::json;

namespace {

// One rule of the account: it raises a message every `period` seconds, at `phase` past a
// multiple of it, about one unit after another.
struct NotificationRule {
    std::int64_t id;
    const char* name;
    const char* trigger;
    const char* text;
    double period;
    double phase;
};

constexpr NotificationRule notificationRules[] = {
    {1, "Speeding", "speed", "went over the speed limit", 1800, 600},
    {2, "Geofence exit", "geozone", "left the depot", 3600, 1500},
    {3, "Alarm 10", "alarm", "raised an alarm", 7200, 2700},
};
// A unit of another account that the geofence rule also watches: no session of the demo
// user can find it, as happens with units whose rights were taken away.
constexpr std::int64_t hiddenRuleUnit = 4999;
// Messages older than this are gone from the server.
constexpr double notificationHistory = 30 * 86400.0;
constexpr std::uint64_t notificationFlagBits = 0x1140000;

const NotificationRule* notificationRule(std::int64_t id)
{
    for (const auto& rule : notificationRules)
        if (rule.id == id)
            return &rule;
    return nullptr;
}

std::int64_t notificationInt(const json& params, const char* key, std::int64_t fallback = 0)
{
    return params.is_object() && params.contains(key) && params[key].is_number() ? params[key].get<std::int64_t>()
                                                                                 : fallback;
}

double notificationNumber(const json& params, const char* key, double fallback = 0)
{
    return params.is_object() && params.contains(key) && params[key].is_number() ? params[key].get<double>() : fallback;
}

// The rule that flags select: the rule's id in the low bits over the message bits, compared
// under the whole mask; none for other flags.
const NotificationRule* selectedRule(const json& params)
{
    const auto flags = static_cast<std::uint64_t>(notificationInt(params, "flags"));
    const auto mask = static_cast<std::uint64_t>(notificationInt(params, "flagsMask"));
    if (mask != 0x7fffffff || (flags & notificationFlagBits) != notificationFlagBits)
        return nullptr;
    return notificationRule(static_cast<std::int64_t>(flags & 0xffff));
}

} // namespace

// A rule's trigger parameters: a speed range, or the first geofence of the account left.
json notificationTriggerParams(const FleetModel& model, const NotificationRule& rule)
{
    if (std::string_view(rule.trigger) == "speed")
        return {{"min_speed", 0}, {"max_speed", 90}, {"merge", 0}};
    if (std::string_view(rule.trigger) == "geozone" && !model.geofences().empty())
        return {{"type", "1"},
                {"geozone_ids", std::to_string(FleetModel::resourceId) + "_" + model.geofences().begin().key()}};
    return json::object();
}

namespace {

// What a rule is now: its own values with the changes the clients made over them.
struct RuleState {
    std::string name;
    std::int64_t flags;
    json units;
    std::string trigger;
    json params;
    bool registersEvents;
};

RuleState ruleState(const FleetModel& model, const NotificationRule& rule, const json& changed)
{
    // The speeding rule watches a few units, the geofence rule a few and one the user cannot
    // see, the alarm every unit.
    const auto all = model.idsOf(ItemKind::unit);
    json units = json::array();
    if (rule.id == 3)
        units = all;
    else
        for (std::size_t i = rule.id == 1 ? 0 : 1; i < std::min<std::size_t>(all.size(), 3); ++i)
            units.push_back(all[i]);
    if (rule.id == 2)
        units.push_back(hiddenRuleUnit);
    return {changed.value("n", std::string(rule.name)),
            changed.value("fl", std::int64_t{0}),
            changed.contains("un") ? changed["un"] : units,
            changed.value("t", std::string(rule.trigger)),
            changed.contains("p") ? changed["p"] : notificationTriggerParams(model, rule),
            changed.value("event", false)};
}

// Rules the clients created are kept in the changes under their own ids, from 100 up, with
// everything they were created with.
constexpr std::int64_t firstCreatedRule = 100;

bool isCreatedRule(const json& changes, const std::string& key)
{
    return changes.contains(key) && changes[key].value("created", false);
}

RuleState createdRuleState(const json& changed)
{
    return {changed.value("n", std::string()), changed.value("fl", std::int64_t{0}), changed.value("un", json::array()),
            changed.value("t", std::string()), changed.value("p", json::object()),   changed.value("event", false)};
}

// The state of a rule that is there (not deleted), fixed or created.
std::optional<RuleState> currentRule(const FleetModel& model, std::int64_t id)
{
    const auto key = std::to_string(id);
    const json& changes = model.notificationRuleChanges();
    const json changed = changes.contains(key) ? changes[key] : json::object();
    if (changed.value("deleted", false))
        return std::nullopt;
    if (isCreatedRule(changes, key))
        return createdRuleState(changed);
    if (const auto* rule = notificationRule(id))
        return ruleState(model, *rule, changed);
    return std::nullopt;
}

std::string ruleText(const json& changes, std::int64_t id)
{
    const auto key = std::to_string(id);
    if (isCreatedRule(changes, key))
        return changes[key].value("txt", std::string());
    const auto* rule = notificationRule(id);
    return std::string("%UNIT% ") + (rule ? rule->text : "");
}

// What the editor and the create call change: the name, the units, the trigger, the event action.
void applyRuleParams(json& changed, const json& params)
{
    if (params.contains("n") && params["n"].is_string())
        changed["n"] = params["n"];
    if (params.contains("un") && params["un"].is_array())
        changed["un"] = params["un"];
    if (params.contains("trg") && params["trg"].is_object()) {
        const auto& trigger = params["trg"];
        if (trigger.contains("t") && trigger["t"].is_string())
            changed["t"] = trigger["t"];
        if (trigger.contains("p") && trigger["p"].is_object())
            changed["p"] = trigger["p"];
    }
    if (params.contains("act") && params["act"].is_array())
        changed["event"] = std::any_of(params["act"].begin(), params["act"].end(),
                                       [](const json& a) { return a.is_object() && a.value("t", "") == "event"; });
}

std::vector<std::int64_t> ruleIds(const FleetModel& model)
{
    std::vector<std::int64_t> ids;
    for (const auto& rule : notificationRules)
        ids.push_back(rule.id);
    for (const auto& [key, changed] : model.notificationRuleChanges().items())
        if (changed.value("created", false))
            ids.push_back(std::stoll(key));
    return ids;
}

} // namespace

json notificationRulesJson(const FleetModel& model)
{
    json rules = json::object();
    const json& changes = model.notificationRuleChanges();
    for (const auto id : ruleIds(model)) {
        const auto key = std::to_string(id);
        const auto state = currentRule(model, id);
        if (!state)
            continue;
        json actions = {"mobile_apps"};
        if (state->registersEvents)
            actions.push_back("event");
        rules[key] = {{"id", id},
                      {"n", state->name},
                      {"txt", ruleText(changes, id)},
                      {"ta", 0},
                      {"td", 0},
                      {"ma", 0},
                      {"fl", state->flags},
                      {"ac", 0},
                      {"un", state->units},
                      {"act", actions},
                      {"trg", state->trigger},
                      {"trg_p", state->params},
                      {"crc", id * 101}};
    }
    return rules;
}

json FleetServer::notificationMessage(std::int64_t ruleId, std::int64_t unitId, double time) const
{
    const auto* rule = notificationRule(ruleId);
    const auto point = model_.pointAt(unitId, time);
    const auto t = static_cast<std::int64_t>(time);
    return {{"t", t},
            {"f", 0x14},
            {"tp", "unm"},
            {"x", point.lon},
            {"y", point.lat},
            {"p",
             {{"uid", unitId},
              {"tm", t},
              {"nf", rule ? rule->name : "?"},
              {"nid", ruleId},
              {"text", model_.nameOf(unitId) + " " + (rule ? rule->text : "")},
              {"x", point.lon},
              {"y", point.lat}}}};
}

std::vector<json> FleetServer::notificationMessages(std::int64_t ruleId, double from, double to, bool withRaised) const
{
    std::vector<json> messages;
    const auto* rule = notificationRule(ruleId);
    const auto units = model_.idsOf(ItemKind::unit);
    if (!rule || units.empty() || to < from)
        return messages;
    from = std::max(from, options_.fleet.startTime - notificationHistory);
    for (double k = std::ceil((from - rule->phase) / rule->period); k * rule->period + rule->phase <= to; ++k) {
        const auto index = static_cast<std::size_t>(
            std::fmod(k * 7 + static_cast<double>(ruleId) * 13, static_cast<double>(units.size())));
        messages.push_back(notificationMessage(ruleId, units[index], k * rule->period + rule->phase));
    }
    for (const auto& raised : withRaised ? raisedMessages_ : std::vector<json>{})
        if (raised["p"]["nid"] == ruleId && raised["t"] >= from && raised["t"] <= to)
            messages.push_back(raised);
    std::stable_sort(messages.begin(), messages.end(), [](const json& a, const json& b) { return a["t"] < b["t"]; });
    return messages;
}

std::optional<json> FleetServer::notificationCall(double now, const std::string& svc, const json& params)
{
    const bool forAccount = notificationInt(params, "itemId") == FleetModel::resourceId;
    if ((svc == "messages/load_last" || svc == "messages/load_interval") && forAccount) {
        const auto* rule = selectedRule(params);
        if (!rule)
            return json{{"messages", json::array()}, {"count", 0}};
        const auto loadCount =
            static_cast<std::size_t>(std::clamp<std::int64_t>(notificationInt(params, "loadCount"), 0, 10000));
        std::vector<json> found;
        if (svc == "messages/load_last") {
            found = notificationMessages(rule->id, 0, notificationNumber(params, "lastTime", now));
            const auto last =
                static_cast<std::size_t>(std::clamp<std::int64_t>(notificationInt(params, "lastCount"), 0, 10000));
            if (found.size() > last)
                found.erase(found.begin(), found.end() - static_cast<std::ptrdiff_t>(last));
        } else {
            found = notificationMessages(rule->id, notificationNumber(params, "timeFrom"),
                                         notificationNumber(params, "timeTo"));
        }
        const std::size_t count = found.size();
        if (found.size() > loadCount)
            found.resize(loadCount);
        return json{{"messages", found}, {"count", count}};
    }
    if (svc == "resource/get_notification_data" && forAccount) {
        json list = json::array();
        const auto& changes = model_.notificationRuleChanges();
        if (params.contains("col") && params["col"].is_array())
            for (const auto& id : params["col"]) {
                const auto state = id.is_number_integer() ? currentRule(model_, id.get<std::int64_t>()) : std::nullopt;
                if (!state)
                    continue;
                json actions = {{{"t", "mobile_apps"}, {"p", {{"apps", "{}"}, {"store_msg", "1"}}}}};
                if (state->registersEvents)
                    actions.push_back({{"t", "event"}, {"p", json::object()}});
                list.push_back({{"id", id},
                                {"n", state->name},
                                {"txt", ruleText(changes, id.get<std::int64_t>())},
                                {"ta", 0},
                                {"td", 0},
                                {"ma", 0},
                                {"fl", state->flags},
                                {"un", state->units},
                                {"trg", {{"t", state->trigger}, {"p", state->params}}},
                                {"act", actions}});
            }
        return list;
    }
    if (svc == "resource/update_notification" && forAccount) {
        const std::string mode = params.value("callMode", "");
        auto& changes = model_.notificationRuleChanges();
        if (mode == "create") {
            // A new rule needs a name and a trigger kind, as the server's own check asks.
            if (!params.contains("n") || !params["n"].is_string() || params["n"].get<std::string>().empty() ||
                !params.contains("trg") || !params["trg"].is_object() || !params["trg"].contains("t"))
                return json{{"error", 4}};
            std::int64_t id = firstCreatedRule;
            while (changes.contains(std::to_string(id)))
                ++id;
            const auto key = std::to_string(id);
            json created = {{"created", true}, {"txt", params.value("txt", std::string())}};
            applyRuleParams(created, params);
            changes[key] = std::move(created);
            return json::array({id, notificationRulesJson(model_)[key]});
        }
        const auto id = notificationInt(params, "id");
        const auto key = std::to_string(id);
        if (!currentRule(model_, id))
            return json{{"error", 4}};
        if (mode == "enable" && params.contains("e") && params["e"].is_number_integer()) {
            changes[key]["fl"] = params["e"].get<int>() == 0 ? 0x2 : 0;
        } else if (mode == "update") {
            applyRuleParams(changes[key], params);
        } else if (mode == "delete") {
            changes[key]["deleted"] = true;
            return json::array({id, nullptr});
        } else {
            return json{{"error", 4}};
        }
        return json::array({id, notificationRulesJson(model_)[key]});
    }
    return std::nullopt;
}

void FleetServer::addNotificationEvents(Session& session, double time, json& events) const
{
    if (!session.flags.count(FleetModel::resourceId))
        return;
    for (const auto& rule : notificationRules)
        for (auto& message : notificationMessages(rule.id, session.lastPoll, time, false))
            if (message["t"].get<double>() > session.lastPoll)
                events.push_back({{"i", FleetModel::resourceId}, {"t", "m"}, {"d", std::move(message)}});
}

void FleetServer::notificationRoutes()
{
    // {"rule": 1, "unit": 3001}: the rule raises a message about the unit now; the next poll of
    // every session that follows the account brings it. A "text" replaces the rule's own text
    // (a long one, one with links or mark-up), as a rule's template can make any text.
    server_->Post("/sim/notify", [this](const httplib::Request& req, httplib::Response& res) {
        const auto request = json::parse(req.body, nullptr, false);
        std::lock_guard lock(mutex_);
        const auto ruleId = notificationInt(request, "rule", 1);
        const auto unitId = notificationInt(request, "unit", FleetModel::firstUnitId);
        if (!notificationRule(ruleId) || model_.kindOf(unitId) != ItemKind::unit) {
            res.status = 400;
            return;
        }
        auto message = notificationMessage(ruleId, unitId, clockLocked());
        if (request.is_object() && request.contains("text") && request["text"].is_string())
            message["p"]["text"] = request["text"];
        raisedMessages_.push_back(message);
        for (auto& [sid, session] : sessions_)
            if (session.flags.count(FleetModel::resourceId))
                session.pending.push_back({{"i", FleetModel::resourceId}, {"t", "m"}, {"d", message}});
        res.set_content(message.dump(), "application/json");
    });
}

} // namespace fleet::sim
