#pragma once

#include "Notifications/AddNotificationTransferModel.hpp"
#include "Units/EditList/EditListModule.hpp"
#include "Units/EditList/ItemsManager.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class DataStorage;
class DispatchQueue;

// The items an account right lets the user attach to a rule.
constexpr std::uint64_t notificationItemRight = 0x8000000000;

// One unit or group of the step, its name folded once for the search.
struct NotificationItem {
    EditInfo item;
    std::string foldedName;
};

// The units and groups step as its presenter sees it; main queue.
class NotificationsItemsListViewInput {
public:
    virtual ~NotificationsItemsListViewInput() = default;
    virtual void setupView(bool showsSave) = 0;
    // The rows the search lets through, in order.
    virtual void showRows(EditRows rows, bool scrollToTop) = 0;
    // 0 the units, 1 the groups.
    virtual void showSegment(int segment) = 0;
    virtual void setSaveButtonHidden(bool hidden) = 0;
    virtual void showLoading() = 0;
    virtual void hideLoading() = 0;
};

class NotificationsItemsListRouterInput {
public:
    virtual ~NotificationsItemsListRouterInput() = default;
    virtual void close() = 0;
    // The next step of a new rule: the choice of its trigger kind.
    virtual void openControlTypeChoice(std::shared_ptr<AddNotificationTransferModel> transferModel) = 0;
};

// The rule editor, told the items chosen for an existing rule.
class NotificationsItemsListModuleOutput {
public:
    virtual ~NotificationsItemsListModuleOutput() = default;
    virtual void didSelectItems(std::vector<EditInfo> items) = 0;
};

// Loads every unit (or group) the user sees from the server into the store, then reads the
// stored ones that carry the right, in name order (equal names by id). Called on the main
// queue; the completion runs there, with nothing after the interactor is gone.
class NotificationsItemsListInteractorInput {
public:
    virtual ~NotificationsItemsListInteractorInput() = default;
    virtual void loadItems(bool units, std::function<void(std::vector<NotificationItem>)> completion) = 0;
};

struct NotificationsItemsListDependencies {
    std::shared_ptr<DataStorage> storage;
    std::shared_ptr<ItemsManagerProtocol> unitsManager;
    std::shared_ptr<ItemsManagerProtocol> groupsManager;
    std::shared_ptr<DispatchQueue> mainQueue;
    // Where the rows are read, filtered, sorted and folded.
    std::shared_ptr<DispatchQueue> workQueue;
};

class NotificationsItemsListInteractor final : public NotificationsItemsListInteractorInput,
                                               public std::enable_shared_from_this<NotificationsItemsListInteractor> {
public:
    // Every dependency is required (std::invalid_argument).
    explicit NotificationsItemsListInteractor(NotificationsItemsListDependencies dependencies);
    void loadItems(bool units, std::function<void(std::vector<NotificationItem>)> completion) override;

    // The rows of a list of items: those with the right, sorted and folded.
    static std::vector<NotificationItem> rows(std::vector<std::pair<EditInfo, std::uint64_t>> itemsWithRights);

private:
    NotificationsItemsListDependencies dependencies_;
};

// The step on which the units or groups of a rule are chosen: for an existing rule (its ids
// given, the editor told on back) or for a new one (a transfer model, save leads on). A rule
// whose first id is not a unit turns to the groups once. The search only narrows what shows:
// back and save take every selected row. A segment's reply that comes after the other segment
// was chosen is dropped. Main queue only.
class NotificationsItemsListPresenter final : public std::enable_shared_from_this<NotificationsItemsListPresenter> {
public:
    NotificationsItemsListPresenter(std::shared_ptr<NotificationsItemsListInteractorInput> interactor,
                                    std::shared_ptr<NotificationsItemsListRouterInput> router,
                                    std::optional<std::vector<std::int64_t>> unitIds,
                                    std::shared_ptr<AddNotificationTransferModel> transferModel);

    void setView(std::weak_ptr<NotificationsItemsListViewInput> view) { view_ = std::move(view); }
    // The rule's items the editor found neither among the units nor among the groups: listed
    // in either segment, by the name the editor shows them with.
    void setUnresolvedItems(std::vector<EditInfo> items) { unresolved_ = std::move(items); }
    void setModuleOutput(std::weak_ptr<NotificationsItemsListModuleOutput> output) { output_ = std::move(output); }

    void viewDidLoad();
    void didSelectSegment(int segment);
    void searchTextDidChange(const std::string& text);
    void didToggle(std::int64_t itemId, bool isSelected);
    void didTapBack();
    void didTapSave();

    int segment() const { return segment_; }
    std::vector<EditInfo> selectedItems() const;

private:
    void load(int segment);
    void didLoad(int segment, std::uint64_t generation, std::vector<NotificationItem> items);
    void show(bool scrollToTop);
    void updateSaveButton();

    std::shared_ptr<NotificationsItemsListInteractorInput> interactor_;
    std::shared_ptr<NotificationsItemsListRouterInput> router_;
    std::optional<std::vector<std::int64_t>> unitIds_;
    std::shared_ptr<AddNotificationTransferModel> transferModel_;
    std::weak_ptr<NotificationsItemsListViewInput> view_;
    std::weak_ptr<NotificationsItemsListModuleOutput> output_;
    std::vector<EditInfo> unresolved_;
    std::vector<NotificationItem> items_;
    std::vector<bool> selected_;
    std::string searchText_;
    int segment_ = 0;
    std::uint64_t generation_ = 0;
    bool isFirstLoad_ = true;
};

} // namespace fleet
