#pragma once

#include "Commons/Views/FloatingPanel.hpp"
#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Geofences/AddGeofencePresenter.hpp"
#include "Geofences/GeofenceEditorModule.hpp"
#include "Geofences/Views/GeofenceEditorPanels.hpp"

#include <QMargins>
#include <QPointer>

#include <functional>
#include <memory>

namespace fleet {

class Localization;
class UserDefaults;

// The map side of the editor, made by the app: the map module's screen with the ring fixed over
// it. The editor lays its view out under the header and the panel and tells it how much of it
// they cover; the ring stands in the middle of the rest, and the map zooms about the ring's
// centre.
class GeofenceEditorMap {
public:
    virtual ~GeofenceEditorMap() = default;
    virtual std::shared_ptr<ViewController> controller() = 0;
    virtual void setCoveredMargins(const QMargins& covered) = 0;
    virtual void setRingVisible(bool visible) = 0;
    virtual bool isRingVisible() const = 0;
    virtual void setRingColor(std::uint32_t color) = 0;
    virtual std::optional<GeofenceRingPlace> ringPlace() const = 0;
    // Fits the box inside the ring's room.
    virtual void fitCamera(const Boundary& boundary) = 0;
    virtual void fitCamera(const Boundary&, double /*padding*/) {}
    virtual void showDefaultLocation() {}
    virtual QWidget* keyTarget() const = 0;
};

// The geofence editor's screen: the header (a cross to go back, the title with the count of
// chosen groups, save), the map with the ring under it and the panel with the settings or the
// group choice: a bottom sheet in a narrow window, a side panel at the map's right in a
// desktop's width. Ctrl+S saves (or applies the group choice), Escape goes back; the map takes
// the arrows (nudging the ring's centre) and + and − (sizing the ring).
class AddGeofenceViewController final : public ViewController,
                                        public AddGeofenceViewInput,
                                        public ViewLoaderContainer,
                                        public HeaderViewDelegate {
public:
    static constexpr const char* panelWidthKey = "geofenceEditorPanelWidth";

    // `texts` outlives the screen; `defaults` keeps the side panel's width when given.
    AddGeofenceViewController(const Localization& texts, std::shared_ptr<GeofenceEditorMap> map,
                              std::shared_ptr<GeofenceSettingsViewController> settings, UserDefaults* defaults);
    ~AddGeofenceViewController() override;

    // The geofence editor's presenter, or the group editor's.
    std::shared_ptr<AddGeofenceViewOutput> output;
    // What lives as long as the screen (its opener's listener).
    std::vector<std::shared_ptr<void>> held;
    // Icons of the geofences a choice list shows.
    SelectGeofenceGroupsViewController::IconLoader choiceIcons;

    // AddGeofenceViewInput
    void setTitle(const std::string& title, const std::optional<std::string>& count) override;
    void showSettings() override;
    std::weak_ptr<SelectGeofenceGroupsModuleInput>
    showGroupChoice(const std::vector<SelectableItem>& items,
                    std::weak_ptr<SelectGeofenceGroupsModuleOutput> moduleOutput) override;
    void setPanelLayout(bool fullPositionEnabled, std::optional<std::size_t> rowsCount) override;
    void setRingVisible(bool visible) override;
    void setRingColor(std::uint32_t color) override;
    std::optional<GeofenceRingPlace> ringPlace() const override;
    void fitCamera(const Boundary& boundary) override;
    void showError(const std::string& message) override;
    void confirmDiscard(std::function<void()> discard) override;
    void setPanelLayout(const MyPanelLayout& layout, std::optional<FloatingPanelState> moveTo) override;
    void fitCamera(const Boundary& boundary, double padding) override;
    void showDefaultLocation() override;
    void showLoading() override { ViewLoaderContainer::showLoading(); }
    void hideLoading() override { ViewLoaderContainer::hideLoading(); }

    // HeaderViewDelegate
    void didPressCrossButton(HeaderView&) override;
    void didPressSaveButton(HeaderView&) override;
    void cancelFromKeyboard() override;

    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewDidDisappear() override;

    HeaderView* header() const { return header_; }
    FloatingPanel* panel() const { return panel_; }
    const std::shared_ptr<GeofenceEditorMap>& map() const { return map_; }
    const std::shared_ptr<GeofenceSettingsViewController>& settings() const { return settings_; }
    std::shared_ptr<SelectGeofenceGroupsViewController> choice() const { return choice_; }

protected:
    void viewDidLoad() override;

private:
    void layout();
    void updateMapPadding();
    void showInPanel(const std::shared_ptr<ViewController>& content);

    const Localization& texts_;
    std::shared_ptr<GeofenceEditorMap> map_;
    std::shared_ptr<GeofenceSettingsViewController> settings_;
    std::shared_ptr<SelectGeofenceGroupsViewController> choice_;
    std::shared_ptr<ViewController> shown_;
    UserDefaults* defaults_;
    QPointer<HeaderView> header_;
    QPointer<QWidget> body_;
    QPointer<FloatingPanel> panel_;
    MyPanelLayout layout_ = geofenceEditorPanelLayout(false, std::nullopt);
    bool appeared_ = false;
};

} // namespace fleet
