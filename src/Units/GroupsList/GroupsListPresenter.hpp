/*
 * Declares the presenter that stands between the groups list's view, its interactor and its
 * router. It implements the interfaces through which the view, the interactor and the surrounding
 * search reach it, and keeps the row models they all act on. It must be owned by a shared_ptr,
 * since it hands out weak references to itself while units load.
 */
#pragma once

#include "Units/GroupsList/GroupsListInteractor.hpp"
#include "Units/GroupsList/GroupsListModule.hpp"

#include <memory>
#include <string>

namespace fleet {

// The groups list: one section per monitored group, filtered by group name. Main queue only:
// the interactor reports there, and the models, the search and the expansion live there.
class GroupsListPresenter final : public GroupsListViewOutput,
                                  public GroupsListInteractorOutput,
                                  public SearchableModuleInput,
                                  public std::enable_shared_from_this<GroupsListPresenter> {
public:
    GroupsListPresenter(std::shared_ptr<DispatchQueue> mainQueue, std::shared_ptr<GroupsListInteractorInput> interactor,
                        std::shared_ptr<UnitsListRouterInput> router);

    // Held weakly and locked for each use, so calls to a view that is gone are skipped while the
    // models stay up to date.
    std::weak_ptr<GroupsListViewInput> view;
    // Hears the number of groups shown after each showing, and when scrolling begins.
    std::weak_ptr<ObjectsListModuleOutput> moduleOutput;

    // GroupsListViewOutput
    void viewIsReady() override;
    void toggleExpansion(std::int64_t groupId) override;
    void didSelectUnit(const Unit& unit) override;
    void didTapMore(std::int64_t groupId) override;
    void didLongPressUnit(const Unit& unit) override;
    void didBeginScrolling() override;
    void viewDidShow() override;
    void viewDidHide() override;

    // SearchableModuleInput
    void search(const std::string& term) override;
    void reload() override;

    // GroupsListInteractorOutput
    void didLoad(const std::vector<GroupPair>& groups) override;
    void didChangeGroups(const std::vector<GroupPair>& inserted, const std::vector<GroupPair>& modified,
                         const std::vector<GroupPair>& deleted) override;
    void didChangeUnits(const std::vector<GroupPair>& inserted, const std::vector<GroupPair>& modified,
                        const std::vector<GroupPair>& deleted) override;

    // Main queue: every monitored group.
    const GroupItems& viewModels() const { return viewModels_; }

private:
    void applyLoad(const std::vector<GroupPair>& groups);
    void applyGroupChanges(const std::vector<GroupPair>& inserted, const std::vector<GroupPair>& modified,
                           const std::vector<GroupPair>& deleted);
    void applyUnitChanges(const std::vector<GroupPair>& inserted, const std::vector<GroupPair>& modified,
                          const std::vector<GroupPair>& deleted);
    // Filters, sorts and hands over the list; it has to run after any change to the term or to the
    // set of groups.
    void showGroups();
    void showAfterChanges(bool insertedOrDeleted, bool modified);
    // Null when no monitored group has this id.
    std::shared_ptr<GroupItemModel> model(std::int64_t groupId) const;

    const std::shared_ptr<DispatchQueue> mainQueue_;
    const std::shared_ptr<GroupsListInteractorInput> interactor_;
    const std::shared_ptr<UnitsListRouterInput> router_;
    std::string searchTerm_;
    // In order of arrival, not of display: inserted groups go to the end.
    GroupItems viewModels_;
    // What the view was last given, in section order; shares its models with viewModels_.
    GroupItems shown_;
};

} // namespace fleet
