#include "Session/LocalVersion.hpp"

#include <gtest/gtest.h>

using namespace fleet;

namespace {
// 00:00 GMT on the first of a month.
double firstOf(int year, int month)
{
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = 1;
    return static_cast<double>(timegm(&parts));
}
} // namespace

TEST(LocalVersion, FamilyFollowsTheBuildNumber)
{
    const struct {
        const char* wsdk;
        std::optional<LocalVersion> expected;
    } cases[] = {
        {"2.0.25", LocalVersion::local1504(false)},
        {"2.0.26", LocalVersion::local1604(false)},
        {"2.0.87", LocalVersion::local1604(false)},
        {"2.0.88", LocalVersion::local("local_1704", false)},
        {"1.129", LocalVersion::local("local_1704", false)},
        {"1.130", LocalVersion::local("local_1804", false)},
        {"1.238", LocalVersion::local("local_1904", false)},
        {"1.239", std::nullopt},
        {"1.387", std::nullopt},
        {"388", LocalVersion::local("local_2204", false)},
        {"2.0.", LocalVersion::local1504(false)},
        {"", std::nullopt},
        {".", std::nullopt},
        {"2.0.1a", std::nullopt},
        {"2.-1", std::nullopt},
        {"2.+30", LocalVersion::local1604(false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wsdk);
        EXPECT_EQ(LocalVersion::fromWsdkVersion(c.wsdk), c.expected);
    }
}

TEST(LocalVersion, NumbersDatesAndDescription)
{
    const struct {
        LocalVersion version;
        std::string description;
        std::optional<int> number;
        std::optional<int> month;
        std::optional<double> alert;
        std::optional<double> block;
    } cases[] = {
        {LocalVersion::local1504(false), "", 16, 8, firstOf(2019, 9), firstOf(2020, 3)},
        {LocalVersion::local1604(true), "1604", 16, 8, firstOf(2019, 9), firstOf(2020, 3)},
        {LocalVersion::local("local_1704", false), "", 17, 4, firstOf(2020, 5), firstOf(2020, 11)},
        {LocalVersion::local("local_1904", true), "1904", 19, 4, firstOf(2022, 5), firstOf(2022, 11)},
        {LocalVersion::local("local_2204", false), "", 22, 4, firstOf(2025, 5), firstOf(2025, 11)},
        {LocalVersion::local("local_1904_beta", true), "beta", 19, 4, firstOf(2022, 5), firstOf(2022, 11)},
        {LocalVersion::local("1904", true), "1904", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        // The year is 2000 + number + 3 also where the sum has one digit or
        // three.
        {LocalVersion::local("local_0504", true), "0504", 5, 4, firstOf(2008, 5), firstOf(2008, 11)},
        {LocalVersion::local("local_9704", true), "9704", 97, 4, firstOf(2100, 5), firstOf(2100, 11)},
        {LocalVersion::local("local_1912", true), "1912", 19, 12, firstOf(2023, 1), firstOf(2023, 7)},
        {LocalVersion::local("local_1x04", true), "1x04", std::nullopt, 4, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version.name + c.description);
        EXPECT_EQ(c.version.description(), c.description);
        EXPECT_EQ(c.version.versionNumber(), c.number);
        EXPECT_EQ(c.version.versionMonth(), c.month);
        EXPECT_EQ(c.version.alertDate(), c.alert);
        EXPECT_EQ(c.version.blockDate(), c.block);
    }
}

TEST(LocalVersion, NoticesFollowTheDeviceLanguageAndTheDateTheAppLanguage)
{
    const auto version = LocalVersion::local("local_1904", true);
    EXPECT_EQ(version.unsupportedSoonText("en-US", "en"), "The app will stop supporting your version of the monitoring "
                                                          "system on November 1, 2022");
    EXPECT_EQ(version.unsupportedSoonText("ru-RU", "en"), "Приложение перестанет поддерживать вашу версию системы "
                                                          "мониторинга с November 1, 2022");
    EXPECT_EQ(version.unsupportedSoonText("es-419", "en"),
              "La aplicación deja de soportar su versión del sistema de rastreo "
              "satelital a partir del November 1, 2022.");
    const auto russianMonth = version.unsupportedSoonText("en", "ru");
    ASSERT_TRUE(russianMonth);
    EXPECT_EQ(russianMonth->rfind("The app will stop supporting your version of "
                                  "the monitoring system on ",
                                  0),
              0u);
    EXPECT_EQ(russianMonth->find("November"), std::string::npos);
    EXPECT_EQ(LocalVersion::local("1904", true).unsupportedSoonText("en", "en"), std::nullopt);

    EXPECT_EQ(LocalVersion::unsupportedText("uk-UA"), "Your version of the monitoring system is not supported by the "
                                                      "application.");
    EXPECT_EQ(LocalVersion::unsupportedText("pt-BR"), "Your version of the monitoring system is not supported by the "
                                                      "application.");
    EXPECT_EQ(LocalVersion::unsupportedText("ru"), "Приложение не поддерживает вашу версию системы мониторинга.");
    EXPECT_EQ(LocalVersion::unsupportedText("es"),
              "La aplicación no soporta su versión del sistema de rastreo satelital.");
}
