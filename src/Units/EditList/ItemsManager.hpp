#pragma once

#include "Models/Group.hpp"
#include "Models/Item.hpp"
#include "Models/Unit.hpp"
#include "Storage/StoreChanges.hpp"
#include "Units/EditList/MonitoredListSaver.hpp"
#include "Units/EditList/SearchItemsAction.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class DataStorage;
class MonitoredListsProvider;

// An item of a list for choosing units or groups.
struct EditInfo {
    std::int64_t id = 0;
    std::string name;
    std::optional<ItemImage> imageInfo;

    static EditInfo of(const Unit& unit) { return {unit.id, unit.name, unit.imageInfo.toOptional()}; }
    static EditInfo of(const Group& group) { return {group.id, group.name, group.imageInfo}; }
    friend bool operator==(const EditInfo&, const EditInfo&) = default;
};

// The one store observation a manager holds; a newer one replaces it.
struct EditObservationSlot {
    std::mutex mutex;
    DataStorageUpdateToken token;
    std::uint64_t generation = 0;
};

using ItemsLoadCompletion = std::function<void(const std::optional<EditListError>&)>;

// How the screens that edit or pick units or groups reach them: observe every stored item of
// the kind, load all of them from the server into the store, save the monitored list and
// read the saved one.
//
// Threads: `observeStoredItems` delivers on the store's result thread, first the whole list
// in name order (isUpdate false), then after each change only the modified items (isUpdate
// true); loads complete on the store's input/output queue or the transport's queue; saves
// complete on the main queue.
class ItemsManagerProtocol {
public:
    virtual ~ItemsManagerProtocol() = default;
    virtual void observeStoredItems(std::function<void(std::vector<EditInfo> items, bool isUpdate)> completion) = 0;
    virtual void loadItems(ItemsLoadCompletion completion) = 0;
    virtual void loadExtendedItems(ItemsLoadCompletion completion) = 0;
    virtual void saveMonitoredItems(bool isMobile, std::vector<std::int64_t> ids, ListSaveCompletion completion) = 0;
    // From monitoring's current user: "m_monu"/"m_mongr" when `isMobile`, else "monu"/"mongr".
    virtual std::vector<std::int64_t> savedItemIds(bool isMobile) const = 0;
};

// What both managers are made with.
struct ItemsManagerDependencies {
    std::shared_ptr<const ActionFactory> actions;
    std::shared_ptr<DataStorage> storage;
    std::shared_ptr<MonitoredListsProvider> lists;
    std::shared_ptr<const MonitoredListSaver> saver;
    // The signed-in user of the session, whose lists are saved.
    std::function<std::optional<User>()> sessionUser;
};

class UnitsEditManager final : public ItemsManagerProtocol {
public:
    explicit UnitsEditManager(ItemsManagerDependencies dependencies);

    void observeStoredItems(std::function<void(std::vector<EditInfo> items, bool isUpdate)> completion) override;
    // Every unit: "sys_name" matching "*", forced, flags 0x400011.
    void loadItems(ItemsLoadCompletion completion) override;
    // The units with a "whvm" value, flags 0x400113.
    void loadExtendedItems(ItemsLoadCompletion completion) override;
    void saveMonitoredItems(bool isMobile, std::vector<std::int64_t> ids, ListSaveCompletion completion) override;
    std::vector<std::int64_t> savedItemIds(bool isMobile) const override;

private:
    const ItemsManagerDependencies dependencies_;
    const std::shared_ptr<EditObservationSlot> observation_ = std::make_shared<EditObservationSlot>();
};

class GroupsEditManager final : public ItemsManagerProtocol, public std::enable_shared_from_this<GroupsEditManager> {
public:
    explicit GroupsEditManager(ItemsManagerDependencies dependencies);

    void observeStoredItems(std::function<void(std::vector<EditInfo> items, bool isUpdate)> completion) override;
    // Every unit group, flags 0x11 (0x17 for the extended load).
    void loadItems(ItemsLoadCompletion completion) override;
    void loadExtendedItems(ItemsLoadCompletion completion) override;
    // Saves the stored groups among the ids with their own members. When the store cannot be
    // read the save fails and the saved list stays as it was.
    void saveMonitoredItems(bool isMobile, std::vector<std::int64_t> ids, ListSaveCompletion completion) override;
    std::vector<std::int64_t> savedItemIds(bool isMobile) const override;

private:
    const ItemsManagerDependencies dependencies_;
    const std::shared_ptr<EditObservationSlot> observation_ = std::make_shared<EditObservationSlot>();
};

// The searches of the managers, for the notification screens that send them directly.
SearchItemsSpec allUnitsSearch();
SearchItemsSpec extendedUnitsSearch();
SearchItemsSpec allGroupsSearch(std::uint64_t flags = 0x11);

} // namespace fleet
