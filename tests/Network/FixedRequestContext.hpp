#pragma once

#include "Network/NetworkRequestPerformer.hpp"
#include "Network/RequestContext.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace fleet::test {

// A request context whose server and session a test sets.
class FixedRequestContext final : public RequestContext {
public:
    explicit FixedRequestContext(std::string server = "https://hst-api.nexolt.com",
                                 std::optional<std::string> sessionId = std::nullopt)
        : server_(std::move(server)), sessionId_(std::move(sessionId))
    {
    }

    static std::shared_ptr<FixedRequestContext> make(std::string server = "https://hst-api.nexolt.com",
                                                     std::optional<std::string> sessionId = std::nullopt)
    {
        return std::make_shared<FixedRequestContext>(std::move(server), std::move(sessionId));
    }

    std::string serverUrl() const override
    {
        std::lock_guard lock(mutex_);
        return server_;
    }
    std::optional<std::string> sessionId() const override
    {
        std::lock_guard lock(mutex_);
        return sessionId_;
    }
    void setSessionId(std::optional<std::string> sessionId)
    {
        std::lock_guard lock(mutex_);
        sessionId_ = std::move(sessionId);
    }

private:
    mutable std::mutex mutex_;
    std::string server_;
    std::optional<std::string> sessionId_;
};

// A request context that asks its owner at each call, for fixtures that replace the session or
// the configuration between requests.
class ForwardingRequestContext final : public RequestContext {
public:
    ForwardingRequestContext(std::function<std::string()> server, std::function<std::optional<std::string>()> sessionId)
        : server_(std::move(server)), sessionId_(std::move(sessionId))
    {
    }

    std::string serverUrl() const override { return server_(); }
    std::optional<std::string> sessionId() const override { return sessionId_(); }

private:
    std::function<std::string()> server_;
    std::function<std::optional<std::string>()> sessionId_;
};

// A performer for tests that only build records: whatever is sent to it completes at once
// with a network problem and is counted, so nothing leaves the process.
class UnsentPerformer final : public NetworkRequestPerformerProtocol {
public:
    static std::shared_ptr<UnsentPerformer> make() { return std::make_shared<UnsentPerformer>(); }

    void perform(std::shared_ptr<NetworkRequestProtocol> request) override
    {
        {
            std::lock_guard lock(mutex_);
            ++sent_;
        }
        if (auto completion = request->completionHandler())
            completion(NetworkResult::failure(NetworkRequestError::networkProblem("not sent by this test")));
    }
    int sent() const
    {
        std::lock_guard lock(mutex_);
        return sent_;
    }

private:
    mutable std::mutex mutex_;
    int sent_ = 0;
};

} // namespace fleet::test
