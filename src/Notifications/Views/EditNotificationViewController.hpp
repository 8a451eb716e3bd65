#pragma once

#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/ResultView.hpp"
#include "Commons/Views/TableView.hpp"
#include "Notifications/EditNotificationModule.hpp"
#include "Notifications/Views/RuleScreen.hpp"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

namespace fleet {

class Localization;

// The rule editor: a header (back, the title, save while the rule has a name and units) over
// one table of the presenter's sections: name and trigger type with their values at the right,
// units and trigger settings as a title over a line, the inside/outside choice, the
// event-registration switch and the red delete row. A click or Enter on a row does what a tap
// does, Space also flips the switch, Ctrl+S saves, Escape goes back. A failed request shows its
// error under the header. Main queue only.
class EditNotificationViewController final : public RuleScreen<EditNotificationPresenter>,
                                             public EditNotificationViewInput,
                                             public ViewLoaderContainer {
public:
    static constexpr int rowHeight = 52;
    static constexpr int checkboxRowHeight = 152;
    static constexpr const char* removeIdentifier = "RemoveTableViewCellReuseIdentifier";

    explicit EditNotificationViewController(const Localization& texts);
    ~EditNotificationViewController() override;

    // EditNotificationViewInput
    void setupView() override;
    void showRows(std::vector<std::vector<EditNotificationViewModel>> sections) override;
    void setHeaderTitle(const std::string& title) override;
    void setSaveButtonHidden(bool hidden) override;
    void showLoading() override { ViewLoaderContainer::showLoading(); }
    void hideLoading() override { ViewLoaderContainer::hideLoading(); }
    void showNamePrompt(const std::string& title, const std::string& text, const std::string& confirmTitle,
                        const std::string& cancelTitle,
                        std::function<void(std::optional<std::string>)> completion) override;
    void showQuestion(const std::string& title, const std::string& message, const std::string& noTitle,
                      const std::string& yesTitle, std::function<void(bool)> completion) override;
    void showError(const std::string& text) override;

    QPointer<TableView> tableView;
    QPointer<ResultView> errorView;
    // What lives as long as the screen (the bridge to a geofence editor under it).
    std::vector<std::shared_ptr<void>> held;
    const std::vector<std::vector<EditNotificationViewModel>>& viewModels() const { return viewModels_; }
    // The cell on screen for a row, if any.
    TableViewCell* cell(IndexPath indexPath) const;

private:
    class Rows;
    void flipSwitch(IndexPath indexPath);

    std::shared_ptr<Rows> rows_;
    std::vector<std::vector<EditNotificationViewModel>> viewModels_;
};

} // namespace fleet
