#pragma once

#include "Base/Json.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace fleet {

// What one line of the single-instance socket asks of the running app. A later start writes a
// line for each of its links: a sign-in link, "push:" followed by a push payload's JSON, or an
// empty line that only brings the window to the front.
struct ForwardedLine {
    enum class Kind {
        raise,
        link,
        push,
    };
    Kind kind = Kind::raise;
    std::string link; // a link's text, without the white space around it
    Json payload;     // a push's payload, a JSON object
};

inline constexpr std::string_view pushLinkPrefix = "push:";

// The line without the white space around it; none for a push whose payload is not a JSON
// object, which is dropped.
std::optional<ForwardedLine> readForwardedLine(std::string_view line);

} // namespace fleet
