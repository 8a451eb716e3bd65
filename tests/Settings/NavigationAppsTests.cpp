/*
 * Checks the links offered for driving to a point and for viewing it in Street View.
 * NavigationApps gets its web hosts and a function that returns the URL schemes the desktop can
 * open, so the tests need no real handlers. navigationURLs turns these and a coordinate into an
 * ordered list, while url builds the address for one given app. The last test switches the whole
 * process to another number format, and the helper class puts it back afterwards.
 */
#include "Settings/NavigationApps.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace fleet;

namespace {

const NavigationApps::WebHosts hosts{"maps.apple.com", "www.google.com"};

std::vector<std::string> titles(const std::vector<NavigationAppLink>& links)
{
    std::vector<std::string> found;
    for (const auto& link : links)
        found.push_back(link.title);
    return found;
}

// Switches the process to a locale that writes a decimal comma, as a desktop set to German
// does, and back at the end. The locale is compiled into a folder of the test's own when the
// system does not have it.
class DecimalCommaLocale {
public:
    DecimalCommaLocale()
    {
        // setlocale returns null when the system lacks the locale. If it is there, folder_ stays
        // empty and the destructor has nothing to delete.
        if (std::setlocale(LC_ALL, "de_DE.UTF-8"))
            return;
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        folder_ = std::filesystem::temp_directory_path() / ("fleet-locale-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + (folder_ / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        // LOCPATH has to be set before setlocale is tried again, because that is where the C
        // library looks for the freshly compiled locale. If the command fails, the old locale
        // stays and isActive tells the test so.
        if (std::system(command.c_str()) == 0) {
            ::setenv("LOCPATH", folder_.c_str(), 1);
            std::setlocale(LC_ALL, "de_DE.UTF-8");
        }
    }
    ~DecimalCommaLocale()
    {
        // "C" is the locale a program starts with, so later tests format numbers as before.
        std::setlocale(LC_ALL, "C");
        ::unsetenv("LOCPATH");
        // With an error code, remove_all reports a failed removal without throwing, which a
        // destructor must not do.
        std::error_code ignored;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ignored);
    }
    // Whether "%f" now writes a comma.
    static bool isActive()
    {
        // Tests the effect on formatting and not the result of setlocale, so it holds whichever
        // way the locale was found.
        char text[32];
        std::snprintf(text, sizeof text, "%f", 1.5);
        return std::string(text) == "1,500000";
    }

private:
    std::filesystem::path folder_;
};

} // namespace

TEST(NavigationApps, OffersWebAddressesAndTheAppsTheDesktopHasHandlersFor)
{
    struct Case {
        const char* name;
        std::set<std::string> schemes;
        std::vector<std::string> titles;
        const char* streetView;
    };
    const std::string web = "https://www.google.com/maps/@?api=1&map_action=pano&viewpoint=55.750000,37.620000";
    // The order of the links is fixed, with Apple Maps first and Street View last. Both are
    // offered without a handler, and the comgooglemaps scheme moves Street View from the web
    // address to the app. A scheme that belongs to no listed app, such as mailto, adds nothing.
    const Case cases[] = {
        {"no handlers", {}, {"Apple Maps", "Street View"}, web.c_str()},
        {"a handler for one app", {"waze"}, {"Apple Maps", "Waze", "Street View"}, web.c_str()},
        {"the Google Maps app also takes Street View",
         {"comgooglemaps"},
         {"Apple Maps", "Google Maps", "Street View"},
         "comgooglemaps://?center=55.750000,37.620000&mapmode=streetview"},
        {"every app",
         {"comgooglemaps", "yandexmaps", "yandexnavi", "igomyway", "waze", "mailto"},
         {"Apple Maps", "Google Maps", "Yandex.Maps", "Yandex.Navigator", "iGO", "Waze", "Street View"},
         "comgooglemaps://?center=55.750000,37.620000&mapmode=streetview"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const NavigationApps apps(hosts, [&] { return c.schemes; });
        const auto links = apps.navigationURLs(55.75, 37.62);
        EXPECT_EQ(titles(links), c.titles);
        // front() and back() on an empty vector are undefined, so the test stops here if there are
        // no links.
        ASSERT_FALSE(links.empty());
        EXPECT_EQ(links.front().url, "http://maps.apple.com/?daddr=55.750000,37.620000");
        EXPECT_EQ(links.back().url, c.streetView);
    }
}

TEST(NavigationApps, EachAppGetsTheDestinationLatitudeFirstWithSixDecimals)
{
    // No source of schemes is given: url builds an app's address without asking whether the
    // desktop could open it.
    const NavigationApps apps(hosts, {});
    const std::pair<AppNames, const char*> expected[] = {
        {AppNames::appleMapsName, "http://maps.apple.com/?daddr=-33.868800,151.209300"},
        {AppNames::googleMapsName,
         "comgooglemaps://?saddr=&daddr=-33.868800,151.209300&directionsmode=driving&mapmode=standard"},
        {AppNames::yandexMapsName, "yandexmaps://build_route_on_map?lat_to=-33.868800&lon_to=151.209300"},
        {AppNames::yandexNaviMapsName, "yandexnavi://build_route_on_map?lat_to=-33.868800&lon_to=151.209300"},
        {AppNames::igoMapsName, "igomyway://G-33.868800;151.209300"},
        {AppNames::wazeMapsName, "waze://?ll=-33.868800,151.209300&navigate=yes"},
        {AppNames::streetViewMapsName, "comgooglemaps://?center=-33.868800,151.209300&mapmode=streetview"},
    };
    for (const auto& [app, url] : expected)
        EXPECT_EQ(apps.url(app, -33.8688, 151.2093), url) << rawValue(app);
    // Six decimals are rounded, not cut: 0.0000004 becomes 0.000000 and -0.0000006 becomes
    // -0.000001. Neither may appear with an exponent.
    EXPECT_EQ(apps.url(AppNames::wazeMapsName, 0.0000004, -0.0000006), "waze://?ll=0.000000,-0.000001&navigate=yes");

    // A place off the globe has no route; a build without the web hosts has no web links.
    EXPECT_TRUE(apps.navigationURLs(91, 0).empty());
    // Every ordered comparison with NaN is false, so a test for "greater than 90" alone would let
    // it through.
    EXPECT_TRUE(apps.navigationURLs(std::nan(""), 10).empty());
    EXPECT_TRUE(NavigationApps({}, {}).navigationURLs(55.75, 37.62).empty());
}

TEST(NavigationApps, ADecimalCommaLocaleLeavesTheAddressesAlone)
{
    // Has to exist before the links are built. Its destructor restores the locale on each way out,
    // including the skip and a failed ASSERT.
    DecimalCommaLocale german;
    if (!DecimalCommaLocale::isActive())
        GTEST_SKIP() << "no locale with a decimal comma could be made here";
    const NavigationApps apps(hosts, [] { return std::set<std::string>{"waze"}; });
    const auto links = apps.navigationURLs(55.75, 37.62);
    ASSERT_EQ(titles(links), (std::vector<std::string>{"Apple Maps", "Waze", "Street View"}));
    // With the locale's comma the point would read 55,750000,37,620000, and latitude and longitude
    // could no longer be told apart.
    EXPECT_EQ(links[1].url, "waze://?ll=55.750000,37.620000&navigate=yes");
}
