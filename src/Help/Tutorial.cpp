/*
 * Picks the tutorial's images by language, steps between its pages and finishes it by storing
 * flags, asking for notifications and closing.
 */
#include "Tutorial.hpp"

#include "Platform/UserDefaults.hpp"

#include <algorithm>
#include <cctype>

namespace fleet {

std::string tutorialImageLanguage(const std::vector<std::string>& preferredLanguages)
{
    // "es-MX" gives "ES"; an empty list gives "EN".
    std::string code = preferredLanguages.empty() ? std::string("en") : preferredLanguages.front().substr(0, 2);
    std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    if (code == "EN" || code == "RU" || code == "ES")
        return code;
    return "EN";
}

std::string tutorialImageName(const std::string& language, int page)
{
    return language + "_" + std::to_string(page) + "_step_6.5";
}

std::optional<int> TutorialPresenter::pageBefore(int page)
{
    if (page <= 0 || page >= pageCount)
        return std::nullopt;
    return page - 1;
}

std::optional<int> TutorialPresenter::pageAfter(int page)
{
    // Valid pages run from 0 to pageCount - 1, so the last has no successor.
    if (page < 0 || page + 1 >= pageCount)
        return std::nullopt;
    return page + 1;
}

void TutorialPresenter::didFinishTutorial()
{
    if (d_.defaults) {
        // The version becomes a key itself, which AppRatingManager::isFreshInstall() looks for.
        if (d_.appVersion && !d_.appVersion->empty())
            d_.defaults->set(*d_.appVersion, true);
        d_.defaults->set(tutorialShownKey, true);
    }
    // The callback captures the setter, not the presenter, and closing does not wait for the
    // answer.
    if (d_.requestNotificationPermission)
        d_.requestNotificationPermission([enable = d_.setRemoteNotificationsEnabled](bool granted) {
            if (enable)
                enable(granted);
        });
    if (d_.close)
        d_.close();
}

} // namespace fleet
