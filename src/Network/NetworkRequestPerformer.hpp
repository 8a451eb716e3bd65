#pragma once

#include "Base/Signal.hpp"
#include "NetworkRequest.hpp"
#include "Platform/HttpClient.hpp"
#include "TolvarJsonError.hpp"

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace fleet {

class AnalyticsProvider;

// What the performer reports: a transport failure or a server code found in a reply.
using PerformerReportedError = std::variant<NetworkRequestError, TolvarJsonError>;

class NetworkRequestPerformerProtocol {
public:
    virtual ~NetworkRequestPerformerProtocol() = default;
    // Sends the call and returns at once. The record's completion runs exactly once, off
    // the main queue; only when the call cannot be formed (`errorCreatingUrl`,
    // `paramsConvertingFailed`) does it run at once on the caller's thread.
    virtual void perform(std::shared_ptr<NetworkRequestProtocol> request) = 0;
};

// How much of a reply the performer takes.
struct NetworkReplyLimits {
    // The decoded body of a reply; a larger one fails the call with a network problem.
    std::size_t maxReplyBytes = 64 * 1024 * 1024;
    // The same for the report operations ("report/…"), whose results can be large.
    std::size_t maxReportReplyBytes = 256 * 1024 * 1024;
    // The head of a body that is not JSON kept in the output file.
    std::size_t maxOutputFileBytes = 64 * 1024;
    // The longest any call waits for its reply, seconds, whatever it names; none: its own.
    std::optional<double> maxCallSeconds;
};

class SerialQueue;
class WorkerPool;

// The one transport of the Remote API, over the app's HTTP client. Calls go out at once and
// in parallel, reusing connections; TLS certificates and host names are always verified.
// A reply that carries a server code still completes as a success, after a code other than
// 0 was logged as the analytics event "error_api". A reply body that is not JSON completes
// as a success holding its bytes, and its head is kept in `outputFile` (only the last one,
// readable by the user alone), except the bodies of the report operations.
class NetworkRequestPerformer final : public NetworkRequestPerformerProtocol,
                                      public std::enable_shared_from_this<NetworkRequestPerformer> {
public:
    static std::shared_ptr<NetworkRequestPerformer>
    make(std::shared_ptr<HttpClient> client, std::shared_ptr<AnalyticsProvider> analytics,
         std::filesystem::path outputFile, NetworkReplyLimits limits = {}, std::shared_ptr<WorkerPool> background = {});
    // Calls still open are cancelled; their records complete before it returns.
    ~NetworkRequestPerformer() override;
    // Ends the transport ahead of its destruction: open calls are cancelled, the replies
    // already received and the cancellations reach their records before it returns, and every
    // later call fails at once as cancelled. An owner whose records reach things it is about to
    // destroy closes it first. Any thread but the performer's own completion queues.
    void close();
    NetworkRequestPerformer(const NetworkRequestPerformer&) = delete;
    NetworkRequestPerformer& operator=(const NetworkRequestPerformer&) = delete;

    void perform(std::shared_ptr<NetworkRequestProtocol> request) override;

    // Every transport failure and every server code other than 0, on the thread that
    // completes the call.
    Signal<PerformerReportedError> didReportError;

    const std::filesystem::path& outputFile() const { return outputFile_; }

    // The address of a call: server, suffix and the encoded "sid" and "svc" items.
    static std::string address(const NetworkRequestProtocol& request);
    // "params=" and the encoded compact JSON; none when the params cannot be written as
    // JSON (raw bytes, a number that is not finite, text that is not UTF-8).
    static std::optional<std::string> formBody(const std::optional<Json>& params);
    // The parts of the multipart body of "file/put" or "file/rm"; none when a value cannot
    // be written (raw bytes or a structure where a plain value belongs, a number that is not
    // finite, text that is not UTF-8).
    static std::optional<std::vector<HttpMimePart>> multipartParts(URLRequestType type,
                                                                   const std::optional<Json>& params);
    // The reply limit of a call.
    std::size_t replyLimit(const NetworkRequestProtocol& request) const;
    // A reply body as JSON: an object or array, nested at most `maxReplyDepth` deep.
    static std::optional<Json> decodeReply(const std::string& body);
    // What a bytes handler that decodes the body hands on as the performer would: whether it
    // is JSON, its server code, and a step that gives `then` the decoded reply, or the bytes
    // when the body is no JSON, as a completion would get them.
    static ReplyBytesReading decodedReading(const std::string& body, std::function<void(Json&&)> then);
    static constexpr int maxReplyDepth = 512;
    static constexpr double multipartTimeout = 60;

private:
    NetworkRequestPerformer(std::shared_ptr<HttpClient> client, std::shared_ptr<AnalyticsProvider> analytics,
                            std::filesystem::path outputFile, NetworkReplyLimits limits,
                            const std::shared_ptr<WorkerPool>& background);

    void send(const std::shared_ptr<NetworkRequestProtocol>& request, HttpRequest http);
    void handleReply(const std::shared_ptr<NetworkRequestProtocol>& request, const HttpResult& result);
    void report(const PerformerReportedError& error);
    void writeOutputFile(std::string_view body);
    // A body that is not JSON: logged, and its head kept in the output file.
    void keepUndecodedBody(const NetworkRequestProtocol& request, const std::string& body);

    std::shared_ptr<HttpClient> client_;
    std::shared_ptr<AnalyticsProvider> analytics_;
    std::filesystem::path outputFile_;
    NetworkReplyLimits limits_;
    std::mutex outputMutex_;

    // The calls in flight, so that the performer's end cancels them.
    std::mutex callsMutex_;
    std::condition_variable callsEnded_;
    std::map<std::uint64_t, HttpCall> calls_;
    std::uint64_t nextCall_ = 0;
    std::size_t open_ = 0;
    bool closed_ = false;
    // Replies are handled off the network thread, on a few serial queues over the background
    // pool (threads of their own without one).
    std::array<std::unique_ptr<SerialQueue>, 4> completionQueues_;
    std::size_t nextQueue_ = 0;
};

} // namespace fleet
