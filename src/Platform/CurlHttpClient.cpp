/*
 * Runs HTTP calls on one background thread over a libcurl multi handle. `send` only queues a call
 * and wakes that thread, whose loop takes the queue, sets up an easy handle for each call, drives
 * the transfers and hands each ended one to `finished`. That either puts the same handle back for
 * a redirect or ends the call through `complete`, which takes it out of the table before running
 * its completion. Callers and the thread share the two queues, the id counter and the stop flags
 * under one mutex, while the table of open transfers belongs to the thread alone. On shutdown the
 * loop ends first, then what is open or still being queued completes as cancelled.
 */
#include "Platform/CurlHttpClient.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <curl/curl.h>
#include <pthread.h>

namespace fleet {

namespace {

using Clock = std::chrono::steady_clock;

// libcurl's global set-up has to come before any handle is made. With several clients built at
// once, `call_once` has the first do it and the others wait until it is done.
void initialiseCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Scheme and host ignore case, so lowering both lets origins be compared with plain `==`. The
// lambda takes an unsigned char because `std::tolower` is undefined for negative values.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The scheme and the host (with its port) of an absolute address, none when it is not one.
struct Origin {
    std::string scheme;
    std::string hostAndPort;
};

// Reads the address with libcurl's own parser, so the checks see the same host the transfer will
// use. The scheme HTTPS and the host Maps without a port give "https" and "maps:443". An address
// without a scheme does not parse and gives none.
std::optional<Origin> originOf(const std::string& url)
{
    CURLU* parsed = curl_url();
    if (!parsed)
        return std::nullopt;
    std::optional<Origin> origin;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        // `CURLU_DEFAULT_PORT` fills in the scheme's port when the address names none, so
        // addresses with and without the usual port give the same `hostAndPort`.
        if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
            origin = Origin{lower(scheme), lower(host) + ":" + port};
        // libcurl allocated these strings, so it must free them. One that was not reached because
        // an earlier part failed is still null, which `curl_free` accepts.
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(parsed);
    return origin;
}

std::string seconds(Clock::duration duration)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(duration).count());
    return text;
}

// Whole bytes below 1 MiB, one decimal from there on: 1048575 gives "1048575 bytes" and 3670016
// gives "3.5 MiB".
std::string byteCount(std::size_t bytes)
{
    char text[48];
    if (bytes >= 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    else
        std::snprintf(text, sizeof text, "%zu bytes", bytes);
    return text;
}

// A header value or file name with the line breaks taken out, so no text can end a header
// and start another one.
std::string singleLine(const std::string& text)
{
    // "a\r\nb" becomes "ab". The zero byte goes too, since the result is passed on as a C string
    // and would be cut short there.
    std::string line;
    for (char c : text)
        if (c != '\r' && c != '\n' && c != '\0')
            line += c;
    return line;
}

// One call from `send` to its completion, across all its redirects. libcurl keeps raw pointers to
// this object and its error buffer, so it must not move: it is held by `unique_ptr`, cannot be
// copied, and only the pointer passes from the queue to the table.
struct Transfer {
    std::uint64_t id = 0;
    HttpRequest request;
    std::function<void(HttpResult)> completion;
    Clock::time_point asked;
    // Set once in `send` and not extended by a redirect, so all hops share it.
    Clock::time_point deadline;

    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    curl_mime* mime = nullptr;
    bool added = false; // to the multi handle
    std::string url;    // the current hop's address
    Origin origin;
    int redirects = 0;

    HttpResponse response;
    // Counts the raw header lines of the current hop, status lines and those of interim replies
    // included. It starts again at zero for the next hop.
    std::size_t headerBytes = 0;
    std::size_t maxHeaderBytes = 0;
    // A callback can only stop a transfer by returning a short count, which libcurl reports as a
    // plain write error. These two flags tell `finished` the real cause.
    bool bodyTooLarge = false;
    bool headersTooLarge = false;
    std::array<char, CURL_ERROR_SIZE> errorText{};

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    // The easy handle refers to the header list and the MIME body, so it is cleaned up before
    // them. It must already be out of the multi handle, which `complete` sees to.
    ~Transfer()
    {
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
        curl_mime_free(mime);
    }
};

// Called by libcurl with each decoded piece of the body, in order.
std::size_t receiveBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    auto& body = transfer.response.body;
    // Compares with the room left instead of adding, so the sum cannot overflow. With a limit of
    // 100 and 90 bytes held, 10 more fit and 11 are refused. The `min` keeps the unsigned
    // subtraction from wrapping.
    if (bytes > transfer.request.maxResponseBytes - std::min(body.size(), transfer.request.maxResponseBytes)) {
        transfer.bodyTooLarge = true;
        return 0; // ends the transfer with a write error
    }
    body.append(data, bytes);
    return bytes;
}

// libcurl calls this once per complete header line, including the status line and the blank line
// that ends the block. Fields are kept in order of arrival, and a repeated name gets an entry of
// its own.
std::size_t receiveHeader(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    transfer.headerBytes += bytes;
    if (transfer.headerBytes > transfer.maxHeaderBytes) {
        transfer.headersTooLarge = true;
        return 0;
    }
    std::string line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        // A new response (after "100 Continue"): only the last one's headers count.
        transfer.response.headers.clear();
        return bytes;
    }
    const auto colon = line.find(':');
    // The closing blank line and anything else without a name before a colon are passed over, yet
    // reported as consumed, because a short count would end the transfer.
    if (colon == std::string::npos || colon == 0)
        return bytes;
    std::string value = line.substr(colon + 1);
    const auto first = value.find_first_not_of(" \t");
    value = first == std::string::npos ? std::string() : value.substr(first);
    transfer.response.headers.emplace_back(line.substr(0, colon), std::move(value));
    return bytes;
}

HttpError errorOf(HttpErrorKind kind, std::string message)
{
    return HttpError{kind, std::move(message)};
}

// At least 1, because libcurl takes a time-out of 0 as no time-out at all.
long remainingMilliseconds(const Transfer& transfer)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(transfer.deadline - Clock::now());
    return std::max<long>(1, static_cast<long>(left.count()));
}

} // namespace

// Shared by the client and its thread, so it outlives a client destroyed from one of its own
// completions. The cancel functions of calls hold it only weakly.
struct CurlHttpClient::State {
    explicit State(CurlHttpClientConfig config) : config(std::move(config))
    {
        initialiseCurl();
        multi = curl_multi_init();
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, this->config.maxConnectionsPerHost);
        curl_multi_setopt(multi, CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_MULTIPLEX));
        // Idle connections stay open for the next calls however few are running: by default
        // libcurl keeps four per running call, so a lone poll would close the rest.
        curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, 4 * this->config.maxConnectionsPerHost);
        // Each call has a handle of its own, and a handle keeps its TLS sessions to itself:
        // shared, a new connection resumes the session of an earlier one instead of a full
        // handshake. Only the network thread uses the handles, so the share needs no locks.
        share = curl_share_init();
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }

    // Easy handles go before the multi handle they ran in, and the share goes last, since libcurl
    // refuses to free a share that handles still use.
    ~State()
    {
        transfers.clear();
        curl_multi_cleanup(multi);
        curl_share_cleanup(share);
    }

    // The one call on the multi handle made from other threads, which libcurl allows for it. A
    // wake-up that comes before the thread polls is not lost: the next poll returns at once.
    void wake() { curl_multi_wakeup(multi); }
    void run();

    // Network thread only, from here on.
    void start(std::unique_ptr<Transfer> transfer);
    std::optional<HttpError> configure(Transfer& transfer);
    void finished(Transfer& transfer, CURLcode code);
    void complete(std::uint64_t id, HttpResult result);
    void expireDeadlines();
    HttpError timeoutError(const Transfer& transfer);
    long waitMilliseconds() const;

    const CurlHttpClientConfig config;
    CURLM* multi = nullptr;
    CURLSH* share = nullptr;

    // Guards the members from here to `stopped`. It is not held while a completion runs, so a
    // completion can call `send` or cancel a call without a deadlock.
    std::mutex mutex;
    std::vector<std::unique_ptr<Transfer>> incoming;
    std::vector<std::uint64_t> cancels;
    std::uint64_t nextId = 1;
    bool stopping = false;
    bool stopped = false; // the network thread has ended; nothing will complete a new call

    // Calls that have been started, by id. Used by the network thread only, hence without the
    // lock.
    std::map<std::uint64_t, std::unique_ptr<Transfer>> transfers;
};

CurlHttpClient::CurlHttpClient(CurlHttpClientConfig config) : state_(std::make_shared<State>(std::move(config)))
{
    // The lambda holds its own reference to the state, so the thread can finish its work even when
    // it has been detached.
    thread_ = std::thread([state = state_] {
        // The app's one network thread, found by its name among the others.
        pthread_setname_np(pthread_self(), "network");
        state->run();
    });
}

// The flag is set before the wake-up, so the loop finds it on its next pass. Joining from a
// completion would have the thread wait for itself, which is why that case detaches.
CurlHttpClient::~CurlHttpClient()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake();
    // Let go from one of its own completions, the thread ends by itself once that returns.
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
    else if (thread_.joinable())
        thread_.join();
}

// Can be called from any thread, completions included. The deadline starts here, so time in the
// queue counts, and a zero or negative time-out becomes 1 ms.
HttpCall CurlHttpClient::send(HttpRequest request, std::function<void(HttpResult)> completion)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->asked = Clock::now();
    transfer->deadline = transfer->asked + std::max(request.timeout, std::chrono::milliseconds(1));
    transfer->request = std::move(request);
    transfer->completion = std::move(completion);
    std::uint64_t id = 0;
    {
        std::unique_lock lock(state_->mutex);
        // `run` sets `stopped` under this same lock once it finds the queue empty. A call is
        // therefore either queued in time for the last sweep or answered here, and none is left
        // without a completion.
        if (state_->stopped) {
            // Unlocked first because the completion runs on this thread and may call `send` again,
            // which takes the same mutex.
            lock.unlock();
            if (transfer->completion)
                transfer->completion(
                    HttpResult::failure(errorOf(HttpErrorKind::cancelled, "the client has shut down")));
            return {};
        }
        // The id is copied out under the lock: after the push the network thread owns the transfer
        // and may already have ended it.
        id = transfer->id = state_->nextId++;
        state_->incoming.push_back(std::move(transfer));
    }
    state_->wake();
    // Cancelling only queues the id. If the call has ended by then, `complete` does not find it
    // and nothing happens; if the client is gone, the weak pointer gives nothing.
    return HttpCall([weak = std::weak_ptr<State>(state_), id] {
        if (const auto state = weak.lock()) {
            {
                std::lock_guard lock(state->mutex);
                state->cancels.push_back(id);
            }
            state->wake();
        }
    });
}

// The network thread's body. Each pass takes the queues, starts and cancels calls, expires
// deadlines, lets libcurl work, handles ended transfers and then sleeps until there is something
// to do.
void CurlHttpClient::State::run()
{
    for (;;) {
        std::vector<std::unique_ptr<Transfer>> added;
        std::vector<std::uint64_t> cancelled;
        bool stop = false;
        {
            std::lock_guard lock(mutex);
            added.swap(incoming);
            cancelled.swap(cancels);
            stop = stopping;
        }
        // Started before the cancels are handled, so a call sent and cancelled within one pass is
        // already in the table and gets its cancelled result. With `stop` set, they are likewise
        // there for the sweep below.
        for (auto& transfer : added)
            start(std::move(transfer));
        for (const auto id : cancelled)
            complete(id, HttpResult::failure(errorOf(HttpErrorKind::cancelled, "the call was cancelled")));
        if (stop)
            break;
        expireDeadlines();

        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            char* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            // Read now because the message is no longer valid once its handle leaves the multi
            // handle, which `finished` may bring about.
            const CURLcode code = message->data.result;
            if (transfer)
                finished(*reinterpret_cast<Transfer*>(transfer), code);
        }
        // Returns on network activity, on `wake`, or when the next deadline is due.
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(waitMilliseconds()), nullptr);
    }

    // Everything still open completes, also what completions send while this runs.
    const auto shutDown = [] {
        return HttpResult::failure(errorOf(HttpErrorKind::cancelled, "the client has shut down"));
    };
    // `complete` takes each entry out, and calls sent by completions land in `incoming`, so this
    // loop comes to an end.
    while (!transfers.empty())
        complete(transfers.begin()->first, shutDown());
    // Completions may keep sending, so the queue is swept until it is found empty. `stopped` is
    // set under the same lock, leaving no gap for a call to slip in between.
    for (;;) {
        std::vector<std::unique_ptr<Transfer>> late;
        {
            std::lock_guard lock(mutex);
            late.swap(incoming);
            cancels.clear();
            if (late.empty()) {
                stopped = true;
                break;
            }
        }
        for (auto& transfer : late)
            if (transfer->completion)
                std::exchange(transfer->completion, nullptr)(shutDown());
    }
}

// At most one second, less when a deadline is nearer: deadlines in 250.2 ms and 4 s give 251.
// Rounding up matters, as 0.4 ms cut to 0 would make the loop spin until the deadline; one already
// past gives 0.
long CurlHttpClient::State::waitMilliseconds() const
{
    long wait = 1000;
    const auto now = Clock::now();
    for (const auto& [id, transfer] : transfers) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(transfer->deadline - now).count();
        wait = std::min<long>(wait, std::max<long>(0, static_cast<long>(left)));
    }
    return wait;
}

// The transfer enters the table before it is configured, so a failure can be reported through
// `complete` like any other. `added` stays valid after the move, since only the pointer moves, but
// not after `complete`.
void CurlHttpClient::State::start(std::unique_ptr<Transfer> transfer)
{
    const auto id = transfer->id;
    Transfer& added = *transfer;
    transfers.emplace(id, std::move(transfer));
    if (auto error = configure(added))
        return complete(id, HttpResult::failure(std::move(*error)));
    if (curl_multi_add_handle(multi, added.easy) != CURLM_OK)
        return complete(id, HttpResult::failure(errorOf(HttpErrorKind::other, "the call could not be started")));
    added.added = true;
}

// Returns none when the handle is ready, else the reason. A transfer left half set up needs no
// undoing here, because its destructor frees whatever was made.
std::optional<HttpError> CurlHttpClient::State::configure(Transfer& transfer)
{
    const auto& request = transfer.request;
    if (request.method != "GET" && request.method != "POST" && request.method != "DELETE")
        return errorOf(HttpErrorKind::invalidRequest, "the method " + singleLine(request.method) + " is not supported");
    const auto origin = originOf(request.url);
    if (!origin)
        return errorOf(HttpErrorKind::invalidRequest, "the address is not a valid URL");
    if (origin->scheme != "http" && origin->scheme != "https")
        return errorOf(HttpErrorKind::invalidRequest, "only http and https addresses are fetched");
    transfer.origin = *origin;
    transfer.url = request.url;
    transfer.maxHeaderBytes = config.maxHeaderBytes;

    CURL* easy = curl_easy_init();
    if (!easy)
        return errorOf(HttpErrorKind::other, "the call could not be prepared");
    transfer.easy = easy;
    // How `run` gets from a finished easy handle back to its transfer.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, static_cast<void*>(&transfer));
    curl_easy_setopt(easy, CURLOPT_URL, transfer.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for time-outs, which does not work in a program with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_SHARE, share);
    if (config.caFile)
        curl_easy_setopt(easy, CURLOPT_CAINFO, config.caFile->c_str());
    // The authorities come from one file, the given one or the system's bundle (which holds
    // the same certificates as the system's directory): only then does libcurl keep the
    // parsed store for the next connections, where a directory has every new connection
    // read and parse the file again. Kept for an hour, so a changed file is read again.
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 3600L);
    // HTTP/2 is negotiated over TLS only; plain http stays on HTTP/1.1.
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    // Redirects come back as ordinary replies, so `finished` can check each hop before it is
    // fetched.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, receiveBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, receiveHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorText.data());
    // A declared length over the limit fails before the body is read. The limit holds for
    // the decoded body, which a compressed one can slightly undercut, hence the margin.
    const auto declaredLimit = request.maxResponseBytes + request.maxResponseBytes / 16 + 64 * 1024;
    // For a limit of 1 MiB this is 1048576 + 65536 + 65536 = 1179648 bytes. `receiveBody` still
    // holds the decoded body to the exact limit.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(declaredLimit));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, remainingMilliseconds(transfer));
    // libcurl sends a call again by itself when the reused connection it went out on closes
    // before a byte of the reply, taking it for one the server had let go while idle. On a new
    // connection it never does: a call that must go at most once takes one of its own.
    if (request.atMostOnce)
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);

    for (const auto& [name, value] : request.headers)
        transfer.headers = curl_slist_append(transfer.headers, (singleLine(name) + ": " + singleLine(value)).c_str());
    // The body goes at once; waiting for "100 Continue" would only delay it.
    transfer.headers = curl_slist_append(transfer.headers, "Expect:");
    // libcurl does not copy the list, so the transfer keeps it until the handle is gone.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers);

    if (request.method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "DELETE") {
        // Changes only the method word. A body in the request is not sent with DELETE, nor with
        // GET.
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
    } else if (!request.multipart.empty()) {
        transfer.mime = curl_mime_init(easy);
        for (const auto& part : request.multipart) {
            curl_mimepart* added = curl_mime_addpart(transfer.mime);
            curl_mime_name(added, singleLine(part.name).c_str());
            // Copies the data by its given size, so zero bytes in a part are kept.
            curl_mime_data(added, part.data.data(), part.data.size());
            if (part.fileName)
                curl_mime_filename(added, singleLine(*part.fileName).c_str());
            if (part.contentType)
                curl_mime_type(added, singleLine(*part.contentType).c_str());
        }
        curl_easy_setopt(easy, CURLOPT_MIMEPOST, transfer.mime);
    } else {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // With the size given, libcurl does not look for a terminating zero, so the body may hold
        // any bytes. The data is not copied: it stays in `transfer.request`, which lives as long
        // as the handle, also when a redirect sends it again.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
    }
    return std::nullopt;
}

// The way out for each call in the table. An id no longer there is ignored, so when a cancel, a
// time-out and a reply meet, the first wins and the completion runs once. References to the
// transfer are dead afterwards.
void CurlHttpClient::State::complete(std::uint64_t id, HttpResult result)
{
    const auto found = transfers.find(id);
    if (found == transfers.end())
        return;
    auto transfer = std::move(found->second);
    transfers.erase(found);
    if (transfer->added)
        curl_multi_remove_handle(multi, transfer->easy);
    transfer->added = false;
    auto completion = std::move(transfer->completion);
    transfer.reset(); // the handle goes before the completion, which may send again
    if (completion)
        completion(std::move(result));
}

// Works in two steps because `complete` erases from the table being walked. It also means each
// message is worded while the other calls still hold their connections, which `timeoutError`
// counts.
void CurlHttpClient::State::expireDeadlines()
{
    const auto now = Clock::now();
    std::vector<std::pair<std::uint64_t, HttpError>> expired;
    for (const auto& [id, transfer] : transfers)
        if (transfer->deadline <= now)
            expired.emplace_back(id, timeoutError(*transfer));
    for (auto& [id, error] : expired)
        complete(id, HttpResult::failure(std::move(error)));
}

// Used for the loop's own deadline check and for libcurl's time-out alike. libcurl's timers stay 0
// until their stage is reached, so the first one still 0 tells where the call got stuck. The time
// named runs from `send`, not from the latest hop.
HttpError CurlHttpClient::State::timeoutError(const Transfer& transfer)
{
    const std::string after = "the call timed out after " + seconds(Clock::now() - transfer.asked);
    curl_off_t connected = 0;
    curl_off_t firstByte = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_CONNECT_TIME_T, &connected);
    curl_easy_getinfo(transfer.easy, CURLINFO_STARTTRANSFER_TIME_T, &firstByte);
    if (connected == 0) {
        // Calls of ours to the same host that hold a connection: at the limit, this one
        // was waiting for one of them to become free.
        long busy = 0;
        for (const auto& [id, other] : transfers) {
            curl_off_t otherConnected = 0;
            if (other.get() != &transfer && other->added && other->origin.hostAndPort == transfer.origin.hostAndPort &&
                curl_easy_getinfo(other->easy, CURLINFO_CONNECT_TIME_T, &otherConnected) == CURLE_OK &&
                otherConnected > 0)
                ++busy;
        }
        if (busy >= config.maxConnectionsPerHost)
            return errorOf(HttpErrorKind::timedOut, after + " waiting for a free connection: all " +
                                                        std::to_string(config.maxConnectionsPerHost) +
                                                        " connections to the server were busy");
        return errorOf(HttpErrorKind::timedOut, after + " before a connection to the server was made");
    }
    if (firstByte == 0)
        return errorOf(HttpErrorKind::timedOut, after + " waiting for the server's reply");
    return errorOf(HttpErrorKind::timedOut,
                   after + " while the reply was arriving (" + byteCount(transfer.response.body.size()) + " received)");
}

// Decides what an ended transfer means: a failure, a reply to hand over, or one more hop. After
// `fail` or `complete` the transfer no longer exists, so each of them is followed by a return; the
// id is copied for the same reason.
void CurlHttpClient::State::finished(Transfer& transfer, CURLcode code)
{
    const auto id = transfer.id;
    const auto fail = [&](HttpErrorKind kind, std::string message) {
        complete(id, HttpResult::failure(errorOf(kind, std::move(message))));
    };
    // libcurl's specific message when it wrote one, else the general text for the code.
    const auto detail = [&] {
        return std::string(transfer.errorText[0] ? transfer.errorText.data() : curl_easy_strerror(code));
    };
    // The size checks come before the switch: a callback that stopped the transfer shows up as a
    // write error, which the switch would report as `other`.
    if (transfer.bodyTooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return fail(HttpErrorKind::tooLarge,
                    "the reply is larger than the allowed " + byteCount(transfer.request.maxResponseBytes));
    if (transfer.headersTooLarge)
        return fail(HttpErrorKind::tooLarge, "the reply's headers are larger than allowed");
    switch (code) {
    case CURLE_OK:
        break;
    case CURLE_OPERATION_TIMEDOUT:
        return complete(id, HttpResult::failure(timeoutError(transfer)));
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return fail(HttpErrorKind::invalidRequest, detail());
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return fail(HttpErrorKind::cannotConnect, detail());
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return fail(HttpErrorKind::connectionLost, detail());
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
        return fail(HttpErrorKind::tls, detail());
    default:
        return fail(HttpErrorKind::other, detail());
    }

    // Any status counts as success at this level, 404 and 500 included; failures are for calls
    // that got no complete reply.
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    transfer.response.status = status;
    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    // libcurl gives the absolute address, with a relative Location already resolved, or null
    // without one. A redirect without a target is handed over as the reply. The text belongs to
    // the handle, hence the copy below.
    char* target = nullptr;
    if (!redirect || !transfer.request.followRedirects ||
        curl_easy_getinfo(transfer.easy, CURLINFO_REDIRECT_URL, &target) != CURLE_OK || !target)
        return complete(id, HttpResult::success(std::move(transfer.response)));

    const std::string next = target;
    const auto origin = originOf(next);
    if (!origin || (origin->scheme != "http" && origin->scheme != "https"))
        return fail(HttpErrorKind::redirectRefused, "the server redirected to an address that is not http or https");
    if (transfer.origin.scheme == "https" && origin->scheme != "https")
        return fail(HttpErrorKind::redirectRefused, "the server redirected from https to http, which is refused");
    // With a limit of 5, the fifth redirect is followed (the count goes from 4 to 5) and the sixth
    // is refused.
    if (transfer.redirects >= config.maxRedirects)
        return fail(HttpErrorKind::redirectRefused,
                    "the server redirected more than " + std::to_string(config.maxRedirects) + " times");

    // The next hop, on the same handle and within the same deadline.
    curl_multi_remove_handle(multi, transfer.easy);
    // Cleared until the handle is back in, so that a failure in between does not have `complete`
    // remove it a second time.
    transfer.added = false;
    ++transfer.redirects;
    transfer.url = next;
    transfer.origin = *origin;
    // Drops the redirect's own headers and body, so the caller gets only the last reply and the
    // size limits start afresh for it.
    transfer.response = HttpResponse();
    transfer.headerBytes = 0;
    transfer.errorText[0] = '\0';
    curl_easy_setopt(transfer.easy, CURLOPT_URL, transfer.url.c_str());
    // A POST answered with 301, 302 or 303 goes on as a GET without its body. After 307 or 308 the
    // options stay as they are, so the same body is posted again.
    if (status == 303 || ((status == 301 || status == 302) && transfer.request.method == "POST"))
        curl_easy_setopt(transfer.easy, CURLOPT_HTTPGET, 1L);
    // Only what is left of the deadline: with 30 s allowed and 12 s used, the next hop gets 18000
    // ms.
    curl_easy_setopt(transfer.easy, CURLOPT_TIMEOUT_MS, remainingMilliseconds(transfer));
    if (curl_multi_add_handle(multi, transfer.easy) != CURLM_OK)
        return fail(HttpErrorKind::other, "the redirect could not be followed");
    transfer.added = true;
}

} // namespace fleet
