/*
 * Tests how text handed to the app is sorted and acted on. DeeplinkHandler takes the authHash from
 * a link and either passes it to its output as a login or, with a session open, asks there first;
 * readForwardedLine turns one line into a link, a push object or a request to raise the window.
 * The recording output holds the handler's question open until the test answers it.
 */
#include "App/DeeplinkHandler.hpp"
#include "App/ForwardedLinks.hpp"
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
        // Kept, not called, so a test can check the state between question and answer; a later
        // question replaces it.
        pending = std::move(answer);
    }
    std::vector<std::string> logins;
    std::vector<std::string> questions;
    std::function<void(bool)> pending;
};

} // namespace

TEST(DeeplinkHandler, AuthHashIsTheFirstExactItemWithAValue)
{
    // The name is case-sensitive and the first match wins. A bare "authHash" gives no value, while
    // "authHash=" gives an empty one. "a%2Bb%3D%3D#frag" decodes to "a+b==" without the fragment,
    // and the malformed "%zz" stays as it is.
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
    SessionFolder folder;
    auto config = makeConfig(folder, {{"sdk_url", "https://api.example"}});
    Session session;
    RecordingOutput output;
    DeeplinkHandler handler({"NexoltFleet"}, session, *config, output);

    // A foreign scheme, an empty value and a misspelt name are each refused with false and no
    // login.
    EXPECT_FALSE(handler.handle("https://evil.example/?authHash=abc"));
    EXPECT_FALSE(handler.handle("nexoltfleet://login?authHash="));
    EXPECT_FALSE(handler.handle("nexoltfleet://login?authhash=abc"));
    EXPECT_TRUE(output.logins.empty());
    // The scheme matches in either case, unlike the item's name.
    EXPECT_TRUE(handler.handle("NEXOLTFLEET://login?authHash=abc"));
    EXPECT_EQ(output.logins, std::vector<std::string>{"abc"});

    // From here the session has a user, so the same kind of link leads to a question instead of a
    // login.
    ASSERT_TRUE(session.fill(Json::parse(R"({"eid": "e", "classes": {}, "user": {"id": 5, "nm": "anna"}})")));
    // True means the link was taken up, not that a login has happened.
    EXPECT_TRUE(handler.handle("nexoltfleet://login?authHash=next"));
    EXPECT_EQ(output.questions, std::vector<std::string>{"anna https://api.example"});
    EXPECT_EQ(output.logins.size(), 1u); // nothing before the answer
    output.pending(false);
    EXPECT_EQ(output.logins.size(), 1u);
    // The refusal is not remembered: the same link asks again.
    EXPECT_TRUE(handler.handle("nexoltfleet://login?authHash=next"));
    output.pending(true);
    EXPECT_EQ(output.logins, (std::vector<std::string>{"abc", "next"}));
}

TEST(ForwardedLine, ALaterStartsLineIsALinkAPushObjectOrAskForTheWindow)
{
    using Kind = ForwardedLine::Kind;
    struct Case {
        std::string line;
        std::optional<Kind> kind; // none: dropped
        std::string link;
    };
    // Blank lines raise the window, and surrounding white space is trimmed from a link. "push:"
    // counts only at the start, and what follows must parse as a JSON object, or the line is
    // dropped.
    const std::vector<Case> cases = {
        {"", Kind::raise, ""},
        {" \t\r", Kind::raise, ""},
        {"  nexoltfleet://login?authHash=abc \r", Kind::link, "nexoltfleet://login?authHash=abc"},
        {"https://fleet.example/push:{}", Kind::link, "https://fleet.example/push:{}"},
        {R"(push:{"aps": {"alert": "x"}})", Kind::push, ""},
        {"push:[1, 2]", std::nullopt, ""},
        {"push:\"text\"", std::nullopt, ""},
        {"push:{\"a\": ", std::nullopt, ""},
        {"push:", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto line = readForwardedLine(c.line);
        // Must stop the test on a mismatch, since both optionals are dereferenced below.
        ASSERT_EQ(line.has_value(), c.kind.has_value());
        if (!line)
            continue;
        EXPECT_EQ(line->kind, *c.kind);
        EXPECT_EQ(line->link, c.link);
        EXPECT_EQ(line->payload.is_object(), c.kind == Kind::push);
    }
}
