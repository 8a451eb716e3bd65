#pragma once

#include "Models/UnitsListModuleOutput.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

// A row of the compact unit lists over a map: the unit's icon and name.
struct CompactUnitRow {
    std::int64_t id = 0;
    std::string title;
    std::string iconPath;
    friend bool operator==(const CompactUnitRow&, const CompactUnitRow&) = default;
};

namespace compactUnitsList {
constexpr double rowHeight = 52;
constexpr std::size_t maximumVisibleRows = 5;
// The simple list's table: every row up to five, then five rows that scroll.
inline double tableHeight(std::size_t rows)
{
    return rowHeight * static_cast<double>(rows > maximumVisibleRows - 1 ? maximumVisibleRows : rows);
}
// "Units: 7", from the text of "UNITS_SIDE_MENU".
std::string countText(const std::string& unitsTitle, std::size_t rows);
// A pull-down closes a list only when it starts with the list exactly at its top.
inline bool closesOnPull(double offsetAtStart, double offsetNow)
{
    return offsetAtStart == 0 && offsetNow < 0;
}
} // namespace compactUnitsList

class SimpleUnitsListViewInput {
public:
    virtual ~SimpleUnitsListViewInput() = default;
    virtual void setupInitialState() = 0;
    virtual void update(const std::vector<CompactUnitRow>& rows) = 0;
    // Rises with the title in a header over the count row, or with the count row alone.
    virtual void show(const std::optional<std::string>& title) = 0;
    // Lowers the sheet; the presenter's didHide() follows when it is down.
    virtual void hide() = 0;
};

// The sheet of units over a map (a tapped cluster, the units a command does not reach).
// Its rows are given when it is made and never change. Main queue.
class SimpleUnitsListPresenter final {
public:
    SimpleUnitsListPresenter(std::vector<CompactUnitRow> rows, std::weak_ptr<UnitsListModuleOutput> output);

    std::weak_ptr<SimpleUnitsListViewInput> view;

    // Module input: the host calls it once the view is placed.
    void show(const std::optional<std::string>& title);

    void viewIsReady();
    void didSelectUnit(std::int64_t id);
    // A tap beside the table or a pull-down from the top: the sheet lowers.
    void didRequestClose();
    void didHide();

    const std::vector<CompactUnitRow>& rows() const { return rows_; }

private:
    const std::vector<CompactUnitRow> rows_;
    const std::weak_ptr<UnitsListModuleOutput> output_;
    bool closing_ = false;
};

class SearchUnitsListViewInput {
public:
    virtual ~SearchUnitsListViewInput() = default;
    virtual void setupInitialState() = 0;
    virtual void update(const std::vector<CompactUnitRow>& rows) = 0;
};

// The list of units a map search found, over the map while the search is on. Main queue.
class SearchUnitsListPresenter final {
public:
    SearchUnitsListPresenter(std::vector<CompactUnitRow> rows, std::weak_ptr<UnitsListModuleOutput> output);

    std::weak_ptr<SearchUnitsListViewInput> view;

    // Module input: new results.
    void update(std::vector<CompactUnitRow> rows);

    void viewIsReady();
    void didSelectUnit(std::int64_t id);
    // A tap on empty space asks to close only while there are no results; a pull-down always.
    void didTapEmptySpace();
    void didPullDown();

    const std::vector<CompactUnitRow>& rows() const { return rows_; }

private:
    std::vector<CompactUnitRow> rows_;
    const std::weak_ptr<UnitsListModuleOutput> output_;
};

} // namespace fleet
