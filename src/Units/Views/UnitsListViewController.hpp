#pragma once

#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/TableView.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Units/UnitsList/UnitsListModule.hpp"
#include "Units/Views/UnitRowCard.hpp"

#include <memory>

namespace fleet {

class RowPress;

// The row of a unit: the unit's card over the whole row. The card is made with the cell and
// stays with it; binding the cell to another row hands the card the new unit.
class UnitTableViewCell final : public TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* reuseId = "UnitsListDataDisplayManager.UnitTableViewCell";

    UnitTableViewCell(const QString& reuseIdentifier, const UnitRowCardFactory& cards);

    void bind(const Unit& unit);
    UnitRowCard& card() const { return *card_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<UnitRowCard> card_;
};

// The units list screen: a table of the units rows, at the cost of the rows on screen only.
class UnitsListViewController final : public ViewController, public UnitsListViewInput, public ViewLoaderContainer {
public:
    // `texts` outlives the screen.
    UnitsListViewController(const Localization& texts, UnitRowCardFactory cards);
    ~UnitsListViewController() override;

    std::shared_ptr<UnitsListViewOutput> output;

    void setupInitialState() override;
    void showLoading() override { ViewLoaderContainer::showLoading(); }
    void hideLoading() override { ViewLoaderContainer::hideLoading(); }
    void scrollToTop() override;
    void update(UnitRows rows) override;
    void reloadData() override;
    bool isShown() const override;

    TableView* tableView() const { return table_; }
    const UnitRows& rows() const { return rows_; }
    // How the last update reached the table (for tests and the benchmark).
    enum class LastUpdate {
        none,
        inPlace,
        reload
    };
    LastUpdate lastUpdate() const { return lastUpdate_; }

protected:
    void viewDidLoad() override;

private:
    class Source;
    const Localization& texts_;
    UnitRowCardFactory cards_;
    std::shared_ptr<Source> source_;
    TableView* table_ = nullptr;
    UnitRows rows_ = std::make_shared<const std::vector<FleetUnit>>();
    LastUpdate lastUpdate_ = LastUpdate::none;
};

} // namespace fleet
