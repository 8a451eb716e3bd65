#pragma once

#include "Dashboard/DashboardPresenter.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

// A name or a search as the category list compares them: lower case in every script (ICU),
// in the composed normal form, so canonically equivalent texts match; accents count.
std::string dashboardSearchFold(std::string_view text);

class DashboardUnitsListViewInput {
public:
    virtual ~DashboardUnitsListViewInput() = default;
    virtual void setupInitialState() = 0;
    virtual void setTitle(const std::string& title) = 0;
    // The rows the search leaves and the number of all units of the category (the badge);
    // no rows: the "WORKLIST_IS_EMPTY" view.
    virtual void update(const std::vector<FleetUnit>& rows, std::size_t count) = 0;
};

class DashboardUnitsListViewOutput {
public:
    virtual ~DashboardUnitsListViewOutput() = default;
    virtual void viewIsReady() = 0;
    virtual void filterUnits(const std::string& text) = 0;
    // A row of the rows last shown; other indices do nothing.
    virtual void didSelectUnit(std::size_t row) = 0;
    // A right click, the menu key or a long press on a row.
    virtual void didRequestActions(std::size_t row) = 0;
    virtual void didTapBack() = 0;
};

class DashboardUnitsListRouterInput {
public:
    virtual ~DashboardUnitsListRouterInput() = default;
    virtual void openUnitCard(const FleetUnit& unit) = 0;
    virtual void openItemActions(const FleetUnit& unit) = 0;
    virtual void back() = 0;
};

// The units of one dashboard category, searched by name. Main queue only. Names are folded
// once per update of the units, so a keystroke folds only the search.
class DashboardUnitsListPresenter final : public DashboardUnitsListViewOutput, public DashboardUnitsListModuleInput {
public:
    DashboardUnitsListPresenter(std::vector<FleetUnit> units, std::string categoryName,
                                std::shared_ptr<DashboardUnitsListRouterInput> router);

    std::weak_ptr<DashboardUnitsListViewInput> view;

    void viewIsReady() override;
    void filterUnits(const std::string& text) override;
    void didSelectUnit(std::size_t row) override;
    void didRequestActions(std::size_t row) override;
    void didTapBack() override;

    // The category's current units, in the dashboard's order; the search stays applied.
    void update(std::vector<FleetUnit> units) override;

    const std::vector<FleetUnit>& rows() const { return rows_; }
    const std::string& filterText() const { return filterText_; }

private:
    void fold();

    std::vector<FleetUnit> units_;
    std::vector<std::string> foldedNames_;
    std::vector<FleetUnit> rows_;
    const std::string categoryName_;
    std::string filterText_;
    const std::shared_ptr<DashboardUnitsListRouterInput> router_;
};

} // namespace fleet
