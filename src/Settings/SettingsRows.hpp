#pragma once

#include "Models/MapLayerType.hpp"
#include "Models/Settings.hpp"
#include "Settings/SettingsViewModel.hpp"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fleet {

class Localization;

// The base map layers the settings offer: every layer but Apple's, which has no choice here.
using SettingsMapTileType = MapLayerType;

namespace settingsMapTile {
inline constexpr std::array<SettingsMapTileType, 7> allCases{
    MapLayerType::nexolt,        MapLayerType::osm,          MapLayerType::googleDefault, MapLayerType::googleSatelite,
    MapLayerType::googleTerrain, MapLayerType::googleHybrid, MapLayerType::yandex,
};
// The code as text ("11").
std::string rawValue(SettingsMapTileType type);
// Exactly the seven codes.
std::optional<SettingsMapTileType> fromRawValue(std::string_view text);
// The display title; the platform's own tiles are "RidAZO" in an on-premise or white-label
// build and "Nexolt Maps" otherwise.
std::string title(SettingsMapTileType type, bool isLocal, bool isWhitelabel);
// Back from a display title: both titles of the own tiles, and any unknown text, give `nexolt`.
SettingsMapTileType fromTitle(std::string_view title);
// Traffic is drawn over Yandex, and over the keyed layers while their key is accepted.
bool allowsTraffic(SettingsMapTileType type, bool isGoogleKeyAccepted);
} // namespace settingsMapTile

// Row keys the presenter and the screen look rows up by.
namespace settingsKey {
inline constexpr const char* profile = "profile";
inline constexpr const char* accountInfo = "accountInfo";
inline constexpr const char* infoMessages = "infoMessages";
inline constexpr const char* mapLayer = "m_ml";
inline constexpr const char* traffic = "m_mt";
inline constexpr const char* unitIcons = "m_ui";
inline constexpr const char* unitNames = "m_un";
inline constexpr const char* grouping = "m_gu";
inline constexpr const char* geofences = "m_ge";
inline constexpr const char* zoomButtons = "zoomButtonsKey";
inline constexpr const char* notifications = "notificationsKey";
inline constexpr const char* ringtone = "ringtoneKey";
inline constexpr const char* notificationsInHistory = "notificationsInHistory";
inline constexpr const char* geofencesAsAddresses = "m_gia";
inline constexpr const char* autoLock = "autoLock";
inline constexpr const char* navigationMenu = "navigationMenu";
inline constexpr const char* faq = "faq";
inline constexpr const char* viewDocumentation = "viewDocumentation";
} // namespace settingsKey

// What a row stands for when two tables are compared and a change is saved: the layer's code
// for the map type, the current value for every other row.
std::string valueToSave(const SettingsViewModel& row);

// The table: sections in order, numbered from 0 without gaps.
using SettingsTable = std::vector<std::vector<SettingsViewModel>>;

enum class SettingsSectionKind {
    profile, // and any section no other kind recognises
    maps,
    notifications,
    history,
    other,
    navigationMenu,
    help,
};
// Recognised by the keys of the rows, the first kind that matches in the order above.
SettingsSectionKind settingsSectionKind(const std::vector<SettingsViewModel>& rows);
// The localisation key of a section's header; none for the sections without a title.
std::optional<std::string_view> settingsHeaderKey(SettingsSectionKind kind);
// Header heights in points.
double settingsHeaderHeight(SettingsSectionKind kind);

// Everything outside the settings record that decides the rows.
struct SettingsRowsContext {
    const Localization* texts = nullptr;
    bool isLocal = false;
    bool isWhitelabel = false;
    // The layers that can draw here, any order; a layer outside it is not offered.
    std::vector<MapLayerType> offeredLayers;
    bool isGoogleKeyAccepted = false;
    // The server's version ("1.129"), against which the sound row is decided.
    std::string wsdkVersion;
    // An on-premise server's version number, when it is known.
    std::optional<int> localVersionNumber;
    bool isNotificationsAvailable = false;
    AutoLockState autoLock = AutoLockState::disabledWhileCharging;
    // Whether the questions-and-answers screen exists: its row shows in a white-label build
    // (where it sends the feedback mail) and otherwise only with the screen.
    bool hasQuestionsAndAnswers = false;
};

// The sound row exists only for a server above the first version that keeps a sound per device.
bool hasSoundRow(const std::string& wsdkVersion);

SettingsTable buildSettingsTable(const Settings& settings, bool isNotificationsInHistoryEnabled,
                                 const SettingsRowsContext& context);
// The notifications section alone, under the same rules as the whole table.
std::vector<SettingsViewModel> notificationsSection(const Settings& settings, const SettingsRowsContext& context);
SettingsViewModel makeTrafficRow(const Localization& texts, bool isTrafficJams);

// The values of the auto-lock choices, and the state a shown title stands for.
std::string autoLockTitle(AutoLockState state, const Localization& texts);
std::optional<AutoLockState> autoLockState(std::string_view title, const Localization& texts);

// The rows of `now` whose counterpart by key in `before` stands for another value, as (key,
// new value) in the order of `before`; a row on one side only is no change.
std::vector<std::pair<std::string, std::string>> settingsChanges(const SettingsTable& before, const SettingsTable& now);

// Edits of a shown table by key. Each answers whether it changed anything.
struct SettingsRowPlace {
    int section = 0;
    int row = 0;
};
std::optional<SettingsRowPlace> findSettingsRow(const SettingsTable& table, std::string_view key);
bool updateSettingsRow(SettingsTable& table, const SettingsViewModel& row);
bool removeSettingsRow(SettingsTable& table, const SettingsViewModel& row);
// Inserts at a row between 0 and the section's count; nothing for a section the table lacks.
bool insertSettingsRow(SettingsTable& table, const SettingsViewModel& row, SettingsRowPlace place);
// Replaces a shown section by new rows that keep the shown values row by row: a map of
// exactly one entry, for a section the table holds; a new row past the shown ones keeps its
// own value.
bool updateSettingsSection(SettingsTable& table, const std::map<int, std::vector<SettingsViewModel>>& section);

} // namespace fleet
