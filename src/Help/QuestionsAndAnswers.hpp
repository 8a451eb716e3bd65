#pragma once

#include "Base/Result.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

class AnalyticsProvider;
class HelpResources;
class UserDefaults;

// One question of the questions file: {"id": 1, "text_id": "…", "q": "…", "a": "…"}.
struct FAQModel {
    std::int64_t id = 0;
    std::string text_id; // the analytics value of the entry
    std::string question;
    std::string answer;
    friend bool operator==(const FAQModel&, const FAQModel&) = default;
};

// The questions file: {"list": [FAQModel…], "email_body": "…"}. Every named key is required
// and of its type; other keys are ignored.
struct FAQData {
    std::vector<FAQModel> list;
    std::string email_body; // the opening of the feedback mail's body
};

// The file decoded, or what is wrong with it.
Result<FAQData, std::string> decodeFAQData(std::string_view bytes);

// What the questions list needs of the app.
struct QuestionsAndAnswersDependencies {
    const HelpResources* resources = nullptr;
    AnalyticsProvider* analytics = nullptr;
    const UserDefaults* defaults = nullptr;
    std::vector<std::string> preferredLanguages;
    // Whether the desktop has a mail program ("mailto" handler).
    std::function<bool()> canSendMail;
    // Hands an address (a "mailto:" or a web address) to the desktop.
    std::function<void(const std::string&)> openUrl;
    // The signed-in user's name, none when nobody is signed in.
    std::function<std::optional<std::string>()> userName;
    std::string supportEmail;
    std::string helpBaseUrl;                // ends with a slash
    std::optional<std::string> displayName; // the app's name
    std::optional<std::string> appVersion;
    std::string systemName = "Linux";
    std::string systemVersion; // the distribution's name and version
};

// The questions list's logic: the file of the device language, its rows (the questions, then
// the feedback row), the answer a row opens, the feedback mail and the online guide. Main
// queue only.
class QuestionsAndAnswers {
public:
    explicit QuestionsAndAnswers(QuestionsAndAnswersDependencies dependencies);

    // Reports the language (unless "analyticOnceSendKey" is set) and reads the file: the
    // device language's, else the English one. A file that does not decode leaves no rows
    // and writes a debug line.
    void load();

    const std::string& languageCode() const { return languageCode_; }
    const std::optional<FAQData>& data() const { return data_; }
    // The questions and one feedback row after them; no rows at all without a file.
    std::size_t rowCount() const;
    bool isFeedbackRow(std::size_t row) const;

    // The answer a question row opens, reported as "FAQ" {"Question": text_id}; none for the
    // feedback row or a row out of range.
    std::optional<FAQModel> openAnswer(std::size_t row);
    // The feedback row: on a desktop with a mail program, reported as "FAQ" {"Question":
    // "Other"} and handed to it; without one nothing happens. True when the mail was handed
    // over.
    bool sendFeedbackMail();
    std::string feedbackMailUrl() const;
    // The guide in the device language where it has one ("en", "es", "ru"), else English.
    std::string documentationUrl() const;
    void openDocumentation();

    static constexpr const char* analyticOnceSendKey = "analyticOnceSendKey";

private:
    QuestionsAndAnswersDependencies d_;
    std::string languageCode_;
    std::optional<FAQData> data_;
};

// The two vote buttons of an answer: tag 0 is "YES" (helpful), any other tag "NO". At most one
// is selected; leaving the answer reports the vote once.
class AnswerVotes {
public:
    explicit AnswerVotes(std::vector<int> tags = {0, 1}) : tags_(std::move(tags)), selected_(tags_.size(), false) {}

    // Inverts the button's selected state; selecting one clears the other.
    void toggle(int tag);
    bool isSelected(int tag) const;
    // The event a leaving answer sends: "Answer rating" {text_id: "helpful" | "not helpful"};
    // none without a vote.
    static constexpr const char* eventName = "Answer rating";
    std::optional<std::pair<std::string, std::string>> rating(const std::string& textId) const;
    // Sends the rating when there is one, once.
    void answerDidClose(const std::optional<FAQModel>& model, AnalyticsProvider& analytics);

private:
    std::vector<int> tags_;
    std::vector<bool> selected_;
    bool sent_ = false;
};

} // namespace fleet
