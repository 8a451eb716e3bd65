/*
 * Runs queued HTTP downloads on a pool of threads that grows on demand. download queues a job and
 * may add a worker; work takes jobs in the configured order, has fetch run the transfer, and hands
 * over the result. The queue, settings, running count and stop flag are shared under mutex_, which
 * is released during transfers and completions.
 */
#include "ImageDownloader.hpp"

#include <atomic>

#include <curl/curl.h>
#include <spdlog/spdlog.h>

namespace fleet {

// Shared by the queue and the worker that takes it. cancelled is atomic because the transfer reads
// it without holding mutex_; maxBytes, body and tooLarge are used only by the fetching worker.
struct ImageDownloader::Job {
    std::string url;
    Completion completion;
    std::atomic<bool> cancelled{false};
    std::size_t maxBytes = 0;
    std::string body;
    bool tooLarge = false;
};

ImageDownloader::ImageDownloader(ImageDownloaderConfig config)
    : config_(config)
{
    // libcurl's global setup runs once per process, however many downloaders are made, and before
    // any of them creates a handle.
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

ImageDownloader::~ImageDownloader()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (const auto& job : pending_)
            job->cancelled = true;
        pending_.clear();
    }
    wake_.notify_all();
    // Joining happens after mutex_ is released, since a waking worker must take it again to see
    // stopping_.
    for (auto& worker : workers_)
        worker.join();
}

void ImageDownloader::setConfig(const ImageDownloaderConfig& config)
{
    {
        std::lock_guard lock(mutex_);
        config_ = config;
    }
    wake_.notify_all();
}

ImageDownloaderConfig ImageDownloader::config() const
{
    std::lock_guard lock(mutex_);
    return config_;
}

std::function<void()> ImageDownloader::download(std::string url, Completion completion)
{
    auto job = std::make_shared<Job>();
    job->url = std::move(url);
    job->completion = std::move(completion);
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(job);
        // Workers start as they are needed, up to the allowed number.
        const auto allowed = static_cast<std::size_t>(std::max(1, config_.maxConcurrentDownloads));
        // The new job is already counted in pending_. With two workers, one running and one job
        // queued, 2 < 2 is false and the idle worker takes it; a second queued job makes 2 < 3 and
        // adds a thread if the limit allows.
        if (workers_.size() < allowed && workers_.size() < static_cast<std::size_t>(running_) + pending_.size()) {
            const int index = static_cast<int>(workers_.size());
            workers_.emplace_back([this, index] { work(index); });
        }
    }
    // Waking a single thread could pick one whose index is beyond the limit, which would go back
    // to waiting and leave the job unstarted.
    wake_.notify_all();
    // The weak pointer keeps the cancel function from prolonging the job's life; once the job is
    // gone, cancelling returns without touching the downloader.
    std::weak_ptr<Job> weak = job;
    return [this, weak] {
        const auto job = weak.lock();
        if (!job)
            return;
        job->cancelled = true;
        std::lock_guard lock(mutex_);
        std::erase(pending_, job);
    };
}

void ImageDownloader::work(int index)
{
    std::unique_lock lock(mutex_);
    while (true) {
        // A worker beyond the allowed number waits until the number grows again.
        wake_.wait(lock, [&] {
            return stopping_ || (!pending_.empty() && index < std::max(1, config_.maxConcurrentDownloads));
        });
        if (stopping_)
            return;
        std::shared_ptr<Job> job;
        if (config_.order == DownloadOrder::lastInFirstOut) {
            job = pending_.back();
            pending_.pop_back();
        } else {
            job = pending_.front();
            pending_.pop_front();
        }
        // Copied under the lock, so a later setConfig affects the next job and not this one.
        const ImageDownloaderConfig config = config_;
        ++running_;
        // With the lock released, other workers can proceed, and a completion can call download or
        // setConfig without deadlocking.
        lock.unlock();
        DownloadResult result = fetch(*job, config);
        if (!job->cancelled && job->completion)
            job->completion(std::move(result));
        // Whatever the completion captured is released before the lock is taken again.
        job->completion = nullptr;
        lock.lock();
        --running_;
    }
}

DownloadResult ImageDownloader::fetch(Job& job, const ImageDownloaderConfig& config)
{
    DownloadResult result;
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.error = "the download could not be prepared";
        return result;
    }
    job.maxBytes = config.maxBytes;
    curl_easy_setopt(curl, CURLOPT_URL, job.url.c_str());
    // Keeps libcurl from using signals for timeouts, which is unsuitable in a multithreaded
    // program.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Limits the whole transfer, not just connecting; libcurl treats 0 as no limit.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(config.timeout.count()));
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &job);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, std::size_t size, std::size_t count, void* user) {
        auto& job = *static_cast<Job*>(user);
        const std::size_t bytes = size * count;
        // With a limit of 100 and 90 bytes held, a chunk of 10 fits and one of 11 does not.
        // Returning fewer bytes than were offered makes libcurl abort.
        if (job.body.size() + bytes > job.maxBytes) {
            job.tooLarge = true;
            return std::size_t{0};
        }
        job.body.append(data, bytes);
        return bytes;
    });
    // libcurl leaves progress callbacks off by default; without this line the cancellation check
    // below would never run. A nonzero return from it aborts the transfer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &job);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION,
                     +[](void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
                         return static_cast<Job*>(user)->cancelled.load() ? 1 : 0;
                     });
    const CURLcode code = curl_easy_perform(curl);
    // Must be read before the cleanup frees the handle.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    curl_easy_cleanup(curl);

    if (code != CURLE_OK) {
        // An oversized body reaches here as a general write error, so the flag supplies the real
        // reason.
        result.error = job.tooLarge ? "the image is larger than allowed" : curl_easy_strerror(code);
    } else if (result.status < 200 || result.status > 299) {
        result.error = "the server answered " + std::to_string(result.status);
    } else {
        result.data = std::move(job.body);
    }
    job.body.clear();
    return result;
}

} // namespace fleet
