/*
 * Checks the analytics provider, its event vocabulary and the logging setup. The fixture puts two
 * recording clients behind one provider; each call the provider makes is appended to that client's
 * list, so a test compares both the content and the order of what arrived. The vocabulary tests
 * need no clients and pin raw names and the edges of value bands. The logging tests replace
 * spdlog's process-wide default logger, so they save the old one first and put it back at the end.
 */
#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/Analytics/LoggingFacility.hpp"

#include <gtest/gtest.h>

#include <spdlog/spdlog.h>

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace fleet;

namespace {

// One recorded client call. The defaulted comparison covers all three fields, which lets a whole
// call history be checked with a single EXPECT_EQ.
struct Call {
    std::string kind;
    std::string name;
    AnalyticsParameters parameters;
    bool operator==(const Call&) const = default;
};

// Both event methods share one list, and the kind tells them apart: "timed" or "event" for a
// start, "end" for the close of a timed event.
class RecordingClient final : public AnalyticsClient {
public:
    void logEvent(const std::string& name, const AnalyticsParameters& parameters, bool timed) override
    {
        calls.push_back({timed ? "timed" : "event", name, parameters});
    }
    void endTimedEvent(const std::string& name, const AnalyticsParameters& parameters) override
    {
        calls.push_back({"end", name, parameters});
    }
    void setUserId(const std::string& userId) override { calls.push_back({"user", userId, {}}); }
    // The value comes before the name in this interface. The record turns them round: the name
    // goes into the name field, the value under the parameter "value".
    void setUserProperty(const std::string& value, const std::string& name) override
    {
        calls.push_back({"property", name, {{"value", value}}});
    }
    void startSession(const std::string& key) override { calls.push_back({"session", key, {}}); }

    std::vector<Call> calls;
};

class AnalyticsTest : public ::testing::Test {
protected:
    // The clients are declared before the provider, so they already exist when they are handed to
    // its constructor. The key is the one expected later in the second client's session call.
    AnalyticsTest()
        : first(std::make_shared<RecordingClient>()), second(std::make_shared<RecordingClient>()),
          analytics(first, second, "KEY20CHARACTERS00000")
    {
    }

    std::shared_ptr<RecordingClient> first;
    std::shared_ptr<RecordingClient> second;
    AnalyticsProviderImpl analytics;
};

} // namespace

// The second path_map is the same screen again and adds nothing to either list. path_map_route is
// no screen event, so it passes as a plain event and leaves path_map running. path_reports is a
// new screen: the second client must get the end of path_map before the start of path_reports.
TEST_F(AnalyticsTest, ScreenEventsRunOneAtATimeInTheSecondClient)
{
    analytics.log(AnalyticsPathEvent::path_map);
    analytics.log(AnalyticsPathEvent::path_map);
    analytics.log(AnalyticsPathEvent::path_map_route);
    analytics.log(AnalyticsPathEvent::path_reports);
    EXPECT_EQ(first->calls,
              (std::vector<Call>{
                  {"event", "screen_view", {{"screen_name", "path_map"}, {"screen_class", "path_map"}}},
                  {"event", "path_map_route", {}},
                  {"event", "screen_view", {{"screen_name", "path_reports"}, {"screen_class", "path_reports"}}},
              }));
    EXPECT_EQ(second->calls, (std::vector<Call>{
                                 {"timed", "path_map", {}},
                                 {"event", "path_map_route", {}},
                                 {"end", "path_map", {}},
                                 {"timed", "path_reports", {}},
                             }));
    EXPECT_EQ(analytics.lastTimedEventName(), "path_reports");
}

TEST_F(AnalyticsTest, EventsPropertiesAndSessionsReachBothClients)
{
    analytics.logEvent("error_api", {{"error_code", "4"}});
    analytics.setUserProperty("small", analyticsUserProperty::unitListCount);
    analytics.startSession("driver1");
    const std::vector<Call> both = {{"event", "error_api", {{"error_code", "4"}}},
                                    {"property", "user_unit_list_count", {{"value", "small"}}},
                                    {"user", "driver1", {}}};
    EXPECT_EQ(first->calls, both);
    auto withSession = both;
    // Starting a session names the user to both clients, but only the second also gets a session
    // call, and that comes after the user.
    withSession.push_back({"session", "KEY20CHARACTERS00000", {}});
    EXPECT_EQ(second->calls, withSession);
}

TEST(AnalyticsVocabulary, PathEventsAndUserProperties)
{
    int screens = 0;
    // The walk goes through the numeric values from 0 to path_video, and each true adds one. A new
    // screen event in that range changes the expected 8.
    for (int i = 0; i <= static_cast<int>(AnalyticsPathEvent::path_video); ++i)
        screens += isScreenEvent(static_cast<AnalyticsPathEvent>(i));
    EXPECT_EQ(screens, 8);
    EXPECT_STREQ(rawValue(AnalyticsPathEvent::path_notifications_switch), "path_notifications_switch");

    // Each band includes its upper edge: 6 is still "small" and 7 is "medium", 50 is "medium" and
    // 51 is "big". An empty list has no value at all rather than "small".
    EXPECT_EQ(analyticsUserProperty::unitListCountValue(0), std::nullopt);
    EXPECT_EQ(analyticsUserProperty::unitListCountValue(6), "small");
    EXPECT_EQ(analyticsUserProperty::unitListCountValue(7), "medium");
    EXPECT_EQ(analyticsUserProperty::unitListCountValue(50), "medium");
    EXPECT_EQ(analyticsUserProperty::unitListCountValue(51), "big");
    EXPECT_EQ(analyticsUserProperty::visitsValue(86'400), "everyday");
    EXPECT_EQ(analyticsUserProperty::visitsValue(86'401), "1_3_days");
    EXPECT_EQ(analyticsUserProperty::visitsValue(259'200), "1_3_days");
    EXPECT_EQ(analyticsUserProperty::visitsValue(259'201), "3_plus_days");
    EXPECT_EQ(toString(AnalyticsValue(true)), "true");
    EXPECT_EQ(toString(AnalyticsValue(std::int64_t{-3})), "-3");
}

// The daily file is the user's alone, whatever the umask.
TEST(LoggingFacilityTest, WritesEveryLevelFromDebugToTheSystemSinkAndADailyFile)
{
    const auto previous = spdlog::default_logger();
    // With a umask of 0 the system masks no permission bits, so the owner-only mode checked below
    // has to come from the logging code itself.
    const mode_t umaskBefore = ::umask(0);
    const auto folder = std::filesystem::temp_directory_path() / ("fleet-logs-" + std::to_string(::getpid()));
    LoggingFacility::setUp(folder);
    ASSERT_EQ(LoggingFacility::sinks().size(), 2u);
    spdlog::debug("a debug line");
    spdlog::info("an info line");
    // Lines may still sit in a buffer; without the flush the file could be read before they reach
    // it.
    spdlog::default_logger()->flush();
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().extension(), ".log");
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(entry.path().filename().string().rfind("fleet_", 0), 0u);
        EXPECT_EQ(std::filesystem::status(entry.path()).permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        std::ifstream stream(entry.path());
        // The texts of all files are joined, so the lines are found even if the run is spread over
        // two daily files.
        text += std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(text.find("a debug line"), std::string::npos);
    EXPECT_NE(text.find("an info line"), std::string::npos);
    ::umask(umaskBefore);
    spdlog::set_default_logger(previous);
    std::filesystem::remove_all(folder);
}

// Folders cannot be created under /proc, even by root, so the file sink has nowhere to write and
// one sink remains.
TEST(LoggingFacilityTest, AFolderThatCannotBeMadeLeavesTheSystemSink)
{
    const auto previous = spdlog::default_logger();
    LoggingFacility::setUp("/proc/no-such-place/logs");
    EXPECT_EQ(LoggingFacility::sinks().size(), 1u);
    spdlog::set_default_logger(previous);
}
