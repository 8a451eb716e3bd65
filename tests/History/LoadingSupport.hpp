/*
 * Drives an EventLoadingFacade from request to day model inside one test process. A test scripts
 * FakePlatform by operation name, fills the store with storeItems and calls load, which starts the
 * facade and pumps the manual queue until the callbacks have filled a LoadResult. Requests take
 * their address and session from values that useApi can change midway, so the same fixture can be
 * pointed at another server. The scripted functions, the session values and the request context
 * each sit behind a mutex of their own, so a test may change them while requests are running.
 * Afterwards batches and paramsOf tell what went over the wire.
 */
#pragma once

// A history facade over the real transport, the real store and the loopback server, whose
// platform answers are functions of the test; and the day replies the tests record.

#include "History/EventLoadingFacade.hpp"
#include "HistoryFixtures.hpp"
#include "Models/ItemTypes.hpp"
#include "Models/Unit.hpp"
#include "Network/ActionFactory.hpp"
#include "Network/FixedRequestContext.hpp"
#include "Network/NetworkTestSupport.hpp"
#include "Platform/ManualQueue.hpp"
#include "Storage/DataStorage.hpp"
#include "server/TestServer.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace fleet::test {

inline constexpr std::int64_t unitId = 7;
// 2026-01-01 00:00 UTC.
inline constexpr double dayStart = 1767225600;
// The last second that belongs to the day, not the first of the next: 1767225600 + 86399 =
// 1767311999, which is 23:59:59 UTC.
inline constexpr double dayEnd = dayStart + 86399;

// The platform behind the loopback server: one function per operation, batches answered
// element by element, the geocoder by its own function.
class FakePlatform {
public:
    using Call = std::function<Json(const Json& params)>;

    // The handler refers to this object rather than to a copy of its functions, so whatever on,
    // onGeocode or delayBatches set after install still takes effect.
    void install(TestServer& server)
    {
        server.setFallback([this](const RecordedRequest& request) { return reply(request); });
    }
    // A second function for the same operation replaces the first. The name is matched whole, and
    // the function serves the operation both when it is sent alone and when it is an entry of a
    // batch.
    void on(const std::string& svc, Call call)
    {
        std::lock_guard lock(mutex_);
        calls_[svc] = std::move(call);
    }
    // The geocoder returns a whole ScriptedReply instead of plain JSON, so a test can also set the
    // delay of a single answer.
    void onGeocode(std::function<ScriptedReply(const Json& coords)> geocoder)
    {
        std::lock_guard lock(mutex_);
        geocoder_ = std::move(geocoder);
    }
    // Slows down "core/batch" replies only; single operations and geocoder requests are not held
    // back. The delay stays until it is set again.
    void delayBatches(std::chrono::milliseconds delay)
    {
        std::lock_guard lock(mutex_);
        batchDelay_ = delay;
    }

private:
    // The geocoder is recognised by its path, everything else by the "svc" value of the query. A
    // request without "svc" looks up the empty name and so normally ends in the error answer.
    ScriptedReply reply(const RecordedRequest& request)
    {
        if (request.path.find("/gis_geocode") != std::string::npos) {
            std::function<ScriptedReply(const Json&)> geocoder;
            {
                // The function is copied out and called after the lock is released. The mutex is
                // not recursive, so a geocoder that itself called on or onGeocode would otherwise
                // block forever.
                std::lock_guard lock(mutex_);
                geocoder = geocoder_;
            }
            // A request without coordinates is passed on as an empty list, because parsing an
            // empty string would throw.
            const auto coords = Json::parse(request.query.count("coords") ? request.query.at("coords") : "[]");
            return geocoder ? geocoder(coords) : ScriptedReply::json(Json::array());
        }
        const std::string svc = request.query.count("svc") ? request.query.at("svc") : "";
        if (svc == "core/batch") {
            // Replies keep the order of the entries, since an answer is matched to its call by
            // position. An entry that fails takes up its own slot and leaves its neighbours alone.
            Json replies = Json::array();
            for (const auto& entry : request.params["params"])
                replies.push_back(answer(entry["svc"], entry["params"]));
            auto scripted = ScriptedReply::json(replies);
            // The lock is taken only once all entries are answered: answer locks the same mutex,
            // so holding it around the loop would deadlock.
            std::lock_guard lock(mutex_);
            scripted.delay = batchDelay_;
            return scripted;
        }
        return ScriptedReply::json(answer(svc, request.params));
    }
    Json answer(const std::string& svc, const Json& params)
    {
        Call call;
        {
            std::lock_guard lock(mutex_);
            auto found = calls_.find(svc);
            // An operation nobody scripted answers with an error object, so a test has to script
            // only the calls it cares about.
            if (found == calls_.end())
                return {{"error", 2}};
            call = found->second;
        }
        return call(params);
    }

    std::mutex mutex_;
    std::map<std::string, Call> calls_;
    std::function<ScriptedReply(const Json&)> geocoder_;
    std::chrono::milliseconds batchDelay_{0};
};

// Hands out session values as a copy made under the lock. A load that has read them keeps a
// consistent set, and a later set shows only to the next call of current.
class FixedSession final : public HistorySessionSource {
public:
    HistorySessionValues current() const override
    {
        std::lock_guard lock(mutex);
        return values;
    }
    // The change runs with the lock held, so it must not call current or set on the same session.
    // Fields it does not touch keep their values.
    void set(const std::function<void(HistorySessionValues&)>& change)
    {
        std::lock_guard lock(mutex);
        change(values);
    }
    mutable std::mutex mutex;
    HistorySessionValues values;
};

// Loads the unit's info with one batch of the live-monitoring calls, so that its place among
// the data-flags requests shows on the wire.
class WireUnitInfo final : public UnitInfoLoading {
public:
    explicit WireUnitInfo(std::shared_ptr<const ActionFactory> factory) : factory_(std::move(factory)) {}
    void loadUnitInfo(const Unit& unit, int measure, std::function<void()> done) override
    {
        // The result is not looked at: done is called for an error reply just as for a good one.
        auto action = factory_->makeAction(
            "unit/get_events",
            Json{
                {"itemId", unit.id}, {"eventType", "ignition,sensors,lls"}, {"measure", measure}, {"detalization", 39}},
            [done](const NetworkResult&) { done(); });
        action->execute();
    }

private:
    std::shared_ptr<const ActionFactory> factory_;
};

// One trip's JSON: `from` to `to` at latitude `y`.
inline Json dayTrip(double from, double to, int state = 1, double y = 53.9)
{
    // Both ends get the same latitude. Trips built with the default all lie at 53.9, so a test
    // that must tell places apart passes another y.
    Json trip = tripJson(from, to, state);
    trip["from"]["y"] = y;
    trip["to"]["y"] = y;
    return trip;
}

// An "events/load" reply of the first batch: the type tables the loader asks for.
inline Json dayReply(const Json& trips, const Json& lls = Json::array(), const Json& ignition = Json::array())
{
    // Each table holds its rows under a key of its own: "0" for trips, "3" for lls and "1" for
    // ignition. An argument left out gives an empty list under its key, not a missing table.
    return {{"selector", {{"trips", {{"0", trips}}}, {"lls", {{"3", lls}}}, {"ignition", {{"1", ignition}}}}}};
}

// A follow-up reply: one interval per trip.
inline Json intervalsReply(const Json& trips, bool withLls)
{
    // Here the selector is a list, where dayReply has an object. Two trips give two elements in
    // the same order, each with a "d" object whose trips table holds that one trip.
    Json intervals = Json::array();
    for (const auto& trip : trips) {
        Json tables = {{"trips", {{"0", Json::array({trip})}}}};
        // The extra tables are present but empty, so the reply has their keys without any rows in
        // them.
        if (withLls) {
            tables["lls"] = Json::object();
            tables["speedings"] = Json::object();
        }
        intervals.push_back({{"d", tables}});
    }
    return {{"selector", intervals}};
}

// Keeps every callback of one load in order of arrival instead of only the last, so a test can
// check how often each was called.
struct LoadResult {
    std::vector<std::pair<std::optional<HistoryTransferModel>, std::optional<HistoryLoadError>>> completions;
    std::vector<HistoryTransferModel> models;
};

class LoadingTest : public NetworkFixture {
protected:
    LoadingTest()
        : storageFolder(folder / "store"), mainQueue(std::make_shared<ManualQueue>()),
          session(std::make_shared<FixedSession>())
    {
        std::filesystem::create_directories(storageFolder);
        apiServer = server.baseUrl();
        // The context is given functions, not values. Each call reads the current address or
        // session under the lock, which is what lets useApi work after the factory has been built.
        requestContext = std::make_shared<ForwardingRequestContext>(
            [this] {
                std::lock_guard lock(contextMutex);
                return apiServer;
            },
            [this] {
                std::lock_guard lock(contextMutex);
                return apiSession;
            });
        factory = std::make_shared<ActionFactory>(requestContext, performer);
        platform.install(server);
        storage = DataStorage::create(storageFolder);
        // Gives meaning to the "cls" codes that storeItems writes: 1 is a unit, 2 a resource. It
        // is set before any item reaches the store.
        storage->setClassCodeMap([] {
            return std::map<std::int64_t, ItemTypes>{{1, ItemTypes::unit}, {2, ItemTypes::resource}};
        });
        // The time given to context is 1767225600 + 259200 = 1767484800, three days after
        // dayStart, so the day that load asks for by default lies wholly before it.
        session->set([&](HistorySessionValues& values) {
            values.context = context(dayStart + 3 * 86400);
            values.context.measureUnits = MeasureUnitsType::si;
            values.wsdkVersion = "2.0";
            values.geocoder = {server.baseUrl(), 42, std::nullopt};
        });
        facade = EventLoadingFacade::make(
            {factory, storage, session, std::make_shared<WireUnitInfo>(factory), mainQueue, "org.fleet.test"});
    }
    // The facade is let go first, while the fixture still holds the queue, the session, the store
    // and the factory it was given.
    ~LoadingTest() override { facade.reset(); }
    // Passing no session gives the state before a login. The new values show from the next time
    // the context is asked.
    void useApi(std::string serverUrl, std::optional<std::string> sessionId)
    {
        std::lock_guard lock(contextMutex);
        apiServer = std::move(serverUrl);
        apiSession = std::move(sessionId);
    }

    // Stores the unit (with the sensors given in the "sens" form) and the resources.
    void storeItems(const Json& sensors, const std::vector<std::int64_t>& resources = {})
    {
        std::vector<ItemUpdate> items;
        Json unit = {{"cls", 1}, {"nm", "Truck"}};
        // Null leaves the "sens" key out altogether, which is a different update from one with an
        // empty list of sensors.
        if (!sensors.is_null())
            unit["sens"] = sensors;
        items.push_back({unitId, unit});
        for (auto id : resources)
            items.push_back({id, Json{{"cls", 2}, {"nm", "Resource " + std::to_string(id)}}});
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        storage->applyItemUpdates(std::move(items), [&](bool) {
            std::lock_guard lock(mutex);
            finished = true;
            done.notify_all();
        });
        std::unique_lock lock(mutex);
        // The flag is set under the mutex and checked by the wait, so a callback that comes before
        // the wait begins is not missed and a spurious wake-up does not end it.
        done.wait_for(lock, std::chrono::seconds(5), [&] { return finished; });
    }

    // When the store does not hold the unit, a bare Unit with the same id takes its place, so a
    // test can load without calling storeItems.
    Unit storedUnit() { return storage->getUnitSync(unitId).value_or(Unit(unitId)); }

    // Starts a load and pumps the main queue until its day model (or its one answer without a
    // day) has arrived.
    LoadResult load(const Unit& unit, bool geofences = false, double from = dayStart, double to = dayEnd)
    {
        // The callbacks share ownership of the result, so one that arrives after load has returned
        // still has a valid place to write to. The caller gets a copy, which such a late call no
        // longer changes.
        auto result = std::make_shared<LoadResult>();
        facade->loadHistory(
            unit, geofences, from, to,
            [result](std::optional<HistoryTransferModel> model, std::optional<HistoryLoadError> error) {
                result->completions.emplace_back(std::move(model), error);
            },
            [result](HistoryTransferModel model) { result->models.push_back(std::move(model)); });
        pumpUntilLoaded(*result);
        return *result;
    }
    void pumpUntilLoaded(const LoadResult& result)
    {
        mainQueue->pumpUntil(
            [&] {
                // A first completion that carries a model does not end the wait, because the day
                // model comes through the other callback. A first completion without a model does
                // end it.
                return !result.models.empty() || (!result.completions.empty() && !result.completions.front().first);
            },
            std::chrono::seconds(10));
        // A little more pumping lets surplus callbacks arrive, so a test that expects exactly one
        // call would notice a second.
        mainQueue->pumpFor(std::chrono::milliseconds(20));
    }

    // The operations of each batch the server received, in arrival order.
    std::vector<std::vector<std::string>> batches() const
    {
        std::vector<std::vector<std::string>> found;
        for (const auto& request : server.requests("core/batch")) {
            std::vector<std::string> calls;
            for (const auto& entry : request.params["params"])
                calls.push_back(entry["svc"]);
            found.push_back(calls);
        }
        return found;
    }
    // Finds an operation whether it was sent alone or inside a batch, in the order the server
    // recorded the requests, so a test need not know how the calls were grouped.
    std::vector<Json> paramsOf(const std::string& svc) const
    {
        std::vector<Json> found;
        for (const auto& request : server.requests()) {
            if (request.svc() == svc)
                found.push_back(request.params);
            if (request.svc() == "core/batch")
                for (const auto& entry : request.params["params"])
                    if (entry["svc"] == svc)
                        found.push_back(entry["params"]);
        }
        return found;
    }

    // Guards apiServer and apiSession, which the request context reads through the functions given
    // to it in the constructor.
    std::mutex contextMutex;
    std::string apiServer;
    std::optional<std::string> apiSession = std::string("sid-history");
    std::shared_ptr<ForwardingRequestContext> requestContext;
    std::filesystem::path storageFolder;
    FakePlatform platform;
    std::shared_ptr<ManualQueue> mainQueue;
    std::shared_ptr<ActionFactory> factory;
    std::shared_ptr<FixedSession> session;
    std::shared_ptr<DataStorage> storage;
    std::shared_ptr<EventLoadingFacade> facade;
};

} // namespace fleet::test
