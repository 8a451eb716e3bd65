// The message loading of the notifications list over real HTTP to the simulated fleet server,
// into a real received-push store file.
#include "Notifications/NotificationMessageLoading.hpp"

#include "FleetServer.hpp"
#include "Network/ActionFactory.hpp"
#include "Network/FixedRequestContext.hpp"
#include "Network/NetworkTestSupport.hpp"
#include "Platform/SerialQueue.hpp"
#include "Storage/PushStorage.hpp"
#include "Storage/StoreTestSupport.hpp"

#include <gtest/gtest.h>

#include <map>

namespace fleet {
namespace {

constexpr std::int64_t userId = sim::FleetModel::userId;
constexpr std::int64_t accountId = sim::FleetModel::resourceId;

// The simulator's clock moves only when a test calls sim.advance(), so sim.now() read after a load
// is still the time that load was given, and the tests can compare times exactly.
sim::ServerOptions manualClock()
{
    sim::ServerOptions options;
    options.manualClock = true;
    options.control = true;
    return options;
}

// Runs the loader on a real HTTP client, store file and work queue, while the rules and the load
// times are plain members that a test sets and reads. A test calls load(), which blocks until the
// completion, and then compares batches(), loadTime() and storedCount().
class NotificationLoadingTest : public test::NetworkFixture {
protected:
    NotificationLoadingTest() : sim(manualClock())
    {
        auto context = test::FixedRequestContext::make(sim.baseUrl());
        factory = std::make_shared<ActionFactory>(context, performer);
        test::Completion login;
        // The login is a real call. The "eid" of its reply becomes the session id of the context
        // the factory was built with, so the later actions go out under it.
        factory->makeAction("token/login", Json{{"token", "fleet-sim-demo-token"}}, login.handler())->execute();
        context->setSessionId(login.wait().value().value("eid", ""));
        // The dependencies are matched by position: factory, store, the account's rules, the
        // reading and the writing of a user's load time, and the work queue. The two load-time
        // callbacks lock because the test thread reads the same map. The rules have no lock, so a
        // test may change them only while no load is running.
        loader = std::make_shared<NotificationMessageLoader>(NotificationMessageLoaderDependencies{
            factory, store,
            [this](std::int64_t account) -> std::optional<std::vector<std::int64_t>> {
                EXPECT_EQ(account, accountId);
                return rules;
            },
            [this](std::int64_t user) -> std::optional<double> {
                std::lock_guard lock(mutex);
                const auto found = loadTimes.find(user);
                return found == loadTimes.end() ? std::nullopt : std::optional(found->second);
            },
            [this](std::int64_t user, double time) {
                std::lock_guard lock(mutex);
                loadTimes[user] = time;
            },
            work});
    }

    // The client's kept-alive connections close first: the server would wait them out.
    ~NotificationLoadingTest() override
    {
        // Left to C++, sim would be destroyed before performer and http, since a derived class's
        // members go before those of its base. These resets turn that order round.
        loader.reset();
        factory.reset();
        performer.reset();
        http.reset();
    }

    // Returns once the completion has run, so a check made right after it relies on the loader
    // having written the load time and the store before it completes. The time passed in is cut to
    // whole seconds.
    void load()
    {
        test::Received<bool> done;
        const MessageLoadTarget target{userId, accountId, {userId, false, sim.baseUrl()}};
        loader->load(target, static_cast<std::int64_t>(sim.now()), [&] { done.add(true); });
        // An ASSERT in a helper leaves only the helper: after a timeout the test itself still goes
        // on to its own checks.
        ASSERT_EQ(done.waitFor(1).size(), 1u);
    }
    std::optional<double> loadTime()
    {
        std::lock_guard lock(mutex);
        const auto found = loadTimes.find(userId);
        return found == loadTimes.end() ? std::nullopt : std::optional(found->second);
    }
    // The calls of each batch the loads sent, as "operation rule lastCount/loadCount".
    std::vector<std::vector<std::string>> batches()
    {
        std::vector<std::vector<std::string>> sent;
        for (const auto& request : sim.requests("core/batch")) {
            std::vector<std::string> calls;
            // The batch's calls may be the params themselves or sit under a "params" key inside
            // them; both forms are read.
            const auto& list = request.params.contains("params") ? request.params["params"] : request.params;
            for (const auto& call : list) {
                const auto& params = call["params"];
                // The low 16 bits of the flags carry the rule: 18087941 is 0x1140005, which gives
                // rule 5. The higher bits are cut off here.
                std::string line = call["svc"].get<std::string>() + " " +
                                   std::to_string(params["flags"].get<std::uint64_t>() & 0xffff) + " ";
                // Count calls carry no lastCount and show as "-/0"; a fetch of one message shows
                // as "1/1".
                line += params.contains("lastCount") ? std::to_string(params["lastCount"].get<std::int64_t>()) : "-";
                line += "/" + std::to_string(params["loadCount"].get<std::uint64_t>());
                EXPECT_EQ(params["flagsMask"], 2147483647u);
                EXPECT_EQ(params["itemId"], accountId);
                calls.push_back(std::move(line));
            }
            sent.push_back(std::move(calls));
        }
        // Emptying the log makes each call return just the batches sent since the previous one. A
        // test may therefore call this only to discard what it doesn't want to check.
        sim.clearRequests();
        return sent;
    }
    std::size_t storedCount() const { return store->openStore()->objects(RlmXJNotification::className).size(); }

    sim::FleetServer sim;
    std::shared_ptr<ActionFactory> factory;
    // Declared before the store, so the folder is destroyed after the store that has its file
    // there.
    test::TemporaryFolder folder;
    std::shared_ptr<PushStorage> store = std::make_shared<PushStorage>(PushStorage::makeConfiguration(folder.path()));
    std::shared_ptr<SerialQueue> work = std::make_shared<SerialQueue>("notifications.work");
    // An empty list means an account without rules, while nullopt means its resource is not
    // stored. The loader treats the two differently.
    std::optional<std::vector<std::int64_t>> rules = std::vector<std::int64_t>{1, 2, 3};
    std::mutex mutex;
    std::map<std::int64_t, double> loadTimes;
    std::shared_ptr<NotificationMessageLoader> loader;
};

TEST_F(NotificationLoadingTest, TheFirstLoadTakesTheLast200OfEachRuleThenCountsWhatIsNew)
{
    // The clock stands at a whole two hours: rule 1 speaks every 30 minutes at 10 past, rule 2
    // every hour at 25 past, rule 3 every two hours at 45 past.
    const double start = sim.now();
    sim.clearRequests();
    load();
    // With no load time recorded there is no period to count, so the first load skips the count
    // batch and fetches at once.
    EXPECT_EQ(batches(),
              (std::vector<std::vector<std::string>>{
                  {"messages/load_last 1 200/200", "messages/load_last 2 200/200", "messages/load_last 3 200/200"}}));
    EXPECT_EQ(loadTime(), start);
    EXPECT_EQ(storedCount(), 200u) << "600 loaded, trimmed to the newest 200";

    // A thousand seconds on, only rule 1 has spoken: one message is fetched, at its time.
    sim.advance(1000);
    load();
    // Rule 1 speaks 600 s after the start, rule 2 after 1500 s and rule 3 after 2700 s. At 1000 s
    // only rule 1's count is above zero, so the second batch leaves the other two out.
    EXPECT_EQ(batches(),
              (std::vector<std::vector<std::string>>{
                  {"messages/load_interval 1 -/0", "messages/load_interval 2 -/0", "messages/load_interval 3 -/0"},
                  {"messages/load_last 1 1/1"}}));
    const auto newest = store->openStore()->objects(RlmXJNotification::className,
                                                    PushStorage::notificationQuery(userId, {}, {userId, false, {}}));
    ASSERT_FALSE(newest.empty());
    EXPECT_EQ(newest.back()["time"], start + 600);
    EXPECT_EQ(newest.back()["name"], "Speeding");

    // A week on, rule 1 raised 350 messages: 200 of them are fetched.
    sim.advance(630000);
    load();
    EXPECT_EQ(batches(),
              (std::vector<std::vector<std::string>>{
                  {"messages/load_interval 1 -/0", "messages/load_interval 2 -/0", "messages/load_interval 3 -/0"},
                  {"messages/load_last 1 200/200", "messages/load_last 2 175/175", "messages/load_last 3 88/88"}}));
    EXPECT_EQ(storedCount(), 200u);
    EXPECT_EQ(loadTime(), sim.now());
}

TEST_F(NotificationLoadingTest, AFailedCallLeavesTheLoadTimeSoItsPeriodIsAskedAgain)
{
    load();
    const auto first = loadTime();
    ASSERT_TRUE(first);
    // In these 4000 s rule 1 speaks at 600 and 2400, rule 2 at 1500 and rule 3 at 2700, which
    // gives the counts 2, 1 and 1 expected at the end.
    sim.advance(4000);
    sim.clearRequests();

    // One count of the batch fails: the others are fetched, but the time stays where it was.
    sim.addFault({"messages/load_interval", sim::Fault::Kind::error, 0, 500, 5, 1});
    load();
    // Had the time moved on, the messages of the rule whose count failed would fall before the
    // next period and not be counted again.
    EXPECT_EQ(loadTime(), first);
    auto sent = batches();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].size(), 2u) << "the rules whose counts arrived";

    // A failed fetch keeps it too, and trims nothing.
    sim.addFault({"messages/load_last", sim::Fault::Kind::error, 0, 500, 5, 1});
    load();
    EXPECT_EQ(loadTime(), first);
    // Called only to empty the log, so that the single batch counted below belongs to the next
    // load.
    batches();

    // A count batch that fails as a whole fetches nothing.
    sim.addFault({"core/batch", sim::Fault::Kind::fail, 0, 503, 5, 1});
    load();
    EXPECT_EQ(loadTime(), first);
    EXPECT_EQ(batches().size(), 1u);

    // The next whole load asks from the same start and then moves on.
    load();
    EXPECT_EQ(loadTime(), sim.now());
    sent = batches();
    ASSERT_EQ(sent.size(), 2u);
    // The whole period is asked again for each rule, including those whose messages an earlier,
    // partly failed load had already fetched.
    EXPECT_EQ(sent[1], (std::vector<std::string>{"messages/load_last 1 2/2", "messages/load_last 2 1/1",
                                                 "messages/load_last 3 1/1"}));
}

TEST_F(NotificationLoadingTest, AnAccountWithoutRulesRecordsItsLoadAndOneNotStoredLoadsNothing)
{
    rules = std::vector<std::int64_t>{};
    sim.clearRequests();
    load();
    // With no rules to ask about nothing is sent, yet the load counts as done and its time is
    // recorded.
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_EQ(loadTime(), sim.now());

    rules.reset();
    loadTimes.clear();
    // A plain bool is enough because this path must call the completion inside load(), before it
    // returns; nothing here waits for another thread.
    bool finished = false;
    loader->load({userId, accountId, {userId, false, {}}}, 5, [&] { finished = true; });
    EXPECT_TRUE(finished) << "at once, when the account's resource is not stored";
    EXPECT_FALSE(loadTime());
    EXPECT_EQ(notificationMessageFlags(5), 18087941u);
}

TEST(MessagesReplyTest, OnlyACountAndAListOfMessagesRead)
{
    // The count stands apart from the length of the list: "350/0" is what a count call gets, as it
    // asks for no messages. A count given as text, or one list entry that is not an object, makes
    // the whole reply unreadable.
    const std::vector<std::pair<Json, std::string>> cases = {
        {{{"count", 2}, {"messages", {{{"t", 1}}, {{"t", 2}}}}}, "2/2"},
        {{{"count", 350}, {"messages", Json::array()}}, "350/0"},
        {{{"messages", Json::array()}}, "unexpected"},
        {{{"count", "2"}, {"messages", Json::array()}}, "unexpected"},
        {{{"count", 1}, {"messages", {1}}}, "unexpected"},
        {{{"error", 4}}, "server"},
        {Json::array(), "unexpected"},
    };
    for (const auto& [reply, expected] : cases) {
        const auto read = readMessagesReply(reply);
        std::string found;
        // Error kinds other than errorInResponse are lumped together as "unexpected", so the table
        // tells only a server's refusal from an unreadable reply.
        if (const auto* value = read.valueIf())
            found = std::to_string(value->count) + "/" + std::to_string(value->messages.size());
        else
            found = read.error().kind == NetworkServiceError::Kind::errorInResponse ? "server" : "unexpected";
        EXPECT_EQ(found, expected) << reply.dump();
    }
}

} // namespace
} // namespace fleet
