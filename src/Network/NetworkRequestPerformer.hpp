#pragma once

#include "NetworkRequest.hpp"
#include "TolvarJsonError.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace fleet {

class AnalyticsProvider;
class SerialQueue;

// What the performer reports: a transport failure or a server code found in a reply.
using PerformerReportedError = std::variant<NetworkRequestError, TolvarJsonError>;

class NetworkErrorObserver {
public:
    virtual ~NetworkErrorObserver() = default;
    virtual void networkErrorOccurred(const PerformerReportedError& error) = 0;
};

class NetworkRequestPerformerProtocol {
public:
    virtual ~NetworkRequestPerformerProtocol() = default;
    // Sends the call and returns at once. The record's completion runs exactly once, off
    // the main queue; only when the call cannot be formed (`errorCreatingUrl`,
    // `paramsConvertingFailed`) does it run at once on the caller's thread.
    virtual void perform(std::shared_ptr<NetworkRequestProtocol> request) = 0;
};

// The one transport of the app, over libcurl. Calls go out at once and in parallel, reusing
// connections; TLS certificates and host names are always verified. A reply that carries a
// server code still completes as a success, after a code other than 0 was logged as the
// analytics event "error_api". A reply body that is not JSON is kept in `outputFile` (only
// the last one, readable by the user alone) and completes as a success holding its bytes.
class NetworkRequestPerformer final : public NetworkRequestPerformerProtocol,
                                      public std::enable_shared_from_this<NetworkRequestPerformer> {
public:
    static std::shared_ptr<NetworkRequestPerformer> make(std::shared_ptr<AnalyticsProvider> analytics,
                                                         std::filesystem::path outputFile);
    // The process-wide performer: the shared analytics, output.txt in the app's documents
    // folder.
    static std::shared_ptr<NetworkRequestPerformer> shared();

    ~NetworkRequestPerformer() override;
    NetworkRequestPerformer(const NetworkRequestPerformer&) = delete;
    NetworkRequestPerformer& operator=(const NetworkRequestPerformer&) = delete;

    void perform(std::shared_ptr<NetworkRequestProtocol> request) override;

    void addObserver(std::weak_ptr<NetworkErrorObserver> observer);

    const std::filesystem::path& outputFile() const { return outputFile_; }

    // The address of a call: server, suffix and the encoded "sid" and "svc" items.
    static std::string address(const NetworkRequestProtocol& request);
    // "params=" and the encoded compact JSON; none when the params cannot be written as
    // JSON (raw bytes, a number that is not finite, text that is not UTF-8).
    static std::optional<std::string> formBody(const std::optional<Json>& params);
    // The multipart body of "file/put" or "file/rm".
    static std::string multipartBody(URLRequestType type, const std::optional<Json>& params,
                                     const std::string& boundary);
    // A reply body as JSON: an object or array, nested at most `maxReplyDepth` deep.
    static std::optional<Json> decodeReply(const std::string& body);
    static constexpr int maxReplyDepth = 512;
    static constexpr double multipartTimeout = 60;

    struct Transport;

private:
    NetworkRequestPerformer(std::shared_ptr<AnalyticsProvider> analytics, std::filesystem::path outputFile);

    void handleReply(const std::shared_ptr<NetworkRequestProtocol>& request, int curlCode,
                     const std::string& curlError, long status, const std::string& body);
    void report(const PerformerReportedError& error);
    void writeOutputFile(const std::string& body);

    std::shared_ptr<AnalyticsProvider> analytics_;
    std::filesystem::path outputFile_;
    std::mutex mutex_;
    std::vector<std::weak_ptr<NetworkErrorObserver>> observers_;
    std::mutex outputMutex_;
    std::unique_ptr<Transport> transport_;
};

} // namespace fleet
