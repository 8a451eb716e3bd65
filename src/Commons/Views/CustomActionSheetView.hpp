#pragma once

#include "TableView.hpp"
#include "View.hpp"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <set>

namespace fleet {

class Localization;

// The owner of an action sheet's view: the controller that shows and closes it.
class CustomActionSheetViewDelegate {
public:
    virtual ~CustomActionSheetViewDelegate() = default;
    // Shrinks the sheet to nothing and clears the backdrop over 0.3 s, then runs the completion.
    virtual void hideActionSheet(std::function<void()> completion) = 0;
    virtual void didSelectAction(int index) = 0;
    virtual void dismissActionSheet() = 0;
};

class CustomActionSheetView;

// What the sheet's row delegate reaches through the sheet.
class CustomActionSheetDelegate {
public:
    virtual ~CustomActionSheetDelegate() = default;
    virtual std::shared_ptr<CustomActionSheetViewDelegate> sheetOwner() const = 0;
};

class CustomActionSheetDataSourceProtocol : public TableViewDataSource {
public:
    QStringList titles;
    // Rows drawn in red, and rows greyed that cannot be chosen (indices in the titles).
    std::set<int> destructiveRows;
    std::set<int> disabledRows;
};

class CustomActionSheetDelegateProtocol : public TableViewDelegate {};

// The rows of the sheet: one section, every title centred in 15 pt, "dark_gray_5" but the
// last (the cancel row), which is in the theme colour, a destructive row ("red_1") and a
// disabled one ("light_gray_4").
class CustomActionSheetDataSourceImpl final : public CustomActionSheetDataSourceProtocol {
public:
    static constexpr const char* reuseIdentifier = "CustomActionSheetCell";
    int numberOfRows(TableView& tableView, int section) override;
    TableViewCell& cellForRow(TableView& tableView, IndexPath indexPath) override;
};

// A tap on a row closes the sheet over 0.3 s, then reports the row, or just dismisses for
// the cancel row.
class CustomActionSheetDelegateImpl final : public CustomActionSheetDelegateProtocol {
public:
    QPointer<CustomActionSheetView> delegate;
    void didSelectRow(TableView& tableView, IndexPath indexPath) override;
};

// The sheet: a table of 64-point rows with "light_gray_3" separators. It owns its data source
// and row delegate; every reference back (table to them, them to the sheet, the sheet to its
// controller) is weak.
class CustomActionSheetView final : public View, public CustomActionSheetDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 64;

    explicit CustomActionSheetView(const Localization& texts, QWidget* parent = nullptr);

    QPointer<TableView> tableView;
    std::shared_ptr<CustomActionSheetDataSourceProtocol> dataSource;
    std::shared_ptr<CustomActionSheetDelegateProtocol> delegate;
    std::weak_ptr<CustomActionSheetViewDelegate> actionSheetViewDelegate;

    void setDataSource(std::shared_ptr<CustomActionSheetDataSourceProtocol> source);
    std::shared_ptr<CustomActionSheetViewDelegate> sheetOwner() const override
    {
        return actionSheetViewDelegate.lock();
    }

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace fleet
