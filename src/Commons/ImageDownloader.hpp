#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

// Downloads images over HTTP(S) with libcurl on worker threads of its own. Only http and
// https addresses are fetched, also through redirects. Completions run on a worker thread.
class ImageDownloader {
public:
    using Completion = std::function<void(DownloadResult)>;

    explicit ImageDownloader(ImageDownloaderConfig config = {});
    // Pending downloads are dropped without their completions; running ones are stopped.
    ~ImageDownloader();
    ImageDownloader(const ImageDownloader&) = delete;
    ImageDownloader& operator=(const ImageDownloader&) = delete;

    void setConfig(const ImageDownloaderConfig& config);
    ImageDownloaderConfig config() const;

    // Queues the download. The returned function cancels it: a pending one never runs and
    // a running one stops; its completion is then not called. Call it while the
    // downloader lives.
    std::function<void()> download(std::string url, Completion completion);

private:
    struct Job;
    void work(int index);
    DownloadResult fetch(Job& job, const ImageDownloaderConfig& config);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    ImageDownloaderConfig config_;
    std::deque<std::shared_ptr<Job>> pending_;
    std::vector<std::thread> workers_;
    int running_ = 0;
    bool stopping_ = false;
};

} // namespace fleet
