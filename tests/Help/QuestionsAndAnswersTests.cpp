#include "HelpTestSupport.hpp"

#include "Base/PercentEncoding.hpp"
#include "BuildPaths.hpp"
#include "Help/HelpContent.hpp"
#include "Help/QuestionsAndAnswers.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

using testing::EventRecorder;

const std::string twoQuestions = R"({"list": [{"id": 1, "text_id": "how_to_add", "q": "How?", "a": "So."},
                                              {"id": 2, "text_id": "why", "q": "Why?", "a": "Because."}],
                                     "email_body": "Hello\n\n"})";

struct Fixture {
    explicit Fixture(std::map<std::string, std::string> files, std::vector<std::string> languages = {"en-GB"})
        : resources(std::move(files)), defaults(scratch.path() / "defaults.json")
    {
        dependencies.resources = &resources;
        dependencies.analytics = &analytics;
        dependencies.defaults = &defaults;
        dependencies.preferredLanguages = std::move(languages);
        dependencies.canSendMail = [this] { return canSendMail; };
        dependencies.openUrl = [this](const std::string& url) { opened.push_back(url); };
        dependencies.userName = [this] { return userName; };
        dependencies.supportEmail = "help@example.org";
        dependencies.helpBaseUrl = "https://docs.example.org/app/";
        dependencies.displayName = "Fleet";
        dependencies.appVersion = "1.4.0";
        dependencies.systemVersion = "Debian GNU/Linux 12 (bookworm)";
    }
    QuestionsAndAnswers make() { return QuestionsAndAnswers(dependencies); }

    testing::ScratchFolder scratch;
    MemoryHelpResources resources;
    UserDefaults defaults;
    EventRecorder analytics;
    QuestionsAndAnswersDependencies dependencies;
    bool canSendMail = true;
    std::optional<std::string> userName = "anna";
    std::vector<std::string> opened;
};

TEST(QuestionsAndAnswersTest, ReadsTheDeviceLanguageThenEnglishAndReportsTheLanguage)
{
    struct Case {
        std::vector<std::string> languages;
        std::map<std::string, std::string> files;
        std::string reported;
        std::size_t rows;
        std::string guide;
    };
    const std::string oneQuestion = R"({"list": [{"id": 7, "text_id": "x", "q": "Q", "a": "A"}], "email_body": ""})";
    const std::vector<Case> cases = {
        // No Portuguese file: the English one; no Portuguese guide: the English one.
        {{"pt-BR", "es"}, {{"faq_en.json", twoQuestions}}, "pt", 3, "en"},
        {{"es-MX"}, {{"faq_en.json", twoQuestions}, {"faq_es.json", oneQuestion}}, "es", 2, "es"},
        {{}, {{"faq_en.json", oneQuestion}}, "en", 2, "en"},
        // An empty list leaves the feedback row alone; no file at all, no rows.
        {{"ru"}, {{"faq_ru.json", R"({"list": [], "email_body": ""})"}}, "ru", 1, "ru"},
        {{"de"}, {}, "de", 0, "en"},
    };
    for (const auto& c : cases) {
        Fixture f(c.files, c.languages);
        auto faq = f.make();
        faq.load();
        SCOPED_TRACE(c.reported);
        EXPECT_EQ(faq.rowCount(), c.rows);
        ASSERT_EQ(f.analytics.events.size(), 1u);
        EXPECT_EQ(f.analytics.events[0].first, "FAQ Language");
        EXPECT_EQ(f.analytics.events[0].second.at("language"), c.reported);
        EXPECT_EQ(faq.documentationUrl(), "https://docs.example.org/app/" + c.guide + "/user-guide/introduction");
        if (c.rows > 0) {
            EXPECT_TRUE(faq.isFeedbackRow(c.rows - 1));
        }
        EXPECT_TRUE(f.analytics.messages.empty());
    }
}

TEST(QuestionsAndAnswersTest, AFileThatDoesNotDecodeLeavesNoRowsAndWritesADebugLine)
{
    const std::vector<std::string> files = {
        R"({"list": [{"id": 1, "text_id": "a", "question": "Q", "answer": "A"}], "email_body": ""})",
        R"({"list": [{"id": "1", "text_id": "a", "q": "Q", "a": "A"}], "email_body": ""})",
        R"({"list": [{"id": 1.5, "text_id": "a", "q": "Q", "a": "A"}], "email_body": ""})",
        R"({"list": []})",
        R"([1, 2])",
        "{not json",
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file);
        Fixture f({{"faq_en.json", file}});
        auto faq = f.make();
        faq.load();
        EXPECT_EQ(faq.rowCount(), 0u);
        ASSERT_EQ(f.analytics.messages.size(), 1u);
        EXPECT_EQ(f.analytics.messages[0].rfind("faq json parsing with error: ", 0), 0u);
    }
}

TEST(QuestionsAndAnswersTest, TheLanguageIsReportedOnlyWhileTheOnceKeyIsUnset)
{
    Fixture f({{"faq_en.json", twoQuestions}});
    f.defaults.set(QuestionsAndAnswers::analyticOnceSendKey, true);
    auto faq = f.make();
    faq.load();
    EXPECT_TRUE(f.analytics.events.empty());
    EXPECT_EQ(faq.rowCount(), 3u);
}

TEST(QuestionsAndAnswersTest, ARowOpensItsAnswerAndReportsItsTextId)
{
    Fixture f({{"faq_en.json", twoQuestions}});
    auto faq = f.make();
    faq.load();
    auto answer = faq.openAnswer(1);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->answer, "Because.");
    EXPECT_EQ(f.analytics.events.back(),
              (std::pair<std::string, std::map<std::string, std::string>>{"FAQ", {{"Question", "why"}}}));
    EXPECT_FALSE(faq.openAnswer(2)); // the feedback row
    EXPECT_EQ(f.analytics.events.size(), 2u);
}

TEST(QuestionsAndAnswersTest, TheFeedbackMailCarriesTheDeviceLinesByteForByte)
{
    struct Case {
        std::optional<std::string> user;
        std::optional<std::string> displayName;
        std::string subject;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"anna & co", "Fleet", "Fleet Linux",
         "Hello\n\nLinux version - Debian GNU/Linux 12 (bookworm)\nApp version - 1.4.0\nUser name - anna & co"},
        // Nobody signed in: the last line ends at its label; no name: the subject starts with a space.
        {std::nullopt, std::nullopt, " Linux",
         "Hello\n\nLinux version - Debian GNU/Linux 12 (bookworm)\nApp version - 1.4.0\nUser name - "},
    };
    for (const auto& c : cases) {
        Fixture f({{"faq_en.json", twoQuestions}});
        f.userName = c.user;
        f.dependencies.displayName = c.displayName;
        auto faq = f.make();
        faq.load();
        ASSERT_TRUE(faq.sendFeedbackMail());
        ASSERT_EQ(f.opened.size(), 1u);
        const std::string& url = f.opened[0];
        const std::string prefix = "mailto:help@example.org?subject=";
        ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
        const auto bodyAt = url.find("&body=");
        ASSERT_NE(bodyAt, std::string::npos);
        // Each field is encoded whole: its own "&", "=" and line breaks cannot end it.
        EXPECT_EQ(url.find_first_of("& \n", prefix.size()), bodyAt) << url;
        EXPECT_EQ(percentDecoded(url.substr(prefix.size(), bodyAt - prefix.size())), c.subject);
        EXPECT_EQ(percentDecoded(url.substr(bodyAt + 6)), c.body);
        EXPECT_EQ(f.analytics.events.back().second.at("Question"), "Other");
    }
}

TEST(QuestionsAndAnswersTest, WithoutAMailProgramTheFeedbackRowDoesNothing)
{
    Fixture f({{"faq_en.json", twoQuestions}});
    f.canSendMail = false;
    auto faq = f.make();
    faq.load();
    EXPECT_FALSE(faq.sendFeedbackMail());
    EXPECT_TRUE(f.opened.empty());
    EXPECT_EQ(f.analytics.events.size(), 1u); // only the language
}

TEST(AnswerVotesTest, OneVoteAtATimeAndOneRatingWhenTheAnswerCloses)
{
    const FAQModel model{1, "how_to_add", "Q", "A"};
    struct Case {
        std::vector<int> taps;
        std::optional<std::string> rating;
    };
    const std::vector<Case> cases = {
        {{0, 1}, "not helpful"}, // YES then NO leaves NO
        {{1, 1}, std::nullopt},  // the selected one again clears the vote
        {{}, std::nullopt},
        {{1, 0}, "helpful"},
    };
    for (const auto& c : cases) {
        AnswerVotes votes;
        for (int tag : c.taps)
            votes.toggle(tag);
        EXPECT_FALSE(votes.isSelected(0) && votes.isSelected(1));
        EventRecorder analytics;
        votes.answerDidClose(model, analytics);
        votes.answerDidClose(model, analytics);
        if (!c.rating) {
            EXPECT_TRUE(analytics.events.empty());
            continue;
        }
        ASSERT_EQ(analytics.events.size(), 1u);
        EXPECT_EQ(analytics.events[0].first, "Answer rating");
        EXPECT_EQ(analytics.events[0].second, (std::map<std::string, std::string>{{"how_to_add", *c.rating}}));
    }
}

TEST(QuestionsAndAnswersTest, TheShippedFilesDecode)
{
    FolderHelpResources shipped(build::sourceFolder() / "Config" / "Help");
    for (const auto* language : {"en", "es", "ru"}) {
        SCOPED_TRACE(language);
        auto file = shipped.read(std::string("faq_") + language + ".json");
        ASSERT_TRUE(file);
        auto decoded = decodeFAQData(*file);
        ASSERT_TRUE(decoded.isSuccess()) << decoded.error();
        EXPECT_FALSE(decoded.value().list.empty());
    }
    EXPECT_FALSE(shipped.read("../config.json"));
}

} // namespace
} // namespace fleet
