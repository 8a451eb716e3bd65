/*
 * Checks how a sign-in reply's "features" object becomes a list of services and how that list
 * answers whether a service is on. The first test runs parse, setFeatures and isEnabled on
 * hand-written replies, without a server. The second signs in three times against the scripted
 * server, so the features pass through the fixture's shared store. There a second thread reads the
 * store while the main thread replaces its content, which makes the order of starting, stopping
 * and joining that thread matter.
 */
#include "../Session/SignInFixture.hpp"

#include "Settings/FeaturesParsingService.hpp"

#include <atomic>
#include <thread>

using namespace fleet;
using namespace fleet::test;

namespace {

using F = FeatureServiceRepresentation;

} // namespace

TEST(FeaturesParsing, ServicesAreOnOnlyWithTheirEnablingValue)
{
    struct Case {
        const char* name;
        const char* features; // the reply's "features", or "" for a reply without it
        bool parses;
        bool isUnlim;
        std::vector<FeatureService> services;
    };
    // Two rules meet here. The enabling value depends on the service: reporttemplates is on with 0
    // or 1 and off with 2, while reports is off with 0 and locator off with 2. One value that is
    // no whole number empties the whole list, so {"locator": 1, "messages": 0.5} loses locator
    // too.
    const Case cases[] = {
        {"report templates with 0", R"({"svcs": {"reporttemplates": 0}})", true, false, {{F::reporttemplates, true}}},
        {"report templates with 1", R"({"svcs": {"reporttemplates": 1}})", true, false, {{F::reporttemplates, true}}},
        {"report templates with 2", R"({"svcs": {"reporttemplates": 2}})", true, false, {{F::reporttemplates, false}}},
        {"reports with 0", R"({"svcs": {"reports": 0}})", true, false, {{F::reports, false}}},
        {"locator with 2", R"({"svcs": {"locator": 2}})", true, false, {{F::locator, false}}},
        {"a whole number written with a point", R"({"svcs": {"messages": 1.0}})", true, false, {{F::messages, true}}},
        {"unknown names are left out",
         R"({"svcs": {"avl_unit": 1, "zones_library": 1}})",
         true,
         false,
         {{F::geofences, true}}},
        {"one value that is no number", R"({"svcs": {"locator": 1, "messages": "1"}})", true, false, {}},
        {"one fractional value", R"({"svcs": {"locator": 1, "messages": 0.5}})", true, false, {}},
        {"svcs that is no object", R"({"unlim": 1, "svcs": [1]})", true, true, {}},
        {"unlimited alone", R"({"unlim": 1, "svcs": {}})", true, true, {}},
        {"unlim true", R"({"unlim": true})", true, true, {}},
        {"unlim 2 is no Boolean", R"({"unlim": 2})", true, false, {}},
        {"features that is no object", R"([])", false, false, {}},
        {"no features", "", false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json reply = {{"eid", "e"}};
        // An empty string starts with its terminating zero, so the key is then left out of the
        // reply instead of parsing "", which is not JSON.
        if (*c.features)
            reply["features"] = Json::parse(c.features);
        const auto parsed = FeaturesParsingServiceImpl::parse(reply);
        ASSERT_EQ(parsed.has_value(), c.parses);
        FeaturesService service;
        // A reply that does not parse is stored as well. The loop below then expects every feature
        // to be off, because c.services is empty in those cases.
        service.setFeatures(parsed);
        if (parsed) {
            EXPECT_EQ(parsed->isUnlim, c.isUnlim);
            EXPECT_EQ(parsed->services, c.services);
        }
        // An unlimited account still needs each service listed: nothing but the list decides.
        for (const F feature : allCases<F>()) {
            // A feature the list does not name stays at false, and the search ends at the first
            // entry that names it.
            bool expected = false;
            for (const auto& service : c.services)
                if (service.feature == feature) {
                    expected = service.isEnabled;
                    break;
                }
            EXPECT_EQ(service.isEnabled(feature), expected) << rawValue(feature);
        }
    }
}

namespace {

class FeaturesSignInTest : public SignInFixture {
protected:
    Json replyWith(const std::string& eid, const Json& services) const
    {
        // The fixture's ordinary reply is kept and just its features are overwritten, so the
        // sign-in itself goes on as usual.
        auto result = reply(eid);
        result["features"] = {{"unlim", 0}, {"svcs", services}};
        return result;
    }
};

} // namespace

TEST_F(FeaturesSignInTest, EachSignInReplacesTheFeaturesAndReadersSeeThemWhole)
{
    const Json first = {{"notifications", 1}, {"mobile_apps", 1}, {"reports", 1}};
    const Json second = {{"videomonitoring", 1}, {"zones_library", 1}, {"notifications", 0}};
    server.script("token/login", {ScriptedReply::json(replyWith("first-eid", first))});
    ASSERT_EQ(signIn(anna), std::nullopt);
    // Held as a value of its own, since the reader compares against it after the store has moved
    // on to the second account.
    const auto old = features.features();
    ASSERT_TRUE(old);
    EXPECT_TRUE(features.isEnabled(F::reports));

    // A screen reads the features while the next sign-in writes them: every read is one
    // account's features or the other's, never a mixture.
    const auto expectedNew = FeaturesParsingServiceImpl::parse(replyWith("second-eid", second));
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0}, reads{0};
    std::thread reader([&] {
        // The flag is tested before each read, so the loop ends with the first test that sees it
        // set.
        while (!stop) {
            const auto seen = features.features();
            if (seen != old && seen != expectedNew)
                ++torn;
            ++reads;
        }
    });
    server.script("token/login", {ScriptedReply::json(replyWith("second-eid", second))});
    const auto outcome = signIn(anna);
    // The thread is stopped and joined before the ASSERT below. A failing ASSERT returns from the
    // test, and destroying a thread that is still joinable ends the process.
    stop = true;
    reader.join();
    ASSERT_EQ(outcome, std::nullopt);
    EXPECT_EQ(torn, 0);
    // Without a single read, zero torn reads would prove nothing.
    EXPECT_GT(reads, 0);
    EXPECT_EQ(features.features(), expectedNew);
    EXPECT_TRUE(features.isEnabled(F::video));
    EXPECT_FALSE(features.isEnabled(F::notifications));
    // The first account had reports on and the second reply does not mention it. Off here means
    // that the new list replaces the old one and is not merged into it.
    EXPECT_FALSE(features.isEnabled(F::reports));

    // A reply without features leaves the next account with none.
    auto bare = reply("third-eid");
    bare.erase("features");
    server.script("token/login", {ScriptedReply::json(bare)});
    ASSERT_EQ(signIn(anna), std::nullopt);
    EXPECT_EQ(features.features(), std::nullopt);
    EXPECT_FALSE(features.isEnabled(F::video));
}
