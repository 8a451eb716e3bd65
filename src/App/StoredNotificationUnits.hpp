#pragma once

#include "Notifications/NotificationUnits.hpp"
#include "Units/EditList/ItemsManager.hpp"

#include <memory>
#include <mutex>

namespace fleet {

class DataStorage;
class Store;

// The notifications list's units from the main store: the search is the units edit manager's
// load of every unit, and one observation of the stored units (their names and icons only,
// read again only for units whose record changed) tells the observers of each change of a name,
// an icon or the set of units. A poll that only moves units reaches nobody.
//
// Handlers run on the store's input/output queue (refresh) and its result thread (observe).
class StoredNotificationUnits final : public NotificationUnitsSource,
                                      public std::enable_shared_from_this<StoredNotificationUnits> {
public:
    StoredNotificationUnits(std::shared_ptr<DataStorage> storage, std::shared_ptr<ItemsManagerProtocol> units);
    ~StoredNotificationUnits() override;

    void refresh(std::function<void(std::shared_ptr<const NotificationUnitMap>)> completion) override;
    [[nodiscard]] ObservationToken
    observe(std::function<void(std::shared_ptr<const NotificationUnitMap>)> onChange) override;

    // The stored units as the list shows them, on the caller's thread.
    static NotificationUnitMap read(const Store& store);

private:
    struct Observer;
    void startObserving();
    void deliver(std::shared_ptr<const NotificationUnitMap> units);

    const std::shared_ptr<DataStorage> storage_;
    const std::shared_ptr<ItemsManagerProtocol> units_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<Observer>> observers_;
    std::shared_ptr<const NotificationUnitMap> current_;
    ObservationToken token_;
    bool observing_ = false;
};

} // namespace fleet
