#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class UserDefaults;

// The tutorial's pictures: the picture language ("EN", "RU" or "ES"; every other language
// and an empty list read as "EN") and, on a desktop, which is no phone, the largest class of
// pictures ("EN_1_step_6.5").
std::string tutorialImageLanguage(const std::vector<std::string>& preferredLanguages);
std::string tutorialImageName(const std::string& language, int page);

struct TutorialDependencies {
    UserDefaults* defaults = nullptr;
    std::optional<std::string> appVersion;
    // Asks the desktop's push layer whether notifications may be shown; the answer may come
    // later, on the main queue.
    std::function<void(std::function<void(bool granted)>)> requestNotificationPermission;
    // Where the answer goes (the app state's notification switch).
    std::function<void(bool)> setRemoteNotificationsEnabled;
    // Closes the tutorial.
    std::function<void()> close;
};

// The two-page tutorial's logic. Main queue only.
class TutorialPresenter {
public:
    explicit TutorialPresenter(TutorialDependencies dependencies) : d_(std::move(dependencies)) {}

    static constexpr int pageCount = 2;
    // The page before and after one; none beyond the ends.
    static std::optional<int> pageBefore(int page);
    static std::optional<int> pageAfter(int page);

    // "START_USING": marks this version (the what's-new screen then stays away) and the
    // tutorial as seen, asks for the notification permission and closes without waiting for
    // the answer.
    void didFinishTutorial();

    static constexpr const char* tutorialShownKey = "kTutorialShownKey";

private:
    TutorialDependencies d_;
};

} // namespace fleet
