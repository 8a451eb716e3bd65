#pragma once

// The steps a user takes through the video screens, as the window system delivers them: clicks
// at points of the window, the wheel, keys. Screens are found as the user meets them and held
// weakly; each step waits for what it leads to and fails the test when it does not come.
#include "VideoEndToEndFixture.hpp"

#include "../WindowInput.hpp"

#include "Commons/Views/ChoiceMenu.hpp"
#include "History/Views/HistoryDatesStripView.hpp"
#include "Video/Views/ArchiveMainViewController.hpp"
#include "Video/Views/PlaybackRequestViewController.hpp"

#include <QAbstractButton>
#include <QListView>
#include <QScrollBar>

#include <algorithm>
#include <string>
#include <vector>

namespace fleet::test {

class VideoUserTest : public VideoEndToEndTest {
protected:
    // The window system's click (the fixture's own one posts to the widget).
    static bool click(const QWidget* widget, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = {}, std::optional<QPoint> local = std::nullopt)
    {
        return fleet::test::click(widget, button, modifiers, local);
    }
    // The screen on top once it shows, held weakly.
    template <class Screen>
    std::weak_ptr<Screen> waitForTop()
    {
        return waitForScreen<Screen>() ? std::weak_ptr<Screen>(topAs<Screen>()) : std::weak_ptr<Screen>();
    }

    // The video tab's button, then the unit's row, by clicks.
    std::weak_ptr<MainVideoScreenViewController> openUnitByClicks(const std::string& name)
    {
        const int index = tabIndex(TabContentType::video);
        if (index < 0 || !click(mainTabs()->tabBar()->buttons()[static_cast<std::size_t>(index)]))
            return {};
        int row = -1;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                auto list = tab();
                if (!list || !list->isViewLoaded() || !list->view()->isVisible() || !list->loadingView->isHidden())
                    return false;
                for (std::size_t i = 0; i < list->rows().size(); ++i)
                    if (list->rows()[i].name == name)
                        row = static_cast<int>(i);
                return row >= 0;
            },
            longWait))
            << name << " is listed among " << tab()->rows().size() << " rows, loading "
            << !tab()->loadingView->isHidden();
        auto* cell = row >= 0 ? tab()->tableView->cellForRow({0, row}) : nullptr;
        if (!cell || !click(cell))
            return {};
        return waitForTop<MainVideoScreenViewController>();
    }
    std::int64_t unitIdOf(const std::string& name) const
    {
        for (const auto& row : tab()->rows())
            if (row.name == name)
                return row.unitId;
        return 0;
    }
    // The segment's button of the unit's video screen.
    static bool clickSegment(MainVideoScreenViewController& screen, VideoScreenSegment segment)
    {
        const auto& segments = screen.segments();
        const auto found = std::find(segments.begin(), segments.end(), segment);
        EXPECT_NE(found, segments.end());
        return found != segments.end() &&
               click(screen.segmentedControl->buttons()[static_cast<std::size_t>(found - segments.begin())]);
    }
    // The unit's saved files, from its video screen's segment.
    std::weak_ptr<ArchiveMainViewController> openFiles(MainVideoScreenViewController& screen)
    {
        if (!clickSegment(screen, VideoScreenSegment::files))
            return {};
        std::shared_ptr<ArchiveMainViewController> archive;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (const auto& child : screen.children())
                    if (auto found = std::dynamic_pointer_cast<ArchiveMainViewController>(child))
                        archive = found;
                return archive && archive->view()->isVisible();
            },
            5000));
        return archive;
    }
    // The unit's recorded video, from its video screen's playback segment.
    std::weak_ptr<PlaybackRequestViewController> openRequest(MainVideoScreenViewController& screen)
    {
        if (!clickSegment(screen, VideoScreenSegment::playback))
            return {};
        return waitForTop<PlaybackRequestViewController>();
    }

    // The titles of the open menu's rows; empty when none opens.
    static std::vector<QString> menuTitles()
    {
        std::vector<QString> titles;
        ChoiceMenu* menu = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    menu = qobject_cast<ChoiceMenu*>(QApplication::activePopupWidget());
                    return menu && menu->isVisible();
                },
                5000))
            return titles;
        for (auto* action : menu->rowActions())
            titles.push_back(action->text());
        return titles;
    }
    // A click on the open menu's row of that title.
    bool chooseInMenu(const QString& title)
    {
        auto* menu = qobject_cast<ChoiceMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return false;
        for (auto* action : menu->rowActions())
            if (action->text() == title) {
                if (!click(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center()))
                    return false;
                // The closed menu leaves the window without the keyboard on this platform.
                activate();
                return QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 5000);
            }
        ADD_FAILURE() << "no menu row " << title.toStdString();
        return false;
    }

    // The chip of the day that many days back, turned into view with the wheel, then clicked.
    static bool clickDayChip(QWidget* stripView, int daysBack)
    {
        auto* strip = dynamic_cast<UnitInfoHistoryDatesScrollView*>(stripView);
        if (!strip)
            return false;
        QListView* chips = strip->collectionView();
        const QModelIndex chip = chips->model()->index(strip->row({daysBack, 2}), 0);
        for (int turn = 0; turn < 400; ++turn) {
            const QRect shown = chips->visualRect(chip);
            if (chips->viewport()->rect().contains(shown))
                return click(chips->viewport(), Qt::LeftButton, {}, shown.center());
            // The chips run from today on the left to older days on the right.
            wheel(chips->viewport(), shown.center().x() > chips->viewport()->width() ? -15 : 15);
        }
        ADD_FAILURE() << "the chip of " << daysBack << " days back did not come into view";
        return false;
    }

    // What the simulated server logged of an operation ("video": the video service's calls).
    std::vector<Json> logged(const std::string& op)
    {
        const auto reply = simControl("GET", "/sim/requests?op=" + op);
        std::vector<Json> found;
        if (reply && reply->contains("requests"))
            for (const auto& request : (*reply)["requests"])
                found.push_back(request);
        return found;
    }
    // The channels ("cha_n") of the stream starts the video service was sent for a unit.
    std::vector<std::string> streamChannels(std::int64_t unitId)
    {
        std::vector<std::string> channels;
        for (const auto& request : logged("video"))
            if (request.value("request", "") == "POST /v1/streams/" + std::to_string(unitId))
                channels.push_back(request.value("cha_n", ""));
        return channels;
    }
    bool waitForMedia()
    {
        const bool ready = QTest::qWaitFor([&] { return mediaReady(); }, 180'000);
        EXPECT_TRUE(ready) << "gst-launch-1.0 with the good, bad and ugly plugins is needed (tools/install-deps.sh)";
        return ready;
    }
};

} // namespace fleet::test
