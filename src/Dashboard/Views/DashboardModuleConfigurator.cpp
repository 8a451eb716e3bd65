/*
 * Builds the status screen and the two screens pushed from it, and ties their parts together. A
 * controller holds its presenter through `output`, while the presenter gets its view through
 * weakAs, so the pair does not keep itself alive in a cycle. The routers share one constant set of
 * dependencies and ask it for the navigation stack at the moment of use. The status screen is
 * assembled at once; the units list and the geofence breakdown are made when DashboardRouter is
 * asked to open them.
 */
#include "Dashboard/Views/DashboardModuleConfigurator.hpp"

#include "Commons/Views/NavigationController.hpp"
#include "Dashboard/DashboardGeosModule.hpp"
#include "Dashboard/DashboardUnitsListModule.hpp"
#include "Dashboard/Views/DashboardGeosViewController.hpp"
#include "Dashboard/Views/DashboardUnitsListViewController.hpp"

namespace fleet {

namespace {

using Dependencies = std::shared_ptr<const DashboardScreensDependencies>;

// Does nothing when no navigation function was given or when it returns no stack.
void popTop(const Dependencies& d)
{
    if (auto stack = d->navigation ? d->navigation() : nullptr)
        stack->popViewController(true);
}

class UnitsListRouter final : public DashboardUnitsListRouterInput {
public:
    explicit UnitsListRouter(Dependencies d) : d_(std::move(d)) {}
    void openUnitCard(const FleetUnit& unit) override
    {
        // openUnit takes a reference, so a null unit has to be stopped before it is dereferenced.
        if (d_->openUnit && unit)
            d_->openUnit(*unit);
    }
    void openItemActions(const FleetUnit& unit) override
    {
        if (d_->openItemActions && unit)
            d_->openItemActions(unit);
    }
    void back() override { popTop(d_); }

private:
    Dependencies d_;
};

class GeosRouter final : public DashboardGeosRouterInput {
public:
    explicit GeosRouter(Dependencies d) : d_(std::move(d)) {}
    void back() override { popTop(d_); }

private:
    Dependencies d_;
};

class DashboardRouter final : public DashboardRouterInput {
public:
    DashboardRouter(Dependencies d, const Localization& texts) : d_(std::move(d)), texts_(texts) {}

    std::weak_ptr<DashboardUnitsListModuleInput> openUnitsList(std::vector<FleetUnit> units,
                                                               const std::string& categoryName) override
    {
        auto stack = d_->navigation ? d_->navigation() : nullptr;
        // Without a stack nothing is built, and the caller gets an expired pointer, so the result
        // must be locked and tested before use.
        if (!stack)
            return {};
        auto screen = std::make_shared<DashboardUnitsListViewController>(texts_, d_->images);
        auto presenter = std::make_shared<DashboardUnitsListPresenter>(std::move(units), categoryName,
                                                                       std::make_shared<UnitsListRouter>(d_));
        presenter->view = screen->weakAs<DashboardUnitsListViewInput>();
        screen->output = presenter;
        // Both links are set before the push, because loading the view calls viewIsReady on
        // `output`, and the presenter then needs its view.
        stack->pushViewController(screen, true);
        return presenter;
    }

    std::weak_ptr<DashboardGeosModuleInput> openGeofences(std::vector<DashboardCategoryInfo> categories,
                                                          std::weak_ptr<DashboardGeosModuleOutput> output) override
    {
        auto stack = d_->navigation ? d_->navigation() : nullptr;
        if (!stack)
            return {};
        auto screen = std::make_shared<DashboardGeosViewController>(texts_, d_->images);
        auto presenter = std::make_shared<DashboardGeosPresenter>(std::move(categories), std::move(output),
                                                                  std::make_shared<GeosRouter>(d_));
        presenter->view = screen->weakAs<DashboardGeosViewInput>();
        screen->output = presenter;
        stack->pushViewController(screen, true);
        // The local owners end here, which leaves the screen's `output` holding the presenter. The
        // weak result therefore expires with the screen, unless someone has locked it.
        return presenter;
    }

private:
    Dependencies d_;
    const Localization& texts_;
};

} // namespace

DashboardModule assembleDashboard(DashboardScreensDependencies dependencies, const Localization& texts)
{
    // Moved once into shared storage, so that the routers can still use it after this function
    // returns.
    auto d = std::make_shared<const DashboardScreensDependencies>(std::move(dependencies));
    auto screen = std::make_shared<DashboardViewController>(texts, d->images);
    auto interactor = std::make_shared<DashboardInteractor>(d->counting);
    auto presenter = std::make_shared<DashboardPresenter>(interactor, std::make_shared<DashboardRouter>(d, texts),
                                                          d->counting.mainQueue, d->analytics, texts);
    // The presenter takes the interactor in its constructor, so the link back can be made only
    // once both exist.
    interactor->setOutput(presenter);
    presenter->view = screen->weakAs<DashboardViewInput>();
    screen->output = presenter;
    return {screen, presenter};
}

} // namespace fleet
