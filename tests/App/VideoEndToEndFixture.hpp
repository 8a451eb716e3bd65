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
    template <class Screen>
    std::shared_ptr<Screen> screenOnTop()
    {
        std::shared_ptr<Screen> screen;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                screen = std::dynamic_pointer_cast<Screen>(top());
                return screen && screen->view()->isVisible() && !controller->navigation()->isTransitioning();
            },
            longWait));
        return screen;
    }

    std::shared_ptr<VideoUnitsListViewController> tab() const
    {
        const int index = tabIndex(TabContentType::video);
        return index < 0 ? nullptr
                         : std::dynamic_pointer_cast<VideoUnitsListViewController>(
                               mainTabs()->tabScreens()[static_cast<std::size_t>(index)].controller);
    }
    // Opens the video tab and the unit's video screen by clicks.
    std::shared_ptr<MainVideoScreenViewController> openUnit(const std::string& name)
    {
        const int index = tabIndex(TabContentType::video);
        EXPECT_GE(index, 0);
        if (index < 0)
            return nullptr;
        QTest::mouseClick(mainTabs()->tabBar()->buttons()[static_cast<std::size_t>(index)], Qt::LeftButton);
        int row = -1;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                auto list = tab();
                if (!list || !list->isViewLoaded() || !list->view()->isVisible())
                    return false;
                for (std::size_t i = 0; i < list->rows().size(); ++i)
                    if (list->rows()[i].name == name)
                        row = static_cast<int>(i);
                return row >= 0;
            },
            longWait));
        if (row < 0)
            return nullptr;
        auto* table = tab()->tableView.data();
        auto* cell = table->cellForRow({0, row});
        EXPECT_TRUE(cell);
        if (!cell)
            return nullptr;
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell->geometry().center());
        std::shared_ptr<MainVideoScreenViewController> screen;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                screen = std::dynamic_pointer_cast<MainVideoScreenViewController>(top());
                return screen && screen->view()->isVisible() && !controller->navigation()->isTransitioning();
            },
            longWait));
        return screen;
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
    static void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
};

} // namespace fleet::test
