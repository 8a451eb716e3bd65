#pragma once

#include "Geofences/GeofenceEditorModule.hpp"
#include "Geofences/GeofenceRows.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

class Localization;

// A decimal integer as the range fields hold it: an optional sign and digits, nothing else.
std::optional<std::int64_t> decimalInteger(std::string_view text);

// The text trimmed of spaces and tabs at both ends (line breaks stay).
std::string trimmedName(std::string_view text);

// What the settings panel reads and asks for.
struct GeofenceSettingsDependencies {
    const Localization* texts = nullptr; // outlives the panel
    // The signed-in user's account resource ("bact"); none without a user.
    std::function<std::optional<std::int64_t>()> accountResource;
    // The account resource grants the right; unknown rights grant nothing.
    std::function<bool(std::uint64_t right)> accountGrants;
    // The stored groups of one resource, and its stored geofences, handed back on the main queue.
    std::function<void(std::int64_t resourceId, std::function<void(std::vector<GeofenceGroup>)>)> loadGroups;
    std::function<void(std::int64_t resourceId, std::function<void(std::vector<Geofence>)>)> loadGeofences;
    // A description's markup as plain text, by a reader that fetches nothing.
    std::function<std::string(const std::string&)> htmlToText;
    // A notification wizard exists to take the notification row.
    bool offersNotifications = false;

    // Throws std::invalid_argument naming the first one missing.
    void check() const;
};

// The settings panel of the geofence editor (name, colour, description, visible zoom range, the
// geofence's groups, a notification for it) and of the group editor (name, description, the
// group's geofences, a notification). It saves nothing: its host reads the rows when it saves.
//
// Only the groups of the geofence's own resource are offered and matched (the account's for a
// new geofence), and only that resource's geofences for a group: a zone never joins a group of
// another resource. The groups or geofences arrive from the store after the first rows; their row
// comes then, and the host hears the new count. The notification row is off until the account is
// known to grant the right to create rules.
//
// Main queue only.
class GeofenceSettingsPresenter final : public GeofenceSettingsViewOutput,
                                        public GeofenceSettingsModuleInput,
                                        public std::enable_shared_from_this<GeofenceSettingsPresenter> {
public:
    // `geofence` (geofences) or `group` (geofencesGroups) is the one edited; none when creating.
    GeofenceSettingsPresenter(GeofenceSettingsDependencies dependencies, GeofencesListContent mode,
                              std::optional<Geofence> geofence, std::optional<GeofenceGroup> group);

    std::weak_ptr<GeofenceSettingsViewInput> view;
    std::weak_ptr<GeofenceSettingsModuleOutput> moduleOutput;

    // GeofenceSettingsViewOutput
    void viewDidLoad() override;
    void didSelectRow(std::size_t index) override;
    void didSelectColor(std::uint32_t color) override;

    // GeofenceSettingsModuleInput
    void setDescription(const NameValueViewModel& model) override;
    void setVisibility(const VisibilityViewModel& model) override;
    void setGroups(const std::vector<GeofenceGroup>& groups) override;
    void setGeofences(const std::vector<Geofence>& geofences) override;
    const std::vector<GeofenceSettingsRow>& rows() const override { return rows_; }
    std::optional<std::string> descriptionToSave() const override;

    // The value of the name row; empty without one.
    std::string currentName() const;
    // Whether the prompt may confirm the text: a geofence needs a letter besides blanks, a group
    // four characters and more than three besides blanks.
    bool isAcceptableName(std::string_view text) const;

private:
    void buildGeofenceRows();
    void buildGroupRows();
    void groupsDidLoad(std::vector<GeofenceGroup> groups);
    void geofencesDidLoad(std::vector<Geofence> geofences);
    GeofenceSettingsRow* row(GeofenceRowType type);
    GeofenceSettingsRow notificationRow() const;
    void reportRows();
    void refresh();
    void askName(std::size_t index);
    std::string text(std::string_view key) const;
    std::int64_t ownResource() const;

    GeofenceSettingsDependencies dependencies_;
    GeofencesListContent mode_;
    std::optional<Geofence> geofence_;
    std::optional<GeofenceGroup> group_;
    std::vector<GeofenceSettingsRow> rows_;
    std::optional<std::vector<GeofenceGroup>> allGroups_;
    std::optional<std::vector<Geofence>> allGeofences_;
    struct StoredDescription {
        std::optional<std::string> description;
        std::string shownAs; // its plain text, as the row shows it
    } stored_;
};

} // namespace fleet
