#include "AppLanguage.hpp"

#include "Platform/UserDefaults.hpp"

namespace fleet {

std::string appLanguageCode()
{
    auto code = UserDefaults::standard().string("current_app_language");
    if (!code || code->empty())
        return "en";
    return *code;
}

} // namespace fleet
