#include "App/DeeplinkHandler.hpp"
#include "Session/Session.hpp"
#include "Session/SessionTestSupport.hpp"

#include <gtest/gtest.h>

using namespace fleet;
using namespace fleet::test;

namespace {

class RecordingOutput final : public DeeplinkHandlerOutput {
public:
    void loginWithAuthHash(const std::string& authHash) override { logins.push_back(authHash); }
    void confirmSessionReplacement(const std::string& userName, const std::string& server,
                                   std::function<void(bool)> answer) override
    {
        questions.push_back(userName + " " + server);
        pending = std::move(answer);
    }
    std::vector<std::string> logins;
    std::vector<std::string> questions;
    std::function<void(bool)> pending;
};

} // namespace

TEST(DeeplinkHandler, AuthHashIsTheFirstExactItemWithAValue)
{
    const struct {
        const char* url;
        std::optional<std::string> hash;
    } cases[] = {
        {"nexoltfleet://login?authHash=abc&authHash=def", "abc"},
        {"nexoltfleet://x/y?a=1&authHash=a%2Bb%3D%3D#frag", "a+b=="},
        {"nexoltfleet://login?authhash=abc", std::nullopt},
        {"nexoltfleet://login?authHash", std::nullopt},
        {"nexoltfleet://login?authHash=", ""},
        {"nexoltfleet://login", std::nullopt},
        {"nexoltfleet://login?", std::nullopt},
        {"nexoltfleet://login?x=1&authHash=%zz", "%zz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(DeeplinkHandler::authHash(c.url), c.hash);
    }
}

TEST(DeeplinkHandler, OnlyTheAppsSchemesSignInAndAnOpenSessionIsReplacedOnlyWhenConfirmed)
{
    TemporaryFolder folder;
    auto config = makeConfig(folder, {{"sdk_url", "https://api.example"}});
    Session session;
    RecordingOutput output;
    DeeplinkHandler handler({"NexoltFleet"}, session, *config, output);

    EXPECT_FALSE(handler.handle("https://evil.example/?authHash=abc"));
    EXPECT_FALSE(handler.handle("nexoltfleet://login?authHash="));
    EXPECT_FALSE(handler.handle("nexoltfleet://login?authhash=abc"));
    EXPECT_TRUE(output.logins.empty());
    EXPECT_TRUE(handler.handle("NEXOLTFLEET://login?authHash=abc"));
    EXPECT_EQ(output.logins, std::vector<std::string>{"abc"});

    ASSERT_TRUE(session.fill(Json::parse(R"({"eid": "e", "classes": {}, "user": {"id": 5, "nm": "anna"}})")));
    EXPECT_TRUE(handler.handle("nexoltfleet://login?authHash=next"));
    EXPECT_EQ(output.questions, std::vector<std::string>{"anna https://api.example"});
    EXPECT_EQ(output.logins.size(), 1u); // nothing before the answer
    output.pending(false);
    EXPECT_EQ(output.logins.size(), 1u);
    EXPECT_TRUE(handler.handle("nexoltfleet://login?authHash=next"));
    output.pending(true);
    EXPECT_EQ(output.logins, (std::vector<std::string>{"abc", "next"}));
}
