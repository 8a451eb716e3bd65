#pragma once

#include "Commons/Views/CustomSegmentedControl.hpp"
#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/TableView.hpp"
#include "Notifications/NotificationGeofencesModule.hpp"
#include "Notifications/Views/RuleScreen.hpp"

#include <QPointer>

#include <memory>

namespace fleet {

class Localization;

// The geofences of a rule: the header (back, "NOTIFICATION_GEOFENCES", save for a new rule once
// a geofence is checked), the search, the inside/outside segments and the rows with their check
// marks. A click, Enter or Space toggles the current row, Ctrl+F goes to the search, Ctrl+S
// saves, Escape goes back. The table asks the presenter's rows by position: nothing is worked out
// while it scrolls. Main queue only.
class NotificationGeofencesViewController final : public RuleSearchScreen<NotificationGeofencesPresenter>,
                                                  public NotificationGeofencesViewInput,
                                                  public CustomSegmentedControlDelegate,
                                                  public ViewLoaderContainer {
public:
    static constexpr const char* cellIdentifier = "UnitsEditListDataDisplayManager.cellReuseId";

    explicit NotificationGeofencesViewController(const Localization& texts);
    ~NotificationGeofencesViewController() override;

    // NotificationGeofencesViewInput
    void setupView() override;
    void showRows(const std::vector<std::size_t>& shown, bool scrollToTop) override;
    void showSegment(int segment) override;
    void setSaveButtonHidden(bool hidden) override;
    void showLoading() override { ViewLoaderContainer::showLoading(); }
    void hideLoading() override { ViewLoaderContainer::hideLoading(); }
    void showNamePrompt(const std::string& title, const std::string& confirmTitle, const std::string& cancelTitle,
                        std::function<void(std::optional<std::string>)> completion) override;
    void showQuestion(const std::string& title, const std::string& message, const std::string& noTitle,
                      const std::string& yesTitle, std::function<void(bool)> completion) override;
    void showError(const std::string& text) override;

    void customSegmentedControl(CustomSegmentedControl&, int didSelectSegmentAt) override;
    // As a step of the new rule's wizard: a checked geofence is an entry.
    bool hasStepEntries() const override { return isStepComplete(); }

    // As a wizard step the keyboard starts on the rows (Escape there is the wizard's).
    QWidget* stepFocus() const override { return tableView; }

    QPointer<CustomSegmentedControl> segmentedControl;
    QPointer<TableView> tableView;
    // The name of the geofence of a shown row.
    std::string shownName(std::size_t row) const;

private:
    class Source;

    std::shared_ptr<Source> source_;
    std::vector<std::size_t> shown_;
};

} // namespace fleet
