/*
 * Runs the session's poll cycles and its sign-in requests, and turns their replies into store
 * writes and signals. A tick sends two requests whose replies meet in a Cycle; endCycle, on
 * workQueue_, then decides what is reported and whether the poll counts as failing. Sign-in goes
 * through startSession, which sets user_, and startInitialMonitoring, which reads it, so the first
 * must come before the second for the saved lists to be subscribed. All session state sits behind
 * mutex_, which is released before callbacks, signals and token releases. Asynchronous work
 * carries the generation_ it began with, and stopMonitoring raises that number so that late
 * results are dropped.
 */
#include "MonitoringManager.hpp"

#include "MonitoringRequests.hpp"
#include "ReportTemplateBindings.hpp"

#include "Platform/DispatchGroup.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/UserObservation.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace fleet {

namespace {

// Sent with mode redefine, while the three masks below go out with mode add.
constexpr std::uint64_t userFlags = 0xA03;
constexpr std::uint64_t resourceFlags = 0x103001;
constexpr std::uint64_t accountFlags = 0x421;
// The class comment names the same 0x11 as the value a unit returns to when it leaves the
// monitored list, so a change here has to be matched there.
constexpr std::uint64_t allItemsFlags = 0x11;
// Passed by the member updateDataFlags only; the two direct calls in startSession leave this
// argument at its default.
constexpr const char* partsOperation = "updateDataFlags(info:mode:flags:maxItems:completion:)";

// Takes the list by value so that a caller can move it in, and drops the empty actions before they
// reach a batch.
template <class T>
std::vector<std::shared_ptr<T>> withoutNull(std::vector<std::shared_ptr<T>> list)
{
    std::erase(list, nullptr);
    return list;
}

} // namespace

// One poll cycle: its two replies fan in, and the error recorded last is reported once.
struct MonitoringManager::Cycle {
    // Written in tick() under mutex_ before either request leaves and not changed afterwards, so
    // the reply handlers read it without a lock.
    std::uint64_t generation = 0;
    DispatchGroup group;
    // Guards the two errors below, which the two replies may set from different threads.
    std::mutex mutex;
    // Holds a failure of either request, whereas pollError is set by the event poll alone and is
    // what counts towards a failing poll.
    std::optional<NetworkServiceError> error;
    std::optional<NetworkServiceError> pollError;

    void record(NetworkServiceError failure, bool ofPoll = false)
    {
        std::lock_guard lock(mutex);
        // Copied here because the line after moves the value away. Example: the poll fails with A,
        // then the check with B; error ends as B and pollError stays A, so B is reported while the
        // poll still counts as failed.
        if (ofPoll)
            pollError = failure;
        error = std::move(failure);
    }
};

// The constructor is private, which rules out std::make_shared. Ownership by a shared_ptr is
// required, since the callbacks hold the manager through weak_from_this().
std::shared_ptr<MonitoringManager> MonitoringManager::make(MonitoringDependencies dependencies)
{
    return std::shared_ptr<MonitoringManager>(new MonitoringManager(std::move(dependencies)));
}

// workQueue_ is built from the member dependencies_, not from the parameter, which has been moved
// from by then. This relies on dependencies_ being declared before workQueue_ in the class.
MonitoringManager::MonitoringManager(MonitoringDependencies dependencies)
    : dependencies_(std::move(dependencies)),
      workQueue_(SerialQueue::on(dependencies_.background, "MonitoringManager.workQueue"))
{
}

MonitoringManager::~MonitoringManager() = default;

// The answer can be outdated as soon as the lock is released. Code that changes session state
// therefore compares the generation again under the lock it writes with, as pollDidComplete and
// completeSessionStart do.
bool MonitoringManager::isCurrent(std::uint64_t generation) const
{
    std::lock_guard lock(mutex_);
    return generation == generation_;
}

void MonitoringManager::startMonitoring()
{
    {
        // Has to come before tick(), which returns at once while quiet_ is set.
        std::lock_guard lock(mutex_);
        quiet_ = false;
    }
    tick();
    auto timer = std::make_unique<RepeatingTimer>(dependencies_.pollInterval, dependencies_.pollInterval,
                                                  dependencies_.timerQueue);
    // The manager owns the timer and the timer owns this handler, so a strong pointer here would
    // keep both alive for good.
    timer->setEventHandler([weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->tick();
    });
    // Declared outside the locked block so that the replaced timer is suspended and destroyed
    // without mutex_, which its handler needs for a tick.
    std::unique_ptr<RepeatingTimer> old;
    {
        std::lock_guard lock(mutex_);
        // Swapped in and resumed under one lock, so isPolling() and suspendPolling() cannot meet a
        // new timer that has not been started yet.
        old = std::exchange(timer_, std::move(timer));
        timer_->resume();
    }
    if (old)
        old->suspend();
}

// Leaves quiet_ alone: a cycle already out still completes, and a tick that has already fired
// still sends. quietPolling() is the call that holds such a tick back.
void MonitoringManager::suspendPolling()
{
    std::lock_guard lock(mutex_);
    if (timer_)
        timer_->suspend();
}

void MonitoringManager::quietPolling(std::function<void()> whenQuiet)
{
    {
        std::lock_guard lock(mutex_);
        // Set under the same lock that reads cycleRunning_ below. A tick therefore either
        // registered its cycle earlier, and the callback waits for it, or it sees quiet_ and sends
        // nothing.
        quiet_ = true;
        if (timer_)
            timer_->suspend();
        // The optional is tested for having a value, not for its number: generation 0 also counts
        // as a running cycle.
        if (cycleRunning_) {
            whenQuiet_.push_back(std::move(whenQuiet));
            return;
        }
    }
    // Called after the lock is released, so the callback may use the manager. It must not be
    // empty, because calling an empty std::function throws.
    whenQuiet();
}

// Does not tick by itself, and does nothing to the timer when there is none. Callbacks already
// waiting in whenQuiet_ stay there until the cycle ends.
void MonitoringManager::resumePolling()
{
    std::lock_guard lock(mutex_);
    quiet_ = false;
    if (timer_)
        timer_->resume();
}

bool MonitoringManager::isPolling() const
{
    std::lock_guard lock(mutex_);
    return timer_ && timer_->state() == RepeatingTimer::State::resumed;
}

void MonitoringManager::stopMonitoring()
{
    // These locals take the members' contents under the lock and let them go after it. A store
    // callback such as storedUserDidChange takes mutex_, so waiting for the store's thread while
    // holding it could block both sides.
    std::unique_ptr<RepeatingTimer> timer;
    std::vector<std::function<void()>> quiet;
    DataStorageUpdateToken templatesToken;
    std::shared_ptr<UserObserver> userObserver;
    {
        std::lock_guard lock(mutex_);
        // From here on replies and observations of the ended session fail their generation check.
        // It shares the lock with the resets below, so none of them can pass the check and then
        // write into the cleared state.
        ++generation_;
        cycleRunning_.reset();
        quiet_ = false;
        // Waiting quietPolling() callbacks are taken along and run below, because the reset of
        // cycleRunning_ above means that no cycle is awaited any more.
        quiet = std::exchange(whenQuiet_, {});
        type_.reset();
        timer = std::move(timer_);
        if (timer)
            timer->suspend();
        failedPolls_ = 0;
        lastPollError_.reset();
        templatesToken = std::move(reportTemplatesToken_);
        user_.reset();
        userObserver = std::move(userObserver_);
        monitoredUnitIds_.clear();
        monitoredGroupIds_.clear();
        monitoredResourceIds_.clear();
        loadingState_ = LoadingState::notLoaded;
        applyingUser_.reset();
        pendingUser_.reset();
    }
    // Released outside the lock: ending an observation waits for the store's thread.
    timer.reset();
    for (auto& run : quiet)
        run();
    templatesToken.reset();
    userObserver.reset();
    // Sent even when the sets were already empty. The ids are cleared before this, so an observer
    // that reads the manager back also finds empty sets.
    unitsListChanged_.emit({});
    groupsListChanged_.emit({});
    monitoringStopped_.emit();
    // Takes mutex_ itself, so it can only be called after the block above. It emits only if the
    // poll was marked as failing.
    setPollFailing(false);
    // The session signals are cut last, so their observers stay connected while the end of
    // monitoring is announced.
    didUpdateServerTime.disconnectAll();
    didMissServerTime.disconnectAll();
    didReceiveError.disconnectAll();
}

// Decides under one lock whether a cycle may start and registers it there, so two ticks at the
// same moment cannot both send.
void MonitoringManager::tick()
{
    auto cycle = std::make_shared<Cycle>();
    int measure = 0;
    bool late = false;
    {
        std::lock_guard lock(mutex_);
        if (quiet_)
            return; // a tick the timer fired before it was suspended
        // An empty optional equals no number. With generation_ at 0 and no cycle out this is false
        // and the tick goes on; with cycleRunning_ holding 0 it is true and the tick is late.
        late = cycleRunning_ == generation_;
        if (!late) {
            cycleRunning_ = generation_;
            cycle->generation = generation_;
            if (user_)
                measure = static_cast<int>(user_->measureUnits);
        }
    }
    if (late) {
        // Still out a whole interval later: the data shown is older than it looks.
        spdlog::debug("poll tick skipped: the previous cycle is still waiting for its replies");
        // A late tick marks the poll as failing at once, without the two failures in a row that
        // endCycle asks for.
        setPollFailing(true);
        didMissServerTime.emit();
        return;
    }
    // Without a provider the language is worked out from an empty list.
    const auto language = languageCode(dependencies_.preferredLanguages ? dependencies_.preferredLanguages()
                                                                        : std::vector<std::string>{});
    std::weak_ptr<MonitoringManager> weak = weak_from_this();
    // The callbacks share ownership of the cycle but hold the manager weakly. If the manager is
    // gone they still leave the group, so that the group can finish and let go of the cycle.
    auto poll = makeEventPollAction(*dependencies_.actions, [weak, cycle](auto result) {
        if (auto self = weak.lock())
            self->pollDidComplete(cycle, std::move(result));
        else
            cycle->group.leave();
    });
    auto check = makeCheckUpdatesAction(*dependencies_.actions, measure, language, [weak, cycle](const auto& result) {
        if (auto self = weak.lock())
            self->checkDidComplete(cycle, result);
        else {
            if (result.errorIf())
                cycle->record(result.error());
            cycle->group.leave();
        }
    });
    // Both enters come before either request is executed. If the first reply could arrive with
    // only one enter counted, the group would be empty and the cycle would end without the second
    // reply. Each reply must leave exactly once: a missing leave keeps cycleRunning_ set, and
    // further ticks of this session count as late.
    cycle->group.enter();
    cycle->group.enter();
    cycle->group.notify(workQueue_, [weak, cycle] {
        if (auto self = weak.lock())
            self->endCycle(cycle);
    });
    poll->execute();
    check->execute();
}

void MonitoringManager::pollDidComplete(const std::shared_ptr<Cycle>& cycle,
                                        Result<EventUpdatesReply, NetworkServiceError> result)
{
    // Leaves the group on every way out of this function, the early returns included. Being
    // destroyed last, it also keeps endCycle from running before an error has been recorded or the
    // signals have been sent.
    struct Leave {
        Cycle& cycle;
        ~Leave() { cycle.group.leave(); }
    } leave{*cycle};
    // Checked before anything is touched, so a stopped session's reply neither sets the server
    // time nor reaches the store.
    if (!isCurrent(cycle->generation))
        return;
    // The flag marks the failure as the poll's own, which is what endCycle counts; a failed check
    // is recorded without it.
    if (const auto* error = result.errorIf())
        return cycle->record(*error, true);

    EventUpdatesReply& reply = result.value();
    // Set before didUpdateServerTime is emitted, so observers that read the session's clock find
    // the new time.
    if (dependencies_.setServerTime)
        dependencies_.setServerTime(reply.serverTime);
    {
        std::lock_guard lock(mutex_);
        // Compared again because a stop may have come since the check at the top, and a new
        // session's failure count must not be reset by an old reply.
        if (cycle->generation == generation_) {
            failedPolls_ = 0;
            lastPollError_.reset();
        }
    }
    setPollFailing(false);
    didUpdateServerTime.emit();
    if (reply.events.empty())
        return;

    // Both lists are filled before reply.events is moved into the store call. Messages are copied,
    // because the events themselves are given away there; one event may end up in both lists or in
    // neither.
    std::vector<std::int64_t> moved;
    std::vector<EventUpdate> messages;
    for (const auto& event : reply.events) {
        if (event.holds(MovingStateData::pos, "pos"))
            moved.push_back(event.id);
        // A message whose data is all moving state, as a unit's new message is, is no
        // notification: only those with more go to the notifications' store.
        if (event.type == EventUpdateType::message && event.data && !event.data->empty())
            messages.push_back(event);
    }
    // The poll's events are written in one transaction, so observers see one change set per cycle.
    // The look-up asks for the places of the positions alone, read inside the write.
    if (!dependencies_.movedUnitsLookup)
        moved.clear();
    std::weak_ptr<MonitoringManager> weak = weak_from_this();
    dependencies_.storage->applyEventUpdates(std::move(reply.events), std::move(moved),
                                             [weak, generation = cycle->generation](bool, std::vector<Unit> positions) {
                                                 auto self = weak.lock();
                                                 // The store answers later, so the session is checked
                                                 // once more before addresses are looked up.
                                                 if (!self || positions.empty() || !self->isCurrent(generation))
                                                     return;
                                                 self->dependencies_.movedUnitsLookup->lookUp(std::move(positions));
                                             });
    if (!messages.empty() && dependencies_.storeMessageEvents)
        dependencies_.storeMessageEvents(std::move(messages));
}

void MonitoringManager::checkDidComplete(const std::shared_ptr<Cycle>& cycle,
                                         const Result<EventsReply, NetworkServiceError>& result)
{
    if (const auto* error = result.errorIf()) {
        // Only reported through didReceiveError: a failed check alone neither raises failedPolls_
        // nor emits didMissServerTime.
        cycle->record(*error);
    } else if (isCurrent(cycle->generation)) {
        const auto& reply = result.value();
        // A reply with neither trips nor ignitions causes no write.
        if (!reply.trips.empty() || !reply.ignitions.empty())
            dependencies_.storage->updateTripsAndIgnition(reply.trips, reply.ignitions);
    }
    cycle->group.leave();
}

// Runs on workQueue_ once both replies have left the group. It frees the slot for the next tick
// first and reports errors afterwards.
void MonitoringManager::endCycle(const std::shared_ptr<Cycle>& cycle)
{
    bool current = false;
    std::vector<std::function<void()>> quiet;
    {
        std::lock_guard lock(mutex_);
        // A cycle clears only its own mark. Example: a cycle of generation 3 ends after a stop and
        // a new start, while cycleRunning_ holds 4; 3 is not 4, so the new cycle stays registered
        // and the waiting callbacks stay queued.
        if (cycleRunning_ == cycle->generation)
            cycleRunning_.reset();
        if (!cycleRunning_)
            quiet = std::exchange(whenQuiet_, {});
        current = cycle->generation == generation_;
    }
    // Run without the lock, as the callbacks may call the manager, and before the return for a
    // stopped session, so that they are not lost with it.
    for (auto& run : quiet)
        run();
    std::optional<NetworkServiceError> error, pollError;
    {
        std::lock_guard lock(cycle->mutex);
        error = cycle->error;
        pollError = cycle->pollError;
    }
    if (!current)
        return;
    bool failing = false;
    // Counts failures in a row. The first makes failedPolls_ 1 and the poll is not yet failing,
    // the second makes it 2 and it is; a success in between sets it back to 0. lastPollError_ is
    // stored here because setPollFailing reads it below.
    if (pollError) {
        std::lock_guard lock(mutex_);
        lastPollError_ = pollError;
        failing = ++failedPolls_ >= 2;
    }
    if (error) {
        spdlog::warn("poll cycle failed: {}", error->logDescription());
        didReceiveError.emit(*error);
    }
    if (failing)
        setPollFailing(true);
    if (pollError)
        didMissServerTime.emit();
}

// Compares and sets the state under mutex_, so repeated calls with the same value announce
// nothing.
void MonitoringManager::setPollFailing(bool failing)
{
    // Held until the signal has been emitted, so observers get changes in the order they were
    // made. It is taken before mutex_, and that order must be kept. A slot must not bring about
    // another health change on the same thread, since this mutex is not recursive.
    std::lock_guard health(healthMutex_);
    PollHealth changed{failing, std::nullopt};
    {
        std::lock_guard lock(mutex_);
        if (pollFailing_ == failing)
            return;
        pollFailing_ = failing;
        // Stays empty when a late tick marks the poll before any failure was recorded, and when
        // the poll recovers.
        if (failing)
            changed.error = lastPollError_;
    }
    if (failing)
        spdlog::info("the poll is failing: the data shown may be older than it looks");
    else
        spdlog::info("the poll succeeds again");
    pollHealthChanged_.emit(changed);
}

ObservationToken MonitoringManager::observePollHealth(std::function<void(const PollHealth&)> slot)
{
    return pollHealthChanged_.connect(std::move(slot));
}

// Only builds the action; the caller executes it or puts it in a batch. The fleet:: prefix is
// needed because this member hides the free function of the same name.
std::shared_ptr<NetworkRequestAction>
MonitoringManager::updateDataFlags(UpdateDataFlagsRequestInfo info, UpdateDataFlagsRequestMode mode,
                                   std::uint64_t flags, std::optional<std::uint64_t> maxItems,
                                   std::function<void(const std::optional<std::vector<std::int64_t>>&)> completion)
{
    return fleet::updateDataFlags(*dependencies_.actions, dependencies_.storage,
                                  ItemEventsManagementSpec{std::move(info), mode, flags, maxItems},
                                  std::move(completion), partsOperation);
}

// Stores the user at once, sends four requests in one batch and goes on in completeSessionStart
// when all four have called back.
void MonitoringManager::startSession(User user, std::function<void()> completion)
{
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        user_ = user;
        // Read together with storing the user, so a stop during the batch makes
        // completeSessionStart do nothing.
        generation = generation_;
    }
    auto group = std::make_shared<DispatchGroup>();
    // Accepts whatever arguments a completion passes and ignores them, so a failed request counts
    // as finished too and does not hold up the sign-in.
    auto leave = [group](const auto&...) { group->leave(); };
    const auto& actions = *dependencies_.actions;
    std::vector<std::shared_ptr<NetworkRequestAction>> calls = {
        updateDataFlags(UpdateDataFlagsRequestInfo::id(user.id), UpdateDataFlagsRequestMode::redefine, userFlags,
                        std::nullopt, leave),
        fleet::updateDataFlags(actions, dependencies_.storage,
                               {UpdateDataFlagsRequestInfo::type(ItemTypes::resource), UpdateDataFlagsRequestMode::add,
                                resourceFlags, std::nullopt},
                               leave),
        fleet::updateDataFlags(
            actions, dependencies_.storage,
            {UpdateDataFlagsRequestInfo::id(user.bact), UpdateDataFlagsRequestMode::add, accountFlags, std::nullopt},
            leave),
        setSessionProperty(actions, "skip_nonactive_items", "1", [group] { group->leave(); }),
    };
    // One enter for each call, four in all, before the batch is executed. A call added to the list
    // needs a completion that leaves the group, or `completion` is never reached.
    for (std::size_t i = 0; i < calls.size(); ++i)
        group->enter();
    // The user is moved only here, after the requests above have read its ids. `completion` runs
    // even if the session was stopped or the manager is gone, so it does not prove that the
    // session is live.
    group->notify(workQueue_,
                  [weak = weak_from_this(), user = std::move(user), generation, completion = std::move(completion)] {
                      if (auto self = weak.lock())
                          self->completeSessionStart(user, generation);
                      if (completion)
                          completion();
                  });
    actions.makeBatchAction(std::move(calls), BatchRequest::BatchRequestFlag::executeAll, {})->execute();
}

// Installs the user observer, then asks for the account's notifications and starts the template
// observation. A stop before the observer is in place ends the work without any of this.
void MonitoringManager::completeSessionStart(const User& user, std::uint64_t generation)
{
    if (!isCurrent(generation))
        return;
    std::weak_ptr<MonitoringManager> weak = weak_from_this();
    // An observer per session: the one of a stopped session is let go, and its observation
    // with it, also when its token arrives later.
    auto observer = makeUserObserver([weak, generation](const ItemChange<User>& change) {
        // Only a change of the custom properties: the observation reports others with no keys.
        if (change.kind != ItemChange<User>::Kind::change || change.keys.empty() || !change.value)
            return;
        if (auto self = weak.lock())
            self->storedUserDidChange(*change.value, generation);
    });
    std::shared_ptr<UserObserver> replaced;
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_)
            return;
        // Installed before the observation is requested, so a stop in between finds this observer
        // in userObserver_ and can release it.
        replaced = std::exchange(userObserver_, observer);
    }
    // Released without mutex_, for the same reason as in stopMonitoring().
    replaced.reset();
    observeOnDataStorageThread(*dependencies_.storage, user.id, {User::Observed::customProps}, observer);
    // Skipped when the account's resource is not in the store.
    if (auto resource = dependencies_.storage->getResourceSync(user.bact))
        ensureStoredPushMessages(*resource);
    observeReportTemplates();
}

void MonitoringManager::keepToken(DataStorageUpdateToken MonitoringManager::*slot, DataStorageUpdateToken token,
                                  std::uint64_t generation)
{
    // Declared before the locked block, so its destructor, which ends the observation, runs after
    // mutex_ is free.
    DataStorageUpdateToken old;
    {
        std::lock_guard lock(mutex_);
        // A token of a stopped session ends its observation here, as does the one it replaces.
        old = generation == generation_ ? std::exchange(this->*slot, std::move(token)) : std::move(token);
    }
}

// Swaps in the stored user and passes the old and the new one on, as userDidChange compares them.
// That call is made after the lock is released.
void MonitoringManager::storedUserDidChange(const User& user, std::uint64_t generation)
{
    std::optional<User> old;
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_)
            return;
        old = std::exchange(user_, user);
    }
    userDidChange(old, user);
}

// Collects the subscriptions, the saved list, the locale and the zones layer into one batch. The
// user and list type are copied under a single lock, so both belong to the same moment.
void MonitoringManager::startInitialMonitoring(std::function<void()> completion)
{
    std::optional<User> user;
    MonitoringListType listType = MonitoringListType::units;
    {
        std::lock_guard lock(mutex_);
        user = user_;
        // No type chosen yet means units.
        listType = type_.value_or(MonitoringListType::units);
    }
    const auto& actions = *dependencies_.actions;
    std::vector<std::shared_ptr<NetworkRequestAction>> calls = {
        updateDataFlags(UpdateDataFlagsRequestInfo::type(ItemTypes::unit), UpdateDataFlagsRequestMode::add,
                        allItemsFlags, std::nullopt, {}),
        updateDataFlags(UpdateDataFlagsRequestInfo::type(ItemTypes::unitGroup), UpdateDataFlagsRequestMode::add,
                        allItemsFlags, std::nullopt, {}),
    };
    // `completion` goes to exactly one place: to the list actions when there is a user, otherwise
    // to the end of the batch. Passing it to both would run it twice.
    BatchAction::Completion batchCompletion;
    if (user) {
        for (auto& action : signInListActions(listType, std::move(completion)))
            calls.push_back(std::move(action));
    } else if (completion) {
        // Without the lists nothing else tells the sign-in that the batch is over.
        batchCompletion = [completion = std::move(completion)](const auto&) { completion(); };
    }
    const auto language = languageCode(dependencies_.preferredLanguages ? dependencies_.preferredLanguages()
                                                                        : std::vector<std::string>{});
    calls.push_back(setRenderLocale(actions, dependencies_.timeZoneValue ? dependencies_.timeZoneValue() : 0, language,
                                    dependencies_.screenScale));
    calls.push_back(makeZonesLayerAction(actions, user));
    // Empty actions are removed first, so an entry that has nothing to send may be null.
    actions
        .makeBatchAction(withoutNull(std::move(calls)), BatchRequest::BatchRequestFlag::executeAll,
                         std::move(batchCompletion))
        ->execute();
}

// Requests the full data only of notifications with the mobile_apps action; the replies are
// rewritten in saveStoredMessageUpdates.
void MonitoringManager::ensureStoredPushMessages(const Resource& resource)
{
    {
        std::lock_guard lock(mutex_);
        // Recorded before the ids are collected, so a resource without any such notification also
        // counts as monitored.
        monitoredResourceIds_.insert(resource.id);
    }
    std::vector<std::int64_t> ids;
    for (const auto& notification : resource.notifications)
        if (std::find(notification.actionList.begin(), notification.actionList.end(),
                      UnitNotification::Action::mobile_apps) != notification.actionList.end())
            ids.push_back(notification.id);
    if (ids.empty())
        return;
    std::weak_ptr<MonitoringManager> weak = weak_from_this();
    getNotificationData(*dependencies_.actions, resource.id, std::move(ids),
                        [weak, resourceId = resource.id](const std::optional<std::vector<Json>>& notifications) {
                            auto self = weak.lock();
                            if (!self || !notifications)
                                return;
                            // Moves the rewriting from the reply's thread to workQueue_. The
                            // queued block captures the weak pointer again, so waiting work does
                            // not keep the manager alive.
                            self->workQueue_->async([weak, resourceId, notifications = *notifications] {
                                if (auto self = weak.lock())
                                    self->saveStoredMessageUpdates(resourceId, notifications);
                            });
                        })
        ->execute();
}

// Sends an update only for notifications that withStoredMessages gives a rewritten form of, and no
// batch when there are none.
void MonitoringManager::saveStoredMessageUpdates(std::int64_t resourceId, const std::vector<Json>& notifications)
{
    std::vector<std::shared_ptr<NetworkRequestAction>> updates;
    for (const auto& notification : notifications)
        if (auto rewritten = withStoredMessages(notification))
            updates.push_back(
                updateNotification(*dependencies_.actions, resourceId, rewritten->first, rewritten->second));
    if (!updates.empty())
        dependencies_.actions->makeBatchAction(std::move(updates), BatchRequest::BatchRequestFlag::executeAll, {})
            ->execute();
}

void MonitoringManager::observeReportTemplates()
{
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        // Both callbacks compare this number: a change that arrives after a stop is ignored, and a
        // token that arrives after it is released by keepToken.
        generation = generation_;
    }
    std::weak_ptr<MonitoringManager> weak = weak_from_this();
    dependencies_.storage->observeReportTemplates(
        [weak, generation](const QueryCollectionChange<ReportTemplate>& change) {
            auto self = weak.lock();
            if (!self || change.kind == QueryCollectionChange<ReportTemplate>::Kind::error ||
                !self->isCurrent(generation))
                return;
            self->updateReportTemplateBindings(change.values);
        },
        [weak, generation](DataStorageUpdateToken token) {
            if (auto self = weak.lock())
                self->keepToken(&MonitoringManager::reportTemplatesToken_, std::move(token), generation);
        });
}

// Asks each resource for the data of its templates and replaces the stored bindings once, when all
// have answered, so the store does not pass through partly filled states.
void MonitoringManager::updateReportTemplateBindings(const std::vector<ReportTemplate>& templates)
{
    // Shared by all replies and by the final block; the mutex is needed because replies may come
    // on different threads.
    struct Collector {
        std::mutex mutex;
        std::vector<ReportTemplateBinding> bindings;
        std::map<std::int64_t, std::vector<std::int64_t>> failed; // resource id to the template ids asked for
    };
    auto collector = std::make_shared<Collector>();
    auto group = std::make_shared<DispatchGroup>();
    std::weak_ptr<MonitoringManager> weak = weak_from_this();
    std::vector<std::shared_ptr<NetworkRequestAction>> calls;
    for (auto& [resourceId, templateIds] : reportTemplateIdsByResource(templates)) {
        group->enter();
        calls.push_back(makeReportDataRequest(
            *dependencies_.actions, resourceId, templateIds,
            [weak, collector, group, resourceId = resourceId,
             templateIds = templateIds](const std::optional<std::vector<Json>>& objects) {
                auto self = weak.lock();
                if (self && objects) {
                    const auto& storage = *self->dependencies_.storage;
                    // Turns a resource id and zone id into the stored geofence's uniqueId; a zone
                    // that is not stored gives no value.
                    auto geofence = [&](std::int64_t resource, std::int64_t zone) -> std::optional<std::int64_t> {
                        if (auto found = storage.getGeofenceSync(resource, zone))
                            return found->uniqueId;
                        return std::nullopt;
                    };
                    auto geofenceGroup = [&](std::int64_t resource, std::int64_t id) -> std::optional<std::int64_t> {
                        if (auto found = storage.getGeofenceGroupSync(resource, id))
                            return found->uniqueId;
                        return std::nullopt;
                    };
                    std::vector<ReportTemplateBinding> read;
                    for (const auto& object : *objects)
                        if (auto binding = reportTemplateBinding(object, resourceId, geofence, geofenceGroup))
                            read.push_back(std::move(*binding));
                    // Locked only for the append; the store look-ups above are done without it, so
                    // replies do not wait for each other's reads.
                    std::lock_guard lock(collector->mutex);
                    std::move(read.begin(), read.end(), std::back_inserter(collector->bindings));
                } else if (self) {
                    std::lock_guard lock(collector->mutex);
                    // Remembers which templates were asked for, so the final block can tell
                    // unanswered bindings from removed ones.
                    collector->failed[resourceId] = templateIds;
                }
                group->leave();
            }));
    }
    // Starts once each resource has left the group, whether its request succeeded or failed.
    group->notify(workQueue_, [weak, collector] {
        auto self = weak.lock();
        if (!self)
            return;
        std::vector<ReportTemplateBinding> bindings;
        {
            std::lock_guard lock(collector->mutex);
            bindings = collector->bindings;
            // A resource that did not answer keeps what was stored for its templates: its bindings
            // are unknown, not gone.
            if (!collector->failed.empty())
                for (auto& stored : self->dependencies_.storage->getReportTemplateBindingsSync()) {
                    // Example: resource 7 was asked for templates 1 and 2 and failed. Stored
                    // bindings 7/1 and 7/2 are carried over; 7/3 is dropped, as template 3 is no
                    // longer among the templates, and those of a resource that answered come from
                    // its reply alone.
                    auto found = collector->failed.find(stored.resourceId);
                    if (found != collector->failed.end() &&
                        std::find(found->second.begin(), found->second.end(), stored.id) != found->second.end())
                        bindings.push_back(std::move(stored));
                }
        }
        self->dependencies_.storage->replaceReportTemplateBindings(std::move(bindings));
    });
    if (!calls.empty())
        dependencies_.actions->makeBatchAction(std::move(calls), BatchRequest::BatchRequestFlag::executeAll, {})
            ->execute();
}

std::optional<MonitoringListType> MonitoringManager::type() const
{
    std::lock_guard lock(mutex_);
    return type_;
}

void MonitoringManager::setType(MonitoringListType type)
{
    // The explicit std::optional selects the other overload; passing `type` as it is would call
    // this function again without end.
    setType(std::optional(type));
}

// Only stores the choice and changes no subscription. An empty value makes startInitialMonitoring
// fall back to units.
void MonitoringManager::setType(std::optional<MonitoringListType> type)
{
    std::lock_guard lock(mutex_);
    type_ = type;
}

std::optional<User> MonitoringManager::user() const
{
    std::lock_guard lock(mutex_);
    return user_;
}

// Returns a copy made under the lock, so a caller can iterate it freely but does not see later
// changes; the getters around it work the same way.
std::set<std::int64_t> MonitoringManager::monitoredUnitIds() const
{
    std::lock_guard lock(mutex_);
    return monitoredUnitIds_;
}

std::set<std::int64_t> MonitoringManager::monitoredGroupIds() const
{
    std::lock_guard lock(mutex_);
    return monitoredGroupIds_;
}

std::set<std::int64_t> MonitoringManager::monitoredResourceIds() const
{
    std::lock_guard lock(mutex_);
    return monitoredResourceIds_;
}

} // namespace fleet
