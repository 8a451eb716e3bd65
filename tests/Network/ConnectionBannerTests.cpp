/*
 * Drives a DisplayConnectionManager through network losses and returns and through server trouble,
 * and checks which banner calls come out. A test sets the connection on a switchable monitor,
 * whose handler tells the manager at once, then pumps a manual queue so that the manager's delayed
 * work comes due; a recording banner counts what was shown and hidden. The later tests do without
 * that fixture: they check the banner's geometry, the search for a default route in files laid out
 * like Linux's routing tables, and the observers of a ReachabilityManager.
 */
#include "Network/DisplayConnectionManager.hpp"
#include "Platform/ManualQueue.hpp"
#include "Platform/RouteReachabilityMonitor.hpp"

#include "AppTexts.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

using namespace fleet;
using namespace std::chrono_literals;

namespace {

// Stands in for the platform's monitor: the test decides what the network does.
class SwitchableMonitor final : public ReachabilityMonitor {
public:
    Connection connection() const override { return connection_; }
    void setChangeHandler(ChangeHandler handler) override { handler_ = std::move(handler); }
    bool startNotifier() override { return true; }
    void stopNotifier() override {}

    // Calls the handler even when the value is unchanged, which lets a test report two losses in a
    // row. The value is stored first because handlers read it back through connection().
    void set(Connection connection)
    {
        connection_ = connection;
        if (handler_)
            handler_(*this);
    }

private:
    Connection connection_ = Connection::wifi;
    ChangeHandler handler_;
};

class RecordingBanner final : public ConnectionBannerView {
public:
    void showBanner(const std::string& text) override
    {
        ++shown;
        lastText = text;
    }
    void hideBanner() override { ++hidden; }

    // These count calls, not a state: a second showBanner while one is up would raise shown, which
    // is how a repeated banner is caught.
    int shown = 0;
    int hidden = 0;
    std::string lastText;
};

// The banner rule at a twentieth of its real time: 500 ms stand for the 10 seconds.
class ConnectionBannerTest : public ::testing::Test {
protected:
    static constexpr auto second = 50ms;

    ConnectionBannerTest()
        : main(std::make_shared<ManualQueue>()), monitor(std::make_shared<SwitchableMonitor>()),
          banner(std::make_shared<RecordingBanner>()), manager(monitor, main, texts, 10 * second)
    {
        manager.setBannerView(banner);
        manager.start();
    }

    // The manager is built from the members above it, so it has to stay last: members are
    // initialized in this order and destroyed in the reverse one.
    std::shared_ptr<ManualQueue> main;
    std::shared_ptr<SwitchableMonitor> monitor;
    std::shared_ptr<RecordingBanner> banner;
    const Localization texts = test::appTexts();
    DisplayConnectionManager manager;
};

} // namespace

TEST_F(ConnectionBannerTest, AShortLossShowsNothing)
{
    monitor->set(ReachabilityMonitor::Connection::unavailable);
    main->pumpFor(5 * second);
    monitor->set(ReachabilityMonitor::Connection::wifi);
    // The loss lasted 5 of the 10 seconds. Pumping 8 more reaches second 13, past the moment when
    // a timer left running from the loss would have shown the banner.
    main->pumpFor(8 * second);
    EXPECT_EQ(banner->shown, 0);
    EXPECT_FALSE(manager.isBannerShown());
}

TEST_F(ConnectionBannerTest, ALongLossShowsTheBannerAtTenSecondsUntilTheNetworkReturns)
{
    monitor->set(ReachabilityMonitor::Connection::unavailable);
    // Second 8 lies before the limit and second 12 after it, so either check has two of the
    // shortened seconds, 100 ms, to spare.
    main->pumpFor(8 * second);
    EXPECT_EQ(banner->shown, 0);
    main->pumpFor(4 * second);
    EXPECT_EQ(banner->shown, 1);
    EXPECT_EQ(banner->lastText, "No internet connection");
    monitor->set(ReachabilityMonitor::Connection::cellular);
    // Nothing is pumped after the change: the banner has to go within the monitor's own
    // notification. Cellular ends a loss just as wifi does.
    EXPECT_FALSE(manager.isBannerShown());
    EXPECT_EQ(banner->hidden, 1);
}

TEST_F(ConnectionBannerTest, TwoLossesFourSecondsApartShowOneBannerTenSecondsAfterTheSecond)
{
    monitor->set(ReachabilityMonitor::Connection::unavailable);
    main->pumpFor(4 * second);
    monitor->set(ReachabilityMonitor::Connection::unavailable);
    // This reaches second 12. A timer kept from the first loss would have fired at 10; the one
    // from the loss at second 4 is due at 14, which the next pumping, up to 16, passes.
    main->pumpFor(8 * second);
    EXPECT_EQ(banner->shown, 0) << "the first loss's timer was not replaced";
    main->pumpFor(4 * second);
    EXPECT_EQ(banner->shown, 1);
    monitor->set(ReachabilityMonitor::Connection::unavailable);
    main->pumpFor(12 * second);
    EXPECT_EQ(banner->shown, 1) << "a loss while the banner is up shows no second one";
}

TEST_F(ConnectionBannerTest, TimerFiringAfterTheNetworkReturnedShowsNothing)
{
    monitor->set(ReachabilityMonitor::Connection::unavailable);
    main->pumpFor(2 * second);
    manager.networkStatusChanged(nullptr);
    // The network returns without a notification reaching the manager.
    monitor->setChangeHandler(nullptr);
    // With the handler gone this changes what connection() answers and calls nobody, so the
    // manager can learn of the return only by asking the monitor. The pumping then runs to second
    // 12 after the loss.
    monitor->set(ReachabilityMonitor::Connection::wifi);
    main->pumpFor(10 * second);
    EXPECT_EQ(banner->shown, 0);
}

TEST_F(ConnectionBannerTest, AFailingServerShowsItsStateUntilAGoodPollAndALostNetworkTakesItsPlaceMeanwhile)
{
    // Server trouble shows at once: the text is checked before anything is pumped, so the
    // ten-second wait belongs to network losses.
    manager.setServerTrouble(ServerTrouble{});
    EXPECT_EQ(banner->lastText, "The server is not answering. What you see may be out of date.");
    manager.setServerTrouble(ServerTrouble{});
    EXPECT_EQ(banner->shown, 1) << "the same state shows no second banner";

    // A refused certificate says so in the app's words, with the library's below them.
    manager.setServerTrouble(ServerTrouble{true, "SSL certificate problem: self-signed certificate"});
    // A changed state takes down the old banner before the new text counts as a further one, which
    // keeps hidden one behind shown while a banner is up.
    EXPECT_EQ(banner->hidden, 1);
    EXPECT_EQ(banner->lastText, "The server's certificate was refused. What you see may be out of date.\n"
                                "SSL certificate problem: self-signed certificate");

    // The lost network says that while it lasts; the server's state comes back after it.
    monitor->set(ReachabilityMonitor::Connection::unavailable);
    main->pumpFor(12 * second);
    EXPECT_EQ(banner->lastText, "No internet connection");
    monitor->set(ReachabilityMonitor::Connection::wifi);
    // The first 38 characters are the sentence with the space after it; the rest of the text was
    // checked above.
    EXPECT_EQ(banner->lastText.substr(0, 38), "The server's certificate was refused. ");
    // The four are the silent server, the refused certificate, the lost network and the refused
    // certificate again.
    EXPECT_EQ(banner->shown, 4);

    // The next good poll ends it.
    manager.setServerTrouble(std::nullopt);
    EXPECT_FALSE(manager.isBannerShown());
    EXPECT_EQ(banner->hidden, banner->shown);
}

TEST(ConnectionBannerGeometryTest, FollowsTheTopInset)
{
    const auto notched = ConnectionBannerGeometry::forTopInset(47);
    // The height is no fixed sum over the inset: 47 gives 71, which is 24 more, while 0 gives 44.
    EXPECT_EQ(notched.height, 71);
    EXPECT_EQ(notched.startY, -44);
    EXPECT_EQ(notched.hiddenY, -98);
    const auto plain = ConnectionBannerGeometry::forTopInset(0);
    EXPECT_EQ(plain.height, 44);
    EXPECT_EQ(plain.hiddenY, -44);
}

TEST(RouteReachabilityMonitorTest, ReadsTheDefaultRouteFromTheRoutingTables)
{
    const auto folder = std::filesystem::temp_directory_path() / ("fleet-proc-net-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string header = "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n";
    struct Case {
        std::string ipv4;
        std::string ipv6;
        bool reachable;
    };
    // An IPv6 default route has an all-zero destination and a prefix length of 00, the first two
    // columns here.
    const std::string v6Default = std::string(32, '0') + " 00 " + std::string(32, '0') + " 00 " + std::string(32, '0') +
                                  " 00000400 00000001 00000000 00000003 eth0\n";
    // The rows after the first each spoil one thing: a destination that is not zero, the loopback
    // interface, and flags of 0002, which lack the lowest bit that marks a route as up. The fifth
    // has its default route in the IPv6 table alone, and the last shows that unreadable lines
    // count as no route.
    const std::vector<Case> cases = {
        {header + "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n", "", true},
        {header + "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n", "", false},
        {header + "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n", "", false},
        {header + "eth0\t00000000\t0102A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n", "", false},
        {header, v6Default, true},
        {"garbage\nmore garbage zz\n", "zz zz\n", false},
    };
    for (const auto& c : cases) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // it is read, and opening it again cuts off the previous case's text.
        std::ofstream(folder / "route") << c.ipv4;
        std::ofstream(folder / "ipv6_route") << c.ipv6;
        EXPECT_EQ(RouteReachabilityMonitor::hasDefaultRoute(folder), c.reachable) << c.ipv4 << c.ipv6;
    }
    std::filesystem::remove_all(folder);
    // With the folder gone there are no tables to open, which reads as no route, not as a failure.
    EXPECT_FALSE(RouteReachabilityMonitor::hasDefaultRoute(folder));
}

TEST(ReachabilityManagerTest, TellsItsObserversOfEveryChangeUntilStopped)
{
    auto monitor = std::make_shared<SwitchableMonitor>();
    ReachabilityManager manager(monitor);
    std::vector<ReachabilityMonitor::Connection> heard;
    // The subscription lasts as long as the token. The observer gets no value and asks the
    // monitor, which has stored the new one by then.
    auto token = manager.didChangeNetworkStatus.connect([&] { heard.push_back(monitor->connection()); });
    manager.start();
    monitor->set(ReachabilityMonitor::Connection::unavailable);
    monitor->set(ReachabilityMonitor::Connection::wifi);
    // A call without a monitor adds nothing to what was heard.
    manager.networkStatusChanged(nullptr);
    EXPECT_EQ(heard,
              (std::vector{ReachabilityMonitor::Connection::unavailable, ReachabilityMonitor::Connection::wifi}));
    manager.stop();
    monitor->set(ReachabilityMonitor::Connection::unavailable);
    EXPECT_EQ(heard.size(), 2u);
    token.reset();
    // Starting again makes the manager listen once more, so the silence that follows is due to the
    // released token and not to stop().
    manager.start();
    monitor->set(ReachabilityMonitor::Connection::wifi);
    EXPECT_EQ(heard.size(), 2u) << "a released token hears nothing";
}
