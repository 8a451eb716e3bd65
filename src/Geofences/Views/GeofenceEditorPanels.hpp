#pragma once

#include "Commons/Views/FromToTableViewCell.hpp"
#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/TableView.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Geofences/AddGeofencePresenter.hpp"
#include "Geofences/GeofenceEditorModule.hpp"

#include <QPointer>

#include <functional>
#include <memory>

class QImage;

namespace fleet {

class Localization;

// The settings panel's screen: one row a setting (name, colour, description, visible range,
// groups or geofences, notification), each chosen by a click or by Enter or Space on the current
// row; the colour row takes its own clicks and arrows. The name prompt is a text-input alert.
class GeofenceSettingsViewController final : public ViewController, public GeofenceSettingsViewInput {
public:
    explicit GeofenceSettingsViewController(const Localization& texts);
    ~GeofenceSettingsViewController() override;

    std::shared_ptr<GeofenceSettingsViewOutput> output;

    void update(const std::vector<GeofenceSettingsRow>& rows) override;
    void askName(const std::string& title, const std::string& text, std::function<bool(const std::string&)> acceptable,
                 std::function<void(std::optional<std::string>)> done) override;

    // A prompt asked for before the panel was on screen shows now.
    void presentPendingPrompt();
    std::shared_ptr<ViewController> prompt() const { return prompt_.lock(); }

    TableView* table() const { return table_; }
    const std::vector<GeofenceSettingsRow>& rows() const { return rows_; }

protected:
    void viewDidLoad() override;

private:
    class Source;
    const Localization& texts_;
    std::vector<GeofenceSettingsRow> rows_;
    std::shared_ptr<ViewController> pendingPrompt_;
    std::weak_ptr<ViewController> prompt_;
    QPointer<TableView> table_;
    std::shared_ptr<Source> source_;
};

// The choice list in the editor's panel: a row a group (or geofence), a click or Space flips its
// mark.
class SelectGeofenceGroupsViewController final : public ViewController, public SelectGeofenceGroupsViewInput {
public:
    using IconLoader = std::function<void(const Geofence&, std::function<void(QImage)>)>;

    explicit SelectGeofenceGroupsViewController(const Localization& texts, IconLoader icons = {});
    ~SelectGeofenceGroupsViewController() override;

    std::shared_ptr<SelectGeofenceGroupsPresenter> output;

    void show(const std::vector<SelectableItem>& items) override;
    TableView* table() const { return table_; }

protected:
    void viewDidLoad() override;

private:
    class Source;
    const Localization& texts_;
    IconLoader icons_;
    std::vector<SelectableItem> items_;
    QPointer<TableView> table_;
    std::shared_ptr<Source> source_;
};

// The visible-range screen: the geofence's name in the header, the two levels in one row, save
// shown only while they are valid; back (or Escape) hands nothing back.
class GeofenceEditVisibleViewController final : public ViewController,
                                                public HeaderViewDelegate,
                                                public FromToCellDelegate {
public:
    GeofenceEditVisibleViewController(const Localization& texts, VisibilityViewModel model,
                                      std::function<void(VisibilityViewModel)> saved);
    ~GeofenceEditVisibleViewController() override;

    // Leaves the screen (the app pops it).
    std::function<void()> close;

    void didPressCrossButton(HeaderView&) override;
    void didPressSaveButton(HeaderView&) override;
    void fromToCell(FromToTableViewCell& cell, const std::vector<std::string>& texts) override;
    void cancelFromKeyboard() override;

    HeaderView* header() const { return header_; }
    TableView* table() const { return table_; }
    const GeofenceVisibilityRangeEditor& editor() const { return editor_; }

protected:
    void viewDidLoad() override;

private:
    class Source;
    const Localization& texts_;
    // Before the editor, which shows or hides the header's save as it is made.
    std::function<void(VisibilityViewModel)> saved_;
    QPointer<HeaderView> header_;
    GeofenceVisibilityRangeEditor editor_;
    QPointer<TableView> table_;
    std::shared_ptr<Source> source_;
};

} // namespace fleet
