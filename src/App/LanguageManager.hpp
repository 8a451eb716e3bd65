#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fleet {

class UserDefaults;

// The app language, decided once at launch. The language the user chose for the app
// ("settings_app_language") wins; else the device's language when the app offers it;
// else English. A choice changed while the app runs takes effect at the next launch.
class LanguageManager {
public:
    // `offeredLanguages` are the codes the app's language setting offers.
    LanguageManager(UserDefaults& defaults, std::vector<std::string> offeredLanguages);

    static constexpr const char* settingsLanguageKey = "settings_app_language";
    static constexpr const char* currentLanguageKey = "current_app_language";
    static constexpr const char* preferredLanguagesKey = "AppleLanguages";

    // `deviceLanguage` is the language code of the device's locale, none when it has none.
    void languageSetup(const std::optional<std::string>& deviceLanguage);
    // Makes `code` the app language in all three keys.
    void setLanguage(const std::string& code);
    // Whether the chosen and the applied language are the same text, or both absent.
    bool isLanguageUnchanged() const;

private:
    UserDefaults& defaults_;
    std::vector<std::string> offeredLanguages_;
};

} // namespace fleet
