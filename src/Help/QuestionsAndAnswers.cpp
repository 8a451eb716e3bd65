/*
 * Decodes the questions file and serves it as rows, then builds the mail and guide addresses and
 * keeps the votes on an answer. load() fills data_, on which the row methods depend; until it
 * succeeds there are no rows. Row numbers follow the order of the file's list, with the feedback
 * row directly behind it. Votes are kept apart from the list and are reported when an answer
 * closes.
 */
#include "Help/QuestionsAndAnswers.hpp"

#include "Base/Json.hpp"
#include "HelpContent.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/UserDefaults.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include <spdlog/spdlog.h>

namespace fleet {

namespace {

// Writes `error` only on failure, and words a missing key differently from a value of the wrong
// type.
std::optional<std::string> requiredText(const Json& object, const char* key, std::string& error)
{
    const Json* value = json::member(object, key);
    if (!value) {
        error = std::string("the key \"") + key + "\" is missing";
        return std::nullopt;
    }
    if (!value->is_string()) {
        error = std::string("\"") + key + "\" is not a text";
        return std::nullopt;
    }
    return value->get<std::string>();
}

} // namespace

// Decoding is all or nothing: the first bad entry rejects the whole file, and its message names
// the place. An empty list is accepted.
Result<FAQData, std::string> decodeFAQData(std::string_view bytes)
{
    using R = Result<FAQData, std::string>;
    auto parsed = json::parse(bytes);
    if (!parsed)
        return R::failure("the file is not JSON");
    if (!parsed->is_object())
        return R::failure("the file is not a JSON object");
    std::string error;
    FAQData data;
    const Json* list = json::member(*parsed, "list");
    if (!list)
        return R::failure("the key \"list\" is missing");
    if (!list->is_array())
        return R::failure("\"list\" is not a list");
    auto body = requiredText(*parsed, "email_body", error);
    if (!body)
        return R::failure(error);
    data.email_body = std::move(*body);
    for (std::size_t i = 0; i < list->size(); ++i) {
        const Json& entry = (*list)[i];
        // The index counts from zero, so the first question is reported as "entry 0: ".
        const std::string where = "entry " + std::to_string(i) + ": ";
        if (!entry.is_object())
            return R::failure(where + "not an object");
        const Json* id = json::member(entry, "id");
        if (!id)
            return R::failure(where + "the key \"id\" is missing");
        // The type test comes first, so 1.5 and "1" are refused rather than converted.
        auto number = id->is_number_integer() ? json::int64(*id) : std::nullopt;
        if (!number)
            return R::failure(where + "\"id\" is not a whole number");
        FAQModel model;
        model.id = *number;
        // Each read runs only if the one before succeeded, so `error` keeps the first problem and
        // testing `answer` alone covers all three texts.
        auto textId = requiredText(entry, "text_id", error);
        auto question = textId ? requiredText(entry, "q", error) : std::nullopt;
        auto answer = question ? requiredText(entry, "a", error) : std::nullopt;
        if (!answer)
            return R::failure(where + error);
        model.text_id = std::move(*textId);
        model.question = std::move(*question);
        model.answer = std::move(*answer);
        data.list.push_back(std::move(model));
    }
    return R::success(std::move(data));
}

// The language is settled here once. Its initializer reads d_, so d_ must stay declared before
// languageCode_.
QuestionsAndAnswers::QuestionsAndAnswers(QuestionsAndAnswersDependencies dependencies)
    : d_(std::move(dependencies)), languageCode_(deviceLanguageCode(d_.preferredLanguages))
{
}

void QuestionsAndAnswers::load()
{
    // Reported before the file is read, so the language is logged even when no file is found.
    // Missing defaults or an unset key both count as not yet reported.
    if (d_.analytics && !(d_.defaults && d_.defaults->boolean(analyticOnceSendKey).value_or(false)))
        d_.analytics->logEvent("FAQ Language", {{"language", languageCode_}});
    // Cleared first, so a failed reload shows no rows instead of the previous ones.
    data_.reset();
    if (!d_.resources)
        return;
    auto bytes = d_.resources->readLocalized("faq_", languageCode_);
    if (!bytes)
        return;
    auto decoded = decodeFAQData(*bytes);
    if (const auto* error = decoded.errorIf()) {
        const std::string line = "faq json parsing with error: " + *error;
        if (d_.analytics)
            d_.analytics->logMessage(line);
        else
            spdlog::debug("{}", line);
        return;
    }
    data_ = std::move(decoded.value());
}

std::size_t QuestionsAndAnswers::rowCount() const
{
    // Three questions give four rows, and a file with an empty list still gives the feedback row.
    return data_ ? data_->list.size() + 1 : 0;
}

bool QuestionsAndAnswers::isFeedbackRow(std::size_t row) const
{
    return data_ && row == data_->list.size();
}

std::optional<FAQModel> QuestionsAndAnswers::openAnswer(std::size_t row)
{
    // The feedback row's index equals the list size, so it is refused here and no question is
    // logged for it.
    if (!data_ || row >= data_->list.size())
        return std::nullopt;
    const FAQModel& model = data_->list[row];
    if (d_.analytics)
        d_.analytics->logEvent("FAQ", {{"Question", model.text_id}});
    // The caller gets a copy, which stays valid when load() replaces the data.
    return model;
}

std::string QuestionsAndAnswers::feedbackMailUrl() const
{
    // The system line is appended without a separator, so any break before it must come from
    // email_body itself.
    std::string body = data_ ? data_->email_body : std::string();
    body += d_.systemName + " version - " + d_.systemVersion;
    body += "\nApp version - " + d_.appVersion.value_or("");
    body += "\nUser name - " + (d_.userName ? d_.userName().value_or("") : std::string());
    return mailtoUrl(d_.supportEmail, d_.displayName.value_or("") + " " + d_.systemName, body);
}

bool QuestionsAndAnswers::sendFeedbackMail()
{
    // An unset canSendMail counts as having no mail program, and then nothing is logged.
    if (!d_.canSendMail || !d_.canSendMail())
        return false;
    if (d_.analytics)
        d_.analytics->logEvent("FAQ", {{"Question", std::string("Other")}});
    if (d_.openUrl)
        d_.openUrl(feedbackMailUrl());
    return true;
}

std::string QuestionsAndAnswers::documentationUrl() const
{
    std::string code = languageCode_;
    std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    static constexpr std::array<std::string_view, 3> guides{"en", "es", "ru"};
    // Languages without a guide fall back: "uk" becomes "en" and the address ends in
    // "en/user-guide/introduction".
    if (std::find(guides.begin(), guides.end(), code) == guides.end())
        code = "en";
    return d_.helpBaseUrl + code + "/user-guide/introduction";
}

void QuestionsAndAnswers::openDocumentation()
{
    const std::string url = documentationUrl();
    // Only a web address leaves for the browser.
    if (d_.openUrl && (url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0))
        d_.openUrl(url);
}

// tags_ and selected_ run in parallel by index. From no vote, toggle(0) selects tag 0, toggle(1)
// moves the vote to tag 1, and a second toggle(1) leaves none. An unknown tag changes nothing.
void AnswerVotes::toggle(int tag)
{
    auto found = std::find(tags_.begin(), tags_.end(), tag);
    if (found == tags_.end())
        return;
    const auto index = std::size_t(found - tags_.begin());
    selected_[index] = !selected_[index];
    if (selected_[index])
        for (std::size_t i = 0; i < selected_.size(); ++i)
            if (i != index && selected_[i]) {
                selected_[i] = false;
                // One pass is enough, because at most one other button can be selected beforehand.
                break;
            }
}

bool AnswerVotes::isSelected(int tag) const
{
    auto found = std::find(tags_.begin(), tags_.end(), tag);
    return found != tags_.end() && selected_[std::size_t(found - tags_.begin())];
}

std::optional<std::pair<std::string, std::string>> AnswerVotes::rating(const std::string& textId) const
{
    for (std::size_t i = 0; i < tags_.size(); ++i)
        if (selected_[i])
            return std::pair{textId, std::string(tags_[i] == 0 ? "helpful" : "not helpful")};
    return std::nullopt;
}

void AnswerVotes::answerDidClose(const std::optional<FAQModel>& model, AnalyticsProvider& analytics)
{
    // Once a vote was sent, later changes go unreported.
    if (sent_ || !model)
        return;
    auto vote = rating(model->text_id);
    if (!vote)
        return;
    // Set only when a vote is really sent, so closing without one leaves a later close free to
    // report.
    sent_ = true;
    analytics.logEvent(eventName, {{vote->first, vote->second}});
}

} // namespace fleet
