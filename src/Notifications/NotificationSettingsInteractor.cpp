/*
 * Loads the notification rules of an account's resource, switches single rules on or off, and
 * tells a listener when the right to change them comes or goes. loadNotifications sends the
 * search, prepare filters and sorts on the work queue, and deliver stores and reports the list on
 * the main queue. mutex_ guards the listener, the resource and the observation token;
 * notifications_ is used without it and relies on the main queue. Closures hold the interactor
 * weakly, so it must already be owned by a shared_ptr when requests or observation start.
 */
#include "Notifications/NotificationSettingsInteractor.hpp"

#include "Network/Actions.hpp"
#include "Notifications/NotificationRuleRequests.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/StoredNameOrder.hpp"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace fleet {

namespace {

// prepare drops rules whose names start with this, so they never reach the listener.
constexpr std::string_view hiddenRulePrefix = "__app__";

// Accepts a number only if it fills the whole text: "12" reads, while "12a", " 12", "+12", an
// empty text and a value beyond 64 bits give nothing.
std::optional<std::int64_t> decimal(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

struct ZoneKey {
    std::int64_t resourceId;
    std::int64_t zoneId;
    friend bool operator==(const ZoneKey&, const ZoneKey&) = default;
};

struct ZoneKeyHash {
    // The multiplication makes the hash depend on order. A plain XOR would give the pairs (1, 2)
    // and (2, 1) the same hash, and 0 for every pair of equal ids. Unsigned overflow wraps, which
    // is harmless here.
    std::size_t operator()(const ZoneKey& key) const
    {
        return std::hash<std::int64_t>()(key.resourceId) * 1000003u ^ std::hash<std::int64_t>()(key.zoneId);
    }
};

// Both conditions are needed, and the service is asked only when the right is present. Callers
// hold mutex_, so the callback runs under that lock.
bool mayChangeRules(const Resource& resource, const std::function<bool()>& isServiceEnabled)
{
    return (resource.uacl & notificationRulesRight) != 0 && isServiceEnabled();
}

} // namespace

void resolveGeofenceNames(std::vector<UnitNotification>& rules, const std::vector<Geofence>& geofences)
{
    // Points at the names inside `geofences` instead of copying them, so the map must not outlive
    // that vector. It is filled at the first rule that needs it, and not at all when none does.
    std::unordered_map<ZoneKey, const std::string*, ZoneKeyHash> names;
    bool built = false;
    for (auto& rule : rules) {
        if (rule.controlType != UnitNotification::ControlType::geozone)
            continue;
        auto& params = rule.controlTypeParams;
        if (!params.is_object())
            params = Json::object();
        const auto ids = json::read(params, "geozone_ids", json::text);
        if (!ids) {
            // Without readable ids, a name list left from earlier data would be stale, so it is
            // removed.
            params.erase("geofence_names");
            continue;
        }
        if (!built) {
            names.reserve(geofences.size());
            // The first stored geofence of a resource and zone names it.
            for (const auto& geofence : geofences)
                names.emplace(ZoneKey{geofence.resourceId, geofence.id}, &geofence.name);
            built = true;
        }
        std::string joined;
        std::string_view rest = *ids;
        while (true) {
            const auto comma = rest.find(',');
            const std::string_view piece = rest.substr(0, comma);
            // The resource id stands before the first underscore and the zone id after the last:
            // "12_34" looks up (12, 34). Without an underscore rfind gives npos, and npos + 1
            // wraps to 0, so "7" looks up (7, 7).
            const auto first = decimal(piece.substr(0, piece.find('_')));
            const auto last = decimal(piece.substr(piece.rfind('_') + 1));
            // Unreadable or unknown pieces are skipped: "12_3,12_9" with only (12, 3) stored as
            // "Depot" gives "Depot". If no piece matches, an empty text is still written.
            if (first && last)
                if (const auto found = names.find({*first, *last}); found != names.end())
                    joined += (joined.empty() ? "" : ", ") + *found->second;
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
        params["geofence_names"] = std::move(joined);
    }
}

NotificationSettingsInteractor::NotificationSettingsInteractor(NotificationSettingsDependencies dependencies)
    : dependencies_(std::move(dependencies))
{
    // Checked once here, so the other methods use the pointers and the callback without testing
    // them.
    const auto& d = dependencies_;
    if (!d.actions || !d.storage || !d.mainQueue || !d.workQueue || !d.isNotificationsServiceEnabled)
        throw std::invalid_argument("NotificationSettingsInteractor needs every dependency");
}

void NotificationSettingsInteractor::setOutput(std::weak_ptr<NotificationSettingsInteractorOutput> output)
{
    std::lock_guard lock(mutex_);
    output_ = std::move(output);
}

// Returns a strong pointer and releases the lock at once, so the listener is called without mutex_
// held and may call back into methods that take it.
std::shared_ptr<NotificationSettingsInteractorOutput> NotificationSettingsInteractor::listener() const
{
    std::lock_guard lock(mutex_);
    return output_.lock();
}

std::optional<Resource> NotificationSettingsInteractor::resource() const
{
    std::lock_guard lock(mutex_);
    return resource_;
}

bool NotificationSettingsInteractor::isAccessible() const
{
    std::lock_guard lock(mutex_);
    return resource_ && mayChangeRules(*resource_, dependencies_.isNotificationsServiceEnabled);
}

void NotificationSettingsInteractor::observeResource()
{
    std::weak_ptr<NotificationSettingsInteractor> weak = weak_from_this();
    dependencies_.storage->observeResourceObject(
        dependencies_.accountId, {Resource::Observed::uacl},
        [weak](const ItemChange<Resource>& change) {
            const auto self = weak.lock();
            // resourceDidChange dereferences its resource unchecked, so changes without a value
            // must stop here.
            if (!self || !change.value)
                return;
            if (change.kind == ItemChange<Resource>::Kind::initial || change.kind == ItemChange<Resource>::Kind::change)
                self->resourceDidChange(change.value, change.kind == ItemChange<Resource>::Kind::initial);
        },
        [weak](DataStorageUpdateToken token) {
            if (const auto self = weak.lock()) {
                std::lock_guard lock(self->mutex_);
                self->resourceToken_ = std::move(token);
            }
        });
}

// On the store's result thread.
void NotificationSettingsInteractor::resourceDidChange(std::optional<Resource> resource, bool initial)
{
    std::optional<bool> report;
    std::weak_ptr<NotificationSettingsInteractorOutput> output;
    {
        std::lock_guard lock(mutex_);
        // Compared before resource_ is replaced below, as it needs the old rights. XOR leaves the
        // bits that differ and the mask keeps the one of interest, so other right changes update
        // resource_ silently. The initial value is always reported, even if prepare has already
        // filled resource_.
        const bool rightChanged = resource_ && ((resource_->uacl ^ resource->uacl) & notificationRulesRight) != 0;
        if (initial || rightChanged)
            report = mayChangeRules(*resource, dependencies_.isNotificationsServiceEnabled);
        resource_ = std::move(resource);
        output = output_;
    }
    // Queued after the lock is released. The listener held at the time of the change is the one
    // told, so setOutput has to come before observeResource for the initial report to arrive.
    if (report)
        dependencies_.mainQueue->async([output, accessible = *report] {
            if (const auto listener = output.lock())
                listener->didChangeAccessibility(accessible);
        });
}

void NotificationSettingsInteractor::loadNotifications()
{
    std::weak_ptr<NotificationSettingsInteractor> weak = weak_from_this();
    // Replies are handled on the work queue because prepare sorts and reads the store
    // synchronously; only the finished list or the error moves to the main queue. A failed load
    // leaves notifications_ as it was.
    notificationRequests::searchResourceNotifications(
        *dependencies_.actions, dependencies_.workQueue,
        [weak](std::vector<UnitNotification> found, const std::optional<NetworkServiceError>& error) {
            const auto self = weak.lock();
            if (!self)
                return;
            if (error) {
                self->dependencies_.mainQueue->async([weak, error = *error] {
                    const auto interactor = weak.lock();
                    if (const auto output = interactor ? interactor->listener() : nullptr)
                        output->didFailRequest(error);
                });
                return;
            }
            auto rules = self->prepare(std::move(found));
            self->dependencies_.mainQueue->async([weak, rules = std::move(rules)]() mutable {
                if (const auto interactor = weak.lock())
                    interactor->deliver(std::move(rules));
            });
        })
        ->execute();
}

// On the work queue: the account's listed rules in name order, with their geofences named.
std::vector<UnitNotification> NotificationSettingsInteractor::prepare(std::vector<UnitNotification> found)
{
    std::optional<std::int64_t> accountId;
    {
        // Falls back to the store when no observed resource has arrived yet. The lock is held
        // during the read, so a change arriving meanwhile waits and then replaces this copy, not
        // the reverse.
        std::lock_guard lock(mutex_);
        if (!resource_)
            resource_ = dependencies_.storage->getResourceSync(dependencies_.accountId);
        if (resource_)
            accountId = resource_->id;
    }
    // With no resource known every rule is dropped, and the listener is told there are no
    // notifications.
    std::erase_if(found, [&](const UnitNotification& rule) {
        return rule.name.starts_with(hiddenRulePrefix) || !accountId || rule.resourceId != *accountId;
    });
    // Sorts pairs of folded name and index, so each name is folded once and the rules themselves
    // stay put. The comparison reads ids from `found`, so its rules may be moved out only after
    // the sort. Equal names go by id: "Speed" 4 comes before "Speed" 9.
    std::vector<std::pair<FoldedName, std::size_t>> order;
    order.reserve(found.size());
    for (std::size_t i = 0; i < found.size(); ++i)
        order.emplace_back(foldName(found[i].name), i);
    std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        const int names = compareFoldedNames(a.first, b.first);
        return names != 0 ? names < 0 : found[a.second].id < found[b.second].id;
    });
    std::vector<UnitNotification> sorted;
    sorted.reserve(found.size());
    for (const auto& entry : order)
        sorted.push_back(std::move(found[entry.second]));
    const bool namesGeofences = std::any_of(sorted.begin(), sorted.end(), [](const UnitNotification& rule) {
        return rule.controlType == UnitNotification::ControlType::geozone;
    });
    // Geofences are fetched only when some rule has the geozone type; otherwise an empty list is
    // enough, as no rule will look at it.
    resolveGeofenceNames(sorted, namesGeofences ? dependencies_.storage->getGeofencesSync() : std::vector<Geofence>{});
    return sorted;
}

// On the main queue.
void NotificationSettingsInteractor::deliver(std::vector<UnitNotification> rules)
{
    // Stored before the listener hears of it, so an index it passes back to setNotificationEnabled
    // refers to the new list. The list is kept even without a listener.
    notifications_ = std::move(rules);
    const auto output = listener();
    if (!output)
        return;
    if (notifications_.empty())
        output->didLoadNoNotifications();
    else
        output->didLoadNotifications(notifications_);
}

// Must run on the main queue, where deliver and the reply below change notifications_ without a
// lock. An index past the end is ignored, and nothing is sent.
void NotificationSettingsInteractor::setNotificationEnabled(std::size_t index, bool isEnabled)
{
    if (index >= notifications_.size())
        return;
    const auto& rule = notifications_[index];
    std::weak_ptr<NotificationSettingsInteractor> weak = weak_from_this();
    notificationRequests::enableNotification(
        *dependencies_.actions, rule.resourceId, rule.id, isEnabled, dependencies_.mainQueue,
        [weak, index, id = rule.id, isEnabled](const std::optional<NetworkServiceError>& error) {
            const auto self = weak.lock();
            if (!self)
                return;
            // The list may have been reloaded while the request ran, so the index alone is not
            // enough. If rule 40 was switched at index 2 and rule 41 is there now, no flag changes
            // and nothing is reported.
            const bool sameRule = index < self->notifications_.size() && self->notifications_[index].id == id;
            // The held rule follows an accepted switch, so that a row drawn again shows it.
            if (!error && sameRule) {
                // The bit means disabled, so enabling clears it and disabling sets it; the other
                // flags are kept.
                auto& flags = self->notifications_[index].flags;
                flags = isEnabled ? flags & ~notificationDisabledFlag : flags | notificationDisabledFlag;
            }
            const auto output = self->listener();
            if (!output || !sameRule)
                return;
            if (error)
                output->didFailToSwitchNotification(index, *error);
            else
                output->didUpdateNotification(index);
        })
        ->execute();
}

} // namespace fleet
