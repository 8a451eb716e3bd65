// A day of a unit's history that fails to load, as the user meets it on the card's events tab:
// the failure and its cause stand over the list, and the button beside them loads the day.
#include "UserSteps.hpp"

#include "History/UnitInfoHistoryDisplayManager.hpp"
#include "History/Views/UnitInfoHistoryViewController.hpp"

namespace fleet::test {
namespace {

class HistoryDayFailureEndToEndTest : public UserStepsTest {
protected:
    // The days the card's history list shows, -1 while the card holds no history screen.
    int shownDays() const
    {
        auto card = std::dynamic_pointer_cast<UnitInfoContainerViewController>(top());
        if (!card)
            return -1;
        for (const auto& child : card->children())
            if (auto screen = std::dynamic_pointer_cast<UnitInfoHistoryViewController>(child))
                return screen->isLoadingShown() ? -1 : screen->historyDisplayManager().numberOfSections();
        return -1;
    }
};

TEST_F(HistoryDayFailureEndToEndTest, AFailedDaySaysWhyAndLoadsWhenAskedAgain)
{
    signIn();
    ASSERT_TRUE(openUnitsCard());
    // Every load of the day's events fails, until the server is well again.
    fault("events/load", "fail", -1, {{"status", 500}});
    ASSERT_TRUE(chooseCardSegment("EVENTS"));

    const QString why = QString::fromStdString(services->texts().text("HISTORY_DAY_NOT_LOADED") + "\n" +
                                               services->texts().text("ERROR_SERVER_STATUS"))
                            .replace("%@", "500");
    const QPointer<QWidget> message = waitForText(why, longWait);
    ASSERT_TRUE(message) << "the failure is not shown; the screen shows:\n" << describeShowing();
    EXPECT_EQ(shownDays(), 0) << "the day holds no rows";
    shoot("history-day-failed.png", {1280, 800});
    const QPointer<QWidget> again = findByName(QString::fromStdString(services->texts().text("TRY_AGAIN")));
    ASSERT_TRUE(again);

    // Still failing: asked again by the keyboard, the day fails again and says so again.
    ASSERT_EQ(focused(), again.data()) << "the button takes the keys";
    ASSERT_TRUE(press(Qt::Key_Space));
    ASSERT_TRUE(QTest::qWaitFor([&] { return message && message->isVisible() && shownDays() == 0; }, longWait));

    clearFaults();
    ASSERT_TRUE(click(again));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownDays() == 1; }, longWait)) << "the day did not load";
    EXPECT_FALSE(message && message->isVisible()) << "the failure goes with the loaded day";
}

} // namespace
} // namespace fleet::test
