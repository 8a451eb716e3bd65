/*
 * Supplies a view with category rows and their shares, and passes its events on: a chosen row to
 * the module output, Back to the router. viewIsReady() and update() both send rows and shares
 * together through show(); an update without a live view is kept in rows_ until the view is ready.
 */
#include "DashboardGeosModule.hpp"

namespace fleet {

std::vector<double> dashboardShares(const std::vector<DashboardCategoryInfo>& categories)
{
    std::size_t total = 0;
    for (const auto& category : categories)
        total += category.count;
    std::vector<double> shares;
    shares.reserve(categories.size());
    // Counts of 1 and 3 give 0.25 and 0.75. The casts prevent integer division, and the test for 0
    // prevents 0 / 0.
    for (const auto& category : categories)
        shares.push_back(total == 0 ? 0.0 : static_cast<double>(category.count) / static_cast<double>(total));
    return shares;
}

DashboardGeosPresenter::DashboardGeosPresenter(std::vector<DashboardCategoryInfo> geoZonesInfo,
                                               std::weak_ptr<DashboardGeosModuleOutput> moduleOutput,
                                               std::shared_ptr<DashboardGeosRouterInput> router)
    : rows_(std::move(geoZonesInfo)), moduleOutput_(std::move(moduleOutput)), router_(std::move(router))
{
}

void DashboardGeosPresenter::viewIsReady()
{
    if (auto v = view.lock()) {
        v->setupInitialState();
        show();
    }
}

void DashboardGeosPresenter::update(std::vector<DashboardCategoryInfo> geoZonesInfo)
{
    rows_ = std::move(geoZonesInfo);
    show();
}

void DashboardGeosPresenter::show()
{
    if (auto v = view.lock())
        v->update(rows_, dashboardShares(rows_));
}

void DashboardGeosPresenter::didSelectItem(std::size_t row)
{
    // An index past the end, such as one from before an update that shortened the list, is
    // ignored.
    if (row >= rows_.size())
        return;
    if (auto output = moduleOutput_.lock())
        output->didSelectCategory(rows_[row]);
}

void DashboardGeosPresenter::didTapBack()
{
    if (router_)
        router_->back();
}

} // namespace fleet
