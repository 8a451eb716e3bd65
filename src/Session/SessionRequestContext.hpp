#pragma once

#include "Network/RequestContext.hpp"
#include "Platform/ConfigManager.hpp"
#include "Session/Session.hpp"

namespace fleet {

// The app's request context: the server the configuration names (each sign-in sets the one it
// used) and the session id of the signed-in session. Both are read at each call, so a request
// made after a sign-in carries the new session. Both objects outlive the context.
class SessionRequestContext final : public RequestContext {
public:
    SessionRequestContext(const Session& session, const ConfigProvider& config) : session_(session), config_(config) {}

    std::string serverUrl() const override { return config_.sdkUrl(); }
    std::optional<std::string> sessionId() const override { return session_.sessionId(); }

private:
    const Session& session_;
    const ConfigProvider& config_;
};

} // namespace fleet
