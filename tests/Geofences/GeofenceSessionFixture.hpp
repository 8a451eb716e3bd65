// A signed-in session of the simulated server for the geofence services and screens' logic.
#pragma once

#include "Monitoring/SimulatedFleetSupport.hpp"

#include "Geofences/GeofenceRequests.hpp"
#include "Geofences/GeofenceVisibility.hpp"
#include "Network/CustomPropertyRequest.hpp"
#include "Network/ItemUpdate.hpp"
#include "Network/ReplyParsers.hpp"
#include "Session/Session.hpp"

namespace fleet::test {

// A signed-in session of the simulated server as the app holds it: the session record filled from
// the sign-in reply and following the stored user, and the account resource with its zones and
// groups in the store.
class GeofenceSessionFixture : public SimulatedFleetFixture {
protected:
    static constexpr std::int64_t account = sim::FleetModel::resourceId;

    GeofenceSessionFixture() { signIn(); }

    void signIn()
    {
        Completion login;
        ActionFactory(FixedRequestContext::make(sim.baseUrl()), performer)
            .makeAction("token/login", Json{{"token", "fleet-sim-demo-token"}, {"appName", "test"}}, login.handler())
            ->execute();
        const auto reply = login.wait().value();
        signInReply = reply;
        sid = reply.value("eid", "");
        actions = std::make_shared<ActionFactory>(FixedRequestContext::make(sim.baseUrl(), sid), performer);
        SessionServices services;
        services.storage = storage;
        session = std::make_unique<Session>(services);
        ASSERT_TRUE(session->fill(reply));
        session->observeUser();
        storeAccount();
        requests = std::make_shared<GeofenceRequests>(actions, main);
        sim.clearRequests();
    }
    // The account resource with its zones and groups, as a search of the app stores it.
    void storeAccount()
    {
        Completion found;
        actions
            ->makeAction("core/search_items",
                         Json{{"spec",
                               {{"itemsType", "avl_resource"},
                                {"propName", "sys_name"},
                                {"propValueMask", "*"},
                                {"sortType", "sys_name"}}},
                              {"force", 1},
                              {"flags", 0x3003},
                              {"from", 0},
                              {"to", 0}},
                         found.handler())
            ->execute();
        SearchParser parser;
        parser.parse(found.wait().value());
        std::atomic<bool> stored = false;
        storage->applyItemUpdates(parser.updates, [&](bool) { stored = true; });
        ASSERT_TRUE(eventually([&] { return stored.load(); }));
    }
    // The signed-in user into the store, as the app's sign-in keeps it: the session then follows
    // the stored user's changes.
    void storeUser()
    {
        std::atomic<bool> stored = false;
        storage->applyItemUpdates({ItemUpdate{sim::FleetModel::userId, signInReply.at("user")}},
                                  [&](bool) { stored = true; });
        ASSERT_TRUE(eventually([&] { return stored.load(); }));
        // An observation finds only a stored user: the session's starts again now.
        session->observeUser();
    }
    // Writes a custom property of the server's user, as another device would.
    void setServerProperty(const std::string& name, const std::string& value)
    {
        std::atomic<bool> written = false;
        updateCustomProperty(*actions, sim::FleetModel::userId, name, value, [&](const auto& result) {
            written = result.isSuccess();
        })->execute();
        ASSERT_TRUE(eventually([&] { return written.load(); }));
    }
    std::shared_ptr<GeofenceVisibility> makeVisibility(std::function<std::optional<User>()> user = {})
    {
        GeofenceVisibilityDependencies dependencies;
        dependencies.actions = actions;
        dependencies.storage = storage;
        dependencies.mainQueue = main;
        dependencies.sessionUser = user ? std::move(user) : [this] { return session->user(); };
        return GeofenceVisibility::make(std::move(dependencies));
    }

    // Pumps the main queue until the condition holds; it is checked after each task of the queue.
    bool until(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s)
    {
        return main->pumpUntil(condition, timeout);
    }
    template <class Value>
    Value answer(const std::function<std::shared_ptr<NetworkRequestAction>(std::function<void(const Value&)>)>& call)
    {
        std::optional<Value> received;
        call([&](const Value& value) {
            EXPECT_TRUE(main->isCurrent());
            received = value;
        })->execute();
        EXPECT_TRUE(until([&] { return received.has_value(); }));
        return received.value();
    }

    // The params of every call of an operation, sent alone or in a batch, in order.
    std::vector<Json> calls(const std::string& svc) const
    {
        std::vector<Json> found;
        for (const auto& request : sim.requests())
            if (request.op == svc)
                found.push_back(request.params);
            else if (request.op == "core/batch")
                for (const auto& call : request.params.at("params"))
                    if (call.at("svc") == svc)
                        found.push_back(call.at("params"));
        return found;
    }

    Json signInReply;
    std::unique_ptr<Session> session;
    std::shared_ptr<GeofenceRequests> requests;
};

} // namespace fleet::test
