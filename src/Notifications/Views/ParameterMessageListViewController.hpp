#pragma once

#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/TableView.hpp"
#include "Notifications/ParameterMessageListModule.hpp"
#include "Notifications/Views/RuleScreen.hpp"

#include <QPointer>

#include <memory>
#include <vector>

namespace fleet {

class Localization;

// The parameters the rule's units report: a header (back, "NOTIFICATION_PARAMETER_MESSAGE",
// save while a name is typed), the search, and one row per parameter, the rule's own checked.
// A click or Enter on a row chooses it; Return in the search ends the typing and goes to the
// rows; Ctrl+F goes to the search, Ctrl+S saves the typed name, Escape goes back. As a step of
// the new rule's wizard a click, Enter or Space checks a row and the wizard's Next goes on with
// it (with the typed name while none is checked among the rows shown). Main queue.
class ParameterMessageListViewController final : public RuleSearchScreen<ParameterMessageListPresenter>,
                                                 public ParameterMessageListViewInput,
                                                 public ViewLoaderContainer {
public:
    static constexpr int rowHeight = 52;
    static constexpr const char* cellIdentifier = "ParameterMessageListTableViewCellReuseIdentifier";

    explicit ParameterMessageListViewController(const Localization& texts);
    ~ParameterMessageListViewController() override;

    // ParameterMessageListViewInput
    void setupView() override;
    void showRows(std::vector<ParameterMessageRow> rows) override;
    void setSaveButtonHidden(bool hidden) override;
    void showLoading() override { ViewLoaderContainer::showLoading(); }
    void hideLoading() override { ViewLoaderContainer::hideLoading(); }

    void searchBarSearchButtonClicked(SearchBar&) override;

    // WizardStep
    bool isStepComplete() const override;
    bool hasStepEntries() const override { return !chosenName_.empty() || RuleScreen::isStepComplete(); }
    void stepForward() override;

    // As a wizard step the keyboard starts on the rows (Escape there is the wizard's).
    QWidget* stepFocus() const override { return tableView; }

    QPointer<TableView> tableView;
    const std::vector<ParameterMessageRow>& rows() const { return rows_; }

protected:
    void viewDidLoad() override;

private:
    class Source;

    std::shared_ptr<Source> source_;
    std::vector<ParameterMessageRow> rows_;
    // The parameter checked as a step of the wizard.
    std::string chosenName_;
};

} // namespace fleet
