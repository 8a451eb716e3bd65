#include "BatchRequest.hpp"

namespace fleet {

namespace {

template <class ResultFor>
void completeEach(const std::vector<std::shared_ptr<NetworkRequestProtocol>>& requests, const ResultFor& resultFor)
{
    for (std::size_t i = 0; i < requests.size(); ++i)
        if (auto completion = requests[i]->completionHandler())
            completion(resultFor(i));
}

} // namespace

std::optional<BatchRequest::BatchRequestFlag> BatchRequest::flagFromRawValue(std::int64_t rawValue)
{
    if (rawValue == 0)
        return BatchRequestFlag::executeAll;
    if (rawValue == 1)
        return BatchRequestFlag::exitOnError;
    return std::nullopt;
}

std::shared_ptr<BatchRequest> BatchRequest::make(std::string server, std::optional<std::string> sid,
                                                 BatchRequestFlag flag, URLRequestType urlRequestType,
                                                 NetworkCompletionHandler batchCompletionHandler,
                                                 double timeoutInterval)
{
    std::shared_ptr<BatchRequest> batch(new BatchRequest());
    batch->server_ = std::move(server);
    batch->sid_ = std::move(sid);
    batch->flag_ = flag;
    batch->urlRequestType_ = urlRequestType;
    batch->timeoutInterval_ = timeoutInterval;
    batch->completionHandler_ = [weakBatch = std::weak_ptr<BatchRequest>(batch),
                                 batchCompletion = std::move(batchCompletionHandler)](const NetworkResult& result) {
        auto self = weakBatch.lock();
        if (!self)
            return;
        if (const auto* error = result.errorIf()) {
            completeEach(self->requests, [error](std::size_t) { return NetworkResult::failure(*error); });
        } else if (result.value().is_array()) {
            const Json& replies = result.value();
            // Each call reads its element in the reply, which outlives the calls' handlers.
            completeEach(self->requests, [&replies](std::size_t i) {
                return i < replies.size() ? NetworkResult::borrowing(replies[i])
                                          : NetworkResult::failure(
                                                NetworkRequestError::of(NetworkRequestError::Kind::notFoundInBatch));
            });
        } else {
            const auto failure =
                NetworkResult::failure(NetworkRequestError::of(NetworkRequestError::Kind::errorDecodingJson));
            completeEach(self->requests, [&failure](std::size_t) { return failure; });
            if (batchCompletion)
                batchCompletion(failure);
            return;
        }
        if (batchCompletion)
            batchCompletion(result);
    };
    return batch;
}

std::optional<Json> BatchRequest::params() const
{
    Json entries = Json::array();
    for (const auto& request : requests) {
        Json entry = Json::object();
        // Each call's params are already a copy of its own; they move into the entry.
        if (auto svc = request->svc())
            entry["svc"] = std::move(*svc);
        if (auto params = request->params())
            entry["params"] = std::move(*params);
        entries.push_back(std::move(entry));
    }
    return Json{{"params", std::move(entries)}, {"flags", static_cast<int>(flag_)}};
}

} // namespace fleet
