// A session of the simulated fleet server for the benchmarks that talk to it over HTTP: the
// request context of a server address and session id, analytics that go nowhere, and the
// sign-in by the server's token.
#pragma once

#include "Network/ActionFactory.hpp"
#include "Network/NetworkRequestPerformer.hpp"
#include "Network/RequestContext.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"

#include <future>
#include <memory>
#include <optional>
#include <string>

namespace fleet::bench {

class Context final : public RequestContext {
public:
    Context(std::string server, std::optional<std::string> sid) : server_(std::move(server)), sid_(std::move(sid)) {}
    std::string serverUrl() const override { return server_; }
    std::optional<std::string> sessionId() const override { return sid_; }

private:
    std::string server_;
    std::optional<std::string> sid_;
};

class NoAnalytics final : public AnalyticsClient {
public:
    void logEvent(const std::string&, const AnalyticsParameters&, bool) override {}
    void endTimedEvent(const std::string&, const AnalyticsParameters&) override {}
    void setUserId(const std::string&) override {}
    void setUserProperty(const std::string&, const std::string&) override {}
    void startSession(const std::string&) override {}
};

inline std::shared_ptr<AnalyticsProvider> noAnalytics()
{
    return std::make_shared<AnalyticsProviderImpl>(std::make_shared<NoAnalytics>(), std::make_shared<NoAnalytics>(),
                                                   "");
}

// The actions of a new session of the server at `server`, signed in with its demo token; the
// session id is empty when the sign-in failed.
inline std::shared_ptr<ActionFactory> signedIn(const std::string& server,
                                               std::shared_ptr<NetworkRequestPerformer> performer)
{
    std::promise<std::string> login;
    ActionFactory(std::make_shared<Context>(server, std::nullopt), performer)
        .makeAction("token/login", Json{{"token", "fleet-sim-demo-token"}},
                    [&](const NetworkResult& result) {
                        login.set_value(result.valueIf() ? result.value().value("eid", "") : "");
                    })
        ->execute();
    return std::make_shared<ActionFactory>(std::make_shared<Context>(server, login.get_future().get()),
                                           std::move(performer));
}

} // namespace fleet::bench
