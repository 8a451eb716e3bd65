/*
 * Joins two sources, the units' names and icons and the stored messages, into the rows and the
 * strip of rule names. The first load waits for both the unit refresh and the message load, then
 * marks messages read and observes the store; from there each new list or changed unit map passes
 * through publish. Callbacks from other threads hop to the serial work queue, which is why most
 * state has no lock. The exceptions are the output and the observation slot, each with its own
 * mutex. A generation number in that slot tells lists and tokens of a replaced observation from
 * current ones.
 */
#include "Notifications/NotificationsInteractor.hpp"

#include "Notifications/NotificationMessageLoading.hpp"
#include "Platform/DispatchGroup.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Storage/PushStorage.hpp"
#include "Storage/StoredNameOrder.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace fleet {

namespace {

// The day number of a local time, as whole days since 1970 with the fraction dropped.
std::int64_t dayOf(double localTime)
{
    // Casting NaN, infinity or a value beyond the integer's range is undefined behaviour, so such
    // times count as day 0.
    if (!std::isfinite(localTime) || std::abs(localTime) > 9e15)
        return 0;
    return static_cast<std::int64_t>(localTime) / 86400;
}

} // namespace

std::shared_ptr<NotificationsInteractor> NotificationsInteractor::make(NotificationsInteractorDependencies dependencies)
{
    // The constructor is private, so std::make_shared cannot reach it. Shared ownership is
    // required because the callbacks rely on weak_from_this.
    return std::shared_ptr<NotificationsInteractor>(new NotificationsInteractor(std::move(dependencies)));
}

NotificationsInteractor::NotificationsInteractor(NotificationsInteractorDependencies dependencies)
    : dependencies_(std::move(dependencies))
{
}

NotificationsInteractor::~NotificationsInteractor()
{
    // Declared outside the locked block, so the observation is released after the mutex is
    // unlocked. Raising the generation makes a token handler that already holds the slot drop its
    // token instead of storing it.
    ObservationToken token;
    {
        std::lock_guard lock(observation_->mutex);
        ++observation_->generation;
        token = std::move(observation_->token);
    }
}

void NotificationsInteractor::setOutput(std::weak_ptr<NotificationsInteractorOutput> output)
{
    std::lock_guard lock(outputMutex_);
    output_ = std::move(output);
}

std::shared_ptr<NotificationsInteractorOutput> NotificationsInteractor::output() const
{
    // Returns a strong pointer, which keeps the receiver alive for the call that follows, even if
    // its owner lets go meanwhile.
    std::lock_guard lock(outputMutex_);
    return output_.lock();
}

std::vector<NotificationInfo> NotificationsInteractor::rows(const std::vector<XJNotification>& notifications,
                                                            const NotificationUnitMap& units)
{
    std::vector<NotificationInfo> rows;
    rows.reserve(notifications.size());
    for (const auto& notification : notifications) {
        const auto unit = units.find(notification.unitId);
        // A message about a unit that is not in the map gets no row; it can appear later, when
        // setUnits brings that unit and the rows are built again.
        if (unit == units.end())
            continue;
        NotificationInfo row;
        row.notification = notification;
        row.name = notification.name;
        row.time = notification.time;
        row.text = notification.text;
        row.readed = notification.readed;
        row.image = unit->second.image;
        row.position = position(notification);
        row.unitName = unit->second.name;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<NotificationTypeInfo> NotificationsInteractor::types(const std::vector<NotificationInfo>& rows,
                                                                 const std::string& allTitle)
{
    // Sets reduce the rows to distinct names; a name is in the second one as soon as one of its
    // rows is unread.
    std::set<std::string> names;
    std::set<std::string> unread;
    for (const auto& row : rows) {
        names.insert(row.name);
        if (!row.readed)
            unread.insert(row.name);
    }
    // Each name is folded once here rather than at every comparison of the sort.
    std::vector<std::pair<FoldedName, std::string>> sorted;
    for (const auto& name : names)
        sorted.emplace_back(foldName(name), name);
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        const int order = compareFoldedNames(a.first, b.first);
        // Names that fold alike are ordered by their raw text, so the strip's order does not vary
        // between lists.
        return order != 0 ? order < 0 : a.second < b.second;
    });
    std::vector<NotificationTypeInfo> types;
    // With "Fuel" and "Speed" the strip has three entries, the title for all coming first; with
    // "Fuel" alone it has one. The entry for all counts as unread when at least one name does.
    if (sorted.size() >= 2)
        types.push_back({allTitle, false, !unread.empty(), true});
    for (const auto& [folded, name] : sorted)
        types.push_back({name, false, unread.count(name) > 0, false});
    return types;
}

void NotificationsInteractor::loadNotifications()
{
    dependencies_.workQueue->async([weak = weak_from_this()] {
        auto self = weak.lock();
        // Tested on the serial queue, so a second call, even from another thread, finds the flag
        // set and does nothing.
        if (!self || self->started_)
            return;
        self->started_ = true;
        const auto& dependencies = self->dependencies_;
        // Wraps a member function as a callback that may fire on any thread and runs the step on
        // the work queue. It holds the interactor weakly, since the interactor owns the tokens and
        // a strong capture could keep both alive.
        auto onWorkQueue = [weak, queue = dependencies.workQueue](void (NotificationsInteractor::*step)()) {
            return [weak, queue, step] {
                queue->async([weak, step] {
                    if (auto self = weak.lock())
                        (self.get()->*step)();
                });
            };
        };
        self->loginToken_ = dependencies.observeLogin(onWorkQueue(&NotificationsInteractor::didLogin));
        self->serverTimeToken_ =
            dependencies.observeServerTime(onWorkQueue(&NotificationsInteractor::didUpdateServerTime));
        self->unitsToken_ = dependencies.units->observe([weak, queue = dependencies.workQueue](auto units) {
            queue->async([weak, units = std::move(units)] {
                if (auto self = weak.lock())
                    self->setUnits(units);
            });
        });

        // Captured once and compared with the live session in the later steps, to notice a change
        // of user during the load.
        const auto session = dependencies.session();
        self->prepareTime_ = static_cast<std::int64_t>(dependencies.serverTime());
        // Entered twice, for the units and for the messages; the notify block runs only after both
        // have left.
        auto group = std::make_shared<DispatchGroup>();
        group->enter();
        dependencies.units->refresh([weak, group, userId = session.userId, queue = dependencies.workQueue](auto units) {
            // A null map is replaced by an empty one, because publish dereferences units_ without
            // a check.
            queue->async([weak, group, userId, units = std::move(units)] {
                // Units read for a user who has signed out since give way to the next user's.
                if (auto self = weak.lock(); self && (!self->units_ || self->dependencies_.session().userId == userId))
                    self->units_ = units ? units : std::make_shared<NotificationUnitMap>();
                // Outside the condition on purpose: every enter needs its leave, also when the
                // interactor is gone or the units were refused.
                group->leave();
            });
        });
        group->enter();
        self->loadMessages(session, [group] { group->leave(); });
        // Runs on the work queue after the units were set there, so the first list is matched
        // against them.
        group->notify(dependencies.workQueue, [weak, session] {
            auto self = weak.lock();
            if (!self)
                return;
            // Another user signed in while the first messages loaded: the sign-in observes that
            // user's list, and this one stays unread and unobserved.
            if (self->dependencies_.session().userId != session.userId)
                return;
            // Read marks never run on the main queue, and precede the first observed list.
            self->dependencies_.store->markAllRead(session.userId, std::nullopt, session.context);
            self->observe(session.userId);
        });
    });
}

void NotificationsInteractor::loadMessages(const NotificationsSession& session, std::function<void()> completion)
{
    MessageLoadTarget target{session.userId, session.accountId, session.context};
    // Uses the prepareTime_ of the moment, so callers set it beforehand.
    dependencies_.loader->load(std::move(target), prepareTime_, std::move(completion));
}

void NotificationsInteractor::observe(std::int64_t userId)
{
    observedUserId_ = userId;
    // Clearing the old user's messages keeps setUnits from publishing them again, and the next
    // list counts as a first one.
    stored_.reset();
    delivered_ = false;
    std::uint64_t generation = 0;
    ObservationToken replaced;
    {
        std::lock_guard lock(observation_->mutex);
        // A first observation gets 1 and the next 2; a list still queued under 1 then fails the
        // comparison below and is discarded. The old token leaves the slot here but is released
        // after the lock ends.
        generation = ++observation_->generation;
        replaced = std::move(observation_->token);
    }
    std::weak_ptr<NotificationsInteractor> weak = weak_from_this();
    std::weak_ptr<Observation> slot = observation_;
    dependencies_.store->observeNotifications(
        userId, std::nullopt, dependencies_.session().context,
        [weak, slot, generation, queue = dependencies_.workQueue](const QueryCollectionChange<XJNotification>& change) {
            if (change.kind == QueryCollectionChange<XJNotification>::Kind::error)
                return; // the rows shown stay
            // The change is only referenced during this callback, so its values are copied for the
            // queued step.
            queue->async([weak, slot, generation, values = change.values]() mutable {
                auto self = weak.lock();
                auto held = slot.lock();
                if (!self || !held)
                    return;
                {
                    std::lock_guard lock(held->mutex);
                    if (held->generation != generation)
                        return; // a list of the user observed before
                }
                self->apply(std::move(values));
            });
        },
        [slot, generation](ObservationToken token) {
            auto held = slot.lock();
            if (!held)
                return;
            // Declared before the lock, hence destroyed after it: the unwanted token is released
            // with the mutex free. That is the previous token, or the new one if a later
            // observation has already begun.
            ObservationToken dropped;
            std::lock_guard lock(held->mutex);
            if (held->generation == generation)
                dropped = std::exchange(held->token, std::move(token));
            else
                dropped = std::move(token);
        });
}

void NotificationsInteractor::apply(std::vector<XJNotification> values)
{
    stored_ = std::move(values);
    publish(!delivered_);
}

void NotificationsInteractor::setUnits(std::shared_ptr<const NotificationUnitMap> units)
{
    // Maps are compared by content, so a refresh that brings the same names and icons causes no
    // new strip.
    if (!units || (units_ && *units == *units_))
        return;
    units_ = std::move(units);
    // Before the first list there is nothing to build from, and publish dereferences stored_; the
    // units then simply wait for that list.
    if (stored_)
        publish(false);
}

void NotificationsInteractor::publish(bool initial)
{
    // Replaced before the receiver hears of it, since the receiver answers by asking for these
    // rows.
    rows_ = rows(*stored_, *units_);
    auto strip = types(rows_, dependencies_.allTitle);
    // Set even without a receiver, so one attached later hears the next list as an update.
    delivered_ = true;
    auto receiver = output();
    if (!receiver)
        return;
    if (initial)
        receiver->didLoadNotificationTypes(std::move(strip));
    else
        receiver->didUpdateNotificationTypes(std::move(strip));
}

void NotificationsInteractor::notifications(std::optional<std::string> name,
                                            std::function<void(std::vector<NotificationInfo>)> completion)
{
    dependencies_.workQueue->async(
        [weak = weak_from_this(), name = std::move(name), completion = std::move(completion)] {
            auto self = weak.lock();
            // The completion is not called once the interactor is gone; with no matching rows it
            // still runs, with an empty list.
            if (!self || !completion)
                return;
            std::vector<NotificationInfo> picked;
            // Walks the store's order backwards, which puts the newest rows first.
            for (auto row = self->rows_.rbegin(); row != self->rows_.rend(); ++row)
                if (!name || row->name == *name)
                    picked.push_back(*row);
            completion(std::move(picked));
        });
}

void NotificationsInteractor::removeNotifications(std::vector<NotificationInfo> rows)
{
    std::vector<XJNotification> notifications;
    notifications.reserve(rows.size());
    for (auto& row : rows)
        notifications.push_back(std::move(row.notification));
    // Called directly on the caller's thread; rows_ is left alone until the store reports its next
    // list.
    dependencies_.store->markRemoved(std::move(notifications));
}

void NotificationsInteractor::markAllRead(std::optional<std::string> name)
{
    dependencies_.workQueue->async([weak = weak_from_this(), name = std::move(name)] {
        auto self = weak.lock();
        if (!self)
            return;
        // Only the signed-in user's messages: another saved account's stay unread.
        const auto session = self->dependencies_.session();
        if (session.userId != 0)
            self->dependencies_.store->markAllRead(session.userId, name, session.context);
    });
}

void NotificationsInteractor::didLogin()
{
    const auto session = dependencies_.session();
    prepareTime_ = static_cast<std::int64_t>(dependencies_.serverTime());
    // Signing in again as the same user keeps the observation and its rows, and only loads
    // messages anew.
    if (session.userId != observedUserId_) {
        // Another account: its units and its own messages only, from the start.
        observe(session.userId);
        dependencies_.units->refresh([weak = weak_from_this(), queue = dependencies_.workQueue](auto units) {
            queue->async([weak, units = std::move(units)] {
                if (auto self = weak.lock())
                    self->setUnits(units);
            });
        });
    }
    // No completion is needed, because loaded messages reach the list through the store's
    // observation.
    loadMessages(session, {});
}

void NotificationsInteractor::didUpdateServerTime()
{
    const double now = dependencies_.serverTime();
    // A lastTime_ of 0 means no earlier poll, so the first one only records its time. Days turn at
    // the user's midnight: with a shift of 10800, server times 75500 and 75700 become 86300 (day
    // 0) and 86500 (day 1), and the receiver is told.
    if (lastTime_ != 0 && dayOf(dependencies_.localTime(now)) != dayOf(dependencies_.localTime(lastTime_)))
        if (auto receiver = output())
            receiver->dayDidChange();
    lastTime_ = now;
}

} // namespace fleet
