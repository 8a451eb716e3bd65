#pragma once

#include "Actions.hpp"
#include "ItemUpdate.hpp"
#include "NetworkServiceError.hpp"
#include "RequestContext.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fleet {

class DispatchQueue;
class NetworkRequestPerformerProtocol;

struct EventUpdatesReply {
    std::vector<EventUpdate> events;
    double serverTime = 0;
};

struct EventsReply {
    std::vector<Ignition> ignitions;
    std::vector<Trip> trips;
};

// The builders of every feature. A feature adds its builders in a file of its own
// (ActionFactory+Login.cpp and the like) as free functions taking the factory; each builds
// its params, gives its record a completion that runs one of the shared reply handlers
// below or a reply parser, and returns `makeAction(…)`; it sends nothing itself.
class ActionFactory {
public:
    // Records go to the server of `context`, with its session id; actions are sent by
    // `performer`. Both are required (std::invalid_argument).
    ActionFactory(std::shared_ptr<const RequestContext> context,
                  std::shared_ptr<NetworkRequestPerformerProtocol> performer);
    virtual ~ActionFactory() = default;

    // A record for the configured server and the current session id, time-out 60 s unless
    // the operation asks for more.
    std::shared_ptr<NetworkRequest> makeRequest(std::string svc, std::optional<Json> params,
                                                NetworkCompletionHandler completion,
                                                double timeoutInterval = NetworkRequest::defaultTimeout) const;
    std::shared_ptr<NetworkRequestAction> makeAction(std::string svc, std::optional<Json> params,
                                                     NetworkCompletionHandler completion,
                                                     double timeoutInterval = NetworkRequest::defaultTimeout) const;
    std::shared_ptr<NetworkRequestAction> makeAction(std::shared_ptr<NetworkRequestProtocol> request) const;
    std::shared_ptr<BatchAction> makeBatchAction(std::vector<std::shared_ptr<NetworkRequestAction>> actions,
                                                 BatchRequest::BatchRequestFlag flag,
                                                 BatchAction::Completion completion) const;

    // Success or failure only; the completion runs on `queue` (the caller's main queue). A
    // server code, 0 included, is `errorInResponse`; a transport failure `networkError`.
    static void parseServiceErrorResult(const NetworkResult& result, DispatchQueue& queue,
                                        std::function<void(const std::optional<NetworkServiceError>&)> completion);
    // The event poll, on the performer's queue.
    static void parseEventUpdatesResult(
        const NetworkResult& result,
        const std::function<void(const Result<EventUpdatesReply, NetworkServiceError>&)>& completion);
    // "events/check_updates", on the performer's queue.
    static void
    parseEventsResult(const NetworkResult& result,
                      const std::function<void(const Result<EventsReply, NetworkServiceError>&)>& completion);

    // The completion adapters; each does nothing without a completion.
    static void completeWithSuccess(const std::function<void(const std::optional<NetworkRequestError>&)>& completion);
    static void complete(const std::function<void()>& completion);
    static void completeWithError(const std::function<void(const std::optional<NetworkRequestError>&)>& completion,
                                  const NetworkRequestError& error);

private:
    std::shared_ptr<const RequestContext> context_;
    std::shared_ptr<NetworkRequestPerformerProtocol> performer_;
};

} // namespace fleet
