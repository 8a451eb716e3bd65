#pragma once

#include <optional>
#include <string>

namespace fleet {

// A row of a name over its value, with a placeholder shown while the value is empty.
struct NameValueViewModel {
    std::string title;
    std::optional<std::string> placeholder;
    std::string value;

    friend bool operator==(const NameValueViewModel&, const NameValueViewModel&) = default;
};

} // namespace fleet
