#pragma once

#include "Models/UserDefault.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class AnalyticsProvider;
class CloudStoreService;
class ConfigProvider;
class Localization;

// One button of a prompt.
struct HelpPromptChoice {
    std::string title;
    std::function<void()> action;
    // What Escape chooses on a desktop ("ASK_ME_LATER"); at most one per prompt.
    bool isCancel = false;
};

// Where the prompts show: modal dialogs over the window. Main queue.
class HelpPromptView {
public:
    virtual ~HelpPromptView() = default;
    // A question with its buttons in order; it closes only through one of them, and a tap
    // closes it before the button's action runs.
    virtual void showAlert(const std::string& title, const std::optional<std::string>& message,
                           std::vector<HelpPromptChoice> choices) = 0;
    // Asks for a free text; `submit` gets it, a cancel reports nothing.
    virtual void showTextInput(const std::string& title, const std::string& submitTitle, const std::string& cancelTitle,
                               std::function<void(const std::string&)> submit) = 0;
};

// What both prompts are built from.
struct HelpPromptDependencies {
    UserDefaults* defaults = nullptr;
    const ConfigProvider* config = nullptr;
    AnalyticsProvider* analytics = nullptr;
    const Localization* texts = nullptr;
    std::function<Date()> now = [] { return std::chrono::system_clock::now(); };
    // Opens a web address in the desktop's browser.
    std::function<void(const std::string&)> openUrl;
};

// The survey invitation, offered in the device language ("en", "es", "ru", "uk") when the
// remote switch allows it, until the user accepts or declines; "ASK_ME_LATER" asks again two
// days later. Never in a white-label or an on-premise build. Main queue only.
class SurveyAppManager : public std::enable_shared_from_this<SurveyAppManager> {
public:
    struct Dependencies {
        HelpPromptDependencies prompt;
        std::vector<std::string> preferredLanguages;
        // The remote switch "is_need_to_show_survey"; the answer comes on the main queue.
        std::function<void(std::function<void(bool)>)> fetchSurveyFlag;
        // The form of each language; an address that is no web address opens nothing.
        std::map<std::string, std::string> formUrls;
    };
    explicit SurveyAppManager(Dependencies dependencies);

    void setView(std::weak_ptr<HelpPromptView> view) { view_ = std::move(view); }

    // From the rating prompt's start: schedules the invitation two days ahead once.
    void startTracking();
    // From the rating prompt's tab-switch check.
    void showAlertIfNeeded();

    // The invitation's fixed question in a language; English for any other.
    static std::string questionText(const std::string& language);
    static constexpr double deferral = 172'800;

    UserDefault<bool> needToShowSurveyAlert;
    UserDefault<std::optional<Date>> timeToDisplaySurveyAlert;
    UserDefault<std::int64_t> laterSurveyEventCount;

private:
    bool isExcludedBuild() const;
    void scheduleAlert();
    void showAlert(const std::string& language);
    void logSurveyEvent(const std::string& answer);
    void openSurveyForm(const std::string& language);

    template <class Manager, class Body>
    friend std::function<void()> promptChoice(std::weak_ptr<Manager> weak, Body body);

    Dependencies d_;
    std::weak_ptr<HelpPromptView> view_;
    bool isShowing_ = false;
};

// The app-rating prompt: some days after the first start it asks whether the user likes the
// app; "LIKE_IT" opens the review page, "NEEDS_WORK" asks for a few words stored in the cloud
// store, "ASK_ME_LATER" asks again three days later. Its tab-switch check hands over to the
// survey once the rating was answered or put off. Nothing of it runs in a white-label build.
// Main queue only.
class AppRatingManager : public std::enable_shared_from_this<AppRatingManager> {
public:
    struct Dependencies {
        HelpPromptDependencies prompt;
        CloudStoreService* cloudStore = nullptr;
        std::optional<std::string> appVersion;
        std::function<std::optional<std::string>()> userName;
        std::string systemName = "Linux";
        std::string systemVersion;
        // The review pages of the hosted and of the on-premise build; empty opens nothing.
        std::string reviewPageUrl;
        std::string localReviewPageUrl;
        SurveyAppManager::Dependencies survey;
    };
    explicit AppRatingManager(Dependencies dependencies);

    void setView(std::weak_ptr<HelpPromptView> view);

    // From the settings' start and after what's new: schedules the prompt once and restarts
    // the ten-second wait.
    void startTracking();
    // From the main tabs, after each switch to another tab.
    void showAlertIfNeeded();

    // No key of another version that begins with "2." is stored. The keys follow the phone
    // app's version numbering: a build numbered otherwise always counts as a fresh install.
    bool isFreshInstall() const;
    // Stores the feedback text in the cloud store, under the user and the day (GMT); a second
    // one of the same day gets a document name of its own.
    void sendFeedback(const std::string& text);

    SurveyAppManager& survey() const { return *survey_; }
    std::optional<Date> settingUpTime() const { return settingUpTime_; }

    static constexpr double freshInstallDelay = 604'800;
    static constexpr double updateDelay = 259'200;
    static constexpr double startTrackingGrace = 10;

    UserDefault<bool> needToShowAlert;
    UserDefault<std::optional<Date>> timeToDisplayAlert;
    UserDefault<std::int64_t> laterEventCount;

private:
    bool isWhitelabel() const;
    void scheduleAlert();
    void showAlert();
    void showFeedbackAlert();
    void logRateEvent(const std::string& answer);
    void openReviewPage();

    Dependencies d_;
    std::shared_ptr<SurveyAppManager> survey_;
    std::weak_ptr<HelpPromptView> view_;
    std::optional<Date> settingUpTime_;
    bool isShowing_ = false;

    template <class Manager, class Body>
    friend std::function<void()> promptChoice(std::weak_ptr<Manager> weak, Body body);
};

// The answer a deferral logs: "later" the first time, then "later(2)", "later(3)" …, from the
// stored count (one more than the deferrals so far).
std::string laterAnswer(std::int64_t count);

} // namespace fleet
