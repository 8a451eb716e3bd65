#pragma once

#include "Commons/Views/TableView.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Units/CompactLists/CompactUnitsList.hpp"
#include "Units/Views/ItemIcons.hpp"

#include <QLabel>
#include <QPointer>
#include <QVariantAnimation>

#include <memory>
#include <optional>

namespace fleet {

class Localization;

// The sheet of units that rises over a dimmed map: a count row (or a title) over at most five
// rows of 52 points. A click beside the rows, a pull down from the top or Escape lowers it.
class SimpleUnitsListViewController final : public ViewController, public SimpleUnitsListViewInput {
public:
    // `texts` outlives the screen; `icons` loads each row's icon from its address.
    explicit SimpleUnitsListViewController(const Localization& texts, ItemIcons icons = {});
    ~SimpleUnitsListViewController() override;

    std::shared_ptr<SimpleUnitsListPresenter> output;

    void setupInitialState() override;
    void update(const std::vector<CompactUnitRow>& rows) override;
    void show(const std::optional<std::string>& title) override;
    void hide() override;
    void cancelFromKeyboard() override;

    TableView* tableView() const { return table_; }
    QLabel* countLabel() const { return count_; }
    QLabel* titleLabel() const { return title_; }
    // The height the table rises to.
    double targetHeight() const { return target_; }

protected:
    void viewDidLoad() override;

private:
    class Source;
    void layout();
    void animateTo(double height, std::function<void()> done);

    const Localization& texts_;
    const ItemIcons icons_;
    std::shared_ptr<Source> source_;
    TableView* table_ = nullptr;
    QWidget* countRow_ = nullptr;
    QLabel* count_ = nullptr;
    QWidget* header_ = nullptr;
    QLabel* title_ = nullptr;
    std::vector<CompactUnitRow> rows_;
    double height_ = 0;
    double target_ = 0;
    QPointer<QVariantAnimation> animation_;
    std::optional<double> pullStart_;
};

// The units a map search found, over the map: a see-through list whose rows report their
// unit; with no results a click anywhere asks to close it, as does a pull down.
class SearchUnitsListViewController final : public ViewController, public SearchUnitsListViewInput {
public:
    explicit SearchUnitsListViewController(const Localization& texts, ItemIcons icons = {});
    ~SearchUnitsListViewController() override;

    std::shared_ptr<SearchUnitsListPresenter> output;

    void setupInitialState() override;
    void update(const std::vector<CompactUnitRow>& rows) override;

    TableView* tableView() const { return table_; }

protected:
    void viewDidLoad() override;

private:
    class Source;
    const Localization& texts_;
    const ItemIcons icons_;
    std::shared_ptr<Source> source_;
    TableView* table_ = nullptr;
    std::vector<CompactUnitRow> rows_;
    std::optional<double> pullStart_;
};

} // namespace fleet
