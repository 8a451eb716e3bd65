/*
 * Checks how the settings table is built from stored settings and a context, how it is edited by
 * row key, and how it is turned back into values to save. The fixture holds one Settings and one
 * SettingsRowsContext; a test changes a field and builds the table again, so each expectation
 * follows from those two inputs. Rows are found by key and sections by the kind their rows give
 * them, because optional rows and sections shift the positions. The last test covers the address
 * of the guide and the feedback mail.
 */
#include "../AppTexts.hpp"

#include "Settings/SettingsRoutes.hpp"
#include "Settings/SettingsRows.hpp"

#include <gtest/gtest.h>

using namespace fleet;

namespace {

// Apple's layer and Yandex are left out on purpose: a stored layer may be one that is not offered,
// and the tests need both situations.
const std::vector<MapLayerType> drawnHere{MapLayerType::nexolt,        MapLayerType::osm,
                                          MapLayerType::googleDefault, MapLayerType::googleSatelite,
                                          MapLayerType::googleTerrain, MapLayerType::googleHybrid};

class SettingsRowsTest : public ::testing::Test {
protected:
    SettingsRowsTest() : texts(test::appTexts())
    {
        context.texts = &texts;
        // A copy, so a test can shorten the list without affecting the others.
        context.offeredLayers = drawnHere;
        // The lowest of the tested versions that has the sound row, so the full table shows by
        // default.
        context.wsdkVersion = "1.129";
        context.isNotificationsAvailable = true;
        settings.name = "anna";
        settings.mapLayer = MapLayerType::nexolt;
    }
    // Built anew at each call, so it reflects whatever the test has just changed in settings or
    // context.
    SettingsTable table() const { return buildSettingsTable(settings, false, context); }
    static std::vector<std::string> keys(const std::vector<SettingsViewModel>& rows)
    {
        std::vector<std::string> all;
        for (const auto& row : rows)
            all.push_back(row.key);
        return all;
    }
    // Returns a reference into the table passed in. When that table is a temporary, the result
    // must be copied or used up within the same statement, as the callers do.
    const std::vector<SettingsViewModel>& section(const SettingsTable& built, SettingsSectionKind kind) const
    {
        for (const auto& rows : built)
            if (settingsSectionKind(rows) == kind)
                return rows;
        // Static, so the reference stays valid after the call. A missing section thus reads as an
        // empty one.
        static const std::vector<SettingsViewModel> none;
        return none;
    }

    Localization texts;
    SettingsRowsContext context;
    Settings settings;
};

TEST_F(SettingsRowsTest, TheWholeTableInItsOrderWithItsHeaders)
{
    const auto built = table();
    // Stops here on another size, because the lines below index all seven sections.
    ASSERT_EQ(built.size(), 7u);
    EXPECT_EQ(keys(built[0]), std::vector<std::string>{"profile"});
    EXPECT_EQ(built[0][0].values, (std::vector<std::string>{"anna", texts.text("CLICK_CHANGE_ACCOUNT")}));
    // No "m_mt" here: the fixture's own layer has no traffic row.
    EXPECT_EQ(keys(built[1]), (std::vector<std::string>{"m_ml", "m_ui", "m_un", "m_gu", "m_ge", "zoomButtonsKey"}));
    EXPECT_EQ(keys(built[2]), (std::vector<std::string>{"notificationsKey", "ringtoneKey"}));
    EXPECT_EQ(keys(built[3]), std::vector<std::string>{"notificationsInHistory"});
    EXPECT_EQ(keys(built[4]), (std::vector<std::string>{"m_gia", "autoLock"}));
    EXPECT_EQ(keys(built[5]), std::vector<std::string>{"navigationMenu"});
    // Without the questions-and-answers screen only the guide is left in help.
    EXPECT_EQ(keys(built[6]), std::vector<std::string>{"viewDocumentation"});
    EXPECT_EQ(built[6][0].type, SettingsCellType::open);

    // One entry per section in the order of the table, so the same index reads both lists.
    const std::vector<std::pair<SettingsSectionKind, double>> looks{
        {SettingsSectionKind::profile, 0},  {SettingsSectionKind::maps, 35},  {SettingsSectionKind::notifications, 42},
        {SettingsSectionKind::history, 42}, {SettingsSectionKind::other, 42}, {SettingsSectionKind::navigationMenu, 24},
        {SettingsSectionKind::help, 24}};
    for (std::size_t i = 0; i < built.size(); ++i) {
        EXPECT_EQ(settingsSectionKind(built[i]), looks[i].first) << i;
        EXPECT_EQ(settingsHeaderHeight(looks[i].first), looks[i].second) << i;
    }
    EXPECT_EQ(settingsHeaderKey(SettingsSectionKind::other), "menu_title_other");
    // Help has no header text, which is told by an empty optional and not by an empty key.
    EXPECT_FALSE(settingsHeaderKey(SettingsSectionKind::help));
}

TEST_F(SettingsRowsTest, TheMapRowsFollowTheLayerTheKeyAndWhatCanDraw)
{
    struct Case {
        MapLayerType layer;
        bool keyAccepted;
        std::string shown;
        bool traffic;
    };
    // Satellite has traffic once the key is accepted, Yandex has it without a key, and the other
    // layers have none even with one. Apple's layer has no title, so its value is empty.
    const std::vector<Case> cases{
        {MapLayerType::apple, false, "", false},
        {MapLayerType::googleSatelite, false, "Google Satellite", false},
        {MapLayerType::googleSatelite, true, "Google Satellite", true},
        {MapLayerType::yandex, false, "Yandex", true},
        {MapLayerType::osm, true, "Open Street Map", false},
        {MapLayerType::nexolt, true, "Nexolt Maps", false},
    };
    for (const auto& each : cases) {
        settings.mapLayer = each.layer;
        context.isGoogleKeyAccepted = each.keyAccepted;
        // A copy, since the table it comes from is gone after this statement.
        const auto maps = section(table(), SettingsSectionKind::maps);
        ASSERT_FALSE(maps.empty());
        EXPECT_EQ(maps[0].currentValue, each.shown) << static_cast<int>(each.layer);
        // Six rows without traffic, seven with it.
        EXPECT_EQ(maps.size(), each.traffic ? 7u : 6u) << static_cast<int>(each.layer);
        EXPECT_EQ(maps[1].key == "m_mt", each.traffic) << static_cast<int>(each.layer);
        // Only the layers that can draw are offered: neither Apple's nor Yandex.
        EXPECT_EQ(maps[0].values, (std::vector<std::string>{"Nexolt Maps", "Open Street Map", "Google Defaults",
                                                            "Google Satellite", "Google Terrain", "Google Hybrid"}));
    }
    // A white-label build shows the own tiles under another title, and the list of values shrinks
    // with the offered layers.
    context.offeredLayers = {MapLayerType::nexolt};
    context.isWhitelabel = true;
    EXPECT_EQ(section(table(), SettingsSectionKind::maps)[0].values, std::vector<std::string>{"RidAZO"});
}

TEST_F(SettingsRowsTest, MapTitlesAndCodesGoBothWays)
{
    for (auto type : settingsMapTile::allCases) {
        // The title is made without the special flags and must lead back to the same type; the
        // code below must do likewise.
        EXPECT_EQ(settingsMapTile::fromTitle(settingsMapTile::title(type, false, false)), type);
        EXPECT_EQ(settingsMapTile::fromRawValue(settingsMapTile::rawValue(type)), type);
    }
    EXPECT_EQ(settingsMapTile::fromTitle("RidAZO"), SettingsMapTileType::nexolt);
    // A title that is not among the tiles falls to the own tiles, whereas an unknown code, checked
    // next, gives nothing.
    EXPECT_EQ(settingsMapTile::fromTitle("Apple"), SettingsMapTileType::nexolt);
    EXPECT_FALSE(settingsMapTile::fromRawValue("123321"));
    SettingsViewModel row;
    row.key = "m_ml";
    row.currentValue = "Open Street Map";
    // The map row is the one that is translated on saving: title to tile to code, here "12". Both
    // titles of the own tiles end as "11".
    EXPECT_EQ(valueToSave(row), "12");
    row.currentValue = "RidAZO";
    EXPECT_EQ(valueToSave(row), "11");
    // For another key the value passes through unchanged.
    row.key = "m_ui";
    row.currentValue = "1";
    EXPECT_EQ(valueToSave(row), "1");
}

TEST_F(SettingsRowsTest, TheSoundRowNeedsAServerAboveTheFirstThatKeepsASoundPerDevice)
{
    // The limit itself, "1.128", is still without the row and "1.129" has it. An empty version
    // counts as too old.
    for (const auto& [version, shown] : std::vector<std::pair<std::string, bool>>{
             {"1.100", false}, {"1.128", false}, {"1.129", true}, {"2.0", true}, {"", false}}) {
        context.wsdkVersion = version;
        EXPECT_EQ(section(table(), SettingsSectionKind::notifications).size(), shown ? 2u : 1u) << version;
    }
    // Off or unavailable, the sound cannot be chosen; unavailable, neither can the switch.
    settings.isNotifications = false;
    context.wsdkVersion = "2.0";
    auto rows = section(table(), SettingsSectionKind::notifications);
    EXPECT_TRUE(rows[0].isEnabled);
    EXPECT_FALSE(rows[1].isEnabled);
    settings.isNotifications = true;
    // Unavailable outweighs the stored "on": both rows are locked.
    context.isNotificationsAvailable = false;
    rows = section(table(), SettingsSectionKind::notifications);
    EXPECT_FALSE(rows[0].isEnabled);
    EXPECT_FALSE(rows[1].isEnabled);
    // The silent choice comes first and counts among the twelve.
    EXPECT_EQ(rows[1].values->size(), 12u);
    EXPECT_EQ(rows[1].values->front(), texts.text("notification_no_sound"));
}

TEST_F(SettingsRowsTest, AnOnPremiseServerOfVersionTwentyOneOrUnknownHasNoHistorySection)
{
    // The version rule is tested for a local server; the fixture's default table has its history
    // section without any version number.
    context.isLocal = true;
    for (const auto& [version, shown] :
         std::vector<std::pair<std::optional<int>, bool>>{{21, false}, {std::nullopt, false}, {22, true}}) {
        // An unknown version is treated like 21: no section.
        context.localVersionNumber = version;
        EXPECT_EQ(!section(table(), SettingsSectionKind::history).empty(), shown) << version.value_or(-1);
    }
    context.localVersionNumber = 21;
    // Without history the later sections move up by one, so index 3 now holds the section that
    // stood at 4. Code that relies on fixed positions would break here.
    EXPECT_EQ(settingsSectionKind(table()[3]), SettingsSectionKind::other);
}

TEST_F(SettingsRowsTest, TheQuestionsRowShowsWithItsScreenOrAsTheMailOfAWhiteLabelBuild)
{
    context.hasQuestionsAndAnswers = true;
    EXPECT_EQ(keys(section(table(), SettingsSectionKind::help)),
              (std::vector<std::string>{"faq", "viewDocumentation"}));
    // White label without the screen keeps the questions row but drops the guide, the reverse of a
    // normal build.
    context.hasQuestionsAndAnswers = false;
    context.isWhitelabel = true;
    EXPECT_EQ(keys(section(table(), SettingsSectionKind::help)), std::vector<std::string>{"faq"});
}

TEST_F(SettingsRowsTest, AutoLockTitlesReadBackAndOthersReadAsNothing)
{
    // Each title is made and read with the same texts, so the round trip must return the state it
    // began with.
    for (auto state : {AutoLockState::enabled, AutoLockState::disabled, AutoLockState::disabledWhileCharging})
        EXPECT_EQ(autoLockState(autoLockTitle(state, texts), texts), state);
    EXPECT_FALSE(autoLockState("Sometimes", texts));
    // Titles are matched in the language given, so the texts used for reading must be those the
    // title was written with.
    const auto spanish = test::appTexts("es");
    EXPECT_EQ(autoLockState(spanish.text("AUTOLOCK_CHARGING"), spanish), AutoLockState::disabledWhileCharging);
}

TEST_F(SettingsRowsTest, ChangesAreRowsOfOneKeyWhoseSavedValuesDiffer)
{
    const auto before = table();
    auto now = before;
    EXPECT_TRUE(settingsChanges(before, now).empty());
    // The own tiles under their other title are the same layer.
    auto map = now[1][0];
    // Both titles of the own tiles save as "11", and it is the saved values that are compared, so
    // this is no change.
    map.currentValue = "RidAZO";
    updateSettingsRow(now, map);
    EXPECT_TRUE(settingsChanges(before, now).empty());
    map.currentValue = "Yandex";
    updateSettingsRow(now, map);
    auto zoom = now[1].back();
    zoom.currentValue = "1";
    updateSettingsRow(now, zoom);
    // A row on one side only is no change.
    removeSettingsRow(now, now[3][0]);
    // Changes come in table order and carry codes: "Yandex" is saved as "13".
    EXPECT_EQ(settingsChanges(before, now),
              (std::vector<std::pair<std::string, std::string>>{{"m_ml", "13"}, {"zoomButtonsKey", "1"}}));
}

TEST_F(SettingsRowsTest, EditsByKeyChangeNothingForAnUnknownKeyOrPlace)
{
    auto built = table();
    const auto before = built;
    // A key no row has, so update and remove find nothing to act on.
    SettingsViewModel stranger;
    stranger.key = "nobody";
    EXPECT_FALSE(updateSettingsRow(built, stranger));
    EXPECT_FALSE(removeSettingsRow(built, stranger));
    // Section 0 holds one row, so places 0 and 1 are allowed and 2 would leave a gap. Section 9 is
    // beyond the seven shown.
    EXPECT_FALSE(insertSettingsRow(built, stranger, {0, 2}));
    EXPECT_FALSE(insertSettingsRow(built, stranger, {9, 0}));
    EXPECT_EQ(built, before);
    // A place equal to the row count appends.
    EXPECT_TRUE(insertSettingsRow(built, stranger, {0, 1}));
    EXPECT_EQ(findSettingsRow(built, "nobody")->row, 1);
}

TEST_F(SettingsRowsTest, ARebuiltSectionKeepsTheShownValuesAndNeverReadsPastThem)
{
    // Starts from a section with the push switch alone, so that the rebuilt one is longer than the
    // shown one.
    context.wsdkVersion = "1.100";
    auto shown = table();
    auto push = shown[2][0];
    push.currentValue = "1";
    updateSettingsRow(shown, push);
    // The new section has a row more than the shown one: it keeps its own value.
    context.wsdkVersion = "2.0";
    context.isNotificationsAvailable = false;
    // The stored value is off while the screen shows "1"; the shown value has to win, since the
    // user may not have saved it yet.
    settings.isNotifications = false;
    EXPECT_TRUE(updateSettingsSection(shown, {{2, notificationsSection(settings, context)}}));
    ASSERT_EQ(shown[2].size(), 2u);
    // The value comes from the screen, but whether the row can be used comes from the new section.
    EXPECT_EQ(shown[2][0].currentValue, "1");
    EXPECT_FALSE(shown[2][0].isEnabled);
    EXPECT_EQ(shown[2][1].currentValue, "Arpeggio");
    // Two entries, or a section that is not shown, are passed over.
    const auto before = shown;
    // An update carries exactly one section; with two, neither is applied.
    EXPECT_FALSE(updateSettingsSection(shown, {{1, {}}, {2, {}}}));
    EXPECT_FALSE(updateSettingsSection(shown, {{12, {}}}));
    EXPECT_EQ(shown, before);
}

} // namespace

namespace {

TEST(SettingsRoutesTest, TheGuideIsInTheFirstLanguageItHasAndTheMailCarriesItsPartsEncoded)
{
    // The part before the region decides, in any case: "es-MX" gives "es" and "RU" gives "ru". The
    // first language alone counts, so "de-DE" followed by "ru" falls back to "en". So do an empty
    // list and a code too short to be a language.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"es-MX", "en"}, "es"}, {{"de-DE", "ru"}, "en"}, {{"RU"}, "ru"}, {{}, "en"}, {{"e"}, "en"}};
    for (const auto& [languages, code] : cases)
        EXPECT_EQ(userGuideLanguage(languages), code) << (languages.empty() ? "" : languages.front());
    EXPECT_EQ(userGuideAddress("https://help.example/app/", {"ru-RU"}),
              "https://help.example/app/ru/user-guide/introduction");

    // The name contains spaces and "&" so that the address below shows what encoding does to them.
    const auto mail = feedbackMail("support@example.org", "Nexolt Fleet", "Debian 12", "0.1.0", "anna & co");
    EXPECT_EQ(mail.subject, "Nexolt Fleet Linux");
    // Opens with blank lines, which leave room for the user's own text above the details.
    EXPECT_EQ(mail.body,
              "\n\n\n---------------\nLinux version - Debian 12\napp version - 0.1.0\nuser name - anna & co\n"
              "---------------");
    const auto address = mailtoAddress(mail);
    // rfind from position 0 finds a match at the very start or not at all, so this tests the
    // beginning of the address.
    EXPECT_EQ(address.rfind("mailto:support@example.org?subject=Nexolt%20Fleet%20Linux&body=", 0), 0u) << address;
    EXPECT_NE(address.find("anna%20%26%20co"), std::string::npos) << "a user's name cannot add a part: " << address;
}

} // namespace
