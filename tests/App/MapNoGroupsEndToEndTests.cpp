// The map tab while the Units tab is on its groups and no group is monitored: the map is empty,
// and it says why, with the way back to the units.
#include "AppEndToEndFixture.hpp"

#include "Maps/Views/MainMapScreenViewController.hpp"
#include "WindowInput.hpp"

namespace fleet::test {
namespace {

class MapNoGroupsTest : public AppEndToEndTest {
protected:
    QString text(const std::string& key) const { return QString::fromStdString(services->texts().text(key)); }
    void clickTab(TabContentType kind)
    {
        const int index = tabIndex(kind);
        ASSERT_GE(index, 0);
        ASSERT_TRUE(click(mainTabs()->tabBar()->buttons()[static_cast<std::size_t>(index)]));
        settle();
    }
};

TEST_F(MapNoGroupsTest, TheEmptyMapSaysWhyAndMonitorsTheUnitsAgain)
{
    signIn();
    clickTab(TabContentType::map);
    const QString why = text("MAP_NO_MONITORED_GROUPS");
    EXPECT_FALSE(findByName(why)) << "the units are monitored: no note";

    // The Units tab on its groups, none of them monitored.
    clickTab(TabContentType::monitoring);
    QPointer<QWidget> groups = waitForName(text("GROUPS"), longWait);
    ASSERT_TRUE(groups) << describeShowing();
    ASSERT_TRUE(click(groups));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return services->monitoredLists()->type() == MonitoringListType::groups; }, longWait));
    ASSERT_TRUE(services->monitoredLists()->monitoredGroupIds().empty());

    clickTab(TabContentType::map);
    QPointer<QWidget> note = waitForName(why, longWait);
    ASSERT_TRUE(note) << describeShowing();
    ASSERT_TRUE(reachable(note));
    shoot("map-no-monitored-groups-1024x768.png", {1024, 768});

    ASSERT_TRUE(click(findByName(text("MAP_MONITOR_UNITS"))));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return services->monitoredLists()->type() == MonitoringListType::units &&
                   !services->monitoredLists()->monitoredUnitIds().empty();
        },
        longWait));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !note || !note->isVisible(); }, longWait));
}

} // namespace
} // namespace fleet::test
