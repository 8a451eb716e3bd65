/*
 * Runs two timed prompts, a rating request and a survey invitation, that share a view, a clock and
 * stored defaults. startTracking() on the rating manager fixes the due dates once, and its
 * showAlertIfNeeded() either shows the rating or passes the turn to the survey. The survey also
 * waits for an asynchronous flag before it shows. Button actions hold their manager weakly, log
 * the answer and then store either "do not ask again" or a new date. Feedback text goes to the
 * cloud store through an existence check followed by a write.
 */
#include "HelpPrompts.hpp"

#include "Base/Json.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/DateFormatting.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Uuid.hpp"
#include "Settings/CloudStoreService.hpp"

#include <algorithm>
#include <cctype>

namespace fleet {

namespace {

// The cast cuts the sum to the clock's own tick, because a Date cannot take a floating-point
// duration directly. With 172800 seconds the result lies two days after `from`.
Date later(Date from, double seconds)
{
    return from + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
}

// Without a Localization the key itself becomes the visible text, so a button is still labelled,
// for example "YES".
std::string localized(const Localization* texts, const char* key)
{
    return texts ? texts->text(key) : std::string(key);
}

bool isWebAddress(const std::string& url)
{
    return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
}

} // namespace

std::string laterAnswer(std::int64_t count)
{
    return count < 2 ? std::string("later") : "later(" + std::to_string(count) + ")";
}

// A button's action: the prompt is closed, so another may show; nothing when the manager is
// gone.
template <class Manager, class Body>
std::function<void()> promptChoice(std::weak_ptr<Manager> weak, Body body)
{
    // The view keeps this closure for as long as the prompt is open, so it must not own the
    // manager. The lock keeps the manager alive until the body has returned.
    return [weak = std::move(weak), body = std::move(body)] {
        if (auto self = weak.lock()) {
            // Cleared before the body runs, so whatever the body opens or checks already sees this
            // prompt as closed.
            self->isShowing_ = false;
            body(*self);
        }
    };
}

// The survey.

SurveyAppManager::SurveyAppManager(Dependencies dependencies)
    : needToShowSurveyAlert(*dependencies.prompt.defaults, "needToShowSurveyAlert",
                            !(dependencies.prompt.config &&
                              (dependencies.prompt.config->isWhitelabel() || dependencies.prompt.config->isLocal()))),
      timeToDisplaySurveyAlert(*dependencies.prompt.defaults, "timeToDisplaySurveyAlert", std::nullopt),
      laterSurveyEventCount(*dependencies.prompt.defaults, "laterSurveyEventCount", 1), d_(std::move(dependencies))
{
}

// The constructor tests the same condition on its argument, because the stored defaults are
// declared before d_ and are built while d_ is still empty. A missing config counts as an ordinary
// build.
bool SurveyAppManager::isExcludedBuild() const
{
    return d_.prompt.config && (d_.prompt.config->isWhitelabel() || d_.prompt.config->isLocal());
}

std::string SurveyAppManager::questionText(const std::string& language)
{
    if (language == "es")
        return "¿Nos ayudará a mejorar el producto respondiendo solo algunas preguntas?";
    if (language == "ru")
        return "Поможете нам улучшить продукт, ответив всего на несколько вопросов?";
    if (language == "uk")
        return "Бажаєте допомогти нам поліпшити мобільний додаток відповів на декiлька запитань?";
    return "We’d love your help! Fill out the quick survey and help us make the application better.";
}

void SurveyAppManager::startTracking()
{
    if (isExcludedBuild())
        return;
    // A date already stored is kept, so restarting the app does not push the invitation further
    // away.
    if (!timeToDisplaySurveyAlert.value())
        scheduleAlert();
}

void SurveyAppManager::scheduleAlert()
{
    timeToDisplaySurveyAlert.setValue(later(d_.prompt.now(), deferral));
}

void SurveyAppManager::showAlertIfNeeded()
{
    if (isShowing_ || !needToShowSurveyAlert.value())
        return;
    auto time = timeToDisplaySurveyAlert.value();
    // No date means tracking never scheduled anything. The comparison is strict: at the exact due
    // moment the survey still waits.
    if (!time || !(d_.prompt.now() > *time))
        return;
    // front() below needs at least one language.
    if (d_.preferredLanguages.empty())
        return;
    // Only the first preference counts: "es-MX" becomes "es" and is accepted, "pt-BR" becomes "pt"
    // and ends the check, even if a supported language follows in the list.
    std::string language = d_.preferredLanguages.front().substr(0, 2);
    // The parameter is an unsigned char because std::tolower is undefined for negative values,
    // which a plain char may hold.
    std::transform(language.begin(), language.end(), language.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    static const std::vector<std::string> supported{"en", "es", "ru", "uk"};
    if (std::find(supported.begin(), supported.end(), language) == supported.end())
        return;
    if (!d_.fetchSurveyFlag)
        return;
    // The answer may arrive after the manager is gone or after another request has already opened
    // the invitation. Hence the weak pointer here and the second isShowing_ test in showAlert().
    d_.fetchSurveyFlag([weak = weak_from_this(), language](bool needToShowSurvey) {
        auto self = weak.lock();
        if (self && needToShowSurvey)
            self->showAlert(language);
    });
}

void SurveyAppManager::showAlert(const std::string& language)
{
    auto view = view_.lock();
    if (!view || isShowing_)
        return;
    // Set only once a view is certain. Only a button clears it, so setting it without a prompt on
    // screen would block every later invitation.
    isShowing_ = true;
    auto handler = [weak = weak_from_this()](auto body) { return promptChoice(weak, std::move(body)); };
    std::vector<HelpPromptChoice> choices;
    // The language is captured by value, since the button is pressed long after this function has
    // returned.
    choices.push_back({localized(d_.prompt.texts, "YES"), handler([language](SurveyAppManager& self) {
                           self.logSurveyEvent("yes");
                           self.openSurveyForm(language);
                           self.needToShowSurveyAlert.setValue(false);
                       })});
    choices.push_back({localized(d_.prompt.texts, "NO"), handler([](SurveyAppManager& self) {
                           self.logSurveyEvent("no");
                           self.needToShowSurveyAlert.setValue(false);
                       })});
    choices.push_back({localized(d_.prompt.texts, "ASK_ME_LATER"), handler([](SurveyAppManager& self) {
                           // The count is logged before it is raised: the first deferral reads 1,
                           // logs "later" and stores 2, the next logs "later(2)" and stores 3.
                           const auto count = self.laterSurveyEventCount.value();
                           self.logSurveyEvent(laterAnswer(count));
                           self.laterSurveyEventCount.setValue(count + 1);
                           // Replaces the date that has passed; otherwise the next check would ask
                           // again at once.
                           self.scheduleAlert();
                       }),
                       true});
    view->showAlert(questionText(language), std::nullopt, std::move(choices));
}

void SurveyAppManager::logSurveyEvent(const std::string& answer)
{
    if (d_.prompt.analytics)
        d_.prompt.analytics->logEvent("Survey1", {{"take_a_survey", answer}});
}

void SurveyAppManager::openSurveyForm(const std::string& language)
{
    // A language without a form of its own uses the "en" entry. If the chosen entry is absent,
    // nothing opens.
    auto found = d_.formUrls.find(language == "es" || language == "ru" || language == "uk" ? language : "en");
    if (found == d_.formUrls.end() || !isWebAddress(found->second) || !d_.prompt.openUrl)
        return;
    d_.prompt.openUrl(found->second);
}

// The rating.

AppRatingManager::AppRatingManager(Dependencies dependencies)
    : needToShowAlert(*dependencies.prompt.defaults, "needToShowAlert",
                      !(dependencies.prompt.config && dependencies.prompt.config->isWhitelabel())),
      timeToDisplayAlert(*dependencies.prompt.defaults, "timeToDisplayAlert", std::nullopt),
      laterEventCount(*dependencies.prompt.defaults, "laterEventCount", 1), d_(std::move(dependencies)),
      survey_(std::make_shared<SurveyAppManager>(d_.survey))
{
}

void AppRatingManager::setView(std::weak_ptr<HelpPromptView> view)
{
    view_ = view;
    survey_->setView(std::move(view));
}

bool AppRatingManager::isWhitelabel() const
{
    return d_.prompt.config && d_.prompt.config->isWhitelabel();
}

void AppRatingManager::startTracking()
{
    // Leaves settingUpTime_ empty, which also stops showAlertIfNeeded() before it reaches the
    // survey.
    if (isWhitelabel())
        return;
    if (!timeToDisplayAlert.value())
        scheduleAlert();
    // Set anew on each call, unlike the due date, so every start begins the grace period again.
    settingUpTime_ = d_.prompt.now();
    survey_->startTracking();
}

bool AppRatingManager::isFreshInstall() const
{
    // With version "2.6", a stored key "2.5" marks an update, while "2.6" alone still counts as
    // fresh. When the version is unknown, any key beginning with "2." marks an update.
    // TutorialPresenter::didFinishTutorial() writes a key of this kind.
    for (const auto& key : d_.prompt.defaults->keys())
        if (key.rfind("2.", 0) == 0 && (!d_.appVersion || key != *d_.appVersion))
            return false;
    return true;
}

void AppRatingManager::scheduleAlert()
{
    // A fresh install waits 604800 seconds, seven days; an update waits 259200, three days.
    timeToDisplayAlert.setValue(later(d_.prompt.now(), isFreshInstall() ? freshInstallDelay : updateDelay));
}

void AppRatingManager::showAlertIfNeeded()
{
    if (isWhitelabel() || !settingUpTime_ || isShowing_)
        return;
    auto time = timeToDisplayAlert.value();
    if (!time)
        return;
    const Date now = d_.prompt.now();
    // Exactly ten seconds still counts as waiting.
    if (std::chrono::duration<double>(now - *settingUpTime_).count() <= startTrackingGrace)
        return;
    const bool need = needToShowAlert.value();
    // The return keeps one check from starting both prompts.
    if (need && now > *time) {
        showAlert();
        return;
    }
    // The survey gets its turn when the rating is settled, or when it was deferred at least once,
    // which raises the count from 1 to 2. A rating that is merely not due yet, with the count at
    // 1, holds the survey back.
    if (!need || laterEventCount.value() >= 2)
        survey_->showAlertIfNeeded();
}

void AppRatingManager::showAlert()
{
    auto view = view_.lock();
    if (!view)
        return;
    // Follows the view test for the same reason as in the survey: without a visible prompt no
    // button could reset it.
    isShowing_ = true;
    auto handler = [weak = weak_from_this()](auto body) { return promptChoice(weak, std::move(body)); };
    std::vector<HelpPromptChoice> choices;
    choices.push_back({localized(d_.prompt.texts, "LIKE_IT"), handler([](AppRatingManager& self) {
                           self.logRateEvent("yes");
                           self.openReviewPage();
                           self.needToShowAlert.setValue(false);
                       })});
    choices.push_back({localized(d_.prompt.texts, "NEEDS_WORK"), handler([](AppRatingManager& self) {
                           self.logRateEvent("no");
                           // The rating counts as answered once this button is pressed, whether
                           // the text input is then submitted or cancelled.
                           self.showFeedbackAlert();
                           self.needToShowAlert.setValue(false);
                       })});
    choices.push_back({localized(d_.prompt.texts, "ASK_ME_LATER"), handler([](AppRatingManager& self) {
                           const auto count = self.laterEventCount.value();
                           self.logRateEvent(laterAnswer(count));
                           self.laterEventCount.setValue(count + 1);
                           // Uses updateDelay directly, because scheduleAlert() would make a fresh
                           // install wait seven days again.
                           self.timeToDisplayAlert.setValue(later(self.d_.prompt.now(), updateDelay));
                       }),
                       true});
    view->showAlert(localized(d_.prompt.texts, "HOW_ARE_WE_DOING"),
                    localized(d_.prompt.texts, "WHETHER_YOU_LIKE_THE_APP"), std::move(choices));
}

void AppRatingManager::logRateEvent(const std::string& answer)
{
    if (d_.prompt.analytics)
        d_.prompt.analytics->logEvent("Rate", {{"Like", answer}});
}

void AppRatingManager::openReviewPage()
{
    // A missing config selects the hosted page.
    const bool local = d_.prompt.config && d_.prompt.config->isLocal();
    const std::string& url = local ? d_.localReviewPageUrl : d_.reviewPageUrl;
    if (isWebAddress(url) && d_.prompt.openUrl)
        d_.prompt.openUrl(url);
}

void AppRatingManager::showFeedbackAlert()
{
    auto view = view_.lock();
    if (!view)
        return;
    view->showTextInput(localized(d_.prompt.texts, "TELL_US_A_BIT_ABOUT"), localized(d_.prompt.texts, "SUBMIT"),
                        localized(d_.prompt.texts, "CANCEL"), [weak = weak_from_this()](const std::string& text) {
                            // The text input may outlive the manager; a text submitted after that
                            // is dropped.
                            if (auto self = weak.lock())
                                self->sendFeedback(text);
                        });
}

void AppRatingManager::sendFeedback(const std::string& text)
{
    // sendFeedback() gives up silently when the text, store, user name or app version is missing,
    // since the document needs all of them.
    if (text.empty() || !d_.cloudStore)
        return;
    auto name = d_.userName ? d_.userName() : std::nullopt;
    if (!name || !d_.appVersion)
        return;
    const double now = std::chrono::duration<double>(d_.prompt.now().time_since_epoch()).count();
    // The language is fixed to "en", so month names in the path do not depend on the user's
    // language.
    const std::string month = dateString(now, "yyyy-MMM", "en");
    const std::string day = dateString(now, "dd-MMM", "en");
    Json data{
        {"platform", d_.systemName}, {"app_version", *d_.appVersion}, {"os_version", d_.systemVersion}, {"text", text}};
    // The store answers on its own thread; the write starts from there. Each part of the path
    // is one encoded segment (the store's), so a "/" in a user name cannot move the document.
    d_.cloudStore->documentExists("Feedback", month, day, *name,
                                  [weak = weak_from_this(), store = d_.cloudStore, month, day, name = *name,
                                   data = std::move(data)](bool exists) mutable {
                                      // The manager only has to exist still; the write itself uses
                                      // the captured store and values, so the store must outlive
                                      // the pending answer.
                                      if (!weak.lock())
                                          return;
                                      // The day's first feedback takes the plain name, a later one
                                      // "name(uuid)", so it does not land on the earlier document.
                                      const std::string document = exists ? name + "(" + makeUuidString() + ")" : name;
                                      store->setData(std::move(data), "Feedback", month, day, document, true);
                                  });
}

} // namespace fleet
