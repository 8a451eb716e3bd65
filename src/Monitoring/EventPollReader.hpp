#pragma once

#include "Network/ItemUpdate.hpp"
#include "Network/TolvarJsonError.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace fleet {

// The event poll's reply read straight from its bytes in one pass, without building the reply
// as a tree: each event's moving state is read into its typed values and only the data's other
// members become values. It gives what decoding the bytes and then `EventUpdatesParser` give,
// case by case, malformed and odd replies included: the same events, time and error.
struct EventPollReading {
    // A JSON object or array, nested no deeper than a decoded reply may be.
    bool isJson = false;
    bool isObject = false;
    // The integer "error" of the top-level object, whatever else the reply holds.
    std::optional<std::int64_t> serverCode;
    std::optional<ReplyError> error;
    double timeServer = 0;
    std::vector<EventUpdate> events;
};

EventPollReading readEventPoll(std::string_view bytes);

} // namespace fleet
