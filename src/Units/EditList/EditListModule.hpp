#pragma once

#include "Base/ObservationToken.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Units/EditList/ItemsManager.hpp"
#include "Units/ObjectsList/ObjectsListModule.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fleet {

class AnalyticsProvider;
class Localization;
class MonitoredListsProvider;
class SerialQueue;

// A row of the editing screen.
struct EditRow {
    EditInfo item;
    bool isSelected = false;
    friend bool operator==(const EditRow&, const EditRow&) = default;
};
// The rows shown, an immutable list handed from the presenter's queue to the view.
using EditRows = std::shared_ptr<const std::vector<EditRow>>;
using EditPairs = std::vector<std::pair<EditInfo, bool>>;

// The editing screen as its presenter sees it; main queue.
class EditListViewInput {
public:
    virtual ~EditListViewInput() = default;
    virtual void setupInitialState() = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual void showLoading() = 0;
    virtual void hideLoading() = 0;
    // The switch is on for the hosting list; rows and select-all can be changed only in the
    // app's own list.
    virtual void showMode(bool isMobile) = 0;
    // The rows shown now (already narrowed by the search); the count badge shows their number.
    virtual void show(EditRows rows, bool scrollToTop) = 0;
    virtual void updateSelectAll(bool isAllSelected, bool isEnabled) = 0;
    // A save failed: the error stays in view, the screen stays open.
    virtual void showError(const std::string& text) = 0;
};

class EditListRouterInput {
public:
    virtual ~EditListRouterInput() = default;
    virtual void close() = 0;
};

class EditListInteractorOutput {
public:
    virtual ~EditListInteractorOutput() = default;
    virtual void didLoad(const EditPairs& items, bool isMobile) = 0;
    virtual void didUpdate(const EditPairs& items) = 0;
    virtual void didFinishSaving() = 0;
    virtual void didFailSaving(const EditListError& error) = 0;
};

class EditListInteractorInput {
public:
    virtual ~EditListInteractorInput() = default;
    virtual void startLoading() = 0;
    virtual void switchMode(bool isHosting) = 0;
    virtual void save(bool isMobile, std::vector<std::int64_t> ids) = 0;
};

class EditListViewOutput {
public:
    virtual ~EditListViewOutput() = default;
    virtual void viewDidLoad() = 0;
    virtual void searchTextDidChange(const std::string& text) = 0;
    // The new state the select-all button asks for (the opposite of what it shows).
    virtual void didTapSelectAll(bool select) = 0;
    // The switch was tapped; it stays where it was (`wasOn`) until the new list shows.
    virtual void syncSwitchDidChange(bool wasOn) = 0;
    virtual void didToggle(std::int64_t itemId, bool isSelected) = 0;
    virtual void didTapSave() = 0;
    virtual void didTapCancel() = 0;
};

// The data side of the editing screen: the items of the account with the saved selection of
// the list in force, their changes while the screen is open, and the save.
//
// A save with nothing new finishes at once. A save that wrote something finishes, once the
// write succeeded, when monitoring announces the new list of its kind, at once when
// monitoring already holds that list, or at the latest after `announcementTimeout`; the wait
// is a timer, no queue is blocked. A failed write reports its error, whatever monitoring
// announced meanwhile.
//
// Threads: every field lives on the interactor's serial work queue; store deliveries, save
// completions and monitoring's announcements hop there. The output is called there too.
class EditListInteractor final : public EditListInteractorInput,
                                 public std::enable_shared_from_this<EditListInteractor> {
public:
    static constexpr std::chrono::seconds defaultAnnouncementTimeout{60};

    static std::shared_ptr<EditListInteractor>
    make(std::shared_ptr<ItemsManagerProtocol> itemsManager, EditListKind kind,
         std::shared_ptr<MonitoredListsProvider> lists,
         std::chrono::milliseconds announcementTimeout = defaultAnnouncementTimeout);
    ~EditListInteractor() override;

    std::weak_ptr<EditListInteractorOutput> output;

    void startLoading() override;
    void switchMode(bool isHosting) override;
    void save(bool isMobile, std::vector<std::int64_t> ids) override;

    const std::shared_ptr<SerialQueue>& workQueue() const { return workQueue_; }

private:
    EditListInteractor(std::shared_ptr<ItemsManagerProtocol> itemsManager, EditListKind kind,
                       std::shared_ptr<MonitoredListsProvider> lists, std::chrono::milliseconds announcementTimeout);
    void connect();
    void observe();
    void handleItems(std::vector<EditInfo> items, bool isUpdate);
    bool isMobile();
    bool savedModeIsHosting() const;
    EditPairs pairs(const std::vector<EditInfo>& items, bool mobile) const;
    void finishSave(std::uint64_t generation);
    void writeDidComplete(std::uint64_t generation, const std::optional<EditListError>& error,
                          std::set<std::int64_t> expected);

    const std::shared_ptr<ItemsManagerProtocol> itemsManager_;
    const EditListKind kind_;
    const std::shared_ptr<MonitoredListsProvider> lists_;
    const std::chrono::milliseconds announcementTimeout_;
    const std::shared_ptr<SerialQueue> workQueue_;
    ObservationToken announcementToken_;

    // On the work queue only.
    std::vector<EditInfo> allItems_;
    bool loaded_ = false;
    std::optional<bool> isMobile_;
    std::uint64_t saveGeneration_ = 0;
    // The save that waits: for its write, then for monitoring to hold the list it wrote.
    struct WaitingSave {
        std::uint64_t generation = 0;
        std::set<std::int64_t> expected;
        bool written = false;
    };
    std::optional<WaitingSave> waitingSave_;
};

// The presenter of the editing screen. Its rows and selections live on its own work queue;
// the view gets an immutable copy of the rows shown after every change.
class EditListPresenter final : public EditListViewOutput,
                                public EditListInteractorOutput,
                                public std::enable_shared_from_this<EditListPresenter> {
public:
    // `texts` outlives the presenter.
    EditListPresenter(std::shared_ptr<DispatchQueue> mainQueue, std::shared_ptr<EditListInteractorInput> interactor,
                      std::shared_ptr<EditListRouterInput> router, std::string title, const Localization& texts,
                      std::shared_ptr<AnalyticsProvider> analytics);
    ~EditListPresenter() override;

    std::weak_ptr<EditListViewInput> view;
    std::weak_ptr<ObjectsListModuleOutput> moduleOutput;

    // EditListViewOutput (main queue)
    void viewDidLoad() override;
    void searchTextDidChange(const std::string& text) override;
    void didTapSelectAll(bool select) override;
    void syncSwitchDidChange(bool wasOn) override;
    void didToggle(std::int64_t itemId, bool isSelected) override;
    void didTapSave() override;
    void didTapCancel() override;

    // EditListInteractorOutput (any queue)
    void didLoad(const EditPairs& items, bool isMobile) override;
    void didUpdate(const EditPairs& items) override;
    void didFinishSaving() override;
    void didFailSaving(const EditListError& error) override;

    const std::shared_ptr<SerialQueue>& workQueue() const { return workQueue_; }

private:
    struct State;
    // Posts the rows shown and the select-all state to the view (work queue).
    void publish(bool scrollToTop);
    void onWork(std::function<void(State&)> task);

    const std::shared_ptr<DispatchQueue> mainQueue_;
    const std::shared_ptr<EditListInteractorInput> interactor_;
    const std::shared_ptr<EditListRouterInput> router_;
    const std::string title_;
    const Localization& texts_;
    const std::shared_ptr<AnalyticsProvider> analytics_;
    const std::shared_ptr<SerialQueue> workQueue_;
    std::unique_ptr<State> state_; // work queue only
    bool closing_ = false;         // main queue
};

} // namespace fleet
