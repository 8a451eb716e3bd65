#pragma once

#include "NetworkRequest.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace fleet {

// Several calls sent as one "core/batch"; the server answers with one array, whose element
// i goes back to call i.
class BatchRequest final : public NetworkRequestProtocol {
public:
    enum class BatchRequestFlag {
        executeAll = 0,
        exitOnError = 1
    };
    static std::optional<BatchRequestFlag> flagFromRawValue(std::int64_t rawValue);

    static constexpr const char* batchSvc = "core/batch";

    // The batch completion learns only whether the batch arrived as a whole: the reply
    // array, or the failure that every call received too. An element that its call read
    // from the bytes itself (`BatchElementReader`) is null in that array.
    static std::shared_ptr<BatchRequest> make(std::string server, std::optional<std::string> sid, BatchRequestFlag flag,
                                              URLRequestType urlRequestType,
                                              NetworkCompletionHandler batchCompletionHandler, double timeoutInterval);

    std::string server() const override { return server_; }
    std::string serverSuffix() const override { return NetworkRequest::ajaxSuffix; }
    std::optional<std::string> sid() const override { return sid_; }
    std::optional<std::string> svc() const override { return std::string(batchSvc); }
    // {"params": [{"svc": …, "params": …} per call, in order], "flags": 0 or 1}
    std::optional<Json> params() const override;
    URLRequestType urlRequestType() const override { return urlRequestType_; }
    double timeoutInterval() const override { return timeoutInterval_; }
    // Splits the reply among the calls, then tells the batch completion.
    NetworkCompletionHandler completionHandler() const override { return completionHandler_; }
    // Set when a call reads its element from the bytes: the reply is then split among the
    // calls from its bytes, each element built as a tree apart for the calls without a
    // reader; no tree of the whole reply is built unless an element holds what its reader or
    // the quick reader does not read exactly. The calls and the batch completion learn what
    // they would from the decoded reply.
    ReplyBytesHandler replyBytesHandler() const override;

    // When any of its calls does.
    bool sendsAtMostOnce() const override;

    BatchRequestFlag flag() const { return flag_; }

    // The calls, in the order of the reply array; filled before the batch is sent.
    std::vector<std::shared_ptr<NetworkRequestProtocol>> requests;

private:
    BatchRequest() = default;

    // What the decoded reply gives the calls and the batch completion, as the performer
    // would decode it.
    static ReplyBytesReading decodedReading(const std::string& body, NetworkCompletionHandler completion);

    std::weak_ptr<BatchRequest> self_;
    std::string server_;
    URLRequestType urlRequestType_ = URLRequestType::default_;
    std::optional<std::string> sid_;
    double timeoutInterval_ = NetworkRequest::defaultTimeout;
    NetworkCompletionHandler completionHandler_;
    NetworkCompletionHandler batchCompletion_;
    BatchRequestFlag flag_ = BatchRequestFlag::executeAll;
};

} // namespace fleet
