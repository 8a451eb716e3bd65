#include "../Network/FixedRequestContext.hpp"
#include "History/DstTimeFacade.hpp"
#include "HistoryFixtures.hpp"
#include "Network/ActionFactory.hpp"
#include "Network/NetworkRequestPerformer.hpp"

#include <gtest/gtest.h>

using namespace fleet;
using namespace fleet::test;

namespace {

// Records each call and keeps its completion for the test to answer.
class RecordingPerformer final : public NetworkRequestPerformerProtocol {
public:
    void perform(std::shared_ptr<NetworkRequestProtocol> request) override { requests.push_back(std::move(request)); }
    void answer(const NetworkResult& result)
    {
        auto request = requests.back();
        request->completionHandler()(result);
    }
    std::vector<std::shared_ptr<NetworkRequestProtocol>> requests;
};

// A value whose rules never shift (rule flag 2, mode 0), so any 3600 comes from the list.
constexpr std::int64_t noRules = std::int64_t{2} << 26;
// Rule 4 in UTC: daylight saving from the last Monday of March to that of October.
constexpr std::int64_t rule4 = (std::int64_t{2} << 26) | (std::int64_t{3} << 24) | (std::int64_t{4} << 16);
constexpr double july2025 = 1751371200;

struct Fixture {
    std::shared_ptr<RecordingPerformer> performer = std::make_shared<RecordingPerformer>();
    std::shared_ptr<DstTimeFacade> facade = std::make_shared<DstTimeFacade>(
        std::make_shared<ActionFactory>(FixedRequestContext::make(), performer), std::make_shared<FixedCalendar>());

    void load(std::int64_t zone, const Json& reply)
    {
        facade->loadDstTimeIntervals(std::nullopt, std::nullopt, zone, july2025);
        performer->answer(NetworkResult::success(reply));
    }
};

} // namespace

TEST(DstTimeFacade, AnswersFromTheRulesBeforeLoadingAndAfterAFailure)
{
    Fixture f;
    EXPECT_EQ(f.facade->dstOffset(july2025), 0) << "value 0 at creation: the device zone without a shift";
    f.facade->loadDstTimeIntervals(std::nullopt, std::nullopt, rule4, july2025);
    EXPECT_EQ(f.facade->timeZoneValue(), rule4) << "stored before anything arrives";
    EXPECT_EQ(f.facade->dstOffset(july2025), 3600);
    f.performer->answer(NetworkResult::success({{"1000", 1}, {"2000", 0}, {"3000", 1}}));
    EXPECT_TRUE(f.facade->dstTimeIntervals());

    f.facade->loadDstTimeIntervals(std::nullopt, std::nullopt, rule4, july2025);
    f.performer->answer(NetworkResult::failure(NetworkRequestError::networkProblem("down")));
    EXPECT_FALSE(f.facade->dstTimeIntervals()) << "a failed load drops the list";
    EXPECT_EQ(f.facade->dstOffset(2500), 0);
    EXPECT_EQ(f.facade->dstOffset(july2025), 3600);

    f.load(rule4, {{"error", 4}});
    EXPECT_FALSE(f.facade->dstTimeIntervals()) << "a server error is a failure too";
    f.load(rule4, Json::array());
    EXPECT_FALSE(f.facade->dstTimeIntervals());
}

TEST(DstTimeFacade, AnswersFromTheListInsideItsSpan)
{
    Fixture f;
    f.load(noRules, {{"3000", 1}, {"1000", 1}, {"2000", 0}});
    const std::vector<DstTimeFacade::Interval> expected{{1000, 2000, true}, {2000, 2999, false}};
    EXPECT_EQ(f.facade->dstTimeIntervals(), expected) << "members out of order give the same intervals";
    const std::pair<double, double> cases[] = {{1500, 3600}, {2000, 3600}, {2500, 0}, {2999, 0}, {1000, 3600}};
    for (auto [time, shift] : cases)
        EXPECT_EQ(f.facade->dstOffset(time), shift) << time;

    f.load(rule4, {{"1000", 1}, {"2000", 0}, {"3000", 1}});
    EXPECT_EQ(f.facade->dstOffset(2500), 0) << "inside the span the list decides";
    EXPECT_EQ(f.facade->dstOffset(july2025), 3600) << "after the last change the rules still know the shift";
    EXPECT_EQ(f.facade->dstOffset(500), 0);
}

TEST(DstTimeFacade, AnEmptyListMeansNoDaylightSaving)
{
    for (const Json& reply : {Json::object(), Json{{"1000", 1}}}) {
        Fixture f;
        f.load(rule4, reply);
        ASSERT_TRUE(f.facade->dstTimeIntervals());
        EXPECT_TRUE(f.facade->dstTimeIntervals()->empty());
        EXPECT_EQ(f.facade->dstOffset(july2025), 0) << reply.dump();
    }
}

TEST(DstTimeFacade, MembersThatOpenNoInterval)
{
    const auto intervals = DstTimeFacade::intervals(
        {{"100", 2}, {"200", 1}, {" 300", 0}, {"400", 0}, {"5e2", 1.0}, {"600", "1"}, {"700", 0}, {"x", 1}});
    // A name that is no number stays where it stands; 2 and "1" are no flags; the last
    // member (700, closed by no number) opens nothing.
    const std::vector<DstTimeFacade::Interval> expected{{200, 400, true}, {400, 499, false}, {500, 600, true}};
    EXPECT_EQ(intervals, expected);

    const std::vector<DstTimeFacade::Interval> numeric{{900, 999, false}, {1000, 2000, true}};
    EXPECT_EQ(DstTimeFacade::intervals({{"1000", 1}, {"2000", 0}, {"900", 0}}), numeric)
        << "sorted by number, not by text";
}

TEST(DstTimeFacade, RequestsTwoWholeYearsOfTheDevicesCalendar)
{
    auto performer = std::make_shared<RecordingPerformer>();
    auto device = std::make_shared<FixedCalendar>(3 * 3600);
    auto facade = std::make_shared<DstTimeFacade>(
        std::make_shared<ActionFactory>(FixedRequestContext::make(), performer), device);
    // 2025-01-10 12:00 UTC.
    facade->loadDstTimeIntervals(std::nullopt, std::nullopt, 0, 1736510400);
    ASSERT_EQ(performer->requests.size(), 1u);
    const auto& request = *performer->requests.front();
    EXPECT_EQ(request.svc(), "user/get_dst_time");
    EXPECT_EQ(request.timeoutInterval(), 60);
    // 2024-01-01 00:00 and 2026-01-01 00:00 at GMT+3.
    EXPECT_EQ(request.params(), (Json{{"timeFrom", 1704056400.0}, {"timeTo", 1767214800.0}}));

    facade->loadDstTimeIntervals(5.0, 9.0, 0, 1736510400);
    EXPECT_EQ(performer->requests.back()->params(), (Json{{"timeFrom", 5.0}, {"timeTo", 9.0}}));

    std::weak_ptr<DstTimeFacade> weak = facade;
    facade.reset();
    EXPECT_TRUE(weak.expired());
    performer->answer(NetworkResult::success({{"1", 1}, {"2", 0}})) /* after the facade is gone: nothing */;
}
