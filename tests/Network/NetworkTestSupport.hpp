/*
 * Supplies the pieces that network tests share: an analytics client that records events, a text
 * form of a call's outcome, a way to wait for an asynchronous completion, and a fixture that joins
 * them to the curl client and a test server. A test starts a request through the fixture's
 * performer and passes it a completion's handler. It then blocks in the wait until the result
 * arrives on whichever thread delivers it. Mutexes guard the recorded state, as the recording and
 * the reading may happen on different threads.
 */
#pragma once

#include "Network/NetworkRequestPerformer.hpp"
#include "Network/NetworkServiceError.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/CurlHttpClient.hpp"
#include "server/TestServer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fleet::test {

struct RecordedEvent {
    std::string name;
    AnalyticsParameters parameters;
};

// An analytics client that keeps what it receives.
class RecordingAnalyticsClient final : public AnalyticsClient {
public:
    void logEvent(const std::string& name, const AnalyticsParameters& parameters, bool) override
    {
        std::lock_guard lock(mutex);
        events.push_back({name, parameters});
    }
    void endTimedEvent(const std::string&, const AnalyticsParameters&) override {}
    void setUserId(const std::string&) override {}
    void setUserProperty(const std::string&, const std::string&) override {}
    void startSession(const std::string&) override {}

    // Returns a copy made under the lock, so the caller can walk it while other threads go on
    // logging.
    std::vector<RecordedEvent> recorded() const
    {
        std::lock_guard lock(mutex);
        return events;
    }

    mutable std::mutex mutex;
    std::vector<RecordedEvent> events;
};

// A call's outcome as tests compare it: "ok", or the failure's kind ("inResponse",
// "converting", "unexpected", "network", "noData") with the server's code or "parsing" after it.
inline std::string serviceOutcome(const std::optional<NetworkServiceError>& error)
{
    if (!error)
        return "ok";
    // Indexed by the numeric value of the kind, so the texts must stay in the order in which the
    // enum declares its kinds.
    static const char* kinds[] = {"inResponse", "converting", "unexpected", "network", "noData"};
    std::string text = kinds[static_cast<int>(error->kind)];
    if (error->underlying) {
        // The underlying error holds either a server code, which gives text such as
        // "inResponse:7", or another alternative, which gives ":parsing".
        if (const auto* code = std::get_if<TolvarJsonError>(&*error->underlying))
            text += ":" + std::to_string(tolvarJsonError::errorCode(*code));
        else
            text += ":parsing";
    }
    return text;
}

// Waits for one completion of a record and keeps its result and thread.
class Completion {
public:
    NetworkCompletionHandler handler()
    {
        // The handler captures this object by pointer, so the Completion must outlive the request
        // it is given to.
        return [this](const NetworkResult& result) {
            std::lock_guard lock(mutex_);
            results_.push_back(result);
            threads_.push_back(std::this_thread::get_id());
            done_.notify_all();
        };
    }

    NetworkResult wait(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock lock(mutex_);
        // The predicate is tested before sleeping and after each wake-up, so a result that came
        // before the wait is not missed and a spurious wake-up does not end it.
        const bool arrived = done_.wait_for(lock, timeout, [this] { return !results_.empty(); });
        if (!arrived)
            throw std::runtime_error("the completion was not called in time");
        return results_.front();
    }

    std::size_t count() const
    {
        std::lock_guard lock(mutex_);
        return results_.size();
    }

    // Call it after wait() has returned, since front() needs at least one recorded call.
    std::thread::id thread() const
    {
        std::lock_guard lock(mutex_);
        return threads_.front();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable done_;
    std::vector<NetworkResult> results_;
    std::vector<std::thread::id> threads_;
};

// The real transport against the loopback server, with a private output file and the
// analytics events kept.
class NetworkFixture : public ::testing::Test {
protected:
    // The process id and a running number keep the folders of parallel runs and of successive
    // tests apart.
    NetworkFixture()
        : folder(std::filesystem::temp_directory_path() /
                 ("fleet-network-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++))),
          client(std::make_shared<RecordingAnalyticsClient>()),
          analytics(
              std::make_shared<AnalyticsProviderImpl>(client, std::make_shared<RecordingAnalyticsClient>(), "KEY")),
          http(std::make_shared<CurlHttpClient>()),
          performer(NetworkRequestPerformer::make(http, analytics, folder / "Documents" / "output.txt"))
    {
    }

    ~NetworkFixture() override
    {
        // The fixture gives up its performer before deleting the folder that holds the performer's
        // output file.
        performer.reset();
        // With an error code remove_all reports failure without a filesystem exception, which must
        // not leave a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    static int& counter()
    {
        static int value = 0;
        return value;
    }

    std::vector<RecordedEvent> errorEvents() const
    {
        std::vector<RecordedEvent> found;
        for (const auto& event : client->recorded())
            if (event.name == "error_api")
                found.push_back(event);
        return found;
    }

    std::filesystem::path folder;
    TestServer server;
    std::shared_ptr<RecordingAnalyticsClient> client;
    std::shared_ptr<AnalyticsProviderImpl> analytics;
    std::shared_ptr<CurlHttpClient> http;
    std::shared_ptr<NetworkRequestPerformer> performer;
};

} // namespace fleet::test
