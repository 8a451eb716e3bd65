/*
 * Turns single calls and groups of calls into records and hands them to the performer, which does
 * the sending. A batch action collects the records of its actions, has the creator wrap them in
 * one batch record and reduces the reply to error or no error for its own completion. The
 * collected records are passed on unchanged, so their own completion handlers stay in force.
 */
#include "Actions.hpp"

#include "NetworkRequestPerformer.hpp"

#include <stdexcept>

namespace fleet {

namespace {
// Runs inside the constructors' initialiser lists, so a null performer throws before an action
// exists and execute() can use the pointer unchecked.
std::shared_ptr<NetworkRequestPerformerProtocol> required(std::shared_ptr<NetworkRequestPerformerProtocol> performer)
{
    if (!performer)
        throw std::invalid_argument("an action needs the performer that sends it");
    return performer;
}
} // namespace

DataAction::DataAction(std::shared_ptr<NetworkRequestProtocol> request,
                       std::shared_ptr<NetworkRequestPerformerProtocol> performer)
    : request_(std::move(request)), performer_(required(std::move(performer)))
{
}

void DataAction::execute()
{
    performer_->perform(request_);
}

BatchAction::BatchAction(std::vector<std::shared_ptr<NetworkRequestAction>> actions,
                         BatchRequest::BatchRequestFlag flag, Completion completion,
                         std::shared_ptr<const RequestContext> context,
                         std::shared_ptr<NetworkRequestPerformerProtocol> performer)
    : completion(std::move(completion)), flag(flag), actions(std::move(actions)), context_(std::move(context)),
      performer_(required(std::move(performer)))
{
}

std::shared_ptr<NetworkRequestProtocol> BatchAction::request() const
{
    std::vector<std::shared_ptr<NetworkRequestProtocol>> requests;
    for (const auto& action : actions)
        requests.push_back(action->request());
    // The handler takes a copy of `completion` and not `this`, because the record may outlive the
    // action that built it.
    return RequestCreator(context_).makeBatchRequest(std::move(requests), flag,
                                                     [completion = completion](const NetworkResult& result) {
                                                         if (!completion)
                                                             return;
                                                         if (const auto* error = result.errorIf())
                                                             completion(*error);
                                                         else
                                                             completion(std::nullopt);
                                                     });
}

void BatchAction::execute()
{
    // An empty batch counts as success, so whoever waits on the completion still hears back.
    if (actions.empty()) {
        if (completion)
            completion(std::nullopt);
        return;
    }
    performer_->perform(request());
}

RequestCreator::RequestCreator(std::shared_ptr<const RequestContext> context) : context_(std::move(context)) {}

std::shared_ptr<NetworkRequestProtocol>
RequestCreator::makeBatchRequest(std::vector<std::shared_ptr<NetworkRequestProtocol>> requests,
                                 BatchRequest::BatchRequestFlag flag, NetworkCompletionHandler completion) const
{
    auto batch = BatchRequest::make(context_->serverUrl(), context_->sessionId().value_or(""), flag,
                                    URLRequestType::default_, std::move(completion), NetworkRequest::defaultTimeout);
    // The batch's handlers look the calls up when they run, so filling the list after make() is in
    // time as long as nothing has been sent.
    batch->requests = std::move(requests);
    return batch;
}

} // namespace fleet
