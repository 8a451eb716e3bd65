#pragma once

#include "Commons/Views/CustomSegmentedControl.hpp"
#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/TableView.hpp"
#include "Notifications/NotificationsItemsListModule.hpp"
#include "Notifications/Views/RuleScreen.hpp"

#include <QPointer>

#include <memory>

namespace fleet {

class Localization;

// The units and groups of a rule: the header (back, "NOTIFICATION_SELECT_UNITS", save for a new
// rule), the search, the units/groups segments and the rows with their selection marks. A click,
// Enter or Space toggles the current row, Ctrl+F goes to the search, Ctrl+S saves, Escape goes
// back (handing the choice on). As the first step of a new rule's wizard, Enter is the wizard's
// once a row is chosen. Main queue only.
class NotificationsItemsListViewController final : public RuleSearchScreen<NotificationsItemsListPresenter>,
                                                   public NotificationsItemsListViewInput,
                                                   public CustomSegmentedControlDelegate,
                                                   public ViewLoaderContainer {
public:
    static constexpr const char* cellIdentifier = "UnitsEditListDataDisplayManager.cellReuseId";

    explicit NotificationsItemsListViewController(const Localization& texts);
    ~NotificationsItemsListViewController() override;

    // NotificationsItemsListViewInput
    void setupView(bool showsSave) override;
    void showRows(EditRows rows, bool scrollToTop) override;
    void showSegment(int segment) override;
    void setSaveButtonHidden(bool hidden) override;
    void showLoading() override { ViewLoaderContainer::showLoading(); }
    void hideLoading() override { ViewLoaderContainer::hideLoading(); }

    void customSegmentedControl(CustomSegmentedControl&, int didSelectSegmentAt) override;
    // As a step of the new rule's wizard: a chosen unit or group is an entry.
    bool hasStepEntries() const override { return output && !output->selectedItems().empty(); }

    // As a wizard step the keyboard starts on the rows (Escape there is the wizard's).
    QWidget* stepFocus() const override { return tableView; }

    QPointer<CustomSegmentedControl> segmentedControl;
    QPointer<TableView> tableView;
    const EditRows& rows() const { return rows_; }

private:
    class Source;

    std::shared_ptr<Source> source_;
    EditRows rows_ = std::make_shared<const std::vector<EditRow>>();
};

} // namespace fleet
