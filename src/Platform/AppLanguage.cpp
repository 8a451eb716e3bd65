/*
 * Looks the language code up in the standard user defaults and treats an empty stored text like a
 * missing one.
 */
#include "AppLanguage.hpp"

#include "Platform/Localization.hpp"
#include "Platform/UserDefaults.hpp"

namespace fleet {

std::string appLanguageCode()
{
    auto code = UserDefaults::standard().string(Localization::languageKey);
    if (!code || code->empty())
        return "en";
    return *code;
}

} // namespace fleet
