/*
 * Drives a LanguageManager over a UserDefaults file in a new folder and judges it by the stored
 * keys, because the setup leaves its decision there. One test runs the setup from several starting
 * states, the other skips it and edits the keys by hand to see when a change is reported.
 */
#include "App/LanguageManager.hpp"
#include "Platform/UserDefaults.hpp"
#include "Session/SessionTestSupport.hpp"

#include <gtest/gtest.h>

using namespace fleet;
using namespace fleet::test;

TEST(LanguageManager, ChosenLanguageWinsThenTheOfferedDeviceLanguageThenEnglish)
{
    // The offered list limits the device language but not a stored choice: device pt falls back to
    // en, while a chosen pt stays pt.
    const struct {
        std::optional<std::string> chosen;
        std::optional<std::string> device;
        std::string expected;
    } cases[] = {
        {std::nullopt, "ru", "ru"}, {std::nullopt, "pt", "en"}, {std::nullopt, std::nullopt, "en"},
        {"es", "ru", "es"},         {"pt", "ru", "pt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        SessionFolder folder;
        UserDefaults defaults(folder.path / "defaults.json");
        if (c.chosen)
            defaults.set(LanguageManager::settingsLanguageKey, *c.chosen);
        LanguageManager manager(defaults, {"en", "ru", "es"});
        manager.languageSetup(c.device);
        EXPECT_EQ(defaults.string(LanguageManager::currentLanguageKey), c.expected);
        EXPECT_EQ(defaults.string(LanguageManager::settingsLanguageKey), c.expected);
        EXPECT_EQ(defaults.object(LanguageManager::preferredLanguagesKey), Json::array({c.expected}));
        EXPECT_TRUE(manager.isLanguageUnchanged());
    }
}

TEST(LanguageManager, ChangedChoiceIsNoticed)
{
    SessionFolder folder;
    UserDefaults defaults(folder.path / "defaults.json");
    LanguageManager manager(defaults, {"en"});
    EXPECT_TRUE(manager.isLanguageUnchanged());
    // With neither key set the two agreed; one key alone already counts as a change.
    defaults.set(LanguageManager::currentLanguageKey, "en");
    EXPECT_FALSE(manager.isLanguageUnchanged());
    defaults.set(LanguageManager::settingsLanguageKey, "ru");
    EXPECT_FALSE(manager.isLanguageUnchanged());
    defaults.set(LanguageManager::settingsLanguageKey, 5);
    EXPECT_FALSE(manager.isLanguageUnchanged());
    defaults.remove(LanguageManager::currentLanguageKey);
    EXPECT_TRUE(manager.isLanguageUnchanged()); // a value that is no text counts as absent
}
