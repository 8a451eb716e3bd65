#include "AppEndToEndFixture.hpp"

#include "App/Views/UnitCardScreens.hpp"
#include "App/Views/WindowStatusBar.hpp"
#include "Network/DisplayConnectionManager.hpp"
#include "Units/Views/UnitDetailsView.hpp"
#include "Units/Views/UnitInfoContainerViewController.hpp"

#include <QElapsedTimer>

namespace fleet::test {
namespace {

class PollFailureEndToEndTest : public AppEndToEndTest {
protected:
    // Asks the simulated server to fail the next `count` polls in the way `kind` names.
    void failPolls(const char* kind, int count)
    {
        std::atomic<long> status{0};
        HttpRequest request;
        request.method = "POST";
        request.url = server.baseUrl() + "/sim/fault";
        request.headers = {{"Content-Type", "application/json"}};
        request.body = Json{{"op", "avl_evts"}, {"kind", kind}, {"status", 500}, {"count", count}}.dump();
        auto call = services->httpClient()->send(
            request, [&](HttpResult result) { status = result.isSuccess() ? result.value().status : -1; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return status.load() != 0; }, 5000));
        ASSERT_EQ(status.load(), 200) << kind;
    }
    // The age the open card shows, in seconds ("27 sec", "2 min"); none without one.
    std::optional<int> shownAge(const UnitDetailsView& details) const
    {
        const QStringList parts = details.agoLabel->text().split(' ');
        if (!details.agoLabel->isVisible() || parts.size() != 2)
            return std::nullopt;
        const int number = parts[0].toInt();
        if (parts[1] == "sec")
            return number;
        if (parts[1] == "min")
            return number * 60;
        return number * 3600;
    }
    // The trouble the window's status bar says; none while it says none.
    std::optional<QString> trouble() const
    {
        auto* bar = qobject_cast<WindowStatusBar*>(window->statusBar());
        return bar && bar->shown().isTroubled ? std::optional(bar->shown().connection) : std::nullopt;
    }
};

TEST_F(PollFailureEndToEndTest, PollsFailingForThirtySecondsShowAQuietStateWhileTheAgesGrowAndAGoodPollEndsIt)
{
    signIn();
    // A unit on a trip sends a message every 30 s, so its age stays under that. Of those, the
    // one whose trip began last: trips last ten minutes at least, so it is still driving when
    // the test ends, while a trip that ended would leave the age to grow for ten minutes.
    std::optional<Unit> unit;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (std::int64_t id = 3001; id < 3051; ++id)
                if (auto stored = services->dataStorage()->getUnitSync(id);
                    stored && stored->position && stored->trip && stored->trip->state == TripState::trip &&
                    (!unit || stored->trip->timeFrom.value_or(0) > unit->trip->timeFrom.value_or(0)))
                    unit = stored;
            return unit.has_value();
        },
        20000));
    controller->unitCards().openUnitCard(*unit);
    settle();
    auto card = std::dynamic_pointer_cast<UnitInfoContainerViewController>(top());
    ASSERT_TRUE(card && card->unitDetailsView);
    const UnitDetailsView& details = *card->unitDetailsView;
    // Within one message's interval and the poll that brings it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownAge(details) && *shownAge(details) < 10; }, 40000));
    EXPECT_FALSE(trouble());

    // Thirty failed polls in a row, one a second: HTTP 500, dropped connections, then garbage.
    failPolls("fail", 10);
    failPolls("drop", 10);
    failPolls("garbage", 10);
    QElapsedTimer failing;
    failing.start();

    // A quiet state in the status bar once the polls have failed for longer than a cycle, in
    // the app's words.
    ASSERT_TRUE(QTest::qWaitFor([&] { return trouble().has_value(); }, 10000)) << "no state shown";
    EXPECT_EQ(trouble()->toStdString(), services->texts().text("SERVER_NOT_ANSWERING"));

    // Meanwhile the card's age grows with the time that passes: the last good poll came before
    // the failures began, so the data is at least that old, and the age never says less. The
    // thirty faults last at least 28 s, however late the polls come.
    int lastAge = shownAge(details).value_or(0);
    while (failing.elapsed() < 28000) {
        QTest::qWait(1000);
        const auto age = shownAge(details);
        ASSERT_TRUE(age);
        EXPECT_GE(*age, lastAge) << "an age went back while the polls failed";
        EXPECT_GE(*age, failing.elapsed() / 1000 - 3) << "after " << failing.elapsed() << " ms";
        lastAge = *age;
        EXPECT_TRUE(services->reachability().isBannerShown()) << "after " << failing.elapsed() << " ms";
    }
    EXPECT_GE(lastAge, 20);
    shoot("poll-failing-banner.png", {1280, 800});

    // The next good poll ends the state, and the age is that of the data it brought.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !trouble(); }, 15000)) << "the state stayed";
    // A loaded machine may take a while for the good polls and the card's redraw to come; the
    // age is under 20 s for two thirds of each message's interval.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownAge(details) && *shownAge(details) < 20; }, 40000))
        << "the card shows " << shownAge(details).value_or(-1) << " s";
    shoot("poll-failing-ended.png", {1280, 800});
}

} // namespace
} // namespace fleet::test
