#pragma once

#include "Base/Json.hpp"
#include "Base/Result.hpp"
#include "Network/NetworkRequest.hpp"
#include "Network/NetworkServiceError.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class ActionFactory;

// The application name the video service's tokens are listed and made under.
inline constexpr const char* videoTokenApp = "Video service";

// "token/list": the "h" of the first entry made for the video service, in whatever place it
// is listed. A transport failure is `networkError`, a reply that is not a list
// `unexpectedNetworkResponse`, the server's error `errorInResponse`, no such entry
// `noDataInResponse`.
Result<std::string, NetworkServiceError> readVideoTokenList(const NetworkResult& result);
// "token/update" making one: its "h".
Result<std::string, NetworkServiceError> readVideoTokenCreate(const NetworkResult& result);
// The params of that call: the video service, no time limit, flags 0x2700, an empty key.
Json videoTokenCreateParams();

// The video token of one sign-in. Every request of the video service waits for it; the
// first waiter starts one fetch ("token/list", then "token/update" when none is listed) and
// every waiter that comes meanwhile shares it. A token the service refused is fetched anew
// once asked again; `clear` (sign-in and logout) forgets it, and a fetch that was running then
// hands its token to its own waiters only.
//
// Threads: any. A waiter is called once: at once on the caller's thread when a token is
// there, else on the request performer's queue when the fetch ends (none when it failed).
// The token is never logged.
class VideoTokenSource : public std::enable_shared_from_this<VideoTokenSource> {
public:
    using Waiter = std::function<void(const std::optional<std::string>&)>;

    VideoTokenSource(std::shared_ptr<const ActionFactory> actions, std::function<std::int64_t()> userId);

    void withToken(Waiter waiter);
    // The service answered `token` with 401 or 403: unless a newer one came since, it goes.
    void refuse(const std::string& token);
    void clear();

private:
    void fetch(std::uint64_t generation);
    void finish(std::uint64_t generation, const std::optional<std::string>& token);

    const std::shared_ptr<const ActionFactory> actions_;
    const std::function<std::int64_t()> userId_;
    std::mutex mutex_;
    std::optional<std::string> token_;
    std::vector<Waiter> waiters_;
    bool fetching_ = false;
    std::uint64_t generation_ = 0;
};

} // namespace fleet
