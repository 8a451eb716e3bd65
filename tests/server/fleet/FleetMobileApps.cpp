// The simulated server's push registrations of the account's apps ("user/update_mobile_app"):
// made, replaced and removed per user while the server runs. GET /sim/mobile-apps lists them,
// so that a test sees what a device registered.
#include "FleetServer.hpp"

#include <httplib.h>

namespace fleet::sim {

using nlohmann::json;

namespace {

// An id the client sends as a number or as its decimal text.
std::optional<std::int64_t> idParam(const json& params, const char* key)
{
    if (!params.is_object() || !params.contains(key))
        return std::nullopt;
    const json& value = params[key];
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_string()) {
        try {
            return std::stoll(value.get<std::string>());
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<json> FleetServer::mobileAppCall(std::int64_t userId, const std::string& svc, const json& params)
{
    if (svc != "user/update_mobile_app")
        return std::nullopt;
    const std::string mode =
        params.is_object() && params.contains("callMode") && params["callMode"].is_string() ? params["callMode"] : "";
    auto& apps = mobileApps_[userId];
    if (mode == "create" || mode == "update") {
        const auto given = idParam(params, "id");
        const std::int64_t id = mode == "update" && given ? *given : ++lastMobileAppId_;
        json entry = params;
        entry.erase("callMode");
        entry.erase("itemId");
        entry["id"] = id;
        apps[id] = entry;
        return json::array({id, entry});
    }
    if (mode == "delete") {
        const std::int64_t id = idParam(params, "id").value_or(0);
        if (apps.erase(id) == 0)
            return json{{"error", 7}};
        return json::array({id, nullptr});
    }
    return json{{"error", 4}};
}

void FleetServer::mobileAppRoutes()
{
    server_->Get("/sim/mobile-apps", [this](const httplib::Request&, httplib::Response& res) {
        json all = json::array();
        {
            std::lock_guard lock(mutex_);
            for (const auto& [user, apps] : mobileApps_)
                for (const auto& [id, app] : apps) {
                    json entry = app;
                    entry["user"] = user;
                    all.push_back(std::move(entry));
                }
        }
        res.set_content(all.dump(), "application/json");
    });
}

} // namespace fleet::sim
