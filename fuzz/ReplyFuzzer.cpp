#include "Network/NetworkRequestPerformer.hpp"
#include "ReplyReaders.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

#include <spdlog/spdlog.h>

// Bytes as a reply body: decoded the way the transport decodes it, then read by every
// reader of server replies.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        spdlog::set_level(spdlog::level::off);
        return true;
    }();
    (void)quiet;
    const std::string body(reinterpret_cast<const char*>(data), size);
    const auto reply = fleet::NetworkRequestPerformer::decodeReply(body);
    if (!reply)
        return 0;
    for (const auto& reader : fleet::fuzz::replyReaders())
        reader.read(*reply);
    return 0;
}
