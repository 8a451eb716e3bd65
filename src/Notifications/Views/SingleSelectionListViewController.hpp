#pragma once

#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/ResultView.hpp"
#include "Commons/Views/TableView.hpp"
#include "Notifications/SingleSelectionListModule.hpp"
#include "Notifications/Views/RuleScreen.hpp"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

namespace fleet {

class Localization;

// The trigger kinds of a new rule: a header (back, "NOTIFICATION_TRIGGER_TYPE") over one row
// per kind. A click or Enter on a row chooses it, the arrows move, Escape goes back. As a step of
// the new rule's wizard the row chosen stays marked and the wizard's Next (or Enter once a row
// is chosen) goes on with it. The name prompt and the event question of an alarm rule are modal
// dialogs; a refused creation shows the server's reason under the header. Main queue only.
class SingleSelectionListViewController final : public RuleScreen<SingleSelectionListPresenter>,
                                                public SingleSelectionListViewInput,
                                                public ViewLoaderContainer {
public:
    static constexpr int rowHeight = 52;
    static constexpr const char* cellIdentifier = "SingleSelectionUITableViewCell";

    explicit SingleSelectionListViewController(const Localization& texts);
    ~SingleSelectionListViewController() override;

    // SingleSelectionListViewInput
    void setupView() override;
    void show(const std::string& title, const std::vector<std::string>& values) override;
    void showNamePrompt(const std::string& title, const std::string& confirmTitle, const std::string& cancelTitle,
                        std::function<void(std::optional<std::string>)> completion) override;
    void showQuestion(const std::string& title, const std::string& message, const std::string& noTitle,
                      const std::string& yesTitle, std::function<void(bool)> completion) override;
    void showLoading() override { ViewLoaderContainer::showLoading(); }
    void hideLoading() override { ViewLoaderContainer::hideLoading(); }
    void showError(const std::string& text) override;

    // WizardStep
    bool isStepComplete() const override { return chosen_.has_value(); }
    bool hasStepEntries() const override { return chosen_.has_value(); }
    void stepForward() override;

    // As a wizard step the keyboard starts on the rows (Escape there is the wizard's).
    QWidget* stepFocus() const override { return tableView; }

    QPointer<TableView> tableView;
    QPointer<ResultView> errorView;
    const std::vector<std::string>& values() const { return values_; }
    // The kind marked as a step of the wizard, before the wizard goes on with it.
    std::optional<UnitNotification::ControlType> chosenKind() const;

private:
    class Rows;

    std::shared_ptr<Rows> rows_;
    std::vector<std::string> values_;
    std::optional<std::size_t> chosen_;
};

} // namespace fleet
