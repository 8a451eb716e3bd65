#pragma once

#include "Base/Json.hpp"
#include "Platform/HttpClient.hpp"
#include "Result.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fleet {

// How the body of a call is formed: a form with the one field "params" (`default_`, the
// normal case), or a multipart body that uploads a file or removes a stored one.
enum class URLRequestType {
    default_,
    uploadFile,
    removeFile
};

// The methods of the video service's routes; the Remote API always posts.
enum class HttpMethod {
    get,
    post,
    delete_
};
namespace httpMethod {
const char* rawValue(HttpMethod method);
// Only "GET", "POST" and "DELETE", in that case.
std::optional<HttpMethod> fromRawValue(std::string_view text);
} // namespace httpMethod

// The failure of the transport.
struct NetworkRequestError {
    enum class Kind {
        networkProblem,         // a transport failure, or an HTTP status of 400 or more (text)
        paramsConvertingFailed, // the params cannot be written as JSON; nothing was sent
        errorCreatingUrlString,
        errorCreatingUrl,  // the address is not a URL; nothing was sent
        errorDecodingJson, // a batch reply that is not an array
        notFoundInBatch,   // a batch reply without an element for the call
    };

    Kind kind;
    std::string text; // for networkProblem
    // For a networkProblem of the transport: how the call failed, as the HTTP client said (none
    // for one the transport did not report). For one the server answered: its status.
    std::optional<HttpErrorKind> clientError;
    int status = 0;

    static NetworkRequestError networkProblem(std::string text)
    {
        return {Kind::networkProblem, std::move(text), std::nullopt, 0};
    }
    static NetworkRequestError transportFailure(HttpErrorKind kind, std::string text)
    {
        return {Kind::networkProblem, std::move(text), kind, 0};
    }
    static NetworkRequestError httpStatus(int status, std::string text)
    {
        return {Kind::networkProblem, std::move(text), std::nullopt, status};
    }
    static NetworkRequestError of(Kind kind) { return {kind, {}, std::nullopt, 0}; }

    std::string localizedDescription() const;
    // What failed, for a log line, as what it is: "HTTP 500 (internal server error)", "timed
    // out (…)", "TLS refused (…)", "connection failed (…)". Holds no address.
    std::string logDescription() const;
    bool operator==(const NetworkRequestError&) const = default;
};

// The reply of a call: its decoded JSON (a body that is not JSON arrives as a binary value
// holding the raw bytes), or the transport's failure.
using NetworkResult = Result<Json, NetworkRequestError>;
using NetworkCompletionHandler = std::function<void(const NetworkResult&)>;

// A call whose reply is too large to build as a tree reads the body's bytes itself and
// completes from them; it tells the performer what a decoding would have found: whether the
// body is a JSON object or array, and the integer "error" of a top-level object. What it
// leaves in `then` runs after the performer has reported that error, as a decoded reply's
// completion runs after its report.
struct ReplyBytesReading {
    bool isJson = false;
    std::optional<std::int64_t> serverCode;
    std::function<void()> then;
};
using ReplyBytesHandler = std::function<ReplyBytesReading(const std::string& body)>;

// A call of a batch whose reply is too large to build as a tree reads its element of the
// batch's reply from the element's bytes: it gives the step that hands what it read on, or
// none, having kept nothing, when the bytes hold what it does not read exactly; the batch's
// reply is then decoded as a tree and the call's completion gets its element, as a call
// without a reader does. The steps run once every element is read, in the calls' order.
using BatchElementReader = std::function<std::optional<std::function<void()>>(std::string_view element)>;

// A call to the Remote API or the event poll, as the performer sends it.
class NetworkRequestProtocol {
public:
    virtual ~NetworkRequestProtocol() = default;

    virtual std::string server() const = 0;
    virtual std::string serverSuffix() const = 0;
    virtual std::optional<std::string> sid() const = 0;
    virtual std::optional<std::string> svc() const = 0;
    virtual std::optional<Json> params() const = 0;
    virtual URLRequestType urlRequestType() const = 0;
    virtual double timeoutInterval() const = 0;
    virtual NetworkCompletionHandler completionHandler() const = 0;
    // When set, every reply body (status below 400) goes to it instead of being decoded; the
    // completion then gets only the transport's failures.
    virtual ReplyBytesHandler replyBytesHandler() const { return {}; }
    // When set and the call is sent in a batch, its element of the batch's reply goes to it
    // instead of its completion, whenever it reads the element.
    virtual BatchElementReader batchElementReader() const { return {}; }

    // A call that changes what the server keeps goes out at most once: a connection lost after
    // it was sent fails the call, since the server may have carried it out. Reads may go again.
    virtual bool sendsAtMostOnce() const;

    // For debug lines: holds neither the session id, nor the params, nor the address's query.
    std::string description() const;
};

// Whether an operation changes what the server keeps: an item's or a resource's data, the
// user's, a token, a command to a unit or a file on it. The calls that set the session's own
// subscription (its data flags, the units it follows) leave it as it was when sent twice.
bool changesServerData(std::string_view svc);

// The record of one call.
class NetworkRequest final : public NetworkRequestProtocol {
public:
    static constexpr const char* ajaxSuffix = "/tolvar/ajax.html?";
    static constexpr const char* eventsSuffix = "/avl_evts?";
    static constexpr double defaultTimeout = 60;

    NetworkRequest(URLRequestType urlRequestType, std::string server, std::string serverSuffix,
                   std::optional<std::string> sid, std::optional<std::string> svc, std::optional<Json> params,
                   double timeoutInterval, NetworkCompletionHandler completionHandler);

    std::string server() const override { return server_; }
    std::string serverSuffix() const override { return serverSuffix_; }
    std::optional<std::string> sid() const override { return sid_; }
    std::optional<std::string> svc() const override { return svc_; }
    std::optional<Json> params() const override { return params_; }
    URLRequestType urlRequestType() const override { return urlRequestType_; }
    double timeoutInterval() const override { return timeoutInterval_; }
    // Set before the record is sent, by builders of long-running operations.
    void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }
    NetworkCompletionHandler completionHandler() const override { return completionHandler_; }
    ReplyBytesHandler replyBytesHandler() const override { return replyBytesHandler_; }
    // Set before the record is sent.
    void setReplyBytesHandler(ReplyBytesHandler handler) { replyBytesHandler_ = std::move(handler); }
    BatchElementReader batchElementReader() const override { return batchElementReader_; }
    // Set before the record is sent.
    void setBatchElementReader(BatchElementReader reader) { batchElementReader_ = std::move(reader); }

private:
    URLRequestType urlRequestType_;
    std::string server_;
    std::string serverSuffix_;
    std::optional<std::string> sid_;
    std::optional<std::string> svc_;
    std::optional<Json> params_;
    double timeoutInterval_;
    NetworkCompletionHandler completionHandler_;
    ReplyBytesHandler replyBytesHandler_;
    BatchElementReader batchElementReader_;
};

} // namespace fleet
