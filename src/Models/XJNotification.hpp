#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fleet {

// One notification message that reached the user, as the received-push store hands it out.
struct XJNotification {
    // The server notification (rule) that raised the message.
    std::string name;
    std::int64_t userId = 0;
    std::int64_t unitId = 0;
    std::optional<std::string> unitName{};
    // Unix seconds.
    std::int64_t time = 0;
    // The message's parameter object and a push message's custom-parameter object, as JSON text.
    std::optional<std::string> params{};
    std::optional<std::string> customParams{};
    std::string text{};
    // The server the message came from, in on-premise builds only.
    std::optional<std::int64_t> serverUrlHash{};
    std::optional<std::int64_t> notificationId{};
    bool readed = false;
    // The store's key, made from the message's content.
    std::string uniqueId{};

    friend bool operator==(const XJNotification&, const XJNotification&) = default;
};

} // namespace fleet
