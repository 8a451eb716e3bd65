#pragma once

#include "Base/Result.hpp"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fleet {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// One part of a multipart/form-data body.
struct HttpMimePart {
    std::string name;
    std::string data;
    std::optional<std::string> fileName;    // sent as a file when set
    std::optional<std::string> contentType; // the part's type, when not the default
};

struct HttpRequest {
    std::string method = "GET"; // "GET", "POST" or "DELETE" (without a body)
    std::string url;            // http or https only
    HttpHeaders headers;
    std::string body;                    // a POST body as it stands (a form body, JSON…)
    std::vector<HttpMimePart> multipart; // when not empty, the body is multipart/form-data
    // The whole call, counted from when it was asked: waiting for a free connection, name
    // look-up, connecting and the transfer.
    std::chrono::milliseconds timeout{30'000};
    // The largest body accepted after decoding; a larger one fails with `tooLarge`.
    std::size_t maxResponseBytes = 32 * 1024 * 1024;
    bool followRedirects = true; // a redirect from https to http is never followed
    // A call that changes something on the server goes out at most once: a connection that
    // dies once it was sent fails the call (`connectionLost`), never sends it again.
    bool atMostOnce = false;
};

struct HttpResponse {
    long status = 0;
    HttpHeaders headers; // names as the server sent them
    std::string body;    // decoded (gzip, deflate)

    std::optional<std::string> header(std::string_view name) const; // case-insensitive
};

enum class HttpErrorKind {
    invalidRequest,  // a malformed address, a scheme other than http(s)
    cannotConnect,   // name look-up failed, connection refused
    connectionLost,  // the connection broke once the call was on its way, before the whole reply
    timedOut,        // the call's deadline passed
    tooLarge,        // the body went over `maxResponseBytes`
    tls,             // certificate or handshake refused
    redirectRefused, // a redirect to http from https, or too many
    cancelled,       // the call's handle was cancelled
    other,
};

struct HttpError {
    HttpErrorKind kind = HttpErrorKind::other;
    std::string message; // for logs and error texts; never holds the address's query
};

using HttpResult = Result<HttpResponse, HttpError>;

// Cancels its call when `cancel` is called; letting the handle go does not cancel.
class HttpCall {
public:
    HttpCall() = default;
    explicit HttpCall(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    void cancel()
    {
        if (auto c = std::exchange(cancel_, nullptr))
            c();
    }

private:
    std::function<void()> cancel_;
};

// The app's one HTTP stack. `send` returns at once; the completion runs exactly once, on
// the client's network thread (never on the caller's), also for a cancelled call, which
// completes with `cancelled` unless it had already completed. Completions must not block.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual HttpCall send(HttpRequest request, std::function<void(HttpResult)> completion) = 0;
};

const char* httpErrorKindName(HttpErrorKind kind);

} // namespace fleet
