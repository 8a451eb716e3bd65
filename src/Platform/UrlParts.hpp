#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fleet {

// The parts of an absolute URL, as the transport itself reads it.
struct UrlParts {
    std::string scheme; // lower case
    std::string host;   // lower case
    std::string path;

    // None when the text is not an absolute URL.
    static std::optional<UrlParts> parse(const std::string& url);
};

// The address of a file that the configured server serves to the signed-in session, such as
// an item icon or a geofence image: `server` followed by `path` and the query items, with the
// session id added as the last item "sid". The session id goes only to the configured server:
// it is left out when `path` does not start with exactly one "/" or when the address ends up
// on another host. None when the address is not a URL.
std::optional<std::string> serverResourceUrl(const std::string& server, std::string_view path,
                                             const std::vector<std::pair<std::string, std::string>>& query,
                                             const std::optional<std::string>& sessionId);

} // namespace fleet
