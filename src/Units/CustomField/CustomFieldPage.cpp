/*
 * Screens an address with plain text checks and hands it back unchanged when it passes, so the
 * page's first load and later navigations share one rule.
 */
#include "Units/CustomField/CustomFieldPage.hpp"

#include <algorithm>
#include <cctype>

namespace fleet {

std::optional<std::string> customFieldPageUrl(const std::string& configured, bool isLocal)
{
    std::string scheme = configured.substr(0, std::min<std::size_t>(configured.size(), 8));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::size_t hostStart = 0;
    if (scheme.rfind("https://", 0) == 0)
        hostStart = 8;
    else if (isLocal && scheme.rfind("http://", 0) == 0)
        hostStart = 7;
    else
        return std::nullopt;
    if (configured.find_first_of(" \t\r\n") != std::string::npos)
        return std::nullopt;
    if (hostStart >= configured.size() || configured[hostStart] == '/' || configured[hostStart] == '@')
        return std::nullopt;
    return configured;
}

bool isCustomFieldNavigationAllowed(const std::string& url, bool isLocal)
{
    return customFieldPageUrl(url, isLocal).has_value();
}

} // namespace fleet
