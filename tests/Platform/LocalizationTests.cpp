/*
 * Checks the lookup of interface texts by key: first in the chosen language's table, then in the
 * English one, and last the key itself. The fixture writes two small tables into a temporary
 * folder and catches the log in memory, so a test can see both the text returned and whether the
 * fallback to English left a debug line. The last test reads the app's own English table instead.
 */
#include "Base/Json.hpp"
#include "Platform/Localization.hpp"

#include <gtest/gtest.h>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <fstream>

#include <unistd.h>

using namespace fleet;

namespace {

// Sets up the folder and the logger anew for each test. The default logger is global to the
// process, so the destructor has to put the previous one back.
class LocalizationTest : public ::testing::Test {
protected:
    LocalizationTest()
        : folder(std::filesystem::temp_directory_path() / ("fleet-l10n-" + std::to_string(::getpid()))),
          lines(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16))
    {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "en.json") << R"({"OK":"OK","TITLE":"Units","ONLY_EN":"English only",
            "SAME":"Same","EMPTY_IN_DE":"Filled","KEY_AS_TEXT":"Real text"})";
        std::ofstream(folder / "de.json") << R"({"OK":"OK","TITLE":"Objekte","SAME":"Same","EMPTY_IN_DE":"",
            "KEY_AS_TEXT":"KEY_AS_TEXT","BAD":5})";
        previous = spdlog::default_logger();
        auto logger = std::make_shared<spdlog::logger>("test", lines);
        // A new spdlog logger starts at the info level, which would drop the debug lines counted
        // here.
        logger->set_level(spdlog::level::debug);
        spdlog::set_default_logger(logger);
    }
    ~LocalizationTest() override
    {
        spdlog::set_default_logger(previous);
        std::filesystem::remove_all(folder);
    }

    // The sink keeps the last 16 lines, so the count stops growing there; a test that compares
    // counts must log fewer than that.
    std::size_t debugLines() { return lines->last_formatted().size(); }

    std::filesystem::path folder;
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> lines;
    std::shared_ptr<spdlog::logger> previous;
};

} // namespace

TEST_F(LocalizationTest, LooksUpTheAppLanguageThenEnglishThenTheKey)
{
    const Localization german(folder, "de");
    EXPECT_EQ(german.languageCode(), "de");
    struct Case {
        const char* key;
        const char* text;
        bool debugLine;
    };
    // A debug line is expected just where English fills in for German: the key is absent, its text
    // is empty, or its text is merely the key. A text equal to the English one, like SAME, is a
    // proper translation, and a key found nowhere comes back without a line.
    const std::vector<Case> cases = {
        {"TITLE", "Objekte", false}, {"ONLY_EN", "English only", true}, {"MISSING", "MISSING", false},
        {"SAME", "Same", false},     {"EMPTY_IN_DE", "Filled", true},   {"KEY_AS_TEXT", "Real text", true},
        {"OK", "OK", false},
    };
    for (const auto& c : cases) {
        const auto before = debugLines();
        EXPECT_EQ(german.text(c.key), c.text) << c.key;
        EXPECT_EQ(debugLines() > before, c.debugLine) << c.key;
    }
    // The German value is the number 5 and English has no such key, so neither table has a text to
    // give.
    EXPECT_EQ(german.text("BAD"), "BAD");
}

TEST_F(LocalizationTest, UnknownOrUnsafeLanguagesFallBackToEnglish)
{
    // Codes with path parts are treated like a language without a table, even where they mention
    // de.
    for (const char* code : {"fr", "", "../de", "de/../de"}) {
        const Localization fallback(folder, code);
        EXPECT_EQ(fallback.languageCode(), "en") << code;
        const auto before = debugLines();
        EXPECT_EQ(fallback.text("TITLE"), "Units");
        // English is the chosen language here, so finding its text is no fallback and logs
        // nothing.
        EXPECT_EQ(debugLines(), before);
    }
}

// Two tables side by side, as a test and the app may hold them: each serves its own texts.
TEST_F(LocalizationTest, EachTableServesItsOwnLanguage)
{
    const Localization german(folder, "de");
    const Localization app(Localization::defaultStringsFolder(), "en");
    EXPECT_EQ(german.text("TITLE"), "Objekte");
    EXPECT_EQ(app.text("NO_CONNECTION"), "No internet connection");
    EXPECT_EQ(german.text("NO_CONNECTION"), "NO_CONNECTION"); // its folder has no such key
}

TEST(AppStrings, EnglishTableIsAFlatObjectOfTexts)
{
    std::ifstream stream(Localization::defaultStringsFolder() / "en.json");
    // With exceptions off, a missing or malformed file gives a discarded value, which fails the
    // check for an object below.
    const auto table = fleet::Json::parse(stream, nullptr, false);
    ASSERT_TRUE(table.is_object());
    for (const auto& [key, value] : table.items())
        EXPECT_TRUE(value.is_string() && !value.template get<std::string>().empty()) << key;
}
