// The status tab's geofence rows are reused when the counts come again: a row that shows
// another geofence by the time an icon download ends keeps what it shows now.
#include "Commons/Views/ViewsTestSupport.hpp"

#include "Dashboard/Views/DashboardViewController.hpp"

#include <gtest/gtest.h>

#include <map>

namespace fleet {
namespace {

struct SilentOutput final : DashboardViewOutput {
    void viewIsReady() override {}
    void viewWillAppear() override {}
    void viewDidDisappear() override {}
    void didSelectCategory(const DashboardCategoryInfo&) override {}
    void didSelectGeofences() override {}
};

// The eight tiles and one geofence.
std::vector<DashboardCategoryInfo> withGeofence(const std::string& name, std::optional<std::string> imagePath)
{
    std::vector<DashboardCategoryInfo> info(8);
    for (std::size_t i = 0; i < info.size(); ++i)
        info[i].name = "Tile " + std::to_string(i);
    DashboardCategoryInfo geofence;
    geofence.name = name;
    geofence.count = 3;
    geofence.colorState = DashboardColorState::geofences;
    geofence.imagePath = std::move(imagePath);
    info.push_back(geofence);
    return info;
}

QImage filled(QColor colour)
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// How many pixels of the row are drawn in the colour.
int pixelsOf(QWidget& row, QColor colour)
{
    const QImage shown = row.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            count += shown.pixelColor(x, y) == colour ? 1 : 0;
    return count;
}

TEST(DashboardRowIcons, AReusedRowNeverTakesTheIconOfTheGeofenceItShowedBefore)
{
    test::setUpViews();
    const Localization texts{Localization::defaultStringsFolder(), "en"};
    // Downloads end when the test says so.
    std::map<std::string, std::function<void(QImage)>> downloads;
    DashboardImages images;
    images.geofenceAddress = [](const std::string& path) {
        return std::optional<std::string>("https://icons/" + path);
    };
    images.load = [&](const std::string& url, std::function<void(QImage)> done) { downloads[url] = std::move(done); };
    auto screen = std::make_shared<DashboardViewController>(texts, images);
    auto output = std::make_shared<SilentOutput>();
    screen->output = output;
    MainWindow window{test::appTheme()};
    window.setRootViewController(screen);
    window.resize(400, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    screen->setupInitialState();

    const QColor red(255, 0, 0), blue(0, 0, 255);
    // The row first shows the depot, whose icon is still on its way when the counts come again.
    screen->update(withGeofence("Depot", "depot.png"));
    ASSERT_EQ(screen->rows().size(), 2u);
    struct Case {
        const char* name;
        std::optional<std::string> imagePath;
    };
    for (const Case& now : {Case{"Yard", std::nullopt}, Case{"Harbour", "harbour.png"}}) {
        screen->update(withGeofence(now.name, now.imagePath));
        ASSERT_EQ(screen->rows().size(), 2u);
        QWidget* row = screen->rows()[1];
        ASSERT_TRUE(downloads.count("https://icons/depot.png"));
        downloads["https://icons/depot.png"](filled(red));
        QApplication::processEvents();
        EXPECT_EQ(pixelsOf(*row, red), 0) << now.name << " shows the depot's icon";
        if (now.imagePath) {
            downloads["https://icons/" + *now.imagePath](filled(blue));
            QApplication::processEvents();
            EXPECT_GT(pixelsOf(*row, blue), 0) << now.name << " lacks its own icon";
        }
        // The next case starts again from the depot with its download on its way.
        screen->update(withGeofence("Depot", "depot.png"));
    }
}

} // namespace
} // namespace fleet
