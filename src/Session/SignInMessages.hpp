#pragma once

#include "Network/NetworkRequest.hpp"
#include "Platform/HttpClient.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace fleet {

class Localization;

// What a sign-in that failed on its way to the server tells the user: in plain words, with the
// server's name and, for a refused certificate, why it was refused. Never the transport's or
// the web engine's own text, which the log keeps.

enum class SignInFailureKind {
    unknownHost,    // no server is known by the name
    unreachable,    // nothing answered there: refused, reset, closed
    connectionLost, // the connection broke after the request went, before the whole reply
    timedOut,
    offline,      // this machine has no network
    certificate,  // the server's certificate was refused
    serverError,  // the server answered with an error status
    notAnAddress, // what was typed is no server address
    other,
};

struct SignInFailure {
    SignInFailureKind kind = SignInFailureKind::other;
    std::optional<CertificateProblem> certificate = std::nullopt;
};

// The server as a user knows it: the host (in Unicode) and its port, without scheme or path.
std::string displayedServer(std::string_view address);

std::string signInFailureText(const SignInFailure& failure, std::string_view server, const Localization& texts);

// The failure of a Remote API call of a sign-in; none for one that is no transport failure.
std::optional<SignInFailure> signInFailure(const NetworkRequestError& error);

// The end of the sentence that says why a certificate was refused ("it has expired…").
std::string certificateReason(std::optional<CertificateProblem> problem, const Localization& texts);

} // namespace fleet
