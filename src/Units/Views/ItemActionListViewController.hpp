#pragma once

#include "Commons/Views/ChoiceMenu.hpp"
#include "Commons/Views/TableView.hpp"
#include "Commons/Views/TableViewCell.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Units/ItemActionList/ItemActionListModule.hpp"

#include <QLabel>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QVariantAnimation;

namespace fleet {

class Localization;

class CustomDatePicker;
class ResultView;

// One action row: the icon at the leading side, the title, the check mark at the trailing
// side. A disabled row is greyed ("light_gray_4" title, "light_gray_3" icon, a half-clear
// check mark) and cannot be chosen.
class ItemActionsListTableViewCell final : public TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* identifier = "ItemActionsListTableViewCell";

    explicit ItemActionsListTableViewCell(const Localization& texts,
                                          const QString& reuseIdentifier = QString::fromLatin1(identifier),
                                          QWidget* parent = nullptr);

    QPointer<QLabel> selectionImageView;
    QPointer<QLabel> iconImageView;
    QPointer<QLabel> titleLabel;

    void configure(const ItemActionListViewModel& row);
    bool isRowEnabled() const { return enabled_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool enabled_ = true;
    bool centred_ = false;
    const Localization& texts_;
};

// The item action sheet: the rows rise from the bottom edge over a dimmed screen (0.2 s), as
// high as they are up to 20 points below the top, where they scroll. A click beside the
// rows, or Escape, closes it; the arrow keys move between rows, Return or Space chooses one.
// It never dismisses itself: its presenter does.
//
// Presented in a window of a desktop's width (isDesktopWidth) the same rows open as a
// ChoiceMenu at the anchor instead (by default where the user acted last), and so do the
// share durations and the navigators that follow from them; the screen under it stays
// clear and usable. The menus have no cancel row: closing one without a choice (Escape, a
// click outside) closes the sheet.
//
// Present it without animation over the screen that opens it; its own animation shows it.
class ItemActionListViewController final : public ViewController,
                                           public ItemActionListViewInput,
                                           public TableViewDataSource,
                                           public TableViewDelegate {
public:
    static constexpr int rowHeight = 64;
    static constexpr int animationMs = 200;

    explicit ItemActionListViewController(const Localization& texts) : texts_(texts) {}
    ~ItemActionListViewController() override;
    static constexpr int topLimit = 20;
    static constexpr int bannerMs = 2000;

    std::shared_ptr<ItemActionListViewOutput> output;

    QPointer<TableView> tableView;
    QPointer<CustomDatePicker> timePicker;
    const std::vector<ItemActionListViewModel>& rows() const { return rows_; }
    // Where the menu form opens; unset, where the user acted last. Set before presenting.
    std::optional<ChoiceAnchor> anchor;
    bool isMenuForm() const { return menuForm_; }
    // The open menu of the menu form: the rows, the durations or the navigators.
    QPointer<ChoiceMenu> menu() const { return menu_; }
    // The table's height as the sheet shows it now.
    int tableHeight() const { return tableHeight_; }
    // The height the rows take when shown in a view of the given height.
    static int sheetHeight(int rowCount, int viewHeight, int bottomInset = 0);

    // ItemActionListViewInput
    void setupInitialState() override;
    void setRows(std::vector<ItemActionListViewModel> rows) override;
    void close(std::function<void()> completion) override;
    void showDeleteConfirmation(const std::string& messageKey, std::function<void()> onConfirm) override;
    void showLocationShareDurations() override;
    void showNavigators(std::vector<NavigationAppLink> navigators) override;
    void share(const std::string& link) override;
    void copyToClipboard(const std::string& text) override;
    void showResultBanner(const std::string& text, bool isSuccess, std::function<void()> completion) override;

    // The custom duration's picker: shown over the clear sheet; Done hands the picked time on
    // (at least a minute), close hides it.
    void showTimePicker();
    void timePickerDidSelect(int hour, int minute);

    void viewWillAppear() override;
    void viewDidAppear() override;
    void cancelFromKeyboard() override;
    bool takesFocusWhenPresented() const override { return !menuForm_; }

    // TableViewDataSource, TableViewDelegate
    int numberOfRows(TableView& tableView, int section) override;
    TableViewCell& cellForRow(TableView& tableView, IndexPath indexPath) override;
    qreal heightForRow(TableView& tableView, IndexPath indexPath) override;
    qreal heightForHeader(TableView& tableView, int section) override;
    QWidget* viewForHeader(TableView& tableView, int section) override;
    void didSelectRow(TableView& tableView, IndexPath indexPath) override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void animateTo(int height, qreal backdrop, std::function<void()> completion);
    void apply(int height, qreal backdrop);
    void present(std::shared_ptr<ViewController> dialog);
    QString text(std::string_view key) const;
    // The menu form: the rows, or another choice at the same place.
    void openMenu(QString title, std::vector<ChoiceRow> rows);
    std::vector<ChoiceRow> menuRows();
    // Whether the sheet's view takes clicks (a picker or a banner over it) or lets them through.
    void setCatchesClicks(bool catches);

    std::vector<ItemActionListViewModel> rows_;
    int tableHeight_ = 0;
    qreal backdrop_ = 0;
    QPointer<QVariantAnimation> animation_;
    QPointer<ResultView> banner_;
    bool menuForm_ = false;
    QPointer<ChoiceMenu> menu_;
    bool menuShowsRows_ = false;
    const Localization& texts_;
};

} // namespace fleet
