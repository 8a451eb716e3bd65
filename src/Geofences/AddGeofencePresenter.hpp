#pragma once

#include "Geofences/AddGeofenceInteractor.hpp"
#include "Geofences/GeofenceEditorFlow.hpp"
#include "Geofences/GeofenceEditorModule.hpp"
#include "Geofences/GeofenceRequests.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fleet {

class Localization;

// The colour a geofence is saved with: a palette colour with alpha 0x80; another colour (a
// stored one, alpha 0x80 already) keeps the edited geofence's own, else the first palette
// colour's.
std::uint32_t savedGeofenceColor(std::uint32_t selected, const std::optional<Geofence>& geofence);

// The server's zoom levels of the range texts: the field's level minus one, kept within the
// server's 0…18 in every mode; an empty or non-decimal text is the end of that range.
std::pair<std::int64_t, std::int64_t> savedZoomLevels(const std::string& fromText, const std::string& toText);

// The circle's radius in whole metres: the great-circle distance from the place under the
// ring's centre to the one under its right edge, truncated.
std::uint64_t ringRadius(const GeofenceRingPlace& place);

struct AddGeofenceEditorDependencies {
    const Localization* texts = nullptr; // outlives the editor
    // The save service's two calls; their outcome comes back through the presenter's
    // AddGeofenceInteractorOutput.
    std::function<void(NewZone zone, std::vector<GeofenceGroup> groups)> createGeofence;
    std::function<void(ZoneChange change, std::vector<GeofenceGroup> addTo, std::vector<GeofenceGroup> removeFrom)>
        updateGeofence;
    std::function<void(const std::string& event)> logEvent;

    void check() const;
};

// The geofence editor's logic. A new geofence or a circle is the ring fixed over the middle of
// the map: its centre and radius are the places under the ring's centre and right edge when the
// user saves. A line or a polygon keeps its shape; only its settings change. The panel shows the
// settings or, while the user picks the geofence's groups, the choice list, whose choice applies
// on save and goes on back.
//
// A new geofence asks for its name at once; cancelling that prompt with no name closes the
// editor. The camera fits the edited geofence once, on the first appearance. One save at a
// time: a save asked for while one runs does nothing. Back asks before it drops a new geofence
// that has its name, or a change of an edited one (its settings, its groups, its circle moved or
// sized). Main queue only.
class AddGeofencePresenter final : public GeofenceEditorFlow<AddGeofencePresenter, AddGeofenceRoutes>,
                                   public AddGeofenceInteractorOutput {
public:
    AddGeofencePresenter(AddGeofenceEditorDependencies dependencies, AddGeofenceRoutes routes, AddGeofenceMode mode,
                         std::optional<Geofence> geofence);

    std::weak_ptr<AddGeofenceModuleOutput> moduleOutput;

    AddGeofenceMode mode() const { return mode_; }
    AddGeofenceModuleState state() const
    {
        return choosing_ ? AddGeofenceModuleState::selectGroups : AddGeofenceModuleState::main;
    }
    const std::optional<Geofence>& geofence() const { return geofence_; }
    const std::optional<std::vector<SelectableItem>>& groupItems() const { return chosen_; }
    std::optional<std::size_t> rowsCount() const { return rowsCount_; }

    // AddGeofenceViewOutput
    void viewDidLoad() override;

    // AddGeofenceInteractorOutput
    void didSave(const Geofence& geofence, const std::optional<GeofenceServiceError>& groupsError) override;
    void didFail(const GeofenceServiceError& error) override;

    // GeofenceSettingsModuleOutput
    void didChangeColor(std::uint32_t color) override;
    void didUpdateRowsCount(std::size_t count) override;
    void editVisibility(const VisibilityViewModel& model) override;

private:
    void setTitle(const std::vector<SelectableItem>* counted) override;
    // The groups' choice.
    void applyChoice() override;
    void save() override;
    void layOutPanel(AddGeofenceViewInput& shown, bool forChoice) override;
    void placeCamera(AddGeofenceViewInput& shown) override;
    bool holdsUnsavedWork() const override;

    // What a save would send of the settings and the circle, to tell a change by.
    struct Drawn {
        std::vector<GeofenceSettingsRow> rows;
        std::optional<GeofenceRingPlace> ring;
    };
    Drawn drawn() const;

    AddGeofenceEditorDependencies dependencies_;
    AddGeofenceMode mode_;
    std::optional<Geofence> geofence_;
    std::optional<std::size_t> rowsCount_;
    // As it stood when the editor first appeared.
    std::optional<Drawn> opened_;
};

// The choice list of the editor's groups (or the group editor's geofences): it keeps its own
// copy of the items, flips one on each tap and tells its host the whole list.
class SelectGeofenceGroupsPresenter final : public SelectGeofenceGroupsViewOutput,
                                            public SelectGeofenceGroupsModuleInput {
public:
    explicit SelectGeofenceGroupsPresenter(std::vector<SelectableItem> items) : items_(std::move(items)) {}

    std::weak_ptr<SelectGeofenceGroupsViewInput> view;
    std::weak_ptr<SelectGeofenceGroupsModuleOutput> moduleOutput;

    void viewDidLoad() override;
    // A row outside the list changes nothing and tells nobody.
    void didChangeSelection(std::size_t row, bool isSelected) override;
    const std::vector<SelectableItem>& items() const override { return items_; }

private:
    std::vector<SelectableItem> items_;
};

// The visible-range screen's logic: save shows only while both levels are whole numbers the
// fields take (1…19) and the upper is not below the lower; a save hands the levels back.
class GeofenceVisibilityRangeEditor {
public:
    GeofenceVisibilityRangeEditor(VisibilityViewModel model, std::function<void(bool)> setSaveVisible,
                                  std::function<void(VisibilityViewModel)> saved);

    static bool isValid(const std::string& from, const std::string& to);

    const VisibilityViewModel& model() const { return model_; }
    void didChange(const std::string& from, const std::string& to);
    // Hands the levels back while they are valid; true then.
    bool save();

private:
    VisibilityViewModel model_;
    std::function<void(bool)> setSaveVisible_;
    std::function<void(VisibilityViewModel)> saved_;
    bool valid_ = false;
};

} // namespace fleet
