#pragma once

#include "Platform/HttpClient.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

namespace fleet {

struct CurlHttpClientConfig {
    // Certificates to trust instead of the system's store (a PEM file), for a server with a
    // private authority and for the loopback test servers. Verification itself is always on.
    std::optional<std::filesystem::path> caFile;
    // Connections open at once to one host; further calls wait for one of them.
    long maxConnectionsPerHost = 6;
    // The reply headers of one response, all lines together.
    std::size_t maxHeaderBytes = 256 * 1024;
    int maxRedirects = 5;
};

// The HTTP client over libcurl: one network thread drives every call through one multi
// handle, so connections (HTTP/2 where the server offers it) are shared and reused, and
// completions run on that thread. A new connection resumes an earlier TLS session and uses
// the authorities already read; a connection the server closed while idle is opened again.
//
// A call's time-out runs from `send`, so a call waiting for a free connection fails in time
// too, with a message that says which stage it had reached. Bodies are counted after
// decoding (gzip, deflate, brotli, zstd) and a reply over the limit is dropped as soon as
// it goes over, so no reply can take more memory than its limit. Redirects are followed
// here, not inside libcurl, so each hop is checked: only http and https, never from https
// to http.
class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(CurlHttpClientConfig config = {});
    // Calls still running complete with `cancelled` before it returns (unless it is
    // destroyed from one of its own completions: they complete just after). A call sent
    // once the network thread has ended completes at once, with `cancelled`.
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    HttpCall send(HttpRequest request, std::function<void(HttpResult)> completion) override;

    struct State;

private:
    std::shared_ptr<State> state_;
    std::thread thread_;
};

} // namespace fleet
