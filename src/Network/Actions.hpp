#pragma once

#include "BatchRequest.hpp"
#include "NetworkRequest.hpp"
#include "RequestContext.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fleet {

class NetworkRequestPerformerProtocol;

// A call, or several, that knows how to send itself.
class Action {
public:
    virtual ~Action() = default;
    virtual void execute() = 0;
};

class NetworkRequestAction : public Action {
public:
    virtual std::shared_ptr<NetworkRequestProtocol> request() const = 0;
};

// One record, sent by the performer it is given (required).
class DataAction final : public NetworkRequestAction {
public:
    DataAction(std::shared_ptr<NetworkRequestProtocol> request,
               std::shared_ptr<NetworkRequestPerformerProtocol> performer);

    std::shared_ptr<NetworkRequestProtocol> request() const override { return request_; }
    void execute() override;

private:
    const std::shared_ptr<NetworkRequestProtocol> request_;
    const std::shared_ptr<NetworkRequestPerformerProtocol> performer_;
};

// Several actions sent as one batch. Each action's record still receives its own element
// of the reply; `completion` only hears whether the batch arrived (no error) or failed.
class BatchAction final : public NetworkRequestAction {
public:
    using Completion = std::function<void(const std::optional<NetworkRequestError>&)>;

    // The batch record goes to the server of `context`, with its session id, sent by
    // `performer` (required).
    BatchAction(std::vector<std::shared_ptr<NetworkRequestAction>> actions, BatchRequest::BatchRequestFlag flag,
                Completion completion, std::shared_ptr<const RequestContext> context,
                std::shared_ptr<NetworkRequestPerformerProtocol> performer);

    // A new batch record on every read.
    std::shared_ptr<NetworkRequestProtocol> request() const override;
    // With no actions, completes at once on the caller's thread and sends nothing.
    void execute() override;

    const Completion completion;
    const BatchRequest::BatchRequestFlag flag;
    const std::vector<std::shared_ptr<NetworkRequestAction>> actions;

private:
    const std::shared_ptr<const RequestContext> context_;
    const std::shared_ptr<NetworkRequestPerformerProtocol> performer_;
};

// Builds request records, such as the batch record, for the server and the session of its
// context.
class RequestCreator {
public:
    explicit RequestCreator(std::shared_ptr<const RequestContext> context);

    std::shared_ptr<NetworkRequestProtocol>
    makeBatchRequest(std::vector<std::shared_ptr<NetworkRequestProtocol>> requests, BatchRequest::BatchRequestFlag flag,
                     NetworkCompletionHandler completion) const;

private:
    std::shared_ptr<const RequestContext> context_;
};

} // namespace fleet
