#pragma once

#include "Commons/Views/CustomSwitch.hpp"
#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/SearchBar.hpp"
#include "Commons/Views/TableView.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Units/EditList/EditListModule.hpp"
#include "Units/Views/ItemIcons.hpp"

#include <QLabel>
#include <QPointer>
#include <QToolButton>

#include <memory>
#include <string_view>

namespace fleet {

class ResultView;

// The screen on which the user chooses the monitored units or groups: Cancel, the title with
// the number of rows shown, Save; the search and select-all; the switch of the hosting list;
// the rows with their selection marks. Enter or Space toggles the current row, Ctrl+S saves,
// Escape cancels, Ctrl+F goes to the search.
class EditListViewController final : public ViewController,
                                     public EditListViewInput,
                                     public ViewLoaderContainer,
                                     public SearchBarDelegate {
public:
    // `texts` outlives the screen.
    explicit EditListViewController(const Localization& texts, ItemIcons itemIcons = {});
    ~EditListViewController() override;

    std::shared_ptr<EditListViewOutput> output;

    // EditListViewInput
    void setupInitialState() override;
    void setTitle(const std::string& title) override;
    void showLoading() override { ViewLoaderContainer::showLoading(); }
    void hideLoading() override { ViewLoaderContainer::hideLoading(); }
    void showMode(bool isMobile) override;
    void show(EditRows rows, bool scrollToTop) override;
    void updateSelectAll(bool isAllSelected, bool isEnabled) override;
    void showError(const std::string& text) override;

    void searchBarTextDidChange(SearchBar&, const QString& text) override;
    void searchBarSearchButtonClicked(SearchBar&) override;
    void cancelFromKeyboard() override;

    TableView* tableView() const { return table_; }
    QToolButton* saveButton() const { return save_; }
    QToolButton* cancelButton() const { return cancel_; }
    QToolButton* selectAllButton() const { return selectAll_; }
    CustomSwitch* syncSwitch() const { return switch_; }
    QLabel* countLabel() const { return count_; }
    QLabel* titleLabel() const { return title_; }
    SearchBar* searchBar() const { return searchBar_; }
    const EditRows& rows() const { return rows_; }
    bool allowsEditing() const { return allowsEditing_; }
    // The error of the last failed save, while it shows.
    QString errorText() const;

protected:
    void viewDidLoad() override;

private:
    class Source;
    void layout();

    QString text(std::string_view key) const;

    const Localization& texts_;
    const ItemIcons itemIcons_;
    const QImage iconPlaceholder_ = itemIconPlaceholder(22);
    std::shared_ptr<Source> source_;
    QWidget* header_ = nullptr;
    QToolButton* cancel_ = nullptr;
    QToolButton* save_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* count_ = nullptr;
    SearchBar* searchBar_ = nullptr;
    QToolButton* selectAll_ = nullptr;
    QWidget* syncRow_ = nullptr;
    QLabel* syncLabel_ = nullptr;
    CustomSwitch* switch_ = nullptr;
    TableView* table_ = nullptr;
    QPointer<ResultView> error_;
    EditRows rows_ = std::make_shared<const std::vector<EditRow>>();
    bool allowsEditing_ = false;
    bool isAllSelected_ = false;
    bool refreshing_ = false;
};

} // namespace fleet
