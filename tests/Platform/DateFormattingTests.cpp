/*
 * Checks the date, clock and duration text helpers against fixed strings, and the string tables
 * that supply the duration words. Times are seconds since 1970, read at GMT whatever zone the
 * device is in. Tests that depend on device defaults hold a DeviceSettings for a scope; it swaps
 * ICU's process-wide time zone and locale and then puts them back, so two such scopes must not
 * overlap on different threads.
 */
#include "BuildPaths.hpp"
#include "Platform/DateFormatting.hpp"

#include "Base/Json.hpp"
#include "Platform/Localization.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <vector>

#include <unicode/locid.h>
#include <unicode/timezone.h>

namespace fleet {
namespace {

// Runs the body with the device in another time zone and locale, then restores both.
class DeviceSettings {
public:
    // createDefault hands over a copy that the caller owns; it is kept so the destructor can put
    // the zone back.
    DeviceSettings(const char* zone, const char* locale)
        : zone_(icu::TimeZone::createDefault()), locale_(icu::Locale::getDefault())
    {
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(locale), status);
    }
    ~DeviceSettings()
    {
        // Ownership of zone_ passes to ICU here, so the object must neither use nor delete it
        // afterwards.
        icu::TimeZone::adoptDefault(zone_);
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(locale_, status);
    }

private:
    icu::TimeZone* zone_;
    icu::Locale locale_;
};

TEST(DateFormatting, FormatsAtGmtInEveryDeviceZone)
{
    for (const char* zone : {"Pacific/Kiritimati", "America/Los_Angeles", "Asia/Kolkata", "Etc/GMT"}) {
        DeviceSettings device(zone, "en_US");
        // Second 0 is still 16:00 on 31.12.1969 in Los Angeles, so formatting in the device zone
        // would fail here.
        EXPECT_EQ(dateString(0, "dd.MM.yyyy", "en"), "01.01.1970") << zone;
        EXPECT_EQ(dateString(86399, "HH:mm:ss", "en"), "23:59:59") << zone;
    }
    EXPECT_EQ(dateString(1'700'000'000 + 0.75, "yyyy-MM-dd HH:mm:ss", "en"), "2023-11-14 22:13:20");
}

TEST(DateFormatting, MonthNamesFollowTheGivenLanguage)
{
    const double march = 1'710'000'000;                                                                   // 2024-03-09
    EXPECT_EQ(dateString(march, "d MMMM yyyy", "ru"), "9 \xD0\xBC\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0 2024"); // марта
    EXPECT_EQ(dateString(march, "d MMMM yyyy", "en"), "9 March 2024");
    // The literal is split because a hex escape takes as many hex digits as follow: joined, the
    // last one would swallow the b, a and d of "bado".
    EXPECT_EQ(dateString(march, "EEEE", "es"), "s\xC3\xA1"
                                               "bado");
    EXPECT_EQ(dateString(march, "MMM d, yyyy", "en"), "Mar 9, 2024");
    EXPECT_EQ(dateString(13 * 3600, "hh:mm a", "en"), "01:00 PM");
}

// A formatter made once writes clock patterns itself where it can; every time of a day and
// around it must read as ICU writes it, in languages with other digits and day periods too.
TEST(DateFormatting, FormatterMadeOnceWritesWhatIcuWrites)
{
    // -1 is 23:59:59 on 31 December 1969 and the last value is 18:59:53 on the 30th, so the time
    // within a day must not come out negative.
    const std::vector<double> times = {0,         59,
                                       3599.5,    12 * 3600 - 1,
                                       12 * 3600, 13 * 3600 + 61,
                                       86399,     1'700'000'000 + 0.75,
                                       -1,        -86400 - 3600 * 5 - 7};
    for (const char* format : {"HH:mm", "hh:mm a", "h:mm a", "HH:mm:ss", "H.mm", "dd.MM HH:mm", "'at' HH:mm"}) {
        for (const char* language : {"en", "ru", "ar", "fa", "ko", "bn", "zh"}) {
            const DateFormatter formatter(format, language);
            for (const double time : times) {
                EXPECT_EQ(formatter.string(time), dateString(time, format, language))
                    << format << " in " << language << " at " << time;
            }
        }
    }
    // The loop proves agreement between the two ways; these lines pin the text itself.
    EXPECT_EQ(DateFormatter("hh:mm a", "en").string(13 * 3600 + 5 * 60), "01:05 PM");
    EXPECT_EQ(DateFormatter("H:mm", "en").string(9 * 3600 + 5 * 60), "9:05");
}

TEST(DateFormattingPlain, SameDayAtGmt)
{
    DeviceSettings device("Asia/Tokyo", "ja_JP");
    // In Tokyo both moments fall on 2 January, at 08:59:59 and 09:00:00, so a comparison in the
    // device zone would call them the same day.
    EXPECT_FALSE(isSameDay(86399, 86400));
    EXPECT_TRUE(isSameDay(0, 86399));
    EXPECT_TRUE(isSameDay(86400 * 3 + 5, 86400 * 3 + 86000));
    // Plain integer division would put both in day 0, since -1 / 86400 is 0; the day has to be
    // rounded down.
    EXPECT_FALSE(isSameDay(-1, 0));
}

TEST(DateFormattingPlain, TwelveHourClockFollowsTheDeviceLocale)
{
    {
        DeviceSettings device("Etc/GMT", "en_US");
        EXPECT_TRUE(uses12HourClock());
    }
    {
        DeviceSettings device("Etc/GMT", "de_DE");
        EXPECT_FALSE(uses12HourClock());
    }
    {
        DeviceSettings device("Etc/GMT", "ru_RU");
        EXPECT_FALSE(uses12HourClock());
    }
}

TEST(DateFormattingPlain, Durations)
{
    const DurationWords english{"h", "min", "s"};
    struct Case {
        double seconds;
        const char* text;
    };
    // From an hour up the text has hours and minutes, below that minutes, and below a minute
    // seconds. Smaller parts are dropped, not rounded: 3725 is 3600 + 2 * 60 + 5, and the 5 does
    // not appear. Hours do not roll over into days, so 90061 gives 25h.
    const Case cases[] = {
        {3725, "1h 2min"}, {125, "2min"}, {3600, "1h 0min"},   {36000 + 540, "10h 9min"}, {59, "59s"},
        {0, "0s"},         {5.9, "5s"},   {90061, "25h 1min"}, {-125, "-2min"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(durationString(c.seconds, english), c.text) << c.seconds;
    EXPECT_EQ(durationString(std::nan(""), english), "0s");
    // 1e300 fits no integer type, so it must be caught before any conversion to one.
    EXPECT_EQ(durationString(1e300, english), "0s");
    EXPECT_EQ(durationString(3725, {"\xD1\x87", "\xD0\xBC\xD0\xB8\xD0\xBD", "\xD1\x81"}),
              "1\xD1\x87 2\xD0\xBC\xD0\xB8\xD0\xBD");
}

TEST(DateFormattingPlain, StripLeadingZero)
{
    EXPECT_EQ(stripLeadingZero("05"), "5");
    EXPECT_EQ(stripLeadingZero("00"), "0");
    EXPECT_EQ(stripLeadingZero("0"), "0");
    EXPECT_EQ(stripLeadingZero("10"), "10");
    EXPECT_EQ(stripLeadingZero(""), "");
}

TEST(DateFormattingPlain, DeviceOffsetIsTheLocalClocksOffsetFromGmt)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(deviceGmtOffset(), static_cast<double>(local.tm_gmtoff));
}

} // namespace
} // namespace fleet

namespace fleet {
namespace {

TEST(DateFormattingPlain, DurationWordsComeFromTheStringTables)
{
    const std::filesystem::path strings = fleet::build::sourceFolder() / "Config" / "Strings";
    EXPECT_EQ(durationString(3725, Localization(strings, "en")), "1h 2min");
    const Localization russian(strings, "ru");
    EXPECT_EQ(durationString(3725, russian), "1\xD1\x87 2\xD0\xBC\xD0\xB8\xD0\xBD"); // 1ч 2мин
    EXPECT_EQ(durationString(42, russian), "42\xD1\x81");
}

// Every language has a text for every key of the English table, and no key of its own.
TEST(StringTables, EveryLanguageHasEveryKey)
{
    const std::filesystem::path strings = fleet::build::sourceFolder() / "Config" / "Strings";
    const auto read = [&](const std::string& code) {
        std::ifstream file(strings / (code + ".json"));
        return Json::parse(file);
    };
    const Json english = read("en");
    for (const char* code : {"ru", "es"}) {
        const Json table = read(code);
        for (const auto& [key, text] : english.items()) {
            // Ends the test at a missing key, so table[key] below is reached with a key that
            // exists.
            ASSERT_TRUE(table.contains(key)) << code << " lacks " << key;
            EXPECT_TRUE(table[key].is_string() && !table[key].get<std::string>().empty()) << code << " " << key;
        }
        // With each English key found above, an equal count leaves no room for an extra one.
        EXPECT_EQ(table.size(), english.size()) << code;
    }
}

} // namespace
} // namespace fleet
