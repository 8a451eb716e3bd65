#pragma once

#include "Network/ItemUpdate.hpp"
#include "Network/TolvarJsonError.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace fleet {

// The event poll's reply read straight from its bytes, without building the reply as a tree:
// only each event's data becomes a value. It gives what decoding the bytes and then
// `EventUpdatesParser` give, case by case: the same events, time and error.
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

// The same reading of a reply in the shape the server writes, an object of "tm" and a list of
// events whose data are objects, in one pass without reading events; none for any other reply,
// which `readEventPoll` then reads event by event. Apart so that tests can tell it took a reply.
std::optional<EventPollReading> readUsualEventPoll(std::string_view bytes);

} // namespace fleet
