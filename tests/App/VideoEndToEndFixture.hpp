#pragma once

// What the end-to-end cases of a unit's video screens share: the app against the simulated fleet
// whose video service serves pictures made by GStreamer, and the steps a user takes to a unit's
// video screen.
#include "AppEndToEndFixture.hpp"

#include "Commons/Views/TableView.hpp"
#include "Video/Views/MainVideoScreenViewController.hpp"
#include "Video/Views/VideoUnitsListViewController.hpp"

#include <atomic>
#include <memory>
#include <string>

namespace fleet::test {

class VideoEndToEndTest : public AppEndToEndTest {
protected:
    VideoEndToEndTest() : AppEndToEndTest({"--video-service", "--video-media"}) {}
    // The remote switch of the camera settings is on, as the simulated server's configuration has it.
    void adjust(AppServicesOptions& options) override
    {
        options.build.remoteConfigUrl = server.baseUrl() + "/remote-config";
    }
    // Waits for a `Screen` on top, shown and settled.
    template <class Screen>
    bool waitForScreen()
    {
        const bool shown = QTest::qWaitFor(
            [&] {
                auto screen = topAs<Screen>();
                return screen && screen->view()->isVisible() && !controller->navigation()->isTransitioning();
            },
            longWait);
        EXPECT_TRUE(shown) << typeid(Screen).name() << " is not on top";
        return shown;
    }
    std::shared_ptr<VideoUnitsListViewController> tab() const
    {
        return tabAs<VideoUnitsListViewController>(TabContentType::video);
    }
    std::shared_ptr<MainVideoScreenViewController> videoScreen() const
    {
        return topAs<MainVideoScreenViewController>();
    }
    // The unit's row of the video tab's list, once the tab shows it.
    std::optional<int> videoRow(const std::string& name)
    {
        std::optional<int> row;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                auto list = tab();
                if (!list || !list->isViewLoaded() || !list->view()->isVisible())
                    return false;
                for (std::size_t i = 0; i < list->rows().size(); ++i)
                    if (list->rows()[i].name == name)
                        row = static_cast<int>(i);
                return row.has_value();
            },
            longWait))
            << "the video tab lists no " << name;
        return row;
    }
    // Opens the video tab and the unit's video screen by clicks.
    bool openUnit(const std::string& name)
    {
        if (!openTab(TabContentType::video))
            return false;
        const auto row = videoRow(name);
        return row && clickRow(*tab()->tableView, {0, *row}) && waitForScreen<MainVideoScreenViewController>();
    }
    // The simulated service made its pictures (it encodes them at start).
    bool mediaReady()
    {
        std::atomic<int> ready{0};
        HttpRequest request;
        request.url = server.baseUrl() + "/sim/video-media";
        auto call = services->httpClient()->send(request, [&](HttpResult result) {
            ready = result.isSuccess() && result.value().body.find("true") != std::string::npos ? 1 : 2;
        });
        return QTest::qWaitFor([&] { return ready.load() != 0; }, 5000) && ready.load() == 1;
    }
    // Whether the picture a view painted has light pixels (the burnt-in text, the ball) and is
    // not one flat colour.
    static bool showsAPicture(QWidget& view)
    {
        const QImage image = view.grab().toImage();
        int light = 0;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4)
                if (qGray(image.pixel(x, y)) > 160)
                    ++light;
        return light > 20;
    }
};

} // namespace fleet::test
