// When the app gives the memory it freed back to the system: after the sign-in has read the
// fleet and after each switch of the tab, never on the poll's own beat.
#include "AppEndToEndFixture.hpp"

#include "Monitoring/LiveFleet.hpp"
#include "Platform/FreedMemory.hpp"

#include <mutex>

namespace fleet::test {
namespace {

// Counts the give-backs, and whether the fleet was read by the time each ran.
class CountingFreePages final : public FreePages {
public:
    void giveBack() override
    {
        const auto fleet = liveFleet.lock();
        std::lock_guard lock(mutex_);
        withFleetLoaded_.push_back(fleet && fleet->snapshot()->isLoaded());
    }
    std::vector<bool> withFleetLoaded() const
    {
        std::lock_guard lock(mutex_);
        return withFleetLoaded_;
    }
    std::size_t count() const { return withFleetLoaded().size(); }
    std::weak_ptr<LiveFleet> liveFleet;

private:
    mutable std::mutex mutex_;
    std::vector<bool> withFleetLoaded_;
};

class FreedMemoryEndToEndTest : public AppEndToEndTest {
protected:
    void adjust(AppServicesOptions& options) override { options.freePages = pages; }
    std::shared_ptr<CountingFreePages> pages = std::make_shared<CountingFreePages>();
};

} // namespace

TEST_F(FreedMemoryEndToEndTest, TheSignInsFirstReadingAndTabSwitchesGiveMemoryBackAndThePollDoesNot)
{
    pages->liveFleet = services->liveFleet();
    signIn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return services->liveFleet()->snapshot()->isLoaded(); }, longWait));
    // The sign-in's replies, the fleet's first reading and the tabs' first showing: given back
    // once the fleet is read. (This small fleet is read before the tabs show; ten thousand
    // units are read after, and that reading asks again.)
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto runs = pages->withFleetLoaded();
            return !runs.empty() && runs.back();
        },
        10000))
        << pages->count() << " give-backs, none after the fleet was read";
    // The poll runs every second here; once an ask still waiting has run, it gives nothing back.
    QTest::qWait(3000);
    const std::size_t afterSignIn = pages->count();
    QTest::qWait(4000);
    EXPECT_EQ(pages->count(), afterSignIn);

    // Going through tabs: a give-back once the switches pause, at most one per switch (a
    // loaded machine may take longer than the wait to show a tab).
    ASSERT_TRUE(press(Qt::Key_2, Qt::ControlModifier));
    ASSERT_TRUE(press(Qt::Key_3, Qt::ControlModifier));
    ASSERT_TRUE(press(Qt::Key_1, Qt::ControlModifier));
    ASSERT_EQ(mainTabs()->selectedIndex(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pages->count() > afterSignIn; }, 10000)) << "no give-back after the tabs";
    QTest::qWait(3000);
    const std::size_t afterTabs = pages->count();
    EXPECT_LE(afterTabs, afterSignIn + 3);
    // The tab the user is on, chosen again, is no switch.
    ASSERT_TRUE(press(Qt::Key_1, Qt::ControlModifier));
    QTest::qWait(3000);
    EXPECT_EQ(pages->count(), afterTabs);
}

} // namespace fleet::test
