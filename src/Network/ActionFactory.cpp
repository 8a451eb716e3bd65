#include "ActionFactory.hpp"

#include "ErrorParser.hpp"
#include "Platform/DispatchQueue.hpp"
#include "ReplyParsers.hpp"

#include <stdexcept>

namespace fleet {

ActionFactory::ActionFactory(std::shared_ptr<const RequestContext> context,
                             std::shared_ptr<NetworkRequestPerformerProtocol> performer)
    : context_(std::move(context)), performer_(std::move(performer))
{
    if (!context_ || !performer_)
        throw std::invalid_argument("the action factory needs a request context and a performer");
}

std::shared_ptr<NetworkRequest> ActionFactory::makeRequest(std::string svc, std::optional<Json> params,
                                                           NetworkCompletionHandler completion,
                                                           double timeoutInterval) const
{
    return std::make_shared<NetworkRequest>(URLRequestType::default_, context_->serverUrl(), NetworkRequest::ajaxSuffix,
                                            context_->sessionId(), std::move(svc), std::move(params), timeoutInterval,
                                            std::move(completion));
}

std::shared_ptr<NetworkRequestAction> ActionFactory::makeAction(std::string svc, std::optional<Json> params,
                                                                NetworkCompletionHandler completion,
                                                                double timeoutInterval) const
{
    return makeAction(makeRequest(std::move(svc), std::move(params), std::move(completion), timeoutInterval));
}

std::shared_ptr<NetworkRequestAction> ActionFactory::makeAction(std::shared_ptr<NetworkRequestProtocol> request) const
{
    return std::make_shared<DataAction>(std::move(request), performer_);
}

std::shared_ptr<BatchAction> ActionFactory::makeBatchAction(std::vector<std::shared_ptr<NetworkRequestAction>> actions,
                                                            BatchRequest::BatchRequestFlag flag,
                                                            BatchAction::Completion completion) const
{
    return std::make_shared<BatchAction>(std::move(actions), flag, std::move(completion), context_, performer_);
}

void ActionFactory::parseServiceErrorResult(const NetworkResult& result, DispatchQueue& queue,
                                            std::function<void(const std::optional<NetworkServiceError>&)> completion)
{
    if (!completion)
        return;
    std::optional<NetworkServiceError> failure;
    if (const auto* transport = result.errorIf()) {
        failure = NetworkServiceError::transportFailure(*transport);
    } else {
        ErrorParser parser;
        parser.parse(result.value());
        if (parser.error)
            failure = NetworkServiceError::errorInResponse(*parser.error);
    }
    queue.async([completion = std::move(completion), failure] { completion(failure); });
}

namespace {

// The two poll handlers differ only in their parser and what they take from it.
template <class Parser, class Reply, class Take>
void parseWith(const NetworkResult& result,
               const std::function<void(const Result<Reply, NetworkServiceError>&)>& completion, Take take)
{
    if (!completion)
        return;
    if (const auto* transport = result.errorIf())
        return completion(
            Result<Reply, NetworkServiceError>::failure(NetworkServiceError::transportFailure(*transport)));
    Parser parser;
    parser.parse(result.value());
    if (parser.error)
        return completion(
            Result<Reply, NetworkServiceError>::failure(NetworkServiceError::errorInResponse(*parser.error)));
    completion(Result<Reply, NetworkServiceError>::success(take(parser)));
}

} // namespace

void ActionFactory::parseEventUpdatesResult(
    const NetworkResult& result,
    const std::function<void(const Result<EventUpdatesReply, NetworkServiceError>&)>& completion)
{
    parseWith<EventUpdatesParser>(result, completion, [](EventUpdatesParser& parser) {
        return EventUpdatesReply{std::move(parser.events), parser.timeServer};
    });
}

void ActionFactory::parseEventsResult(
    const NetworkResult& result, const std::function<void(const Result<EventsReply, NetworkServiceError>&)>& completion)
{
    parseWith<EventsParser>(result, completion, [](EventsParser& parser) {
        return EventsReply{std::move(parser.ignitions), std::move(parser.trips)};
    });
}

void ActionFactory::completeWithSuccess(
    const std::function<void(const std::optional<NetworkRequestError>&)>& completion)
{
    if (completion)
        completion(std::nullopt);
}

void ActionFactory::complete(const std::function<void()>& completion)
{
    if (completion)
        completion();
}

void ActionFactory::completeWithError(const std::function<void(const std::optional<NetworkRequestError>&)>& completion,
                                      const NetworkRequestError& error)
{
    if (completion)
        completion(error);
}

} // namespace fleet
