#pragma once

#include "Base/UnsetDependencies.hpp"
#include "GeocodeRequest.hpp"
#include "MonitoringSeams.hpp"

#include "Models/Unit.hpp"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace fleet {

class ActionFactory;
class DataStorage;
class SerialQueue;
class WorkerPool;

struct UnitPlaceLookupDependencies {
    std::shared_ptr<const ActionFactory> actions;
    std::shared_ptr<DataStorage> storage;
    // The geocoder's address, the signed-in user's id and "us_addr_fmt", read per look-up.
    std::function<GeocoderSettings()> geocoder;
    // The pool the look-ups' queue runs on; a thread of its own when empty.
    std::shared_ptr<WorkerPool> background;

    std::vector<std::string> missing() const
    {
        return UnsetDependencies("UnitPlaceLookupDependencies")
            .need(actions, "actions")
            .need(storage, "storage")
            .need(geocoder, "geocoder")
            .names();
    }
};

// Finds where units are: the geocoder names the address of each position, and the account's
// resources tell which of their geofences contain it. The results become the stored units'
// `lastAddress` and `lastGeofences`, from which the card and the lists read.
//
// With many moving units these look-ups are most of the app's traffic: the geocoder takes the
// positions in chunks of at most `chunkSize`, one request each, while the geofence queries of
// all the units go in one batch of "resource/get_zones_by_point" calls and, for the units
// inside geofences, one batch of "resource/get_zone_data" calls, one per resource for all of
// their zones together. A poll cycle of 1,000 moving units thus sends 12 requests. A look-up
// asked for while one runs waits for it; the units asked for meanwhile are merged (the latest
// position of each) into the one look-up that follows.
//
// Every failure is local: a chunk whose geocoder request fails keeps its addresses, a unit
// whose geofence query fails keeps its geofences. What a look-up found is written once all of
// its chunks answered, in one transaction.
//
// Threads: call from any thread; replies are handled on the performer's queue, writes run on
// the store's queue, `completion` runs on the performer's queue or the caller's thread.
//
// Lifetime: replies and queued look-ups keep it alive after its owner let it go, and its
// dependencies reach into the owner (the request context, the geocoder's settings), so the
// owner calls close() before those go.
class UnitPlaceLookup final : public MovedUnitsLookup, public std::enable_shared_from_this<UnitPlaceLookup> {
public:
    static constexpr std::size_t chunkSize = 100;

    static std::shared_ptr<UnitPlaceLookup> make(UnitPlaceLookupDependencies dependencies);

    void lookUp(std::vector<Unit> units) override;
    // `completion` runs once the look-up of these units has ended: every address and geofence
    // answer arrived (at once when none of them has a position). With a look-up running, the
    // units wait for it, and `completion` runs after the look-up they were merged into.
    void lookUp(std::vector<Unit> units, std::function<void()> completion);

    bool isRunning() const;

    // Ends the look-ups for good: none starts after it, no reply is written and no completion
    // runs. Returns once no thread uses the dependencies any more; not to be called from a
    // completion.
    void close();

private:
    struct Run;
    struct Places;
    class Use;

    // A use of the dependencies, refused once closed; close() waits for the uses under way.
    Use use();

    explicit UnitPlaceLookup(UnitPlaceLookupDependencies dependencies);
    void start(std::vector<Unit> units, std::vector<std::function<void()>> completions);
    // The geocoder request of the chunk of the look-up's units from `first`.
    void lookUpAddresses(const std::shared_ptr<Run>& run, const std::shared_ptr<Places>& places, std::size_t first,
                         const GeocoderSettings& settings);
    void lookUpGeofences(const std::shared_ptr<Run>& run, const std::shared_ptr<Places>& places,
                         const std::vector<std::int64_t>& resourceIds);
    void lookUpZoneData(const std::shared_ptr<Run>& run, const std::shared_ptr<Places>& places);
    static void addGeofences(Run& run, std::vector<std::pair<std::int64_t, std::vector<Geofence>>> byUnit);
    void write(const std::shared_ptr<Run>& run);
    void finish(const std::shared_ptr<Run>& run);

    const UnitPlaceLookupDependencies dependencies_;
    // Where a look-up ends and the next one starts.
    const std::shared_ptr<SerialQueue> queue_;

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    bool closed_ = false;
    int uses_ = 0;
    bool running_ = false;
    // Units asked for while a look-up runs, by id, and the completions waiting with them.
    std::map<std::int64_t, Unit> waiting_;
    std::vector<std::int64_t> waitingOrder_;
    std::vector<std::function<void()>> waitingCompletions_;
};

} // namespace fleet
