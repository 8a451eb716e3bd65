#pragma once

#include <optional>
#include <string>

namespace fleet {

// Where a call goes and on whose behalf: the Remote API server and the signed-in session.
// The app's session answers it; a test gives a fixed one. Read on the caller's thread.
class RequestContext {
public:
    virtual ~RequestContext() = default;

    // The Remote API server's address, such as "https://hst-api.nexolt.com".
    virtual std::string serverUrl() const = 0;
    // The "eid" of the sign-in reply; none before sign-in and after logout.
    virtual std::optional<std::string> sessionId() const = 0;
};

} // namespace fleet
