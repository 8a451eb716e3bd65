#pragma once

#include "Commons/Views/ScreenScaffolding.hpp"
#include "Commons/Views/TableView.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Dashboard/DashboardUnitsListModule.hpp"
#include "Dashboard/Views/DashboardViewController.hpp"

#include <QLabel>
#include <QPointer>

#include <memory>
#include <vector>

namespace fleet {

class Localization;

// The units of one dashboard category: the header with back, the category's name and the
// badge of its number of units, the search field (Ctrl+F) over the rows. A click or Return
// opens a unit's card; a right click, the menu key or a held press its actions. Escape goes
// back.
class DashboardUnitsListViewController final
    : public ViewController,
      public DashboardUnitsListViewInput,
      public HeaderViewDelegate,
      public SearchBarDelegate,
      public TableViewDataSource,
      public TableViewDelegate,
      public TableViewProtocol<DashboardUnitsListViewController>,
      public HeaderViewProtocol<DashboardUnitsListViewController>,
      public SearchBarViewProtocol<DashboardUnitsListViewController>,
      public SafeAreaLayoutGuideViewProtocol<DashboardUnitsListViewController> {
public:
    static constexpr int rowHeight = 52;

    DashboardUnitsListViewController(const Localization& texts, DashboardImages images);
    ~DashboardUnitsListViewController() override;

    std::shared_ptr<DashboardUnitsListViewOutput> output;

    void setupInitialState() override;
    void setTitle(const std::string& title) override;
    void update(const std::vector<FleetUnit>& rows, std::size_t count) override;

    int numberOfRows(TableView& table, int section) override;
    TableViewCell& cellForRow(TableView& table, IndexPath indexPath) override;
    qreal heightForRow(TableView&, IndexPath) override { return rowHeight; }
    void didSelectRow(TableView& table, IndexPath indexPath) override;

    void searchBarTextDidChange(SearchBar&, const QString& text) override;
    void didPressBackButton(HeaderView&) override;
    void cancelFromKeyboard() override;
    void viewDidAppear() override;

    QLabel* blankLabel() const { return blank_; }
    std::size_t rowCount() const { return rows_.size(); }

protected:
    void viewDidLoad() override;

private:
    const Localization& texts_;
    const DashboardImages images_;
    std::vector<FleetUnit> rows_;
    QPointer<QLabel> blank_;
};

} // namespace fleet
