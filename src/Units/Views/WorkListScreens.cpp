#include "Units/Views/WorkListScreens.hpp"

#include "Commons/Views/NavigationController.hpp"
#include "Monitoring/MonitoredListsProvider.hpp"
#include "Units/EditList/EditListModule.hpp"
#include "Units/GroupsList/GroupsListPresenter.hpp"
#include "Units/UnitsList/UnitsListPresenter.hpp"
#include "Units/Views/EditListViewController.hpp"
#include "Units/Views/GroupsListViewController.hpp"
#include "Units/Views/ObjectsListViewController.hpp"
#include "Units/Views/UnitsListViewController.hpp"

namespace fleet {

namespace {

using Dependencies = std::shared_ptr<const WorkListDependencies>;

// Shared by the units and the groups lists.
class UnitsListRouter final : public UnitsListRouterInput {
public:
    explicit UnitsListRouter(Dependencies dependencies) : dependencies_(std::move(dependencies)) {}

    void openUnitInfo(const Unit& unit) override
    {
        if (dependencies_->openUnit)
            dependencies_->openUnit(unit);
    }
    void showActions(ItemActionListEntity item) override
    {
        if (!dependencies_->makeActionSheet || !dependencies_->navigation)
            return;
        auto navigation = dependencies_->navigation();
        auto top = navigation ? navigation->topViewController() : nullptr;
        if (!top)
            return;
        // One sheet at a time: a press made while a sheet is up opens nothing more.
        if (top->presentedViewController())
            return;
        if (auto sheet = dependencies_->makeActionSheet(std::move(item)))
            top->present(std::move(sheet), false);
    }

private:
    Dependencies dependencies_;
};

class EditListRouter final : public EditListRouterInput {
public:
    explicit EditListRouter(Dependencies dependencies) : dependencies_(std::move(dependencies)) {}
    void close() override
    {
        if (auto navigation = dependencies_->navigation ? dependencies_->navigation() : nullptr)
            navigation->popViewController(true);
    }

private:
    Dependencies dependencies_;
};

// Wires a list module and hands it to the tab: the presenter becomes the tab's search target.
template <class ViewInput, class Controller, class Interactor, class Presenter>
void wireList(Controller& controller, Interactor& interactor, const std::shared_ptr<Presenter>& presenter,
              const std::weak_ptr<ObjectsListModuleOutput>& output)
{
    presenter->view = controller.template weakAs<ViewInput>();
    presenter->moduleOutput = output;
    interactor.output = presenter;
    controller.output = presenter;
    if (auto tab = output.lock())
        tab->setSearchableInput(presenter);
}

class ObjectsListRouter final : public ObjectsListRouterInput {
public:
    ObjectsListRouter(Dependencies dependencies, std::weak_ptr<ObjectsListViewController> displayer)
        : dependencies_(std::move(dependencies)), displayer_(std::move(displayer))
    {
    }

    void showUnitsList(std::weak_ptr<ObjectsListModuleOutput> output) override
    {
        auto displayer = displayer_.lock();
        if (!displayer)
            return;
        auto controller = std::make_shared<UnitsListViewController>(*dependencies_->texts, dependencies_->cards);
        auto interactor = UnitsListInteractor::make(dependencies_->lists, dependencies_->fleet,
                                                    dependencies_->mainQueue, {true, true});
        auto presenter = std::make_shared<UnitsListPresenter>(dependencies_->mainQueue, interactor,
                                                              std::make_shared<UnitsListRouter>(dependencies_));
        wireList<UnitsListViewInput>(*controller, *interactor, presenter, output);
        displayer->embed(controller);
    }

    void showGroupsList(std::weak_ptr<ObjectsListModuleOutput> output) override
    {
        auto displayer = displayer_.lock();
        if (!displayer)
            return;
        auto controller = std::make_shared<GroupsListViewController>(*dependencies_->texts, dependencies_->cards,
                                                                     dependencies_->itemIcons);
        auto interactor = GroupsListInteractor::make(dependencies_->lists, dependencies_->fleet, dependencies_->storage,
                                                     dependencies_->mainQueue);
        auto presenter = std::make_shared<GroupsListPresenter>(dependencies_->mainQueue, interactor,
                                                               std::make_shared<UnitsListRouter>(dependencies_));
        wireList<GroupsListViewInput>(*controller, *interactor, presenter, output);
        displayer->embed(controller);
    }

    void openEditList(const std::string& title, EditListKind kind,
                      std::weak_ptr<ObjectsListModuleOutput> output) override
    {
        auto navigation = dependencies_->navigation ? dependencies_->navigation() : nullptr;
        if (!navigation)
            return;
        std::shared_ptr<ItemsManagerProtocol> manager;
        if (kind == EditListKind::units)
            manager = std::make_shared<UnitsEditManager>(dependencies_->itemsManagers);
        else
            manager = std::make_shared<GroupsEditManager>(dependencies_->itemsManagers);
        auto controller = std::make_shared<EditListViewController>(*dependencies_->texts, dependencies_->itemIcons);
        auto interactor = EditListInteractor::make(std::move(manager), kind, dependencies_->lists);
        auto presenter = std::make_shared<EditListPresenter>(dependencies_->mainQueue, interactor,
                                                             std::make_shared<EditListRouter>(dependencies_), title,
                                                             *dependencies_->texts, dependencies_->analytics);
        presenter->view = controller->weakAs<EditListViewInput>();
        presenter->moduleOutput = std::move(output);
        interactor->output = presenter;
        controller->output = presenter;
        navigation->pushViewController(controller, false);
    }

private:
    Dependencies dependencies_;
    std::weak_ptr<ObjectsListViewController> displayer_;
};

} // namespace

std::shared_ptr<ObjectsListViewController> makeWorkListTab(WorkListDependencies dependencies)
{
    auto shared = std::make_shared<const WorkListDependencies>(std::move(dependencies));
    auto controller = std::make_shared<ObjectsListViewController>(*shared->texts);
    auto router = std::make_shared<ObjectsListRouter>(shared, controller);
    auto presenter =
        std::make_shared<ObjectsListPresenter>(router, *shared->defaults, *shared->texts, shared->analytics);
    presenter->view = controller->weakAs<ObjectsListViewInput>();
    controller->output = presenter;
    if (shared->observeTimeZone)
        controller->timeZoneToken =
            shared->observeTimeZone([weak = std::weak_ptr<ObjectsListPresenter>(presenter), main = shared->mainQueue] {
                main->async([weak] {
                    if (auto presenter = weak.lock())
                        presenter->timeZoneDidChange();
                });
            });
    return controller;
}

} // namespace fleet
