#pragma once

#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/TableView.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Geofences/GeofencesModule.hpp"
#include "Geofences/Views/GeofenceCells.hpp"
#include "Geofences/Views/GeofencesViewController.hpp"

#include <QLabel>

#include <memory>
#include <vector>

namespace fleet {

class IconFontProvider;

// The geofence groups list of the tab's panel: a section per group, its header row (69 points)
// and, while it is expanded, a row per geofence (53). A click or Enter on a header expands or
// collapses it, Right and Left expand and collapse it; a click on a geofence row shows the
// geofence. The context-menu request (a held press, a right click, the menu key, Shift+F10) or
// the header's more button opens the actions of the group or of the geofence, once a press.
class GeofencesGroupsViewController final : public ViewController,
                                            public GeofencesGroupsViewInput,
                                            public ViewLoaderContainer {
public:
    // `texts` outlives the screen.
    GeofencesGroupsViewController(const Localization& texts, GeofenceIconLoader iconLoader);
    ~GeofencesGroupsViewController() override;

    std::shared_ptr<GeofencesGroupsViewOutput> output;

    void update(const std::vector<GeofencesGroupViewModel>& groups) override;
    void reloadGroup(std::size_t section, const GeofencesGroupViewModel& group) override;
    void showEmpty(bool empty) override;
    void setBottomInset(double height, bool scrollToSelection) override;
    void showError(const std::string& message) override;
    void showLoading() override { ViewLoaderContainer::showLoading(); }
    void hideLoading() override { ViewLoaderContainer::hideLoading(); }

    TableView* tableView() const { return table_; }
    QLabel* emptyLabel() const { return empty_; }
    const std::vector<GeofencesGroupViewModel>& groups() const { return groups_; }
    const ListErrorBanner& errorBanner() const { return error_; }

protected:
    void viewDidLoad() override;

private:
    class Source;
    void restoreSelection();

    const Localization& texts_;
    GeofenceIconLoader iconLoader_;
    std::unique_ptr<IconFontProvider> icons_;
    std::shared_ptr<Source> source_;
    TableView* table_ = nullptr;
    QLabel* empty_ = nullptr;
    std::vector<GeofencesGroupViewModel> groups_;
    // The row last tapped, pressed or opened through its menu.
    std::optional<IndexPath> selected_;
    ListErrorBanner error_;
};

} // namespace fleet
