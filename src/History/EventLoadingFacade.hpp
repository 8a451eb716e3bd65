#pragma once

#include "HistoryContext.hpp"
#include "HistoryModel.hpp"
#include "HistoryReplies.hpp"
#include "HistoryTransferModel.hpp"
#include "Monitoring/GeocodeRequest.hpp"
#include "Network/NetworkServiceError.hpp"
#include "Reports/ReportSettings.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class ActionFactory;
class DataStorage;
class DispatchQueue;
class SerialQueue;
class Unit;

// What a history load reads of the session, taken once when the load starts.
struct HistorySessionValues {
    HistoryContext context;
    std::string wsdkVersion;
    // The user's setting "notificationsInHistoryKey_<user id>".
    bool notificationsInHistory = false;
    GeocoderSettings geocoder;
};

class HistorySessionSource {
public:
    virtual ~HistorySessionSource() = default;
    virtual HistorySessionValues current() const = 0;
};

// The unit-info load of live monitoring (drivers, trailers, device type, sensor values),
// which a unit without stored sensors goes through before its ignition intervals are named.
// `done` runs once, on any thread.
class UnitInfoLoading {
public:
    virtual ~UnitInfoLoading() = default;
    virtual void loadUnitInfo(const Unit& unit, int measure, std::function<void()> done) = 0;
};

// Why a load brought no day: it was refused because another load of the facade was still
// running, or a call failed.
struct HistoryLoadError {
    enum class Kind {
        busy,
        failed
    };
    Kind kind = Kind::failed;
    std::optional<NetworkServiceError> error;

    static HistoryLoadError busy() { return {Kind::busy, std::nullopt}; }
    static HistoryLoadError failed(std::optional<NetworkServiceError> error) { return {Kind::failed, error}; }
};

// The one service through which the history screens load a unit's history, one day at a time.
// A load sends one batch for the day and the day before it, merges the replies into one
// record off the main queue, sends one follow-up batch (trip details, the next day, trips
// over the speed limit, the day's trips), and hands the day over twice on the main queue: at
// once through `completion`, then with geofence names and addresses through `onModel`,
// which ends the load. One load at a time: a load asked for while another runs is answered
// at once with a busy error, so every request gets exactly one answer.
class EventLoadingFacade final : public std::enable_shared_from_this<EventLoadingFacade> {
public:
    enum class LoadingState {
        notLoaded,
        loading,
        loaded
    };

    using Completion = std::function<void(std::optional<HistoryTransferModel>, std::optional<HistoryLoadError>)>;
    using OnModel = std::function<void(HistoryTransferModel)>;
    using TracksCompletion =
        std::function<void(std::vector<std::optional<std::string>>, std::optional<HistoryLoadError>)>;
    using TrackCompletion = std::function<void(std::optional<std::string>, std::optional<HistoryLoadError>)>;

    struct Dependencies {
        std::shared_ptr<const ActionFactory> actionFactory;
        std::shared_ptr<DataStorage> storage;
        std::shared_ptr<const HistorySessionSource> session;
        std::shared_ptr<UnitInfoLoading> unitInfo;
        // Where the screens' closures run.
        std::shared_ptr<DispatchQueue> mainQueue;
        // The app's bundle identifier, for the work queue's label.
        std::string bundleIdentifier;
        // Where the loads run, one queue for every facade of the app; without one, a thread
        // named after the label that serves every facade of the process.
        std::shared_ptr<SerialQueue> workQueue{};
    };
    static std::shared_ptr<EventLoadingFacade> make(Dependencies dependencies);
    ~EventLoadingFacade();

    // Called on the main queue. A day is [day start, day start + 86399].
    void loadHistory(const Unit& unit, bool isGeofencesAsAddresses, double from, double to, Completion completion,
                     OnModel onModel);
    // One packed track per request, in request order; a failed position stays absent and
    // the failure answered last is reported.
    void loadTracks(std::vector<HistoryTrackRequest> requests, TracksCompletion completion);
    void loadTrack(std::int64_t itemId, double from, double to, TrackCompletion completion);

    // The intervals with each `name` set from the stored unit's sensor of the same id (none
    // when no sensor matches); unchanged when the unit or its sensors are not stored.
    std::vector<HistoryModel::Ignition> nameIgnitions(std::int64_t itemId,
                                                      std::vector<HistoryModel::Ignition> ignitions) const;

    // The intervals named from the unit's sensors.
    static std::vector<HistoryModel::Ignition> named(const Unit& unit, std::vector<HistoryModel::Ignition> ignitions);

    // Read on the main queue.
    LoadingState loadingState() const;
    std::optional<ReportSettings> reportSettings() const;
    const std::string& workQueueLabel() const;

    // The record cut at the day start: the previous day's last trip and last ignition
    // interval set apart, trips, fuel events and counters that end by the day start dropped.
    static HistoryModel separatePreviousDay(HistoryModel model, double dayStart);
    // Whether the trip and the period overlap in server local time, touching ends included.
    static bool tripIntersects(const HistoryModel::Trip& trip, double from, double to, const HistoryContext& context);
    // The ids of the unit's "fuel level" sensors whose configuration does not switch fuel
    // counting off ("calc_fuel" 0), in sensor order.
    static std::vector<std::int64_t> fuelSensorsInUse(const Unit& unit);
    // The day's events, summary and day model as the first hand-over gets them; the events
    // that need look-ups are the day model's events.
    static HistoryTransferModel dayModel(const HistoryModel& model, double dayStart, double dayEnd,
                                         const HistoryContext& context);

    struct Load;
    struct ChunkZones;

private:
    explicit EventLoadingFacade(Dependencies dependencies);

    void sendFirstBatch(const std::shared_ptr<Load>& load);
    void resolveIgnitionNames(const std::shared_ptr<Load>& load, std::vector<HistoryModel::Ignition> ignitions);
    void processFirstBatch(const std::shared_ptr<Load>& load);
    void attachCurrentTrip(const std::shared_ptr<Load>& load, HistoryModel record);
    void loadDayDetails(const std::shared_ptr<Load>& load, HistoryModel record);
    void buildDay(const std::shared_ptr<Load>& load, const HistoryModel& model);
    void lookUpGeofences(const std::shared_ptr<Load>& load);
    void geocodeChunks(const std::shared_ptr<Load>& load);
    void finish(const std::shared_ptr<Load>& load, std::optional<HistoryTransferModel> model,
                std::optional<HistoryLoadError> error, bool deliverModel);
    bool begin();

    Dependencies dependencies_;
    std::shared_ptr<SerialQueue> workQueue_;
    std::string workQueueLabel_;
    // Written on the main queue; the settings are read by the follow-up stage too.
    mutable std::mutex mutex_;
    LoadingState loadingState_ = LoadingState::notLoaded;
    std::optional<ReportSettings> reportSettings_;
};

} // namespace fleet
