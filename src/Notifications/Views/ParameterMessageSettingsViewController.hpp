#pragma once

#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/ResultView.hpp"
#include "Commons/Views/TableView.hpp"
#include "Notifications/ParameterMessageSettingsModule.hpp"
#include "Notifications/Views/RuleScreen.hpp"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

namespace fleet {

class ActionSheetViewController;
class Localization;

// A rule's trigger settings: a header (back, the title, save for a new rule while every row is
// acceptable) over the rows: the speed kind (a click or Enter opens its menu under the row), the
// from and to fields (a click or Tab edits them), the inside/outside boxes (Tab and Space).
// Ctrl+S saves, Escape goes back. Main queue only.
class ParameterMessageSettingsViewController final : public RuleScreen<ParameterMessageSettingsPresenter>,
                                                     public ParameterMessageSettingsViewInput,
                                                     public ViewLoaderContainer {
public:
    static constexpr int choiceRowHeight = 64;

    explicit ParameterMessageSettingsViewController(const Localization& texts);
    ~ParameterMessageSettingsViewController() override;

    // ParameterMessageSettingsViewInput
    void setupViews() override;
    void showRows(std::shared_ptr<ParameterMessageSettingsRows> rows) override;
    void setHeaderTitle(const std::string& title) override;
    void setSaveButtonHidden(bool hidden) override;
    void showChoice(std::vector<std::string> titles, const std::string& cancelTitle,
                    std::function<void(std::optional<std::size_t>)> completion) override;
    void showNamePrompt(const std::string& title, const std::string& confirmTitle, const std::string& cancelTitle,
                        std::function<void(std::optional<std::string>)> completion) override;
    void showQuestion(const std::string& title, const std::string& message, const std::string& noTitle,
                      const std::string& yesTitle, std::function<void(bool)> completion) override;
    void showLoading() override { ViewLoaderContainer::showLoading(); }
    void hideLoading() override { ViewLoaderContainer::hideLoading(); }
    void showError(const std::string& text) override;

    // As a step of the new rule's wizard: a typed value or a changed choice is an entry.
    bool hasStepEntries() const override { return edited_; }

    QPointer<TableView> tableView;
    QPointer<ResultView> errorView;
    const std::shared_ptr<ParameterMessageSettingsRows>& rows() const { return rows_; }
    TableViewCell* cell(int row) const;
    // The speed kind's menu while it is open.
    std::shared_ptr<ActionSheetViewController> choice() const { return choice_.lock(); }

private:
    class Source;

    std::shared_ptr<Source> source_;
    std::shared_ptr<ParameterMessageSettingsRows> rows_;
    std::weak_ptr<ActionSheetViewController> choice_;
    int chosenRow_ = -1;
    bool edited_ = false;
};

} // namespace fleet
