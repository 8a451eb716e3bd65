/*
 * Puts GET requests in a queue guarded by one mutex; worker threads take them in order and turn
 * each into one blocking exchange and one HttpResult. Caller and worker share a Job through a
 * shared_ptr, so a cancel can reach a request still waiting. Destruction lets the workers finish
 * the queued jobs, then joins them.
 */
#pragma once

#include "Platform/HttpClient.hpp"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace fleet::test {

// A small HTTP client for tests over plain http to 127.0.0.1: each call runs on one of a
// few worker threads, which call the completion, as the app's client does on its network
// thread. GET only, which is all tiles need.
class LoopbackHttpClient final : public HttpClient {
public:
    explicit LoopbackHttpClient(int workers = 4)
    {
        for (int i = 0; i < workers; ++i)
            threads_.emplace_back([this] { run(); });
    }
    // Blocks until the queue is empty, as run returns only then. A completion must not destroy the
    // client: a worker cannot join itself.
    ~LoopbackHttpClient() override
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& thread : threads_)
            thread.join();
    }

    HttpCall send(HttpRequest request, std::function<void(HttpResult)> completion) override
    {
        auto job = std::make_shared<Job>();
        job->request = std::move(request);
        job->completion = std::move(completion);
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(job);
            sent_.push_back(job->request);
        }
        wake_.notify_one();
        // The flag is read once, as perform starts. A job cancelled while queued still gets its
        // completion, with a cancelled failure; one already under way runs to its usual end.
        return HttpCall([job] { job->cancelled = true; });
    }

    std::vector<HttpRequest> sent() const
    {
        std::lock_guard lock(mutex_);
        return sent_;
    }

private:
    struct Job {
        HttpRequest request;
        std::function<void(HttpResult)> completion;
        std::atomic<bool> cancelled{false};
    };

    void run()
    {
        while (true) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty())
                    return;
                job = jobs_.front();
                jobs_.pop_front();
            }
            // The mutex is free by now, so a completion may call send again and a slow exchange
            // does not hold up the other workers.
            job->completion(perform(*job));
        }
    }

    static HttpResult perform(const Job& job)
    {
        if (job.cancelled)
            return HttpResult::failure({HttpErrorKind::cancelled, "cancelled"});
        const std::string& url = job.request.url;
        const std::string prefix = "http://";
        if (url.rfind(prefix, 0) != 0)
            return HttpResult::failure({HttpErrorKind::invalidRequest, "only http here"});
        const auto slash = url.find('/', prefix.size());
        const std::string host = url.substr(prefix.size(), slash - prefix.size());
        const std::string path = slash == std::string::npos ? "/" : url.substr(slash);
        const auto colon = host.find(':');
        httplib::Client client(host.substr(0, colon), colon == std::string::npos ? 80 : std::stoi(host.substr(colon + 1)));
        client.set_connection_timeout(std::chrono::milliseconds(job.request.timeout));
        client.set_read_timeout(std::chrono::milliseconds(job.request.timeout));
        httplib::Headers headers;
        for (const auto& [name, value] : job.request.headers)
            headers.emplace(name, value);
        auto reply = client.Get(path.c_str(), headers);
        // Timeouts end here too, but an error status such as 404 counts as success and travels in
        // the response.
        if (!reply)
            return HttpResult::failure({HttpErrorKind::cannotConnect, "no connection"});
        HttpResponse response;
        response.status = reply->status;
        response.body = reply->body;
        for (const auto& [name, value] : reply->headers)
            response.headers.emplace_back(name, value);
        return HttpResult::success(std::move(response));
    }

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> jobs_;
    std::vector<HttpRequest> sent_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace fleet::test
