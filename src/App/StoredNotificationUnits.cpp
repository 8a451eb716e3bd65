/*
 * Turns the stored units into a map from unit id to name and icon, once on request or again with
 * each relevant change. refresh() lets the items manager load first and then reads the store,
 * whatever the load's outcome. observe() shares one store observation among its observers: the
 * first one starts it and the last one to go ends it. Each store change is compared with the map
 * delivered last, and deliver() hands out a new map only when they differ. mutex_ guards the
 * observers, that map, the token and the flag, and is not held while handlers run.
 */
#include "App/StoredNotificationUnits.hpp"

#include "Storage/DataStorage.hpp"
#include "Storage/RlmChildren.hpp"
#include "Storage/RlmUnit.hpp"

#include <algorithm>

namespace fleet {

namespace {

struct UnitEntry {
    std::int64_t id = 0;
    NotificationUnit unit;
};

// Both read() and the store observation build their entries here, so the two ways agree. A missing
// id becomes 0, a missing name becomes empty, and an imageInfo that is not an object leaves the
// image at its default.
UnitEntry entryOf(const Json& props)
{
    UnitEntry entry;
    entry.id = json::read(props, "id", json::int64).value_or(0);
    entry.unit.name = json::read(props, "name", json::text).value_or("");
    if (const Json* image = json::member(props, "imageInfo"); image && image->is_object())
        entry.unit.image = RlmItemImage::toImage(*image);
    return entry;
}

} // namespace

struct StoredNotificationUnits::Observer {
    std::function<void(std::shared_ptr<const NotificationUnitMap>)> onChange;
};

StoredNotificationUnits::StoredNotificationUnits(std::shared_ptr<DataStorage> storage,
                                                 std::shared_ptr<ItemsManagerProtocol> units)
    : storage_(std::move(storage)), units_(std::move(units))
{
}

StoredNotificationUnits::~StoredNotificationUnits() = default;

NotificationUnitMap StoredNotificationUnits::read(const Store& store)
{
    // One unit's whole document at a time: a fleet of 10,000 read whole at once took some
    // 150 MB for the name and the icon of each.
    NotificationUnitMap units;
    store.eachObject(RlmUnit::className, {}, [&units](Object&& object) {
        auto entry = entryOf(object.props);
        // emplace keeps the first unit under an id and ignores a later one with the same id.
        units.emplace(entry.id, std::move(entry.unit));
    });
    return units;
}

void StoredNotificationUnits::refresh(std::function<void(std::shared_ptr<const NotificationUnitMap>)> completion)
{
    std::weak_ptr<DataStorage> storage = storage_;
    units_->loadItems([storage, completion = std::move(completion)](const std::optional<EditListError>&) {
        // A failed search still shows the units the store already holds.
        auto current = storage.lock();
        // The load holds the storage only weakly. If it has gone, the caller still gets its
        // answer, an empty map.
        if (!current) {
            completion(std::make_shared<NotificationUnitMap>());
            return;
        }
        current->read<std::shared_ptr<const NotificationUnitMap>>(
            [](const Store& store) { return std::make_shared<const NotificationUnitMap>(read(store)); },
            [completion](std::shared_ptr<const NotificationUnitMap> units) {
                completion(units ? std::move(units) : std::make_shared<const NotificationUnitMap>());
            });
    });
}

ObservationToken
StoredNotificationUnits::observe(std::function<void(std::shared_ptr<const NotificationUnitMap>)> onChange)
{
    auto observer = std::make_shared<Observer>(Observer{std::move(onChange)});
    bool start = false;
    {
        std::lock_guard lock(mutex_);
        observers_.push_back(observer);
        // Tested and set under one lock, so of two first observers arriving together just one
        // starts the observation. The start itself waits for the unlock because the observation's
        // callbacks take mutex_ too.
        start = !observing_;
        observing_ = true;
    }
    if (start)
        startObserving();
    return ObservationToken([weak = weak_from_this(), observer] {
        auto self = weak.lock();
        if (!self)
            return;
        // Declared before the lock and so destroyed after it: the store's observation ends with
        // mutex_ released.
        ObservationToken ended;
        {
            std::lock_guard lock(self->mutex_);
            std::erase(self->observers_, observer);
            if (self->observers_.empty()) {
                // The last observer went: so does the store's observation.
                ended = std::move(self->token_);
                self->observing_ = false;
                self->current_.reset();
            }
        }
    });
}

void StoredNotificationUnits::startObserving()
{
    std::weak_ptr<StoredNotificationUnits> weak = weak_from_this();
    storage_->observeCollection<UnitEntry>(
        RlmUnit::className, Query(),
        [](const ObjectRead& read, const Store&) { return entryOf(read.document().props); },
        // A write of the moving state alone changes neither a name nor an icon.
        [](UnitEntry&, const ObjectRead&) {},
        [weak](const QueryCollectionChange<UnitEntry>& change) {
            auto self = weak.lock();
            if (!self || change.kind == QueryCollectionChange<UnitEntry>::Kind::error)
                return;
            std::shared_ptr<const NotificationUnitMap> current;
            {
                std::lock_guard lock(self->mutex_);
                current = self->current_;
            }
            // Without a delivered map the change always counts, which also keeps the loop below
            // from touching a null current.
            bool changed = !current || !change.deletions.empty() || !change.insertions.empty();
            for (std::size_t i = 0; !changed && i < change.modifications.size(); ++i) {
                const auto index = static_cast<std::size_t>(change.modifications[i]);
                if (index >= change.values.size())
                    continue;
                const auto& entry = change.values[index];
                const auto known = current->find(entry.id);
                changed = known == current->end() || !(known->second == entry.unit);
            }
            if (!changed)
                return;
            auto units = std::make_shared<NotificationUnitMap>();
            units->reserve(change.values.size());
            for (const auto& entry : change.values)
                units->emplace(entry.id, entry.unit);
            self->deliver(std::move(units));
        },
        [weak](DataStorageUpdateToken token) {
            auto self = weak.lock();
            if (!self)
                return;
            ObservationToken dropped;
            // The token comes through a callback, possibly after the last observer has left; then
            // it is dropped at once. As above, whatever is dropped is destroyed after the unlock.
            std::lock_guard lock(self->mutex_);
            if (self->observing_)
                dropped = std::exchange(self->token_, std::move(token));
            else
                dropped = std::move(token);
        });
}

void StoredNotificationUnits::deliver(std::shared_ptr<const NotificationUnitMap> units)
{
    std::vector<std::shared_ptr<Observer>> observers;
    {
        std::lock_guard lock(mutex_);
        current_ = units;
        // Handlers are called from a copy, so one of them may add or end an observation without
        // blocking on mutex_.
        observers = observers_;
    }
    for (const auto& observer : observers)
        observer->onChange(units);
}

} // namespace fleet
