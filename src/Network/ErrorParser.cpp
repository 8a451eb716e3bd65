/*
 * Leaves `error` unset when the reply holds no integer code.
 */
#include "ErrorParser.hpp"

namespace fleet {

void ErrorParser::parse(const Json& reply)
{
    if (auto code = json::read(reply, "error", json::int64))
        error = tolvarJsonError::fromCode(*code);
}

} // namespace fleet
