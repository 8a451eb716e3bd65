#pragma once

#include <string>

namespace fleet {

// The app language's code, as the language set-up stores it under "current_app_language"
// in the standard user defaults; "en" when it is absent. Read anew on every call.
std::string appLanguageCode();

} // namespace fleet
