/*
 * Sends calls over HTTP and brings each reply back to the record that asked. perform builds the
 * address, body, time-out and size limit; send enters the call in a table and hands it to the
 * client; the client's completion posts the result to one of the serial queues, where handleReply
 * reports errors, decodes the body and completes the record. The table, the open count, the closed
 * flag and the queue counter share callsMutex_, which is not held while a record's completion
 * runs. Posted work holds a plain this, so close must finish before the members go.
 */
#include "NetworkRequestPerformer.hpp"

#include "Base/JsonScan.hpp"
#include "Base/PercentEncoding.hpp"
#include "ErrorParser.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/SerialQueue.hpp"
#include "Platform/UrlParts.hpp"
#include "Platform/Uuid.hpp"

#include "Platform/PrivateFile.hpp"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

namespace fleet {

namespace {

// The standard reason phrase of an HTTP status of 400 or more.
std::string statusText(long status)
{
    switch (status) {
    case 400:
        return "bad request";
    case 401:
        return "unauthorized";
    case 402:
        return "payment required";
    case 403:
        return "forbidden";
    case 404:
        return "not found";
    case 405:
        return "method not allowed";
    case 406:
        return "unacceptable";
    case 407:
        return "proxy authentication required";
    case 408:
        return "request timed out";
    case 409:
        return "conflict";
    case 410:
        return "no longer exists";
    case 411:
        return "length required";
    case 412:
        return "precondition failed";
    case 413:
        return "request too large";
    case 414:
        return "requested URL too long";
    case 415:
        return "unsupported media type";
    case 429:
        return "too many requests";
    case 500:
        return "internal server error";
    case 501:
        return "unimplemented";
    case 502:
        return "bad gateway";
    case 503:
        return "service unavailable";
    case 504:
        return "gateway timed out";
    case 505:
        return "HTTP version not supported";
    default:
        // Covers the codes without a phrase of their own: 418 gives "client error", 520 "server
        // error".
        return status < 500 ? "client error" : "server error";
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
        // Goes down through every level, so one NaN deep inside an array refuses the whole value.
        // Iterating an object visits its values; its keys are not checked here.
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
        // Whole numbers lose their fraction: 5.0 becomes "5", where dump would write "5.0", and
        // 2.5 stays "2.5". Below 9.0e15 a double holds whole numbers exactly and the cast cannot
        // overflow.
        if (std::trunc(number) == number && std::abs(number) < 9.0e15)
            return std::to_string(static_cast<std::int64_t>(number));
        return value->dump();
    }
    if (value->is_boolean())
        return value->get<bool>() ? "1" : "0";
    // Null, arrays, objects, raw bytes and numbers that are not finite have no plain text.
    return std::nullopt;
}

// Text that a JSON writer accepts: valid UTF-8.
bool isUtf8(const std::string& text)
{
    // dump throws on invalid UTF-8 with its default error handler, so the attempt itself is the
    // test.
    try {
        (void)Json(text).dump();
        return true;
    } catch (const Json::exception&) {
        return false;
    }
}

} // namespace

std::shared_ptr<NetworkRequestPerformer> NetworkRequestPerformer::make(std::shared_ptr<HttpClient> client,
                                                                       std::shared_ptr<AnalyticsProvider> analytics,
                                                                       std::filesystem::path outputFile,
                                                                       NetworkReplyLimits limits,
                                                                       std::shared_ptr<WorkerPool> background)
{
    return std::shared_ptr<NetworkRequestPerformer>(new NetworkRequestPerformer(
        std::move(client), std::move(analytics), std::move(outputFile), limits, background));
}

NetworkRequestPerformer::NetworkRequestPerformer(std::shared_ptr<HttpClient> client,
                                                 std::shared_ptr<AnalyticsProvider> analytics,
                                                 std::filesystem::path outputFile, NetworkReplyLimits limits,
                                                 const std::shared_ptr<WorkerPool>& background)
    : client_(std::move(client)), analytics_(std::move(analytics)), outputFile_(std::move(outputFile)), limits_(limits)
{
    // Each queue runs its work one at a time, but different queues may run side by side, so
    // completions of separate calls can overlap.
    for (std::size_t i = 0; i < completionQueues_.size(); ++i)
        completionQueues_[i] =
            background ? std::make_unique<SerialQueue>("network.completion." + std::to_string(i), background)
                       : std::make_unique<SerialQueue>("network.completion." + std::to_string(i));
}

NetworkRequestPerformer::~NetworkRequestPerformer()
{
    // The order matters: close waits for calls and replies that still use this object, and the
    // queues are then destroyed while the other members are still alive.
    close();
    completionQueues_ = {};
}

// Stops new calls, cancels the open ones and returns once their replies are handled. When it runs
// on a completion queue, that queue is not drained, because waiting for it from its own work would
// never end.
void NetworkRequestPerformer::close()
{
    std::vector<HttpCall> open;
    {
        std::lock_guard lock(callsMutex_);
        closed_ = true;
        for (auto& [id, call] : calls_)
            open.push_back(std::move(call));
    }
    // Cancels outside the lock: the completion takes the same mutex, so a cancel that completed
    // its call at once would deadlock.
    for (auto& call : open)
        call.cancel();
    {
        std::unique_lock lock(callsMutex_);
        // Waits for the count, which drops only after a reply has been posted. Once it is 0, every
        // reply is in a queue, and draining the queues below catches them all.
        callsEnded_.wait(lock, [this] { return open_ == 0; });
    }
    // Replies already handed over still reach their records.
    for (auto& queue : completionQueues_)
        if (queue && !queue->isCurrent())
            queue->sync([] {});
}

std::string NetworkRequestPerformer::address(const NetworkRequestProtocol& request)
{
    // The suffix is expected to end in '?', as ajaxSuffix and eventsSuffix do, so the items are
    // joined without one. With only an operation name the result starts at "svc=", without a
    // leading '&'.
    std::string items;
    if (auto sid = request.sid())
        items += "sid=" + percentEncoded(*sid);
    if (auto svc = request.svc())
        items += (items.empty() ? "" : "&") + std::string("svc=") + percentEncoded(*svc);
    return request.server() + request.serverSuffix() + items;
}

std::optional<std::string> NetworkRequestPerformer::formBody(const std::optional<Json>& params)
{
    // No params means an empty body and the call still goes out; only an empty optional makes
    // perform refuse the call.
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

std::optional<std::vector<HttpMimePart>> NetworkRequestPerformer::multipartParts(URLRequestType type,
                                                                                 const std::optional<Json>& params)
{
    // Static so that the reference below has something lasting to bind to. Params that are missing
    // or not an object are read as an object without values.
    static const Json empty = Json::object();
    const Json& values = params && params->is_object() ? *params : empty;
    auto value = [&values](const char* key) -> const Json* {
        const Json* found = json::member(values, key);
        // A JSON null counts as a missing key.
        return found && !found->is_null() ? found : nullptr;
    };
    // Set from inside the lambdas, which cannot return from the whole method, and looked at once
    // all values have been read.
    bool unwritable = false;
    // A value as plain text; a value that has none makes the whole call unwritable.
    auto text = [&](const char* key) -> std::optional<std::string> {
        const Json* found = value(key);
        if (!found)
            return std::nullopt;
        auto plain = plainText(found);
        if (!plain || !isUtf8(*plain)) {
            unwritable = true;
            return std::nullopt;
        }
        return plain;
    };

    // The params part is a whole JSON object written by the library, keys in this order, so
    // no value can break out of it.
    nlohmann::ordered_json head = nlohmann::ordered_json::object();
    auto bare = [&](const char* key) {
        const Json* found = value(key);
        if (!found)
            return;
        // Keeps the value's JSON type, unlike quoted: a number 5 stays 5 here, while quoted would
        // write "5". A list or an object refuses the call.
        if (!(found->is_number() || found->is_string() || found->is_boolean()) || !isSerialisable(*found))
            unwritable = true;
        else
            head[key] = *found;
    };
    auto quoted = [&](const char* key) {
        if (auto plain = text(key))
            head[key] = *plain;
    };
    bare("itemId");
    bare("storageType");
    quoted("path");
    if (type == URLRequestType::uploadFile) {
        bare("writeType");
        quoted("eventHash");
    }
    std::string paramsJson;
    // Can still throw: bare does not check that its strings are valid UTF-8.
    try {
        paramsJson = head.dump();
    } catch (const nlohmann::ordered_json::exception& e) {
        spdlog::debug("The multipart params cannot be written as JSON: {}", e.what());
        return std::nullopt;
    }

    std::vector<HttpMimePart> parts;
    parts.push_back({"params", std::move(paramsJson), std::nullopt, std::nullopt});
    if (type == URLRequestType::uploadFile) {
        // The hash travels twice, inside the params and as a part of its own. Without a hash the
        // params leave it out, while this part is sent empty.
        parts.push_back({"eventHash", text("eventHash").value_or(""), std::nullopt, std::nullopt});
        HttpMimePart file{"command_upload_cfg_file", {}, text("filename"), "application/octet-stream"};
        // Only a binary value fills the file part; without one the part goes out with no bytes.
        if (const Json* data = value("filedata"); data && data->is_binary())
            file.data.assign(data->get_binary().begin(), data->get_binary().end());
        parts.push_back(std::move(file));
    }
    // Tested after the last use of text, so a file name that is not valid UTF-8 refuses the call
    // too.
    if (unwritable)
        return std::nullopt;
    return parts;
}

std::size_t NetworkRequestPerformer::replyLimit(const NetworkRequestProtocol& request) const
{
    const auto svc = request.svc();
    // rfind from position 0 is a prefix test: "report/x" gets the report limit, "x/report/" and a
    // call without a name the general one.
    return svc && svc->rfind("report/", 0) == 0 ? limits_.maxReportReplyBytes : limits_.maxReplyBytes;
}

std::optional<Json> NetworkRequestPerformer::decodeReply(const std::string& body)
{
    // The depth is checked on the raw text, before the reader builds a tree from it.
    if (body.empty() || json::nestsDeeperThan(body, maxReplyDepth))
        return std::nullopt;
    // The quick reader builds the same value as the library's, in a third of its time: the
    // sign-in reply and the first items load are large, and the map waits for them.
    Json reply = json::readDocument(body);
    // A bare value such as 5 or "ok" is valid JSON but no reply; callers then treat the body as
    // raw bytes.
    if (reply.is_discarded() || !(reply.is_object() || reply.is_array()))
        return std::nullopt;
    return reply;
}

ReplyBytesReading NetworkRequestPerformer::decodedReading(const std::string& body, std::function<void(Json&&)> then)
{
    // Gives a bytes handler the same outcome as the normal path: the decoded tree, or the raw
    // bytes as a binary value.
    std::optional<Json> decoded = decodeReply(body);
    // Reads the error code before the next statement moves the tree away.
    ReplyBytesReading read{
        decoded.has_value(), decoded ? json::read(*decoded, "error", json::int64) : std::nullopt, {}};
    Json reply = decoded ? std::move(*decoded) : Json::binary(Json::binary_t::container_type(body.begin(), body.end()));
    // The closure moves its reply out, so it is good for one run; a second would pass on a
    // moved-from value.
    read.then = [then = std::move(then), reply = std::move(reply)]() mutable {
        if (then)
            then(std::move(reply));
    };
    return read;
}

// Checks and builds the call on the caller's thread. A call refused here completes before perform
// returns, on that same thread, and is not passed to report.
void NetworkRequestPerformer::perform(std::shared_ptr<NetworkRequestProtocol> request)
{
    if (!request)
        return;
    auto fail = [&request](NetworkRequestError::Kind kind) {
        if (auto completion = request->completionHandler())
            completion(NetworkResult::failure(NetworkRequestError::of(kind)));
    };
    HttpRequest http;
    http.method = "POST";
    http.url = address(*request);
    if (!UrlParts::parse(http.url))
        return fail(NetworkRequestError::Kind::errorCreatingUrl);

    double timeout = request->timeoutInterval();
    if (request->urlRequestType() == URLRequestType::default_) {
        auto body = formBody(request->params());
        if (!body)
            return fail(NetworkRequestError::Kind::paramsConvertingFailed);
        http.body = std::move(*body);
    } else {
        auto parts = multipartParts(request->urlRequestType(), request->params());
        if (!parts)
            return fail(NetworkRequestError::Kind::paramsConvertingFailed);
        http.multipart = std::move(*parts);
        // Replaces the record's own time-out, which counts only for form calls.
        timeout = multipartTimeout;
    }
    // A call that names no time-out gets the usual 60 s.
    if (!(timeout > 0) || !std::isfinite(timeout))
        timeout = NetworkRequest::defaultTimeout;
    if (limits_.maxCallSeconds)
        timeout = std::min(timeout, *limits_.maxCallSeconds);
    // The cap of one day keeps the conversion to whole milliseconds in range: 2.5 s gives 2500 ms,
    // 1e12 s gives 86,400,000 ms.
    http.timeout = std::chrono::milliseconds(static_cast<std::int64_t>(std::min(timeout, 86'400.0) * 1000));
    http.maxResponseBytes = replyLimit(*request);
    http.atMostOnce = request->sendsAtMostOnce();
    spdlog::debug("Sending request: {}", request->description());
    send(request, std::move(http));
}

void NetworkRequestPerformer::send(const std::shared_ptr<NetworkRequestProtocol>& request, HttpRequest http)
{
    std::uint64_t id = 0;
    {
        std::unique_lock lock(callsMutex_);
        // A closed performer still completes the record, as cancelled and on the caller's thread.
        // The lock goes first, because the completion may call perform again, which would lock the
        // same mutex.
        if (closed_) {
            lock.unlock();
            handleReply(request, HttpResult::failure(HttpError{HttpErrorKind::cancelled, "closed"}));
            return;
        }
        id = ++nextCall_;
        ++open_;
        // Entered before the client gets the call, since the completion can run on the network
        // thread before send returns. The empty handle holds the place until the real one is
        // known.
        calls_.emplace(id, HttpCall());
    }
    // Runs on the client's network thread; the reply is handled on a completion queue.
    auto completion = [this, id, request](HttpResult result) {
        // Held to the end, so that close cannot see the count reach 0 before the reply is posted.
        // Erasing the entry also tells the code below that the call is over.
        std::lock_guard lock(callsMutex_);
        calls_.erase(id);
        // Takes the queues in turn, so a slow completion holds up only the replies posted to its
        // own queue. Replies on different queues may finish out of order.
        completionQueues_[nextQueue_++ % completionQueues_.size()]->async(
            [this, request, result = std::move(result)] { handleReply(request, result); });
        if (--open_ == 0)
            callsEnded_.notify_all();
    };
    HttpCall call = client_->send(std::move(http), std::move(completion));
    std::lock_guard lock(callsMutex_);
    // Finds nothing when the call has already ended; the handle is then dropped instead of leaving
    // a stale entry in the table.
    if (const auto found = calls_.find(id); found != calls_.end())
        found->second = std::move(call);
}

// Turns one transport result into one outcome for the record. Errors are reported before the
// completion runs, so listeners hear of a failure before the caller acts on it.
void NetworkRequestPerformer::handleReply(const std::shared_ptr<NetworkRequestProtocol>& request,
                                          const HttpResult& result)
{
    auto complete = [&request](const NetworkResult& outcome) {
        if (auto completion = request->completionHandler())
            completion(outcome);
    };
    if (!result.isSuccess()) {
        const auto& failure = result.error();
        const auto error = NetworkRequestError::transportFailure(
            failure.kind,
            failure.kind == HttpErrorKind::cancelled ? std::string("The request was cancelled") : failure.message);
        report(error);
        return complete(NetworkResult::failure(error));
    }
    const auto& response = result.value();
    // The body of such a reply is not read, so even a JSON error inside it is lost; the outcome
    // carries only the status and its phrase.
    if (response.status >= 400) {
        const auto error =
            NetworkRequestError::httpStatus(static_cast<int>(response.status), statusText(response.status));
        report(error);
        return complete(NetworkResult::failure(error));
    }
    const std::string& body = response.body;
    // With a bytes handler the completion is left alone from here on; what the reader puts in then
    // takes its place, and runs after the report and after the body is kept.
    if (auto reader = request->replyBytesHandler()) {
        const ReplyBytesReading read = reader(body);
        if (read.serverCode)
            report(tolvarJsonError::fromCode(*read.serverCode));
        if (!read.isJson)
            keepUndecodedBody(*request, body);
        if (read.then)
            read.then();
        return;
    }
    if (auto reply = decodeReply(body)) {
        ErrorParser parser;
        parser.parse(*reply);
        // A server error is reported, yet the reply still completes as a success, so a completion
        // has to look for the error in the reply itself.
        if (parser.error)
            report(std::get<TolvarJsonError>(*parser.error));
        // Moves the tree out, so it has to follow the parser's reading of it.
        return complete(NetworkResult::success(std::move(*reply)));
    }
    // An empty body counts as one that is not JSON: it still arrives, as its (no) bytes.
    keepUndecodedBody(*request, body);
    complete(NetworkResult::success(Json::binary(Json::binary_t::container_type(body.begin(), body.end()))));
}

void NetworkRequestPerformer::keepUndecodedBody(const NetworkRequestProtocol& request, const std::string& body)
{
    // An exported report is a file, not a reply that failed to decode; it is the user's
    // document, saved where the user asked and never copied here.
    if (const auto svc = request.svc(); svc && svc->rfind("report/", 0) == 0)
        return;
    spdlog::debug("Json decoding error occured in perform(_:) with description - the body is not a JSON object "
                  "or array and request - {}",
                  request.description());
    // Keeps at most the first maxOutputFileBytes bytes: with a limit of 10, a body of 25 bytes is
    // cut to its first 10. The view avoids copying the body.
    writeOutputFile(std::string_view(body).substr(0, std::min(body.size(), limits_.maxOutputFileBytes)));
}

void NetworkRequestPerformer::report(const PerformerReportedError& error)
{
    // Analytics gets server errors only, and not the success code; listeners get whatever is
    // reported, transport failures and success included.
    if (const auto* server = std::get_if<TolvarJsonError>(&error); server && *server != TolvarJsonError::success)
        analytics_->logEvent("error_api", {{"error_code", std::to_string(tolvarJsonError::errorCode(*server))}});
    didReportError.emit(error);
}

void NetworkRequestPerformer::writeOutputFile(std::string_view body)
{
    // Replies are handled on several queues, so two undecoded bodies can arrive at once; the lock
    // lets one write finish before the next starts.
    std::lock_guard lock(outputMutex_);
    std::error_code ignored;
    // A failure here is ignored because the write below then fails as well and is logged.
    std::filesystem::create_directories(outputFile_.parent_path(), ignored);
    if (!writePrivateFile(outputFile_, body))
        spdlog::debug("failed to write file – bad permissions, bad filename, missing permissions, or more likely it "
                      "can't be converted to the encoding");
}

} // namespace fleet
