#pragma once

#include "Platform/HttpClient.hpp"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fleet {

enum class DownloadOrder {
    firstInFirstOut,
    lastInFirstOut, // the image asked for last starts first
};

struct ImageDownloaderConfig {
    int maxConcurrentDownloads = 6;
    DownloadOrder order = DownloadOrder::firstInFirstOut;
    std::chrono::seconds timeout{15};
    // A larger body is an error, not an image.
    std::size_t maxBytes = 32 * 1024 * 1024;
};

struct DownloadResult {
    std::optional<std::string> data; // the body of a 2xx reply
    long status = 0;                 // the HTTP status, 0 when no reply came
    std::string error;               // why there is no data
};

// Downloads images through the app's HTTP client, a limited number at once, the rest
// queued in the configured order. Only http and https addresses are fetched, also through
// redirects (never from https to http). Completions run on the client's network thread.
class ImageDownloader {
public:
    using Completion = std::function<void(DownloadResult)>;

    explicit ImageDownloader(std::shared_ptr<HttpClient> client, ImageDownloaderConfig config = {});
    // Pending downloads are dropped and running ones cancelled, without their completions;
    // a completion already running finishes before it returns.
    ~ImageDownloader();
    ImageDownloader(const ImageDownloader&) = delete;
    ImageDownloader& operator=(const ImageDownloader&) = delete;

    void setConfig(const ImageDownloaderConfig& config);
    ImageDownloaderConfig config() const;

    // Queues the download. The returned function cancels it: a pending one never runs and
    // a running one stops; its completion is then not called.
    std::function<void()> download(std::string url, Completion completion);

    struct Job;
    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace fleet
