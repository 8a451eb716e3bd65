/*
 * Feeds payloads and tokens given by the caller to the observers of its signals, as a push service
 * would.
 */
#include "PushSource.hpp"

#include <spdlog/spdlog.h>

namespace fleet {

void InjectedPushSource::inject(const Json& payload)
{
    if (!payload.is_object()) {
        spdlog::info("push: an injected payload that is not a JSON object is dropped");
        return;
    }
    didReceive.emit(payload);
}

void InjectedPushSource::setToken(std::optional<std::string> token)
{
    // Stored before the signal, so token_ is already current when observers run.
    token_ = std::move(token);
    didReceiveToken.emit(token_);
}

} // namespace fleet
