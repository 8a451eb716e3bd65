#pragma once

#include "Platform/Localization.hpp"

#include <string>

namespace fleet::test {

// The app's own string tables in the language a test picks; each test holds its own.
inline Localization appTexts(const std::string& language = "en")
{
    return Localization(Localization::defaultStringsFolder(), language);
}

} // namespace fleet::test
