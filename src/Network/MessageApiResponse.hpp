#pragma once

#include "NetworkRequest.hpp"
#include "NetworkServiceError.hpp"

#include <functional>
#include <optional>
#include <vector>

namespace fleet {

// One unit message of "messages/load_interval", reduced to its time and position.
struct MessageApiResponse {
    struct Position {
        double longitude = 0; // "x"
        double latitude = 0;  // "y"
        bool operator==(const Position&) const = default;
    };

    double time = 0;   // "t", Unix seconds
    Position position; // "pos"

    // None unless "t" and "pos" with numeric "x" and "y" are present.
    static std::optional<MessageApiResponse> decode(const Json& message);
    Json encode() const;

    bool operator==(const MessageApiResponse&) const = default;

    using Completion = std::function<void(const std::optional<std::vector<MessageApiResponse>>&,
                                          const std::optional<NetworkServiceError>&)>;
    // Reads a reply {"messages": [message, …]}: messages that do not decode are skipped; a
    // reply of another shape is `unexpectedNetworkResponse`, a transport failure `networkError`.
    static void readReply(const NetworkResult& result, const Completion& completion);
};

} // namespace fleet
