#pragma once

#include "Base/UnsetDependencies.hpp"
#include "LiveState.hpp"
#include "MonitoringSeams.hpp"
#include "RepeatingTimer.hpp"
#include "SessionSignal.hpp"

#include "Models/Resource.hpp"
#include "Models/User.hpp"
#include "MonitoredListsProvider.hpp"
#include "Network/ActionFactory.hpp"
#include "Network/ItemEventsManagementSpec.hpp"
#include "Platform/SerialQueue.hpp"
#include "Storage/StoreChanges.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fleet {

class DataStorage;
class UserObserver;

// What the monitoring service works with, given by the composition root.
struct MonitoringDependencies {
    std::shared_ptr<const ActionFactory> actions;
    std::shared_ptr<DataStorage> storage;
    // Keeps the server time of each poll reply (the session's); nothing when empty.
    std::function<void(double serverTime)> setServerTime;
    // Where the poll timer fires; a tick only sends, so any queue serves.
    std::shared_ptr<DispatchQueue> timerQueue;
    // The pool `workQueue` runs on; a thread of its own when empty.
    std::shared_ptr<WorkerPool> background;
    double pollInterval = 10; // seconds
    // The device's preferred languages, first the most preferred ("pt-BR").
    std::function<std::vector<std::string>()> preferredLanguages;
    // The session's time-zone value for the renderer; 0 until the user's zone is known.
    std::function<std::int64_t()> timeZoneValue;
    double screenScale = 1;
    // Writes the message events of a poll into the received-push store.
    std::function<void(std::vector<EventUpdate>)> storeMessageEvents;
    // Finds the addresses and geofences of units that moved or joined the monitored list.
    std::shared_ptr<MovedUnitsLookup> movedUnitsLookup;
    // Rebuilds the geofence layer when the user's geofence display settings change.
    std::function<void(const User&)> renderZonesLayer;

    // What the app's poll cannot do without.
    std::vector<std::string> missing() const
    {
        return UnsetDependencies("MonitoringDependencies")
            .need(actions, "actions")
            .need(storage, "storage")
            .need(setServerTime, "setServerTime")
            .need(timerQueue, "timerQueue")
            .need(preferredLanguages, "preferredLanguages")
            .need(timeZoneValue, "timeZoneValue")
            .need(storeMessageEvents, "storeMessageEvents")
            .need(movedUnitsLookup, "movedUnitsLookup")
            .need(renderZonesLayer, "renderZonesLayer")
            .names();
    }
};

// The live-monitoring service of a session: after sign-in it subscribes the session to the
// items the app needs, then polls the server for events and trip and ignition changes and
// writes them into the store, from which the screens redraw.
//
// Threads: every operation may be called from any thread. Poll replies are handled on the
// performer's queue, a cycle ends on `workQueue` (a serial queue over the background pool),
// store work runs on the store's queues, the store observations deliver on its result thread.
// Signals are emitted on the thread that sends them. A reply of a stopped session that arrives
// after `stopMonitoring()` returned reaches neither an observer nor the store.
//
// The monitored list: the units or groups the user watches are kept in the user's custom
// properties ("m_mm" chooses "monu"/"mongr" or the app's own "m_monu"/"m_mongr"). Every
// monitored unit is subscribed with the data flags 0x200633 and registered for trip and
// ignition detection; a unit that leaves the list goes back to 0x11 and is unregistered. The
// monitored sets hold only what the server accepted, and each change of them is announced.
class MonitoringManager : public MonitoredListsProvider, public std::enable_shared_from_this<MonitoringManager> {
public:
    enum class LoadingState {
        notLoaded,
        loading,
        loaded
    };
    // How the poll fares: failing once it has failed for longer than a cycle (a second poll
    // in a row failed, or a tick found the poll still waiting for its reply), with the last
    // failure when one came; clear again with the next poll that succeeds, and at a stop.
    struct PollHealth {
        bool failing = false;
        std::optional<NetworkServiceError> error;
    };
    using ItemsCompletion = std::function<void(const std::optional<NetworkRequestError>&)>;
    using GroupMap = std::map<std::int64_t, std::vector<std::int64_t>>;

    static std::shared_ptr<MonitoringManager> make(MonitoringDependencies dependencies);
    ~MonitoringManager();

    // Polls at once, then every poll interval; a running timer is replaced, so two calls leave
    // one timer.
    void startMonitoring();
    // Stops the poll and forgets the session: list type, user, store observations and the
    // monitored ids (announced empty), then the end of monitoring is announced; the session
    // signals drop their observers.
    void stopMonitoring();
    // One poll cycle: the event poll and "events/check_updates" leave together. A tick while
    // the previous cycle's replies are still awaited is skipped, so cycles never overlap.
    void tick();
    // Pauses the poll until the next `startMonitoring()` (an expired session, a sign-in again).
    void suspendPolling();
    // Suspends the poll as above; `whenQuiet` runs once no cycle awaits its replies any more
    // (at once when none does), on the thread that ended the cycle. A logout sends nothing of
    // the session after its own request.
    void quietPolling(std::function<void()> whenQuiet);
    // Resumes a suspended poll on its interval (a logout that failed).
    void resumePolling();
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
    std::shared_ptr<NetworkRequestAction>
    updateDataFlags(UpdateDataFlagsRequestInfo info, UpdateDataFlagsRequestMode mode, std::uint64_t flags,
                    std::optional<std::uint64_t> maxItems,
                    std::function<void(const std::optional<std::vector<std::int64_t>>&)> completion);

    std::optional<MonitoringListType> type() const override;
    void setType(MonitoringListType type) override;
    void setType(std::optional<MonitoringListType> type);
    std::optional<User> user() const override;
    std::set<std::int64_t> monitoredUnitIds() const override;
    std::set<std::int64_t> monitoredGroupIds() const override;
    std::set<std::int64_t> monitoredResourceIds() const;
    LoadingState loadingState() const;

    // The monitored list.
    // The saved unit list at sign-in and whether the ids the server accepts become the user's
    // own "m_monu": none and adopt without a user; "monu" without adopt when "m_mm" is "1";
    // else "m_monu", or "monu" when it is absent, with adopt.
    std::pair<std::optional<std::vector<std::int64_t>>, bool> signInUnitList() const;
    // The group ids and unit ids the user's saved list of the current kind holds.
    std::pair<std::set<std::int64_t>, std::set<std::int64_t>> savedLists(const User& user) const;
    // The sign-in batch's calls for the saved list of `type`; `completion` runs once it was applied.
    std::vector<std::shared_ptr<NetworkRequestAction>> signInListActions(MonitoringListType type,
                                                                         std::function<void()> completion);
    std::shared_ptr<NetworkRequestAction> subscribeSavedUnits(std::function<void()> completion);
    std::vector<std::shared_ptr<NetworkRequestAction>> subscribeSavedGroups(std::function<void()> completion);
    // Sets every monitored unit outside `keeping` back to 0x11 and unregisters it; the sets
    // stay. `completion` runs on `workQueue`.
    void unsubscribeUnits(const std::vector<std::int64_t>& keeping, std::function<void()> completion = {});
    void switchListType(MonitoringListType type, std::function<void()> completion) override;
    void setMonitoredItems(std::set<std::int64_t> unitIds, std::set<std::int64_t> groupIds,
                           std::function<void()> completion) override;
    // Brings the subscription from the current sets to the new ones in one batch. Each call's
    // reply counts: a unit the server did not subscribe does not become monitored, one it did
    // not release stays. A batch that failed as a whole changes nothing and reaches
    // `completion`. The group maps, when both are given, tell a change of members.
    void setMonitoredItems(std::optional<GroupMap> currentMap, std::set<std::int64_t> newGroupIds,
                           std::optional<GroupMap> newMap, std::set<std::int64_t> newUnitIds,
                           ItemsCompletion completion);
    // Applies the saved lists of the new user, and rebuilds the geofence layer when its
    // settings changed. A change that arrives while one is applied waits; the latest one runs
    // when the current one ends.
    void userDidChange(const std::optional<User>& from, const User& to);
    static bool zonesLayerSettingsChanged(const std::optional<User>& from, const User& to);

    [[nodiscard]] ObservationToken
    observeUnitsList(std::function<void(const std::vector<std::int64_t>&)> slot) override;
    [[nodiscard]] ObservationToken
    observeGroupsList(std::function<void(const std::vector<std::int64_t>&)> slot) override;
    [[nodiscard]] ObservationToken observeStopMonitoring(std::function<void()> slot) override;
    // Each change of the poll's health, on the thread that saw it; the observation outlives
    // a session's stop.
    [[nodiscard]] ObservationToken observePollHealth(std::function<void(const PollHealth&)> slot);

    const std::shared_ptr<SerialQueue>& workQueue() const { return workQueue_; }

    SessionSignal<> didUpdateServerTime;
    // After a poll cycle that failed and at a tick that finds the poll still waiting: no server
    // time came, yet the session's clock has moved on, and an age shown must grow.
    SessionSignal<> didMissServerTime;
    SessionSignal<NetworkServiceError> didReceiveError;

private:
    struct Cycle;

    explicit MonitoringManager(MonitoringDependencies dependencies);

    bool isCurrent(std::uint64_t generation) const;
    void pollDidComplete(const std::shared_ptr<Cycle>& cycle, Result<EventUpdatesReply, NetworkServiceError> result);
    void checkDidComplete(const std::shared_ptr<Cycle>& cycle, const Result<EventsReply, NetworkServiceError>& result);
    void endCycle(const std::shared_ptr<Cycle>& cycle);
    // Sets whether the poll is failing and tells the observers of a change.
    void setPollFailing(bool failing);
    void completeSessionStart(const User& user, std::uint64_t generation);
    void storedUserDidChange(const User& user, std::uint64_t generation);
    // Keeps a new observation's token in `slot`, releasing the one it replaces outside the lock.
    void keepToken(DataStorageUpdateToken MonitoringManager::*slot, DataStorageUpdateToken token,
                   std::uint64_t generation);
    void saveStoredMessageUpdates(std::int64_t resourceId, const std::vector<Json>& notifications);
    void announceUnits(std::set<std::int64_t> ids);
    void announceGroups(std::set<std::int64_t> ids);
    // Sets the monitored ids in `slot` and tells the lists' observers, once.
    void announce(std::set<std::int64_t> MonitoringManager::*slot, std::set<std::int64_t> ids,
                  const Signal<std::vector<std::int64_t>>& lists);
    void adoptUnits(const std::vector<std::int64_t>& ids);
    // Makes the confirmed write of the adopted list part of the manager's user.
    void keepAdoptedList(const std::string& name, const std::string& value, std::uint64_t generation);
    void lookUpStoredUnits(std::vector<std::int64_t> ids);
    // Ends a run of `setMonitoredItems`; gives the user change that waited for it, if any.
    std::optional<std::pair<User, User>> endItemsChange(LoadingState state);

    const MonitoringDependencies dependencies_;
    const std::shared_ptr<SerialQueue> workQueue_;

    mutable std::mutex mutex_;
    // Bumped by every stop: work of an earlier session finds it changed and does nothing.
    std::uint64_t generation_ = 0;
    std::optional<std::uint64_t> cycleRunning_;    // the generation of the cycle awaiting replies
    std::vector<std::function<void()>> whenQuiet_; // run once cycleRunning_ is reset
    bool quiet_ = false;                           // quietPolling() until resumed or stopped
    int failedPolls_ = 0;                          // in a row
    std::optional<NetworkServiceError> lastPollError_;
    std::mutex healthMutex_; // orders the changes of the health and their announcements
    bool pollFailing_ = false;
    std::unique_ptr<RepeatingTimer> timer_;
    std::optional<MonitoringListType> type_;
    std::optional<User> user_;
    std::shared_ptr<UserObserver> userObserver_;
    DataStorageUpdateToken reportTemplatesToken_;
    std::set<std::int64_t> monitoredUnitIds_;
    std::set<std::int64_t> monitoredGroupIds_;
    std::set<std::int64_t> monitoredResourceIds_;
    LoadingState loadingState_ = LoadingState::notLoaded;
    // The user whose lists the running change applies, and the latest change waiting for it.
    std::optional<User> applyingUser_;
    std::optional<User> pendingUser_;

    // The lists' observers, which outlive a session's stop (the session signals drop theirs).
    Signal<std::vector<std::int64_t>> unitsListChanged_;
    Signal<std::vector<std::int64_t>> groupsListChanged_;
    Signal<> monitoringStopped_;
    Signal<const PollHealth&> pollHealthChanged_;
};

} // namespace fleet
