#pragma once

#include <optional>
#include <string>

namespace fleet {

// The address the configured custom-field page may load inside the app: an https address,
// or an http one on an on-premise build (whose server may have no certificate); none for
// anything else (another scheme, blanks, no host), and the page then stays empty.
std::optional<std::string> customFieldPageUrl(const std::string& configured, bool isLocal);

// Whether a navigation inside the page may go on: the same rule, so a link cannot lead the
// page to a file, a script or another scheme.
bool isCustomFieldNavigationAllowed(const std::string& url, bool isLocal);

} // namespace fleet
