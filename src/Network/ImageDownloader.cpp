/*
 * Runs queued downloads up to a limit and hands each outcome to its completion. A job goes from
 * `pending` to `running` in `startMore`, and `finished` takes it out, delivers the result and
 * calls `startMore` again to fill the free place. The shared `State` is held by the callbacks
 * given to the HTTP client, so a late result still finds it after the downloader is gone. Its
 * mutex guards the queues, the counters and each job's `call`.
 */
#include "ImageDownloader.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace fleet {

// `cancelled` is atomic because `finished` reads it without the mutex. `call` stays empty until
// the request has been handed to the client.
struct ImageDownloader::Job {
    std::string url;
    Completion completion;
    std::atomic<bool> cancelled{false};
    HttpCall call;
};

struct ImageDownloader::State : std::enable_shared_from_this<State> {
    std::shared_ptr<HttpClient> client;
    mutable std::mutex mutex;
    std::condition_variable idle;
    ImageDownloaderConfig config;
    std::deque<std::shared_ptr<Job>> pending;
    std::vector<std::shared_ptr<Job>> running;
    int delivering = 0; // completions running now
    bool closing = false;

    // Starts queued downloads while there is room.
    void startMore()
    {
        for (;;) {
            std::shared_ptr<Job> job;
            HttpRequest request;
            {
                std::lock_guard lock(mutex);
                // A limit of zero or less still lets one download run, so the queue cannot stall.
                const auto allowed = static_cast<std::size_t>(std::max(1, config.maxConcurrentDownloads));
                if (closing || pending.empty() || running.size() >= allowed)
                    return;
                if (config.order == DownloadOrder::lastInFirstOut) {
                    job = pending.back();
                    pending.pop_back();
                } else {
                    job = pending.front();
                    pending.pop_front();
                }
                running.push_back(job);
                request.url = job->url;
                request.timeout = config.timeout;
                request.maxResponseBytes = config.maxBytes;
            }
            // Sent without holding the mutex, because the callback leads to `finished`, which
            // locks it.
            HttpCall call = client->send(std::move(request), [self = shared_from_this(), job](HttpResult result) {
                self->finished(job, std::move(result));
            });
            std::lock_guard lock(mutex);
            // A cancel that came during `send` found `call` still empty and could only set the
            // flag, so the request has to be cancelled here.
            if (job->cancelled || closing)
                call.cancel();
            else
                job->call = std::move(call);
        }
    }

    void finished(const std::shared_ptr<Job>& job, HttpResult result)
    {
        {
            std::lock_guard lock(mutex);
            std::erase(running, job);
            job->call = HttpCall();
            if (closing)
                return;
            // Counted under the same lock as the `closing` check: the destructor either sees this
            // delivery and waits for it, or this thread has seen `closing` and returned.
            ++delivering;
        }
        if (!job->cancelled && job->completion)
            job->completion(outcome(result));
        // Frees what the completion captured while the delivery still counts, so none of it is
        // destroyed after the downloader's destructor has returned.
        job->completion = nullptr;
        {
            std::lock_guard lock(mutex);
            --delivering;
        }
        idle.notify_all();
        startMore();
    }

    static DownloadResult outcome(const HttpResult& result)
    {
        DownloadResult download;
        if (!result.isSuccess()) {
            download.error = result.error().kind == HttpErrorKind::tooLarge ? "the image is larger than allowed"
                                                                            : result.error().message;
            return download;
        }
        // A reply outside 200 to 299 keeps its status beside the error: 404 gives no data and
        // status 404.
        download.status = result.value().status;
        if (download.status < 200 || download.status > 299)
            download.error = "the server answered " + std::to_string(download.status);
        else
            download.data = result.value().body;
        return download;
    }
};

ImageDownloader::ImageDownloader(std::shared_ptr<HttpClient> client, ImageDownloaderConfig config)
    : state_(std::make_shared<State>())
{
    state_->client = std::move(client);
    state_->config = config;
}

ImageDownloader::~ImageDownloader()
{
    std::vector<std::shared_ptr<Job>> running;
    {
        std::lock_guard lock(state_->mutex);
        state_->closing = true;
        for (const auto& job : state_->pending)
            job->cancelled = true;
        state_->pending.clear();
        running = state_->running;
    }
    for (const auto& job : running) {
        job->cancelled = true;
        HttpCall call;
        {
            std::lock_guard lock(state_->mutex);
            call = std::move(job->call);
        }
        call.cancel();
    }
    // Waits for completions in progress, so the downloader must not be destroyed from inside one:
    // it would wait for itself.
    std::unique_lock lock(state_->mutex);
    state_->idle.wait(lock, [this] { return state_->delivering == 0; });
}

void ImageDownloader::setConfig(const ImageDownloaderConfig& config)
{
    {
        std::lock_guard lock(state_->mutex);
        state_->config = config;
    }
    // A raised limit takes effect at once. A lowered one stops nothing: going from 5 to 2 with
    // five running, the next starts when only one is left.
    state_->startMore();
}

ImageDownloaderConfig ImageDownloader::config() const
{
    std::lock_guard lock(state_->mutex);
    return state_->config;
}

std::function<void()> ImageDownloader::download(std::string url, Completion completion)
{
    auto job = std::make_shared<Job>();
    job->url = std::move(url);
    job->completion = std::move(completion);
    {
        std::lock_guard lock(state_->mutex);
        if (state_->closing)
            return [] {};
        state_->pending.push_back(job);
    }
    state_->startMore();
    // Holds weak references, so keeping the function keeps nothing alive, and calling it after the
    // download is over does nothing.
    return [weakState = std::weak_ptr<State>(state_), weak = std::weak_ptr<Job>(job)] {
        const auto job = weak.lock();
        const auto state = weakState.lock();
        if (!job || !state)
            return;
        job->cancelled = true;
        HttpCall call;
        {
            std::lock_guard lock(state->mutex);
            std::erase(state->pending, job);
            call = std::move(job->call);
        }
        call.cancel();
    };
}

} // namespace fleet
