#pragma once

#include "Base/Json.hpp"
#include "TolvarJsonError.hpp"

#include <optional>

namespace fleet {

// Finds the server's failure in a decoded reply: an integer "error" in a top-level object
// becomes its `TolvarJsonError` (`unknown` for a code outside the table; code 0 gives
// `success`, which callers still treat as a failure). A parser reads one reply, then is
// dropped; the reply parsers derive from it and run this step first.
class ErrorParser {
public:
    virtual ~ErrorParser() = default;

    virtual void parse(const Json& reply);

    std::optional<ReplyError> error;
};

} // namespace fleet
