#include "NetworkRequestPerformer.hpp"

#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "ErrorParser.hpp"
#include "Base/PercentEncoding.hpp"
#include "Platform/AppPaths.hpp"
#include "Platform/SerialQueue.hpp"
#include "Platform/Uuid.hpp"
#include "Platform/UrlParts.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <thread>

#include <curl/curl.h>
#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fleet {

namespace {

constexpr const char* crlf = "\r\n";

void initialiseCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The standard reason phrase of an HTTP status of 400 or more.
std::string statusText(long status)
{
    switch (status) {
    case 400: return "bad request";
    case 401: return "unauthorized";
    case 402: return "payment required";
    case 403: return "forbidden";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 406: return "unacceptable";
    case 407: return "proxy authentication required";
    case 408: return "request timed out";
    case 409: return "conflict";
    case 410: return "no longer exists";
    case 411: return "length required";
    case 412: return "precondition failed";
    case 413: return "request too large";
    case 414: return "requested URL too long";
    case 415: return "unsupported media type";
    case 429: return "too many requests";
    case 500: return "internal server error";
    case 501: return "unimplemented";
    case 502: return "bad gateway";
    case 503: return "service unavailable";
    case 504: return "gateway timed out";
    case 505: return "HTTP version not supported";
    default: return status < 500 ? "client error" : "server error";
    }
}

// Foundation's JSON writer refuses raw bytes and numbers that are not finite; so do we,
// instead of sending a body the server would misread.
bool isSerialisable(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::binary:
    case Json::value_t::discarded:
        return false;
    case Json::value_t::number_float:
        return std::isfinite(value.get<double>());
    case Json::value_t::object:
    case Json::value_t::array:
        for (const auto& element : value)
            if (!isSerialisable(element))
                return false;
        return true;
    default:
        return true;
    }
}

// A value as plain text: a number in decimal, a text as it is.
std::optional<std::string> plainText(const Json* value)
{
    if (!value)
        return std::nullopt;
    if (value->is_string())
        return value->get<std::string>();
    if (value->is_number_integer() || value->is_number_unsigned())
        return value->dump();
    if (value->is_number_float() && std::isfinite(value->get<double>())) {
        const double number = value->get<double>();
        if (std::trunc(number) == number && std::abs(number) < 9.0e15)
            return std::to_string(static_cast<std::int64_t>(number));
        return value->dump();
    }
    if (value->is_boolean())
        return value->get<bool>() ? "1" : "0";
    return std::nullopt;
}

// A file name inside a quoted header parameter: quote and backslash escaped, line breaks
// dropped, so no name can end the header or start another one.
std::string quotedHeaderValue(const std::string& text)
{
    std::string quoted;
    for (char c : text) {
        if (c == '\r' || c == '\n')
            continue;
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted;
}

struct Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::shared_ptr<NetworkRequestProtocol> request;
    std::string url;
    std::string body;
    std::string reply;
    std::array<char, CURL_ERROR_SIZE> errorText{};

    ~Transfer()
    {
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* transfer)
{
    static_cast<Transfer*>(transfer)->reply.append(data, size * count);
    return size * count;
}

} // namespace

// One thread drives every call through a curl multi handle, so connections are reused and
// no call waits for another; replies are handled on a few serial queues off that thread.
struct NetworkRequestPerformer::Transport {
    // Turns a finished transfer into the task that hands its reply over.
    using Finished = std::function<Task(const std::shared_ptr<Transfer>&, CURLcode)>;

    explicit Transport(Finished finished) : finished(std::move(finished))
    {
        initialiseCurl();
        multi = curl_multi_init();
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, 6L);
        for (std::size_t i = 0; i < completionQueues.size(); ++i)
            completionQueues[i] = std::make_unique<SerialQueue>("network.completion." + std::to_string(i));
        thread = std::thread([this] { run(); });
    }

    ~Transport()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        curl_multi_wakeup(multi);
        thread.join();
        // Replies already handed over still reach their records.
        for (auto& queue : completionQueues)
            queue->sync([] {});
        completionQueues = {};
        curl_multi_cleanup(multi);
    }

    void add(std::shared_ptr<Transfer> transfer)
    {
        {
            std::lock_guard lock(mutex);
            pending.push_back(std::move(transfer));
        }
        curl_multi_wakeup(multi);
    }

    void post(Task task) { completionQueues[next++ % completionQueues.size()]->async(std::move(task)); }

    void run()
    {
        std::vector<std::shared_ptr<Transfer>> active;
        for (;;) {
            std::vector<std::shared_ptr<Transfer>> added;
            {
                std::lock_guard lock(mutex);
                if (stopping)
                    break;
                added.swap(pending);
            }
            for (auto& transfer : added) {
                curl_multi_add_handle(multi, transfer->easy);
                active.push_back(std::move(transfer));
            }
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE)
                    continue;
                CURL* easy = message->easy_handle;
                const CURLcode code = message->data.result;
                curl_multi_remove_handle(multi, easy);
                auto it = std::find_if(active.begin(), active.end(), [easy](const auto& t) { return t->easy == easy; });
                if (it == active.end())
                    continue;
                auto transfer = std::move(*it);
                active.erase(it);
                post(finished(transfer, code));
            }
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        std::vector<std::shared_ptr<Transfer>> cancelled;
        {
            std::lock_guard lock(mutex);
            cancelled.swap(pending);
        }
        for (auto& transfer : active) {
            curl_multi_remove_handle(multi, transfer->easy);
            cancelled.push_back(std::move(transfer));
        }
        for (auto& transfer : cancelled)
            finished(transfer, CURLE_ABORTED_BY_CALLBACK)();
    }

    Finished finished;
    CURLM* multi = nullptr;
    std::mutex mutex;
    bool stopping = false;
    std::vector<std::shared_ptr<Transfer>> pending;
    std::array<std::unique_ptr<SerialQueue>, 4> completionQueues;
    std::atomic<std::size_t> next{0};
    std::thread thread;
};

std::shared_ptr<NetworkRequestPerformer> NetworkRequestPerformer::make(std::shared_ptr<AnalyticsProvider> analytics,
                                                                       std::filesystem::path outputFile)
{
    return std::shared_ptr<NetworkRequestPerformer>(
        new NetworkRequestPerformer(std::move(analytics), std::move(outputFile)));
}

std::shared_ptr<NetworkRequestPerformer> NetworkRequestPerformer::shared()
{
    static const auto performer =
        make(AnalyticsProviderImpl::sharedPointer(),
             AppPaths::fromProcessEnvironment(AppPaths::appName).documents / "output.txt");
    return performer;
}

NetworkRequestPerformer::NetworkRequestPerformer(std::shared_ptr<AnalyticsProvider> analytics,
                                                 std::filesystem::path outputFile)
    : analytics_(std::move(analytics)), outputFile_(std::move(outputFile))
{
    transport_ = std::make_unique<Transport>([this](const std::shared_ptr<Transfer>& transfer, CURLcode code) -> Task {
        long status = 0;
        curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
        std::string error;
        if (code != CURLE_OK)
            error = code == CURLE_ABORTED_BY_CALLBACK ? "The request was cancelled"
                    : transfer->errorText[0]          ? transfer->errorText.data()
                                                      : curl_easy_strerror(code);
        return [this, transfer, code, status, error] {
            handleReply(transfer->request, code, error, status, transfer->reply);
        };
    });
}

NetworkRequestPerformer::~NetworkRequestPerformer()
{
    transport_.reset();
}

void NetworkRequestPerformer::addObserver(std::weak_ptr<NetworkErrorObserver> observer)
{
    std::lock_guard lock(mutex_);
    observers_.push_back(std::move(observer));
}

std::string NetworkRequestPerformer::address(const NetworkRequestProtocol& request)
{
    std::string items;
    if (auto sid = request.sid())
        items += "sid=" + percentEncoded(*sid);
    if (auto svc = request.svc())
        items += (items.empty() ? "" : "&") + std::string("svc=") + percentEncoded(*svc);
    return request.server() + request.serverSuffix() + items;
}

std::optional<std::string> NetworkRequestPerformer::formBody(const std::optional<Json>& params)
{
    if (!params)
        return std::string();
    if (!isSerialisable(*params))
        return std::nullopt;
    try {
        // The encoding escapes every "+" already, so the body never holds a bare one.
        return "params=" + percentEncoded(params->dump());
    } catch (const Json::exception& e) {
        spdlog::debug("The request params cannot be written as JSON: {}", e.what());
        return std::nullopt;
    }
}

std::string NetworkRequestPerformer::multipartBody(URLRequestType type, const std::optional<Json>& params,
                                                   const std::string& boundary)
{
    static const Json empty = Json::object();
    const Json& values = params && params->is_object() ? *params : empty;
    auto value = [&values](const char* key) { return json::member(values, key); };
    const std::string separator = "--" + boundary + crlf;

    // The params part is a whole JSON object written by the library, keys in this order, so
    // no value can break out of it.
    nlohmann::ordered_json head = nlohmann::ordered_json::object();
    auto bare = [&](const char* key) {
        if (const Json* v = value(key); v && (v->is_number() || v->is_string()) && isSerialisable(*v))
            head[key] = *v;
    };
    auto quoted = [&](const char* key) {
        if (auto text = plainText(value(key)))
            head[key] = *text;
    };
    bare("itemId");
    bare("storageType");
    quoted("path");
    if (type == URLRequestType::uploadFile) {
        bare("writeType");
        quoted("eventHash");
    }
    std::string paramsJson;
    try {
        paramsJson = head.dump();
    } catch (const nlohmann::ordered_json::exception&) {
        paramsJson = "{}";
    }

    std::string body = separator;
    body += std::string("Content-Disposition: form-data; name=\"params\"") + crlf + crlf;
    body += paramsJson + crlf;
    if (type == URLRequestType::uploadFile) {
        const auto eventHash = plainText(value("eventHash"));
        body += separator;
        body += std::string("Content-Disposition: form-data; name=\"eventHash\"") + crlf + crlf;
        if (eventHash)
            body += *eventHash + crlf;
        body += separator;
        if (auto filename = plainText(value("filename")))
            body += "Content-Disposition: form-data; name=\"command_upload_cfg_file\"; filename=\"" +
                    quotedHeaderValue(*filename) + "\"" + crlf;
        body += std::string("Content-Type: application/octet-stream") + crlf + crlf;
        if (const Json* data = value("filedata"); data && data->is_binary()) {
            const auto& bytes = data->get_binary();
            body.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        body += crlf;
    }
    body += "--" + boundary + "--" + crlf;
    return body;
}

std::optional<Json> NetworkRequestPerformer::decodeReply(const std::string& body)
{
    if (body.empty() || json::nestsDeeperThan(body, maxReplyDepth))
        return std::nullopt;
    Json reply = Json::parse(body, nullptr, false);
    if (reply.is_discarded() || !(reply.is_object() || reply.is_array()))
        return std::nullopt;
    return reply;
}

void NetworkRequestPerformer::perform(std::shared_ptr<NetworkRequestProtocol> request)
{
    if (!request)
        return;
    auto fail = [&request](NetworkRequestError::Kind kind) {
        if (auto completion = request->completionHandler())
            completion(NetworkResult::failure(NetworkRequestError::of(kind)));
    };
    auto transfer = std::make_shared<Transfer>();
    transfer->request = request;
    transfer->url = address(*request);
    if (!UrlParts::parse(transfer->url))
        return fail(NetworkRequestError::Kind::errorCreatingUrl);

    double timeout = request->timeoutInterval();
    if (request->urlRequestType() == URLRequestType::default_) {
        auto body = formBody(request->params());
        if (!body)
            return fail(NetworkRequestError::Kind::paramsConvertingFailed);
        transfer->body = std::move(*body);
    } else {
        const std::string boundary = "Boundary-" + makeUuidString();
        transfer->body = multipartBody(request->urlRequestType(), request->params(), boundary);
        transfer->headers =
            curl_slist_append(transfer->headers, ("Content-Type: multipart/form-data; boundary=" + boundary).c_str());
        transfer->headers =
            curl_slist_append(transfer->headers, ("Content-Length: " + std::to_string(transfer->body.size())).c_str());
        timeout = multipartTimeout;
    }
    // Sent at once; waiting for "100 Continue" would only delay the body.
    transfer->headers = curl_slist_append(transfer->headers, "Expect:");

    initialiseCurl();
    CURL* easy = curl_easy_init();
    if (!easy)
        return fail(NetworkRequestError::Kind::errorCreatingUrl);
    transfer->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, transfer->url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer->body.size()));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    // For libcurl 0 means no time-out at all; a call that names none gets the usual 60 s.
    if (!(timeout > 0))
        timeout = NetworkRequest::defaultTimeout;
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout * 1000));
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText.data());
    spdlog::debug("Sending request: {}", request->description());
    transport_->add(std::move(transfer));
}

void NetworkRequestPerformer::handleReply(const std::shared_ptr<NetworkRequestProtocol>& request, int curlCode,
                                          const std::string& curlError, long status, const std::string& body)
{
    auto complete = [&request](const NetworkResult& result) {
        if (auto completion = request->completionHandler())
            completion(result);
    };
    if (curlCode != CURLE_OK) {
        const auto error = NetworkRequestError::networkProblem(curlError);
        report(error);
        return complete(NetworkResult::failure(error));
    }
    if (status >= 400) {
        const auto error = NetworkRequestError::networkProblem(statusText(status));
        report(error);
        return complete(NetworkResult::failure(error));
    }
    if (auto reply = decodeReply(body)) {
        ErrorParser parser;
        parser.parse(*reply);
        if (parser.error)
            report(std::get<TolvarJsonError>(*parser.error));
        return complete(NetworkResult::success(std::move(*reply)));
    }
    // An empty body counts as one that is not JSON: it still arrives, as its (no) bytes.
    spdlog::debug("Json decoding error occured in perform(_:) with description - the body is not a JSON object "
                  "or array and request - {}",
                  request->description());
    writeOutputFile(body);
    complete(NetworkResult::success(Json::binary(Json::binary_t::container_type(body.begin(), body.end()))));
}

void NetworkRequestPerformer::report(const PerformerReportedError& error)
{
    if (const auto* server = std::get_if<TolvarJsonError>(&error); server && *server != TolvarJsonError::success)
        analytics_->logEvent("error_api", {{"error_code", std::to_string(tolvarJsonError::errorCode(*server))}});
    std::vector<std::shared_ptr<NetworkErrorObserver>> observers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& weak : observers_)
            if (auto observer = weak.lock())
                observers.push_back(std::move(observer));
    }
    for (const auto& observer : observers)
        observer->networkErrorOccurred(error);
}

void NetworkRequestPerformer::writeOutputFile(const std::string& body)
{
    std::lock_guard lock(outputMutex_);
    std::error_code ignored;
    std::filesystem::create_directories(outputFile_.parent_path(), ignored);
    const int fd = ::open(outputFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool written = fd >= 0 && ::fchmod(fd, 0600) == 0;
    for (std::size_t offset = 0; written && offset < body.size();) {
        const ssize_t n = ::write(fd, body.data() + offset, body.size() - offset);
        if (n <= 0)
            written = false;
        else
            offset += static_cast<std::size_t>(n);
    }
    if (fd >= 0)
        ::close(fd);
    if (!written)
        spdlog::debug("failed to write file – bad permissions, bad filename, missing permissions, or more likely it "
                      "can't be converted to the encoding");
}

} // namespace fleet
