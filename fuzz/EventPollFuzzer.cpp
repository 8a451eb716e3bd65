#include "Monitoring/EventPollReader.hpp"
#include "Network/ErrorParser.hpp"
#include "Network/NetworkRequestPerformer.hpp"
#include "Network/ReplyParsers.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// Bytes as the poll's reply: read from the bytes, and decoded as a tree then parsed; the two
// must agree on everything the poll hands on.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace fleet;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    EventPollReading reading = readEventPoll(bytes);
    std::optional<Json> decoded = NetworkRequestPerformer::decodeReply(bytes);
    if (reading.isJson != decoded.has_value() || reading.isObject != (decoded && decoded->is_object()))
        std::abort();
    if (!decoded)
        return 0;
    ErrorParser server;
    server.parse(*decoded);
    if (reading.serverCode.has_value() != server.error.has_value() ||
        (reading.serverCode && ReplyError(tolvarJsonError::fromCode(*reading.serverCode)) != *server.error))
        std::abort();
    EventUpdatesParser tree;
    tree.parse(std::move(*decoded));
    if (reading.error != tree.error || reading.timeServer != tree.timeServer || reading.events != tree.events)
        std::abort();
    return 0;
}
