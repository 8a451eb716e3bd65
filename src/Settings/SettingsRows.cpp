/*
 * Builds the settings table from the record and its context, and supplies the edits and the
 * comparison that work on such tables. Rows hold what is shown, so a map layer is a title until
 * `valueToSave` turns it back into its number. Sections store no kind: `settingsSectionKind`
 * derives it from the keys inside, which lets sections be left out or moved. Edits find their row
 * by key through `findSettingsRow`, which stops at the first match, so a key must occur once in
 * the whole table.
 */
#include "SettingsRows.hpp"

#include "Platform/ConfigManager.hpp"
#include "Platform/Localization.hpp"
#include "Platform/TextHelpers.hpp"

#include <algorithm>

namespace fleet {

namespace settingsMapTile {

std::string rawValue(SettingsMapTileType type)
{
    return std::to_string(static_cast<int>(type));
}

// The text must match exactly: "01" or the number of a layer outside `allCases` gives none.
std::optional<SettingsMapTileType> fromRawValue(std::string_view text)
{
    for (auto type : allCases)
        if (rawValue(type) == text)
            return type;
    return std::nullopt;
}

std::string title(SettingsMapTileType type, bool isLocal, bool isWhitelabel)
{
    switch (type) {
    case SettingsMapTileType::nexolt:
        // The one layer whose title depends on the app, which `fromTitle` has to allow for.
        return isLocal || isWhitelabel ? "RidAZO" : "Nexolt Maps";
    case SettingsMapTileType::osm:
        return "Open Street Map";
    case SettingsMapTileType::googleDefault:
        return "Google Defaults";
    case SettingsMapTileType::googleSatelite:
        return "Google Satellite";
    case SettingsMapTileType::googleTerrain:
        return "Google Terrain";
    case SettingsMapTileType::googleHybrid:
        return "Google Hybrid";
    case SettingsMapTileType::yandex:
        return "Yandex";
    case MapLayerType::apple:
        break;
    }
    return {};
}

// The other titles do not depend on the two flags, so `false` serves for both. `nexolt` has two
// titles and is skipped in the loop; either of them, like any unknown text, falls through to it at
// the end.
SettingsMapTileType fromTitle(std::string_view shown)
{
    for (auto type : allCases)
        if (type != SettingsMapTileType::nexolt && title(type, false, false) == shown)
            return type;
    return SettingsMapTileType::nexolt;
}

// Decides both whether the built table has a traffic row and whether the presenter adds or removes
// it after a new choice.
bool allowsTraffic(SettingsMapTileType type, bool isGoogleKeyAccepted)
{
    switch (type) {
    case SettingsMapTileType::yandex:
        return true;
    case SettingsMapTileType::googleDefault:
    case SettingsMapTileType::googleSatelite:
    case SettingsMapTileType::googleTerrain:
    case SettingsMapTileType::googleHybrid:
        return isGoogleKeyAccepted;
    default:
        return false;
    }
}

} // namespace settingsMapTile

// The value as it is stored and compared. "Open Street Map" becomes the number of `osm`, while
// switches and other rows give their text unchanged.
std::string valueToSave(const SettingsViewModel& row)
{
    if (row.key == settingsKey::mapLayer)
        return settingsMapTile::rawValue(settingsMapTile::fromTitle(row.currentValue));
    return row.currentValue;
}

namespace {

bool holdsKey(const std::vector<SettingsViewModel>& rows, std::initializer_list<std::string_view> keys)
{
    return std::any_of(rows.begin(), rows.end(), [&](const SettingsViewModel& row) {
        return std::find(keys.begin(), keys.end(), row.key) != keys.end();
    });
}

// The presenter's switch rules compare with these exact strings.
const char* flag(bool on)
{
    return on ? "1" : "0";
}

SettingsViewModel makeRow(std::string title, std::string value, SettingsCellType type, std::string key,
                          bool isEnabled = true, std::optional<std::vector<std::string>> values = std::nullopt)
{
    SettingsViewModel row;
    row.title = std::move(title);
    row.currentValue = std::move(value);
    row.values = std::move(values);
    row.type = type;
    row.key = std::move(key);
    row.isEnabled = isEnabled;
    return row;
}

// The order in which the choices are listed. A state missing here is neither offered nor
// recognised by `autoLockState`.
constexpr std::array<AutoLockState, 3> autoLockStates{AutoLockState::enabled, AutoLockState::disabled,
                                                      AutoLockState::disabledWhileCharging};

} // namespace

// One known key is enough, so the maps section keeps its kind with or without the traffic row. An
// empty section, or one with only other keys, counts as the profile; the message and notice rows
// can join that section for the same reason.
SettingsSectionKind settingsSectionKind(const std::vector<SettingsViewModel>& rows)
{
    using namespace settingsKey;
    if (holdsKey(rows, {mapLayer, traffic, unitIcons, unitNames, grouping, geofences, zoomButtons}))
        return SettingsSectionKind::maps;
    if (holdsKey(rows, {notifications, ringtone}))
        return SettingsSectionKind::notifications;
    if (holdsKey(rows, {notificationsInHistory}))
        return SettingsSectionKind::history;
    if (holdsKey(rows, {geofencesAsAddresses, autoLock}))
        return SettingsSectionKind::other;
    if (holdsKey(rows, {navigationMenu}))
        return SettingsSectionKind::navigationMenu;
    if (holdsKey(rows, {faq, viewDocumentation}))
        return SettingsSectionKind::help;
    return SettingsSectionKind::profile;
}

std::optional<std::string_view> settingsHeaderKey(SettingsSectionKind kind)
{
    switch (kind) {
    case SettingsSectionKind::maps:
        return "MAPS";
    case SettingsSectionKind::notifications:
        return "NOTIFICATIONS";
    case SettingsSectionKind::history:
        return "UNIT_HISTORY";
    case SettingsSectionKind::other:
        return "menu_title_other";
    default:
        return std::nullopt;
    }
}

double settingsHeaderHeight(SettingsSectionKind kind)
{
    switch (kind) {
    case SettingsSectionKind::maps:
        return 35;
    case SettingsSectionKind::notifications:
    case SettingsSectionKind::history:
    case SettingsSectionKind::other:
        return 42;
    case SettingsSectionKind::navigationMenu:
    case SettingsSectionKind::help:
        return 24;
    case SettingsSectionKind::profile:
        return 0;
    }
    return 0;
}

// Only a result of exactly -1, with the support version as the first argument, brings the sound
// row; an equal version does not.
bool hasSoundRow(const std::string& wsdkVersion)
{
    return compareVersion(ConfigManager::notificationSoundLocalSupportVersion, wsdkVersion) == -1;
}

std::string autoLockTitle(AutoLockState state, const Localization& texts)
{
    switch (state) {
    case AutoLockState::enabled:
        return texts.text("AUTOLOCK_ENABLED");
    case AutoLockState::disabled:
        return texts.text("AUTOLOCK_DISABLED");
    case AutoLockState::disabledWhileCharging:
        return texts.text("AUTOLOCK_CHARGING");
    }
    return {};
}

// Compares with the localised titles, so it finds a state only when given the same language the
// title was made in.
std::optional<AutoLockState> autoLockState(std::string_view title, const Localization& texts)
{
    for (auto state : autoLockStates)
        if (autoLockTitle(state, texts) == title)
            return state;
    return std::nullopt;
}

// Shared by the table's build and the presenter's later edits, so both use the same key. The flag
// matters only when the row is shown.
SettingsViewModel makeTrafficRow(const Localization& texts, bool isTrafficJams)
{
    return makeRow(texts.text("PROBKI"), flag(isTrafficJams), SettingsCellType::switch_, settingsKey::traffic);
}

// Also called alone, when just this section is rebuilt. `context.texts` must be set, since it is
// dereferenced unchecked.
std::vector<SettingsViewModel> notificationsSection(const Settings& settings, const SettingsRowsContext& context)
{
    const Localization& texts = *context.texts;
    std::vector<SettingsViewModel> rows;
    // Where notifications are unavailable the switch still shows the recorded value but cannot be
    // used.
    rows.push_back(makeRow(texts.text("ENABLE"), flag(settings.isNotifications), SettingsCellType::switch_,
                           settingsKey::notifications, context.isNotificationsAvailable));
    if (hasSoundRow(context.wsdkVersion)) {
        std::vector<std::string> sounds;
        // The index is cast to the enum, so the values of `Ringtone` must count up from 0 in the
        // order of `names`.
        for (std::size_t i = 0; i < RawValues<Ringtone>::names.size(); ++i)
            sounds.push_back(ringtoneTitle(static_cast<Ringtone>(i), texts));
        // Can be changed only while notifications are both available and switched on; the
        // presenter's `didChangeSwitch` follows the switch later on.
        rows.push_back(makeRow(texts.text("NOTIFICATION_SOUND"), ringtoneTitle(settings.ringtone, texts),
                               SettingsCellType::push, settingsKey::ringtone,
                               settings.isNotifications && context.isNotificationsAvailable, std::move(sounds)));
    }
    return rows;
}

// The sections come in a fixed order, but the history one may be missing, so the indexes after the
// notifications are not constant. `context.texts` must be set.
SettingsTable buildSettingsTable(const Settings& settings, bool isNotificationsInHistoryEnabled,
                                 const SettingsRowsContext& context)
{
    const Localization& texts = *context.texts;
    SettingsTable table;

    const std::string change = texts.text("CLICK_CHANGE_ACCOUNT");
    // The name and the hint are joined for the value and also kept apart in `values`, where the
    // presenter can replace the hint with the blocking warning.
    table.push_back({makeRow(texts.text("profile"), settings.name + " " + change, SettingsCellType::profile,
                             settingsKey::profile, true, std::vector<std::string>{settings.name, change})});

    // Only the layers that can draw are offered.
    std::vector<std::string> layers;
    // The list follows the order of `allCases`, not that of `offeredLayers`.
    for (auto type : settingsMapTile::allCases)
        if (std::find(context.offeredLayers.begin(), context.offeredLayers.end(), type) != context.offeredLayers.end())
            layers.push_back(settingsMapTile::title(type, context.isLocal, context.isWhitelabel));
    // Apple's layer has no choice here: its value is empty.
    const auto current = settingsMapTile::fromRawValue(std::to_string(static_cast<int>(settings.mapLayer)));
    std::vector<SettingsViewModel> maps;
    // The current layer is shown even when it is not among those offered; the choice list then has
    // no checkmark.
    maps.push_back(makeRow(texts.text("MAP_TYPE"),
                           current ? settingsMapTile::title(*current, context.isLocal, context.isWhitelabel) : "",
                           SettingsCellType::push, settingsKey::mapLayer, true, std::move(layers)));
    // Directly under the map layer, the same place where the presenter inserts it later.
    if (current && settingsMapTile::allowsTraffic(*current, context.isGoogleKeyAccepted))
        maps.push_back(makeTrafficRow(texts, settings.isTrafficJams));
    maps.push_back(makeRow(texts.text("UNIT_ICONS"), flag(settings.isUnitIcons), SettingsCellType::switch_,
                           settingsKey::unitIcons));
    maps.push_back(makeRow(texts.text("UNIT_NAMES"), flag(settings.isUnitNames), SettingsCellType::switch_,
                           settingsKey::unitNames));
    maps.push_back(makeRow(texts.text("UNIT_GROUPING"), flag(settings.isGroupUnits), SettingsCellType::switch_,
                           settingsKey::grouping));
    maps.push_back(makeRow(texts.text("SHOW_GEOZONES_ON_THE_MAP"), flag(settings.isGeofences),
                           SettingsCellType::switch_, settingsKey::geofences));
    maps.push_back(makeRow(texts.text("SHOW_ZOOM_BUTTONS"), flag(settings.isZoomButtons), SettingsCellType::switch_,
                           settingsKey::zoomButtons));
    table.push_back(std::move(maps));

    table.push_back(notificationsSection(settings, context));

    // A server that is not local has the row in any case. A local one needs a known version above
    // 21: 21 or no number leaves the section out, 22 brings it.
    const bool hasHistory = !context.isLocal || (context.localVersionNumber && *context.localVersionNumber > 21);
    if (hasHistory)
        table.push_back({makeRow(texts.text("DISPLAY_NOTIFICATIONS"), flag(isNotificationsInHistoryEnabled),
                                 SettingsCellType::switch_, settingsKey::notificationsInHistory)});

    std::vector<std::string> autoLocks;
    for (auto state : autoLockStates)
        autoLocks.push_back(autoLockTitle(state, texts));
    // The auto-lock value comes from the context, not from the settings record.
    table.push_back({makeRow(texts.text("geofences_as_addresses"), flag(settings.isGeofencesAsAddresses),
                             SettingsCellType::switch_, settingsKey::geofencesAsAddresses),
                     makeRow(texts.text("AUTOLOCK"), autoLockTitle(context.autoLock, texts), SettingsCellType::push,
                             settingsKey::autoLock, true, std::move(autoLocks))});

    table.push_back({makeRow(texts.text("NAVIGATION_MENU_SETTINGS_TITLE"), "", SettingsCellType::push,
                             settingsKey::navigationMenu)});

    std::vector<SettingsViewModel> help;
    // A whitelabel app gets the questions row whatever the other flag says, and no documentation.
    // Other apps get the documentation, with the questions before it when the context has them.
    if (context.isWhitelabel || context.hasQuestionsAndAnswers)
        help.push_back(makeRow(texts.text("QUESTIONS_ANSWERS"), "", SettingsCellType::push, settingsKey::faq));
    if (!context.isWhitelabel)
        help.push_back(
            makeRow(texts.text("OPEN_DOCUMENTATION"), "", SettingsCellType::open, settingsKey::viewDocumentation));
    if (!help.empty())
        table.push_back(std::move(help));
    return table;
}

// Gives the new values in the order of `before`. A row found in only one of the tables is no
// change, so a traffic row that came or went is not saved by that alone.
std::vector<std::pair<std::string, std::string>> settingsChanges(const SettingsTable& before, const SettingsTable& now)
{
    std::vector<std::pair<std::string, std::string>> changes;
    for (const auto& section : before)
        for (const auto& old : section) {
            const auto place = findSettingsRow(now, old.key);
            if (!place)
                continue;
            const auto& shown = now[static_cast<std::size_t>(place->section)][static_cast<std::size_t>(place->row)];
            // Compared in stored form, so a different title for the same layer does not count.
            if (valueToSave(shown) != valueToSave(old))
                changes.emplace_back(old.key, valueToSave(shown));
        }
    return changes;
}

std::optional<SettingsRowPlace> findSettingsRow(const SettingsTable& table, std::string_view key)
{
    for (std::size_t section = 0; section < table.size(); ++section)
        for (std::size_t row = 0; row < table[section].size(); ++row)
            if (table[section][row].key == key)
                return SettingsRowPlace{static_cast<int>(section), static_cast<int>(row)};
    return std::nullopt;
}

bool updateSettingsRow(SettingsTable& table, const SettingsViewModel& row)
{
    const auto place = findSettingsRow(table, row.key);
    if (!place)
        return false;
    // The whole row is replaced, its choices and enabled state included, not just its value.
    table[static_cast<std::size_t>(place->section)][static_cast<std::size_t>(place->row)] = row;
    return true;
}

bool removeSettingsRow(SettingsTable& table, const SettingsViewModel& row)
{
    const auto place = findSettingsRow(table, row.key);
    if (!place)
        return false;
    auto& rows = table[static_cast<std::size_t>(place->section)];
    // The section stays even when this was its last row, so the indexes of the later sections
    // hold.
    rows.erase(rows.begin() + place->row);
    return true;
}

bool insertSettingsRow(SettingsTable& table, const SettingsViewModel& row, SettingsRowPlace place)
{
    if (place.section < 0 || static_cast<std::size_t>(place.section) >= table.size())
        return false;
    auto& rows = table[static_cast<std::size_t>(place.section)];
    // An index equal to the row count is allowed and appends: a section of three rows takes 0 to
    // 3.
    if (place.row < 0 || static_cast<std::size_t>(place.row) > rows.size())
        return false;
    rows.insert(rows.begin() + place.row, row);
    return true;
}

// Takes exactly one section, keyed by its index; an empty map, several entries or an index outside
// the table leave the table unchanged.
bool updateSettingsSection(SettingsTable& table, const std::map<int, std::vector<SettingsViewModel>>& section)
{
    if (section.size() != 1)
        return false;
    const auto& [index, rows] = *section.begin();
    if (index < 0 || static_cast<std::size_t>(index) >= table.size())
        return false;
    const auto& shown = table[static_cast<std::size_t>(index)];
    // The new rows decide which rows there are, their order, choices and enabled state, and the
    // shown ones give only their values. A switch shown as "1" whose new row says "0" and is
    // disabled ends as a disabled "1", so an unsaved choice survives the rebuild. A row with a new
    // key keeps its own value.
    std::vector<SettingsViewModel> kept = rows;
    // A shown row gives its value only to the new row of the same key.
    for (auto& row : kept)
        for (const auto& old : shown)
            if (old.key == row.key)
                row.currentValue = old.currentValue;
    table[static_cast<std::size_t>(index)] = std::move(kept);
    return true;
}

} // namespace fleet
