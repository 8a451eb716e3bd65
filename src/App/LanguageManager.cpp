/*
 * Settles the app language at launch and writes it through `setLanguage`, whose stored values
 * `isLanguageUnchanged` later compares.
 */
#include "LanguageManager.hpp"

#include "Platform/UserDefaults.hpp"

#include <algorithm>

namespace fleet {

LanguageManager::LanguageManager(UserDefaults& defaults, std::vector<std::string> offeredLanguages)
    : defaults_(defaults), offeredLanguages_(std::move(offeredLanguages))
{
}

void LanguageManager::languageSetup(const std::optional<std::string>& deviceLanguage)
{
    // Writing the stored choice again brings the current language key level with a choice changed
    // during the last run.
    if (const auto chosen = defaults_.string(settingsLanguageKey))
        return setLanguage(*chosen);
    // Codes must match exactly: a device code "de-AT" with only "de" offered ends in English.
    if (deviceLanguage &&
        std::find(offeredLanguages_.begin(), offeredLanguages_.end(), *deviceLanguage) != offeredLanguages_.end())
        return setLanguage(*deviceLanguage);
    setLanguage("en");
}

void LanguageManager::setLanguage(const std::string& code)
{
    defaults_.set(preferredLanguagesKey, Json::array({code}));
    defaults_.set(currentLanguageKey, code);
    defaults_.set(settingsLanguageKey, code);
}

bool LanguageManager::isLanguageUnchanged() const
{
    return defaults_.string(settingsLanguageKey) == defaults_.string(currentLanguageKey);
}

} // namespace fleet
