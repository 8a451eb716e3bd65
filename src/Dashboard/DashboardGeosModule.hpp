#pragma once

#include "Dashboard/DashboardPresenter.hpp"

#include <cstddef>
#include <memory>
#include <vector>

namespace fleet {

// The shares of the breakdown's bars: each count over the sum of all, 0 each when the sum is 0.
std::vector<double> dashboardShares(const std::vector<DashboardCategoryInfo>& categories);

class DashboardGeosViewInput {
public:
    virtual ~DashboardGeosViewInput() = default;
    virtual void setupInitialState() = 0;
    // The rows with their shares; no rows: the "WORKLIST_IS_EMPTY" view.
    virtual void update(const std::vector<DashboardCategoryInfo>& rows, const std::vector<double>& shares) = 0;
};

class DashboardGeosViewOutput {
public:
    virtual ~DashboardGeosViewOutput() = default;
    virtual void viewIsReady() = 0;
    virtual void didSelectItem(std::size_t row) = 0;
    virtual void didTapBack() = 0;
};

class DashboardGeosRouterInput {
public:
    virtual ~DashboardGeosRouterInput() = default;
    virtual void back() = 0;
};

// Every geofence category of the dashboard, each with its share of all the geofence counts.
// Main queue only; a row opens its units through the dashboard.
class DashboardGeosPresenter final : public DashboardGeosViewOutput, public DashboardGeosModuleInput {
public:
    DashboardGeosPresenter(std::vector<DashboardCategoryInfo> geoZonesInfo,
                           std::weak_ptr<DashboardGeosModuleOutput> moduleOutput,
                           std::shared_ptr<DashboardGeosRouterInput> router);

    std::weak_ptr<DashboardGeosViewInput> view;

    void viewIsReady() override;
    void didSelectItem(std::size_t row) override;
    void didTapBack() override;
    void update(std::vector<DashboardCategoryInfo> geoZonesInfo) override;

    const std::vector<DashboardCategoryInfo>& rows() const { return rows_; }

private:
    void show();

    std::vector<DashboardCategoryInfo> rows_;
    const std::weak_ptr<DashboardGeosModuleOutput> moduleOutput_;
    const std::shared_ptr<DashboardGeosRouterInput> router_;
};

} // namespace fleet
