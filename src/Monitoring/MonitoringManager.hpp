#pragma once

#include "LiveState.hpp"
#include "MonitoringSeams.hpp"
#include "RepeatingTimer.hpp"
#include "SessionSignal.hpp"

#include "Models/Resource.hpp"
#include "Models/User.hpp"
#include "Network/ActionFactory.hpp"
#include "Network/ItemEventsManagementSpec.hpp"
#include "Platform/SerialQueue.hpp"
#include "Storage/StoreChanges.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fleet {

class DataStorage;

// What the monitoring service works with, given by the composition root.
struct MonitoringDependencies {
    std::shared_ptr<const ActionFactory> actions;
    std::shared_ptr<DataStorage> storage;
    // Keeps the server time of each poll reply (the session's); nothing when empty.
    std::function<void(double serverTime)> setServerTime;
    // Where the poll timer fires; a tick only sends, so any queue serves.
    std::shared_ptr<DispatchQueue> timerQueue;
    double pollInterval = 10; // seconds
    // The device's preferred languages, first the most preferred ("pt-BR").
    std::function<std::vector<std::string>()> preferredLanguages;
    // The session's time-zone value for the renderer; 0 until the user's zone is known.
    std::function<std::int64_t()> timeZoneValue;
    double screenScale = 1;
    // Writes the message events of a poll into the received-push store.
    std::function<void(std::vector<EventUpdate>)> storeMessageEvents;
    std::shared_ptr<MovedUnitsLookup> movedUnitsLookup;
    std::shared_ptr<MonitoredListSubscription> monitoredList;
};

// The live-monitoring service of a session: after sign-in it subscribes the session to the
// items the app needs, then polls the server for events and trip and ignition changes and
// writes them into the store, from which the screens redraw.
//
// Threads: every operation may be called from any thread. Poll replies are handled on the
// performer's queue, a cycle ends on `workQueue`, store work runs on the store's queues, the
// store observations deliver on its result thread. Signals are emitted on the thread that
// sends them. A reply of a stopped session that arrives after `stopMonitoring()` returned
// reaches neither an observer nor the store.
class MonitoringManager : public std::enable_shared_from_this<MonitoringManager> {
public:
    static std::shared_ptr<MonitoringManager> make(MonitoringDependencies dependencies);
    ~MonitoringManager();

    // Polls at once, then every poll interval; a running timer is replaced, so two calls leave
    // one timer.
    void startMonitoring();
    // Stops the poll and forgets the session: list type, user, store observations and the
    // monitored ids (announced empty), then `didStopMonitoring`; observers are dropped.
    void stopMonitoring();
    // One poll cycle: the event poll and "events/check_updates" leave together. A tick while
    // the previous cycle's replies are still awaited is skipped, so cycles never overlap.
    void tick();
    // Pauses the poll until the next `startMonitoring()` (an expired session, a sign-in again).
    void suspendPolling();
    bool isPolling() const;

    // The sign-in batch that subscribes the user, all resources and the account and skips
    // inactive items; when it ended, the stored user and report templates are observed and the
    // account's notifications made to keep their messages, then `completion` runs on `workQueue`.
    void startSession(User user, std::function<void()> completion = {});
    // The subscription of all units and groups, the saved list, the renderer's locale and the
    // geofence layer, in one batch. `completion` runs once the list was applied.
    void startInitialMonitoring(std::function<void()> completion = {});
    // Makes the account resource's notifications that push to the app store their messages.
    void ensureStoredPushMessages(const Resource& resource);
    // Keeps the stored report template bindings in step with the stored templates.
    void observeReportTemplates();
    void updateReportTemplateBindings(const std::vector<ReportTemplate>& templates);
    // A subscription change built from its parts (see `updateDataFlags` of the requests).
    std::shared_ptr<NetworkRequestAction> updateDataFlags(UpdateDataFlagsRequestInfo info, UpdateDataFlagsRequestMode mode,
                                                          std::uint64_t flags, std::optional<std::uint64_t> maxItems,
                                                          std::function<void(const std::optional<std::vector<std::int64_t>>&)> completion);

    std::optional<MonitoringListType> type() const;
    void setType(std::optional<MonitoringListType> type);
    std::optional<User> user() const;
    std::set<std::int64_t> monitoredUnitIds() const;
    std::set<std::int64_t> monitoredGroupIds() const;
    std::set<std::int64_t> monitoredResourceIds() const;
    // For the monitored lists, which announce their changes themselves.
    void setMonitoredUnitIds(std::set<std::int64_t> ids);
    void setMonitoredGroupIds(std::set<std::int64_t> ids);

    const std::shared_ptr<SerialQueue>& workQueue() const { return workQueue_; }

    SessionSignal<> didUpdateServerTime;
    SessionSignal<NetworkServiceError> didReceiveError;
    SessionSignal<std::vector<std::int64_t>> didUpdateUnitsList;
    SessionSignal<std::vector<std::int64_t>> didUpdateGroupsList;
    SessionSignal<> didStopMonitoring;

private:
    struct Cycle;

    explicit MonitoringManager(MonitoringDependencies dependencies);

    bool isCurrent(std::uint64_t generation) const;
    void pollDidComplete(const std::shared_ptr<Cycle>& cycle, Result<EventUpdatesReply, NetworkServiceError> result);
    void checkDidComplete(const std::shared_ptr<Cycle>& cycle, const Result<EventsReply, NetworkServiceError>& result);
    void endCycle(const std::shared_ptr<Cycle>& cycle);
    void completeSessionStart(const User& user, std::uint64_t generation);
    void storedUserDidChange(const User& user, std::uint64_t generation);
    // Keeps a new observation's token in `slot`, releasing the one it replaces outside the lock.
    void keepToken(DataStorageUpdateToken MonitoringManager::*slot, DataStorageUpdateToken token, std::uint64_t generation);
    void saveStoredMessageUpdates(std::int64_t resourceId, const std::vector<Json>& notifications);

    const MonitoringDependencies dependencies_;
    const std::shared_ptr<SerialQueue> workQueue_;

    mutable std::mutex mutex_;
    // Bumped by every stop: work of an earlier session finds it changed and does nothing.
    std::uint64_t generation_ = 0;
    std::optional<std::uint64_t> cycleRunning_; // the generation of the cycle awaiting replies
    std::unique_ptr<RepeatingTimer> timer_;
    std::optional<MonitoringListType> type_;
    std::optional<User> user_;
    DataStorageUpdateToken userToken_;
    DataStorageUpdateToken reportTemplatesToken_;
    std::set<std::int64_t> monitoredUnitIds_;
    std::set<std::int64_t> monitoredGroupIds_;
    std::set<std::int64_t> monitoredResourceIds_;
};

} // namespace fleet
