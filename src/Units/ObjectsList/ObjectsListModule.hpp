#pragma once

#include "Platform/DispatchQueue.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace fleet {

class AnalyticsProvider;
class Localization;
class UserDefaults;

// What the work-list tab asks of the list shown in its segment.
class SearchableModuleInput {
public:
    virtual ~SearchableModuleInput() = default;
    // A new search text: the list scrolls to the top, shows its loading view and loads again.
    virtual void search(const std::string& term) = 0;
    // Draws every visible row again (the server's time zone changed).
    virtual void reload() = 0;
};

class SearchableModuleOutput {
public:
    virtual ~SearchableModuleOutput() = default;
    // The list's presenter becomes the tab's search target; the newest list replaces the last.
    virtual void setSearchableInput(std::weak_ptr<SearchableModuleInput> input) = 0;
};

// What the embedded lists and the editing screen report to the work-list tab; main queue.
class ObjectsListModuleOutput : public SearchableModuleOutput {
public:
    virtual void didUpdateItemsCount(std::size_t count) = 0;
    virtual void listWillBeginDragging() = 0;
    // The editing screen was left (saved or cancelled).
    virtual void didFinishEditing() = 0;
};

// The two segments of the tab; the index and the saved value share the numbers.
enum class ObjectsListContent {
    units = 0,
    groups = 1
};

class ObjectsListViewInput {
public:
    virtual ~ObjectsListViewInput() = default;
    virtual void setupInitialState() = 0;
    virtual void showLoading() = 0;
    virtual void hideLoading() = 0;
    virtual void selectSegment(int index) = 0;
    virtual void setSearchPlaceholder(const std::string& text) = 0;
    virtual void setSearchText(const std::string& text) = 0;
    virtual void endSearchEditing() = 0;
    // The "WORKLIST_IS_EMPTY" cover over the list area.
    virtual void setEmptyViewVisible(bool visible) = 0;
};

enum class EditListKind {
    units,
    groups
};

class ObjectsListRouterInput {
public:
    virtual ~ObjectsListRouterInput() = default;
    // A new list module of the segment, embedded in the list area in place of the last one.
    virtual void showUnitsList(std::weak_ptr<ObjectsListModuleOutput> output) = 0;
    virtual void showGroupsList(std::weak_ptr<ObjectsListModuleOutput> output) = 0;
    // The editing screen of the monitored list, pushed without animation.
    virtual void openEditList(const std::string& title, EditListKind kind,
                              std::weak_ptr<ObjectsListModuleOutput> output) = 0;
};

// The work-list tab: a search bar, an edit button and the units/groups segments over one
// embedded list. The segment chosen is kept in the user defaults ("workingListTabIndex").
// Main queue only.
class ObjectsListPresenter final : public ObjectsListModuleOutput,
                                   public std::enable_shared_from_this<ObjectsListPresenter> {
public:
    static constexpr const char* tabIndexKey = "workingListTabIndex";

    // `texts` outlives the presenter.
    ObjectsListPresenter(std::shared_ptr<ObjectsListRouterInput> router, UserDefaults& defaults,
                         const Localization& texts, std::shared_ptr<AnalyticsProvider> analytics);

    std::weak_ptr<ObjectsListViewInput> view;

    // From the view.
    void viewIsReady();
    void viewWillAppear();
    // The edit button: the kind follows the segment selected on screen.
    void didTapEdit(int selectedSegment);
    // An index that names no segment is ignored.
    void didChangeTab(int index);
    void searchTextDidChange(const std::string& text);
    // The session applied the user's time zone again.
    void timeZoneDidChange();

    // ObjectsListModuleOutput
    void setSearchableInput(std::weak_ptr<SearchableModuleInput> input) override;
    void didUpdateItemsCount(std::size_t count) override;
    void listWillBeginDragging() override;
    void didFinishEditing() override;

    ObjectsListContent currentTab() const { return currentTab_; }

private:
    void showList(ObjectsListContent tab);

    const std::shared_ptr<ObjectsListRouterInput> router_;
    UserDefaults& defaults_;
    const Localization& texts_;
    const std::shared_ptr<AnalyticsProvider> analytics_;
    std::weak_ptr<SearchableModuleInput> searchableInput_;
    ObjectsListContent currentTab_ = ObjectsListContent::units;
};

// "SEARCH_THROUGH_OBJECTS" (or "…_GROUPS") with the count written in the app language's digits.
std::string searchPlaceholder(const Localization& localization, ObjectsListContent tab, std::size_t count);

} // namespace fleet
