// Every row the settings tab can show reads as a title, in each language of the app: it starts
// with a capital letter, as the rows beside it do.
#include "../AppTexts.hpp"

#include "Settings/SettingsRows.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

// The first character's code point, read from UTF-8.
char32_t firstCodePoint(const std::string& text)
{
    if (text.empty())
        return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (byte(0) < 0x80)
        return byte(0);
    if ((byte(0) & 0xE0) == 0xC0 && text.size() >= 2)
        return (char32_t(byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    if ((byte(0) & 0xF0) == 0xE0 && text.size() >= 3)
        return (char32_t(byte(0) & 0x0F) << 12) | (char32_t(byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    return 0;
}

// A capital of the app's scripts: Latin (with its accented capitals) or Cyrillic.
bool isCapital(char32_t c)
{
    return (c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x400 && c <= 0x42F);
}

TEST(SettingsRowTitles, EveryRowTitleStartsWithACapitalInEachLanguage)
{
    for (const char* language : {"en", "ru", "es"}) {
        const Localization texts = test::appTexts(language);
        SettingsRowsContext context;
        context.texts = &texts;
        context.offeredLayers = {MapLayerType::nexolt, MapLayerType::osm};
        context.wsdkVersion = "1.129";
        context.isNotificationsAvailable = true;
        context.hasQuestionsAndAnswers = true;
        Settings settings;
        settings.name = "anna";
        for (const auto& section : buildSettingsTable(settings, true, context))
            for (const auto& row : section) {
                // The profile card shows the user's own name, not a title.
                if (row.key == settingsKey::profile)
                    continue;
                EXPECT_TRUE(isCapital(firstCodePoint(row.title))) << language << " " << row.key << ": " << row.title;
            }
    }
}

} // namespace
} // namespace fleet
