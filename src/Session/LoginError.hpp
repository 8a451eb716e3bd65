#pragma once

#include "Network/NetworkRequest.hpp"
#include "Network/NetworkServiceError.hpp"
#include "Network/TolvarJsonError.hpp"

#include <string>
#include <variant>

namespace fleet {

// What the sign-in engine itself reports.
enum class LoginManagerError : int {
    unsupportedLocalVersion = 0,     // the on-premise server's version is refused; logged out
    unsupportedSoonLocalVersion = 1, // support for it ends soon; the session stays signed in
    signInAlreadyRunning = 2,        // another sign-in was still running; this one did nothing
};

// The failure of a sign-in or a logout: the transport's, a reply's shape, a
// server code, or the engine's own.
using LoginError = std::variant<NetworkRequestError, NetworkServiceError, TolvarJsonError, LoginManagerError>;

// For debug lines: names the failure, never a token or a session id.
std::string describe(const LoginError& error);

} // namespace fleet
