/*
 * Runs a simulated fleet-tracking server on the loopback interface, with a clock, sessions and
 * faults that tests can steer. The constructor binds a port and starts a listening thread; stop()
 * and wait() end it. Service calls enter through ajax(), which applies transport faults first,
 * then takes mutex_, finds the session and hands over to call() or batch(). Changes made there are
 * queued per session by broadcast() and leave with that session's next poll(). mutex_ guards
 * sessions, tokens, faults and the clock, while logMutex_ guards the request log; methods ending
 * in Locked expect mutex_ to be held already.
 */
#include "FleetServer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>

#include <httplib.h>
#include <numbers>

#include "Png.hpp"
#include "TestCertificate.hpp"
#include "server/FormEncoding.hpp"
#include "server/TestServer.hpp"

namespace fleet::sim {

using nlohmann::json;

namespace {

// The limit is inclusive: rawBody() accepts a body of exactly 16 MiB and answers 413 from one byte
// more.
constexpr std::size_t kMaxBody = 16 * 1024 * 1024;

using test::parseFormPairs;
using test::percentDecode;
using test::percentEncode;

// Reads only the request target, so a sid or svc sent as a form field in the body is not seen
// here. A target without "?" gives an empty map, not an error.
std::map<std::string, std::string> queryOf(const httplib::Request& req)
{
    const auto question = req.target.find('?');
    return question == std::string::npos ? std::map<std::string, std::string>{}
                                         : parseFormPairs(req.target.substr(question + 1), false);
}

// The result has two characters per byte, so the 16 bytes of a session id become 32 characters and
// the 36 of a token become 72.
std::string randomHex(std::size_t bytes)
{
    // One device per thread lets the server's workers draw random numbers at the same time without
    // a lock.
    static thread_local std::random_device device;
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes; ++i) {
        // Only the low eight bits of each draw are used; the high four and low four then each pick
        // one digit, so 0xA7 becomes "a7".
        const auto b = device() & 0xFF;
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

// Code 0 is used too, as the success reply of a logout, so a caller has to look at the number and
// not just at the presence of "error".
json error(int code)
{
    return {{"error", code}};
}

// A missing key, a value of another type and params that are no object all give the fallback, so
// handlers can call this on unchecked input. A numeric string such as "5" counts as another type,
// and a fraction is cut, 5.7 giving 5.
std::int64_t intParam(const json& params, const char* key, std::int64_t fallback = 0)
{
    if (params.is_object() && params.contains(key) && params[key].is_number())
        return params[key].get<std::int64_t>();
    return fallback;
}

// Fallbacks can be nested: loadEvents() passes the outer request's time as the fallback for the
// selector's own.
double numberParam(const json& params, const char* key, double fallback = 0)
{
    if (params.is_object() && params.contains(key) && params[key].is_number())
        return params[key].get<double>();
    return fallback;
}

// An absent key and an empty string look the same to the caller, which is why handlers test
// empty() to reject a missing name.
std::string textParam(const json& params, const char* key)
{
    if (params.is_object() && params.contains(key) && params[key].is_string())
        return params[key].get<std::string>();
    return {};
}

std::string lower(std::string text)
{
    // std::tolower is defined only for values of an unsigned char and EOF. Taking the byte as a
    // plain char could pass a negative number for non-ASCII text.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The platform's name masks: "*" any run, "?" one character, no case.
bool maskMatches(const std::string& mask, const std::string& text)
{
    const std::string m = lower(mask), t = lower(text);
    // star remembers the last "*" in the mask and mark the text position it was met at. On a
    // mismatch only that last star takes one more character, which is enough, since an earlier
    // star never needs to be widened once a later one is reached.
    std::size_t mi = 0, ti = 0, star = std::string::npos, mark = 0;
    while (ti < t.size()) {
        if (mi < m.size() && (m[mi] == '?' || m[mi] == t[ti])) {
            ++mi;
            ++ti;
        } else if (mi < m.size() && m[mi] == '*') {
            // The star first stands for an empty run. With "a*c" against "abcc" it grows over "b",
            // then over the first "c" as well, because the mask ended while text was left, and the
            // second "c" completes the match.
            star = mi++;
            mark = ti;
        } else if (star != std::string::npos) {
            mi = star + 1;
            ti = ++mark;
        } else {
            return false;
        }
    }
    // The text is used up, so only stars, which can match nothing, may remain in the mask.
    while (mi < m.size() && m[mi] == '*')
        ++mi;
    return mi == m.size();
}

// The pattern must consume exactly one double, since snprintf cannot check it. Output past 63
// characters would be cut, not overflow the buffer.
std::string format(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// x is the longitude and y the latitude, the reverse of the latitude, longitude order that
// packedMessages() hands to encodePolyline().
json point(const TrackPoint& p)
{
    return {{"t", p.t}, {"x", p.lon}, {"y", p.lat}};
}

const char* kHtmlStart = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Fleet server</title></head><body>";

// Escapes both quote characters as well as the markup ones, because loginPage() places request
// values inside double-quoted attributes. Working character by character means the "&" of an
// entity just written is not escaped again.
std::string htmlEscape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Last Sunday of a month at 01:00 UTC, when the European clocks change.
double lastSunday(int year, int month)
{
    std::tm day{};
    day.tm_year = year - 1900;
    day.tm_mon = month + 1; // the first of the next month…
    day.tm_mday = 1;
    day.tm_hour = 1;
    // timegm reads the fields as UTC, unlike mktime, which would shift the result by the zone of
    // the machine running the tests.
    auto t = static_cast<double>(timegm(&day)) - 86400; // …less one day is the month's last
    std::time_t seconds = static_cast<std::time_t>(t);
    std::tm last{};
    gmtime_r(&seconds, &last);
    // tm_wday counts days since Sunday, so it is exactly the number of days to step back. If the
    // month ends on Thursday the 31st, tm_wday is 4 and the result is the 27th; if it ends on a
    // Sunday nothing is subtracted.
    return t - last.tm_wday * 86400.0;
}

} // namespace

// Turns the kind given to the control route into the enum. An unknown or empty name gives nullopt,
// which that route answers with 400.
std::optional<Fault::Kind> faultKindNamed(const std::string& name)
{
    if (name == "slow")
        return Fault::Kind::slow;
    if (name == "fail")
        return Fault::Kind::fail;
    if (name == "drop")
        return Fault::Kind::drop;
    if (name == "drop-after-read")
        return Fault::Kind::dropAfterRead;
    if (name == "garbage")
        return Fault::Kind::garbage;
    if (name == "error")
        return Fault::Kind::error;
    return std::nullopt;
}

// Lives for one request and travels through every call of a batch, which is how a logout in one
// call affects those after it. session points into sessions_, so a Context must not outlive the
// hold on mutex_.
struct FleetServer::Context {
    Session* session = nullptr; // none once the session logged out within a batch
    double now = 0;
    std::optional<std::string> file; // a reply that is a file, not JSON (an exported report)
};

FleetServer::FleetServer(ServerOptions options) : options_(std::move(options)), model_(options_.fleet)
{
    manualTime_ = options_.fleet.startTime;
    // The offset maps the wall clock onto simulated time. With a start time of 1000 and a wall
    // clock of 5000 it is -4000, so seven seconds later the server reads 1007. A manual clock
    // skips this and stands at the start time until advance().
    if (!options_.manualClock)
        offset_ = options_.fleet.startTime -
                  std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // These tokens exist from the start and lead to three different users, so a client can sign in
    // without going through the login page. signIn() looks a credential up in this same map.
    tokens_[options_.token] = FleetModel::userId;
    tokens_["fleet-sim-nolist-token"] = FleetModel::noListUserId;
    tokens_["fleet-sim-emptylist-token"] = FleetModel::emptyListUserId;
    seedUserMessages();

    if (options_.tls) {
        // The certificate is kept as a member because certificatePem() hands it out later, so that
        // a client can be told to trust it. Without a path a new one is generated for this run.
        certificate_ = std::make_unique<TestCertificate>(
            options_.certificatePath.empty() ? TestCertificate::generate()
                                             : TestCertificate::load(options_.certificatePath, options_.keyPath));
        if (!options_.certificateOut.empty())
            certificate_->writeCertificate(options_.certificateOut);
        server_ = std::make_unique<httplib::SSLServer>(certificate_->certificate(), certificate_->key());
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    // Without this, Nagle's algorithm can hold back small replies and add delays to short request
    // and reply exchanges.
    server_->set_tcp_nodelay(true);
    server_->set_keep_alive_timeout(options_.keepAliveSeconds);
    // As web servers do, a connection serves many requests, not httplib's five.
    server_->set_keep_alive_max_count(1000);
    // httplib keeps a worker busy for as long as its connection stays open, so the pool size
    // bounds how many kept-alive connections are served at once. A slow fault also sleeps in one
    // of these workers.
    server_->new_task_queue = [] { return new httplib::ThreadPool(32); };
    // Handlers are registered before the listening thread starts, since httplib's handler tables
    // are not locked against requests already being served.
    routes();
    if (options_.control)
        controlRoutes();

    // A configured port is taken as it is, with -1 marking a failed bind, while a port of 0 or
    // less lets the system pick a free one. port_ then holds the real number that baseUrl() needs.
    port_ = options_.port > 0 ? (server_->bind_to_port("127.0.0.1", options_.port) ? options_.port : -1)
                              : server_->bind_to_any_port("127.0.0.1");
    // Thrown before thread_ is started: a joinable std::thread destroyed during unwinding would
    // end the program.
    if (port_ <= 0)
        throw std::runtime_error("the fleet server could not bind to 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // The constructor returns only once the server runs. Otherwise a stop() following at once
    // could come before listening began, and wait() would then join a thread that goes on serving.
    while (!server_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The thread uses server_ and this object, so it has to be joined before any member is destroyed.
FleetServer::~FleetServer()
{
    stop();
    wait();
}

// Only asks the server to end; wait() is what blocks until the listening thread has finished.
void FleetServer::stop()
{
    server_->stop();
}

void FleetServer::wait()
{
    // The check makes a second call harmless, as when a caller waits and the destructor then does
    // so again. join() on a thread already joined would throw.
    if (thread_.joinable())
        thread_.join();
}

// Also the prefix that loginSubmit() compares redirect addresses with, so both sides must keep
// building it here.
std::string FleetServer::baseUrl() const
{
    return std::string(options_.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

// Empty when the server speaks plain HTTP, since no certificate was made.
std::string FleetServer::certificatePem() const
{
    return certificate_ ? certificate_->certificatePem() : std::string();
}

// The caller holds mutex_, because advance() writes both fields under it. The running clock is cut
// to whole seconds; the manual one returns exactly what it was set to, fractions included.
double FleetServer::clockLocked() const
{
    if (options_.manualClock)
        return manualTime_;
    return std::floor(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() +
                      offset_);
}

// Takes mutex_ itself, so code that already holds the lock calls clockLocked() instead.
double FleetServer::now() const
{
    std::lock_guard lock(mutex_);
    return clockLocked();
}

// Moves both clocks, so the same call works in either mode; clockLocked() reads just the one in
// use. The jump can expire sessions and make new messages due at the next request.
void FleetServer::advance(double seconds)
{
    std::lock_guard lock(mutex_);
    manualTime_ += seconds;
    offset_ += seconds;
}

// Order matters: faults are tried in the order they were added, and the first that matches is
// used.
void FleetServer::addFault(Fault fault)
{
    std::lock_guard lock(mutex_);
    faults_.push_back(std::move(fault));
}

void FleetServer::clearFaults()
{
    std::lock_guard lock(mutex_);
    faults_.clear();
}

// Drops the sessions together with their subscriptions and queued events, so a client gets error 1
// on its next call. Tokens stay, which lets it sign in again.
void FleetServer::expireSessions()
{
    std::lock_guard lock(mutex_);
    sessions_.clear();
}

// Counts sessions past their timeout too, as those are erased only when liveSession() next meets
// them.
std::size_t FleetServer::sessionCount() const
{
    std::lock_guard lock(mutex_);
    return sessions_.size();
}

// For callers that do not hold mutex_. batch() runs under it and uses the Locked form.
std::optional<Fault> FleetServer::takeFault(const std::vector<std::string>& ops, bool errorsOnly)
{
    std::lock_guard lock(mutex_);
    return takeFaultLocked(ops, errorsOnly);
}

// Uses up one occurrence of the first matching fault. ops lists the names the request answers to,
// and "*" matches all of them. errorsOnly separates two passes: transport faults act on the whole
// reply before any work is done, while error faults replace the result of a single service.
std::optional<Fault> FleetServer::takeFaultLocked(const std::vector<std::string>& ops, bool errorsOnly)
{
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (errorsOnly != (it->kind == Fault::Kind::error))
            continue;
        if (it->op != "*" && std::find(ops.begin(), ops.end(), it->op) == ops.end())
            continue;
        // Copied before the erase below, which would leave the iterator dangling.
        Fault fault = *it;
        // Only a positive count runs down. With 2 the fault serves two requests and is then
        // removed, while a count of zero or less stays until clearFaults().
        if (it->remaining > 0 && --it->remaining == 0)
            faults_.erase(it);
        return fault;
    }
    return std::nullopt;
}

// Answers the request itself when a transport fault applies; a slow fault only delays.
bool FleetServer::applyFault(const std::vector<std::string>& ops, const httplib::Request& req, httplib::Response& res)
{
    // Called without mutex_ held, so the sleep of a slow fault delays this request alone and not
    // those on other connections. One fault is taken per request, so after a slow one the normal
    // handling follows, even if a second fault would match.
    auto fault = takeFault(ops, false);
    if (!fault)
        return false;
    switch (fault->kind) {
    case Fault::Kind::slow:
        std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
        return false;
    case Fault::Kind::fail:
        res.status = fault->status;
        res.set_content("simulated failure", "text/plain");
        return true;
    case Fault::Kind::drop:
        // The headers go out, then the connection closes before the promised body.
        res.set_content_provider(1024, "application/json",
                                 [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
        return true;
    case Fault::Kind::dropAfterRead:
        // The peer's port singles out the connection to close among those on this server's port.
        // Returning true keeps the handler from doing the work, so the request was read but has no
        // effect and no answer.
        test::closeConnectionWithoutReply(port_, req.remote_port);
        return true;
    case Fault::Kind::garbage:
        // Both variants go out with the normal success status, so a client can notice the damage
        // only by reading the body.
        if (!fault->body.empty())
            res.set_content(fault->body, "application/octet-stream");
        else
            res.set_content("<html><body>502 Bad Gateway</body></html>\x01{\"tm\":", "text/html");
        return true;
    // takeFault() was asked for transport faults only, so this kind does not get here; the case
    // keeps the switch complete.
    case Fault::Kind::error:
        break;
    }
    return false;
}

// The caller holds mutex_ and must keep it while using the pointer, as another request could erase
// the entry. Looking a session up counts as activity and restarts its timeout, so use this only
// for requests that should keep the session alive.
FleetServer::Session* FleetServer::liveSession(const std::string& sid, double time)
{
    auto it = sessions_.find(sid);
    if (sid.empty() || it == sessions_.end())
        return nullptr;
    // The comparison is strict: with a timeout of 300 and the last activity at 1000, a request at
    // 1300 still finds the session and one at 1301 erases it. A timeout of zero or less means
    // sessions do not age.
    if (options_.sessionTimeout > 0 && time - it->second.lastActivity > options_.sessionTimeout) {
        sessions_.erase(it);
        return nullptr;
    }
    it->second.lastActivity = time;
    return &it->second;
}

// The server compresses its replies on the fly, as servers do, in gzip: httplib's brotli runs
// at the top quality meant for files packed once, which takes over ten times as long as building
// a large reply (39 s against 3 s for the 19 MB of 10,000 units), so an offer of brotli is
// passed over.
static void offerNoBrotli(httplib::Request& request)
{
    const auto offered = request.get_header_value("Accept-Encoding");
    if (offered.find("br") == std::string::npos)
        return;
    // Rebuilds the list without the entries that start with "br", which also covers one with a
    // weight. "gzip, br;q=0.9, deflate" becomes "gzip, deflate".
    std::string kept;
    std::size_t start = 0;
    while (start <= offered.size()) {
        // The last entry has no comma, so find() gives npos and the minimum turns that into the
        // end of the text. start then moves past the size and the loop ends.
        const std::size_t end = std::min(offered.find(',', start), offered.size());
        std::string coding = offered.substr(start, end - start);
        // For an entry of spaces only, find_first_not_of gives npos and everything is erased, so
        // the entry is skipped below.
        coding.erase(0, coding.find_first_not_of(' '));
        if (!coding.empty() && coding.rfind("br", 0) != 0)
            kept += (kept.empty() ? "" : ", ") + coding;
        start = end + 1;
    }
    request.headers.erase("Accept-Encoding");
    // If brotli was the only offer, the header stays away altogether and the reply goes out
    // uncompressed.
    if (!kept.empty())
        request.headers.emplace("Accept-Encoding", kept);
}

// httplib caps the form bodies it parses itself at 8 KiB and answers 413 above that, while a
// batch of the app easily holds more; the body is therefore read raw, with the form type hidden.
std::function<void(const httplib::Request&, httplib::Response&, const httplib::ContentReader&)>
FleetServer::rawBody(void (FleetServer::*handler)(const httplib::Request&, httplib::Response&))
{
    // Wraps a handler so that it can read the whole body from req.body as usual. this is captured
    // raw, which holds because the destructor joins the listening thread before the object goes.
    return [this, handler](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        auto& request = const_cast<httplib::Request&>(req); // the server's own object, handed to us to read
        offerNoBrotli(request);
        const auto type = request.get_header_value("Content-Type");
        request.headers.erase("Content-Type");
        request.headers.emplace("Content-Type", "application/octet-stream");
        std::string body;
        // Returning false makes httplib stop reading, so memory use stays near the limit however
        // long the body is. The size test further down then tells such a cut body from a complete
        // one.
        reader([&body](const char* data, std::size_t length) {
            body.append(data, length);
            return body.size() <= kMaxBody;
        });
        // The real type is put back before the handler runs, because ajax() needs it to tell a
        // multipart body from a form.
        request.headers.erase("Content-Type");
        request.headers.emplace("Content-Type", type);
        if (body.size() > kMaxBody) {
            res.status = 413;
            return;
        }
        request.body = std::move(body);
        (this->*handler)(req, res);
    };
}

void FleetServer::routes()
{
    server_->Post("/tolvar/ajax.html", rawBody(&FleetServer::ajax));
    server_->Post("/avl_evts", rawBody(&FleetServer::poll));
    // A GET has no body for rawBody() to collect, so only its step about the offered encodings is
    // repeated here.
    server_->Get("/avl_evts", [this](const httplib::Request& req, httplib::Response& res) {
        offerNoBrotli(const_cast<httplib::Request&>(req));
        poll(req, res);
    });

    auto landing = [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(
            std::string(kHtmlStart) +
                "<h1>Fleet server</h1><p><a href=\"/oauth.html\">Sign in</a> (oauth.html)</p></body></html>",
            "text/html");
    };
    server_->Get("/", landing);
    server_->Get("/oauth.html", landing);
    server_->Get("/login.html", [this](const httplib::Request& req, httplib::Response& res) { loginPage(req, res); });
    server_->Post("/login.html", rawBody(&FleetServer::loginSubmit));
    server_->Get("/checker.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(kHtmlStart) + "<p>Signed in.</p></body></html>", "text/html");
    });
    // The prefix is left open because signIn() hands out a base address ending in "/gis", to which
    // the client appends its own path.
    server_->Get(R"(.*/gis_geocode)",
                 [this](const httplib::Request& req, httplib::Response& res) { geocode(req, res); });
    server_->Post(R"(.*/gis_geocode)",
                  [this](const httplib::Request& req, httplib::Response& res) { geocode(req, res); });
    // The third number is 17 minus the zoom level and may be negative for zooms above 17, hence
    // the optional sign in the pattern.
    server_->Get(R"(.*/gis_render/(\d+)_(\d+)_(-?\d+)/(\d+)/tile\.png)",
                 [this](const httplib::Request& req, httplib::Response& res) { renderTile(req, res); });
    // Here the session id is a path segment, the fourth capture, and not a query parameter as in
    // the other image routes.
    server_->Get(R"(/adfurl\d*/avl_render/(\d+)_(\d+)_(-?\d+)/([^/]+)\.png)",
                 [this](const httplib::Request& req, httplib::Response& res) { zonesTile(req, res); });
    server_->Get(R"(/avl_item_image/(\d+)/(\d+)/[^/]*)",
                 [this](const httplib::Request& req, httplib::Response& res) { itemImage(req, res); });
    videoRoutes();
    tileSourceRoutes();
}

std::string FleetServer::replyText(const json& reply) const
{
    return reply.dump(-1, ' ', options_.escapeNonAscii);
}

void FleetServer::ajax(const httplib::Request& req, httplib::Response& res)
{
    const auto query = queryOf(req);
    const std::string svc = query.count("svc") ? query.at("svc") : std::string();
    const std::string sid = query.count("sid") ? query.at("sid") : std::string();
    // null stands for a request without a params field. The helpers above treat it like an object
    // without keys, so most handlers then answer with their own error.
    json params = nullptr;
    const auto contentType = req.get_header_value("Content-Type");
    // Compared as a prefix because the header goes on with the boundary, which parseMultipart()
    // takes from the full value.
    if (contentType.rfind("multipart/form-data", 0) == 0) {
        params = multipartParams(test::parseMultipart(req.body, contentType));
    } else {
        const auto form = parseFormPairs(req.body, true);
        // The false turns off exceptions: malformed JSON comes back as a discarded value, answered
        // below with error 4.
        if (auto it = form.find("params"); it != form.end())
            params = json::parse(it->second, nullptr, false);
    }
    if (params.is_discarded()) {
        res.set_content(replyText(error(4)), "application/json");
        return;
    }

    {
        // Logged before faults are applied, so a test also finds requests that a fault answered or
        // dropped. A body that failed to parse has returned already and is not logged.
        std::lock_guard lock(logMutex_);
        log_.push_back({svc, params});
    }
    // A batch travels as one reply, so a transport fault set for a single service must hit the
    // whole batch that contains it. That is why the names of the inner calls are collected as
    // well.
    std::vector<std::string> ops{svc};
    if (svc == "core/batch") {
        const json& calls = params.is_object() && params.contains("params") ? params["params"] : params;
        if (calls.is_array())
            for (const auto& entry : calls)
                if (entry.is_object() && entry.contains("svc") && entry["svc"].is_string())
                    ops.push_back(entry["svc"].get<std::string>());
    }
    if (applyFault(ops, req, res))
        return;

    json reply;
    std::optional<std::string> file;
    // Looks only at the outer name. An error fault for a service inside a batch is left for
    // batch(), but one set for "*" matches "core/batch" here and answers the batch as a whole.
    if (auto fault = takeFault({svc}, true)) {
        reply = error(fault->code);
    } else if (svc == "token/login" || svc == "core/use_auth_hash") {
        const bool byToken = svc == "token/login";
        // Runs outside the locked branch because signIn() takes mutex_ itself, and it needs no
        // session, since it creates one.
        reply = signIn(textParam(params, byToken ? "token" : "authHash"), byToken);
    } else {
        // Held from the session lookup until the reply is built, so the session pointer stays
        // valid and each request or batch sees one state and one time.
        std::lock_guard lock(mutex_);
        Context context;
        context.now = clockLocked();
        context.session = liveSession(sid, context.now);
        if (!context.session)
            reply = error(1);
        else if (svc == "core/batch")
            reply = batch(context, params);
        else
            reply = call(context, svc, params);
        file = std::move(context.file);
    }
    // A handler that filled context.file answers with the file itself, and the JSON reply is not
    // sent.
    if (file)
        res.set_content(*file, "application/pdf");
    else
        res.set_content(replyText(reply), "application/json");
}

// Answers an array with one reply per call, in the order of the calls. The calls may come as a
// bare array or under "params" next to "flags"; anything else is error 4. The caller holds mutex_.
json FleetServer::batch(Context& context, const json& params)
{
    const json& calls = params.is_object() && params.contains("params") ? params["params"] : params;
    if (!calls.is_array())
        return error(4);
    // With flags 1 the batch ends after its first failure, so the reply array can be shorter than
    // the list of calls, with the failure as its last entry.
    const bool exitOnError = params.is_object() && intParam(params, "flags") == 1;
    json replies = json::array();
    for (const auto& entry : calls) {
        const std::string svc = textParam(entry, "svc");
        json reply;
        // Sign-in would take mutex_ a second time and a nested batch would recurse, so both are
        // refused with 4. An entry without a service name gets 2, as an unknown service does.
        if (svc.empty() || svc == "core/batch" || svc == "token/login" || svc == "core/use_auth_hash") {
            reply = error(svc.empty() ? 2 : 4);
        } else {
            // An injected error for one operation answers only that call of the batch.
            if (auto fault = takeFaultLocked({svc}, true))
                reply = error(fault->code);
            else if (!context.session)
                reply = error(1); // logged out earlier in this batch
            else
                reply = call(context, svc, entry.contains("params") ? entry["params"] : json::object());
        }
        // A code of 0 is success: the {"error": 0} of a logout does not stop a batch that ends on
        // errors.
        const bool failed = reply.is_object() && reply.contains("error") && reply["error"] != 0;
        replies.push_back(std::move(reply));
        if (failed && exitOnError)
            break;
    }
    return replies;
}

// Tries the services one after another and ends with error 2 for a name none of them knows. The
// grouped handlers return an empty optional when the service is not theirs, which passes it on to
// the next. context.session must not be null on entry; ajax() and batch() both check it first.
json FleetServer::call(Context& context, const std::string& svc, const json& params)
{
    if (auto reply = notificationCall(context.now, svc, params))
        return *reply;
    if (svc == "core/update_data_flags")
        return updateDataFlags(context, params);
    if (svc == "core/search_items")
        return searchItems(context, params);
    if (svc == "events/check_updates")
        return checkUpdates(context, params);
    if (svc == "events/update_units")
        return updateUnits(context, params);
    if (svc == "item/update_custom_property")
        return customProperty(context, params);
    if (svc == "item/update_name")
        return updateName(context, params);
    if (svc == "token/update")
        return updateToken(context, params);
    if (svc == "events/load")
        return loadEvents(context, params);
    if (svc == "messages/load_interval")
        return loadInterval(context, params);
    if (svc == "messages/load_last")
        return loadLast(context, params);
    if (svc == "messages/get_packed_messages")
        return packedMessages(context, params);
    if (svc == "user/get_dst_time")
        return dstTime(params);
    if (svc == "resource/get_zones_by_point")
        return zonesByPoint(params);
    if (svc == "resource/get_zone_data")
        return zoneData(params);
    if (svc == "render/create_zones_layer")
        return zonesLayer(context, params);
    if (auto reply = accountCall(svc, params))
        return *reply;
    if (auto reply = geofenceCall(svc, params))
        return *reply;
    if (auto reply = mobileAppCall(context.session->userId, svc, params))
        return *reply;
    if (auto reply = cameraCall(svc, params))
        return *reply;
    if (auto reply = videoTimelineCall(context.now, svc, params))
        return *reply;
    if (auto reply = commandCall(svc, params))
        return *reply;
    // Gets context.file as an output, so that an exported report can replace the JSON reply in
    // ajax().
    if (auto reply = reportCall(*context.session, context.now, svc, params, context.file))
        return *reply;
    if (svc == "core/logout") {
        sessions_.erase(context.session->sid);
        // The pointer would dangle after the erase. Clearing it also tells batch() to answer the
        // calls that follow with error 1.
        context.session = nullptr;
        return error(0);
    }
    if (svc == "core/set_session_property") {
        const auto name = textParam(params, "prop_name");
        if (name.empty())
            return error(4);
        context.session->properties[name] = textParam(params, "prop_value");
        return json::object();
    }
    // Accepted without effect, so that a client sending them gets a normal reply.
    if (svc == "render/set_locale" || svc == "render/remove_layer")
        return json::object();
    if (svc == "unit/get_report_settings") {
        if (model_.kindOf(intParam(params, "itemId")) != ItemKind::unit)
            return error(7);
        // The same fixed settings for every unit; only the check that the id is a unit depends on
        // the request.
        return {{"speedLimit", 90},         {"speedingMode", 0},       {"speedingMinDuration", 10},
                {"speedingTolerance", 10},  {"mileageCoefficient", 1}, {"maxMessagesInterval", 3600},
                {"dailyEngineHoursRate", 0}};
    }
    if (svc == "resource/get_unit_drivers" || svc == "resource/get_unit_trailers") {
        const auto unit = intParam(params, "unitId");
        if (model_.kindOf(unit) != ItemKind::unit)
            return error(7);
        return svc == "resource/get_unit_drivers" ? model_.drivers(unit) : model_.trailers(unit);
    }
    if (svc == "core/get_hw_types") {
        json types = json::array();
        // One branch is an element and the other a temporary, so the conditional yields a copy,
        // and binding it to a const reference keeps that copy alive to the end of the scope. The
        // same pattern is used for spec, data and selector elsewhere.
        const auto& wanted = params.contains("filterValue") ? params["filterValue"] : json();
        // Without a filter on "id" all types are returned. With one, the ids are compared as text:
        // a numeric id 5 is found through the string "5" in filterValue, not through the number 5.
        for (const auto& type : FleetModel::hardwareTypes())
            if (textParam(params, "filterType") != "id" ||
                (wanted.is_array() && std::find(wanted.begin(), wanted.end(), json(type["id"].dump())) != wanted.end()))
                types.push_back(type);
        return types;
    }
    if (svc == "unit/get_events") {
        const auto unit = intParam(params, "itemId");
        if (model_.kindOf(unit) != ItemKind::unit)
            return error(7);
        return model_.sensorStates(unit, context.now);
    }
    if (svc == "token/list") {
        json list = json::array();
        // Scans all tokens and keeps those of the session's own user, so one user does not see
        // another's.
        for (const auto& [token, user] : tokens_)
            if (user == context.session->userId)
                list.push_back({{"h", token},
                                {"app", videoTokens_.count(token) ? "Video service" : "fleet-sim"},
                                {"at", 0},
                                {"dur", 0},
                                {"fl", -1},
                                {"p", "{}"}});
        return list;
    }
    return error(2);
}

// Checks the credential, opens a session and returns what a client needs to go on: the session id
// as "eid", the user item and the service addresses. A token leads to its own user, while the auth
// hash stands for the main user. One token can open many sessions.
json FleetServer::signIn(const std::string& credential, bool byToken)
{
    std::lock_guard lock(mutex_);
    const auto token = byToken ? tokens_.find(credential) : tokens_.end();
    // An empty credential fails before any comparison is made.
    const bool valid = !credential.empty() && (byToken ? token != tokens_.end() : credential == options_.authHash);
    if (!valid)
        return error(8);
    const double time = clockLocked();
    Session session;
    session.sid = randomHex(16);
    session.token = byToken ? credential : std::string();
    session.userId = byToken ? token->second : FleetModel::userId;
    // The user id and session id are copied out because the session is moved into the map before
    // the reply is built.
    const auto userId = session.userId;
    // Starting at the present means the first poll reports only messages newer than the sign-in.
    session.lastPoll = time;
    session.lastActivity = time;
    const auto sid = session.sid;
    sessions_.emplace(sid, std::move(session));
    const auto base = baseUrl();
    return {{"host", "127.0.0.1"},
            {"eid", sid},
            {"gis_sid", randomHex(16)},
            {"au", model_.nameOf(userId)},
            {"tm", time},
            {"wsdk_version", "2.0.0-sim"},
            {"base_url", base},
            {"gis_render", base + "/gis"},
            {"gis_search", base + "/gis"},
            {"gis_geocode", base + "/gis"},
            {"gis_routing", base + "/gis"},
            {"user", model_.itemJson(userId, ~0ULL, time)},
            {"classes", FleetModel::classes()},
            // The services of an account with everything but video, under the names the client
            // reads, so that every tab but video shows.
            {"features",
             {{"unlim", 1},
              {"svcs",
               {{"avl_unit", 1},
                {"avl_resource", 1},
                {"reports", 1},
                {"reporttemplates", 1},
                {"geofences", 1},
                {"zones_library", 1},
                {"notifications", 1},
                {"mobile_apps", 1},
                {"monitoring_dashboard", 1},
                {"unit_sensors", 1},
                {"messages", 1},
                {"locator", 1},
                {"google_service", options_.googleService ? 1 : 0},
                {"videomonitoring", options_.videoService ? 1 : 0}}}}}};
}

// Changes which parts of which items the session follows and returns the current data of the items
// named. The flags stored here decide what poll() and broadcast() deliver later. Specs are applied
// in order, each seeing the result of the ones before.
json FleetServer::updateDataFlags(Context& context, const json& params)
{
    if (!params.is_object() || !params.contains("spec") || !params["spec"].is_array())
        return error(4);
    json reply = json::array();
    for (const auto& spec : params["spec"]) {
        const auto type = textParam(spec, "type");
        const auto& data = spec.is_object() && spec.contains("data") ? spec["data"] : json();
        // The fallback of -1 lies outside 0 to 2, so a spec without a mode is refused like one
        // with an unknown mode.
        const auto mode = intParam(spec, "mode", -1);
        if (!spec.is_object() || !spec.contains("flags") || !spec["flags"].is_number() || mode < 0 || mode > 2)
            return error(4);
        const auto dataFlags = spec["flags"].get<std::uint64_t>();
        std::vector<std::int64_t> ids;
        if (type == "id" && data.is_number_integer()) {
            ids.push_back(data.get<std::int64_t>());
        } else if (type == "col" && data.is_array()) {
            for (const auto& id : data)
                if (id.is_number_integer())
                    ids.push_back(id.get<std::int64_t>());
        } else if (type == "type" && data.is_string()) {
            auto kind = FleetModel::kindNamed(data.get<std::string>());
            if (!kind)
                return error(4);
            ids = model_.idsOf(*kind);
            // The cut keeps the first ids in the model's order, and only an unsigned maxItems is
            // taken into account.
            if (spec.contains("maxItems") && spec["maxItems"].is_number_unsigned() &&
                ids.size() > spec["maxItems"].get<std::uint64_t>())
                ids.resize(static_cast<std::size_t>(spec["maxItems"].get<std::uint64_t>()));
        } else {
            return error(4);
        }
        for (auto id : ids) {
            if (!model_.kindOf(id))
                continue; // unknown ids are left out, as items the user may not see
            // Creates an entry with no flags for an item not followed so far, so the three modes
            // need no special case for it.
            auto& current = context.session->flags[id];
            // Mode 0 replaces, 1 adds and 2 removes. Starting from 0x1, adding 0x400 gives 0x401,
            // and removing 0x1 from that leaves 0x400.
            const std::uint64_t next = mode == 0 ? dataFlags : mode == 1 ? current | dataFlags : current & ~dataFlags;
            current = next;
            if (next == 0) {
                // An item without flags is dropped from the map, so that poll() does not visit it.
                // current refers to the erased entry and must not be used after this.
                context.session->flags.erase(id);
                reply.push_back({{"i", id}, {"d", nullptr}, {"f", 0}});
            } else {
                // The data covers all flags now in force, not just those this spec added.
                reply.push_back({{"i", id}, {"d", model_.itemJson(id, next, context.now)}, {"f", next}});
            }
        }
    }
    return reply;
}

// Filters the items of one kind by name, id, custom property or attached content, sorts the hits
// and returns the page asked for.
json FleetServer::searchItems(Context& context, const json& params)
{
    const auto& spec = params.is_object() && params.contains("spec") ? params["spec"] : json();
    const auto kind = FleetModel::kindNamed(textParam(spec, "itemsType"));
    if (!kind || !params.contains("flags") || !params["flags"].is_number())
        return error(4);
    const auto dataFlags = params["flags"].get<std::uint64_t>();
    const auto propName = textParam(spec, "propName");
    const auto mask = textParam(spec, "propValueMask");
    std::vector<std::int64_t> found;
    for (auto id : model_.idsOf(*kind)) {
        bool match = false;
        if (propName == "sys_name" || propName.empty())
            match = maskMatches(mask.empty() ? "*" : mask, model_.nameOf(id));
        else if (propName == "sys_id")
            match = maskMatches(mask, std::to_string(id));
        else if (propName == "geofence" || propName == "zones_library")
            match = *kind == ItemKind::resource && !model_.geofences().empty() && mask == "*";
        else if (propName == "notifications")
            match = *kind == ItemKind::resource; // the account's rules
        else {
            const auto props = model_.customProperties(id);
            auto it = props.find(propName);
            // A property counts as found only if the item has it, and the mask "!null" asks for
            // nothing more than that.
            match = it != props.end() && (mask == "!null" || maskMatches(mask, it->second));
        }
        if (match)
            found.push_back(id);
    }
    // Sorting comes before paging, so pages are slices of one list. It ignores case, and items
    // with equal names keep the model's order, which makes repeated searches agree.
    std::stable_sort(found.begin(), found.end(),
                     [this](auto a, auto b) { return lower(model_.nameOf(a)) < lower(model_.nameOf(b)); });
    const auto from = static_cast<std::size_t>(std::max<std::int64_t>(0, intParam(params, "from")));
    auto to = static_cast<std::size_t>(std::max<std::int64_t>(0, intParam(params, "to")));
    // Both ends are inclusive, and a "to" of 0 or past the end means the last item. With five
    // hits, from 0 to 1 gives two items, while from 0 to 0 gives all five.
    if (to == 0 || to >= found.size())
        to = found.empty() ? 0 : found.size() - 1;
    json items = json::array();
    // The second condition covers an empty result, where from and to are both 0 and the first
    // alone would let the loop run once.
    for (std::size_t i = from; i <= to && i < found.size(); ++i) {
        items.push_back(model_.itemJson(found[i], dataFlags, context.now));
        // A search of the resources' rules brings the account's rules.
        if (propName == "notifications" && found[i] == FleetModel::resourceId)
            items.back()["unf"] = notificationRulesJson(model_);
    }
    // totalItemsCount is the number of hits before paging, so a client can tell how many more
    // there are to ask for.
    return {{"searchSpec", spec}, {"dataFlags", dataFlags}, {"totalItemsCount", found.size()},
            {"indexFrom", from},  {"indexTo", to},          {"items", items}};
}

// Delivers what has happened since the session's last poll: first the queued events, then new unit
// messages, then notifications. It returns at once even if there is nothing to report, and the
// lookup of the session counts as activity.
void FleetServer::poll(const httplib::Request& req, httplib::Response& res)
{
    if (applyFault({"avl_evts"}, req, res))
        return;
    json reply;
    if (auto fault = takeFault({"avl_evts"}, true)) {
        reply = error(fault->code);
    } else {
        const auto query = queryOf(req);
        std::lock_guard lock(mutex_);
        const double time = clockLocked();
        Session* session = liveSession(query.count("sid") ? query.at("sid") : std::string(), time);
        if (!session) {
            reply = error(1);
        } else {
            // Runs before the queue is emptied, so that whatever it adds to this session still
            // goes out with this reply.
            deliverVideoTimelinesLocked(time);
            json events = json::array();
            for (auto& event : session->pending)
                events.push_back(std::move(event));
            session->pending.clear();
            for (const auto& [id, dataFlags] : session->flags) {
                // Only units have messages, and the session must follow the last message or the
                // position for one to be of use.
                if (!(dataFlags & (flags::lastMessage | flags::position)) || model_.kindOf(id) != ItemKind::unit)
                    continue;
                const auto last = model_.lastMessageTime(id, time);
                // Compares with the previous poll, so a message is sent once: after a poll at 100,
                // one from 95 is skipped and one from 103 is sent. Only the newest is looked at,
                // so several messages between two polls give one event.
                if (!last || *last <= session->lastPoll)
                    continue;
                events.push_back({{"i", id}, {"t", "m"}, {"d", model_.unitMessageData(id, dataFlags, time)}});
            }
            addNotificationEvents(*session, time, events);
            // Set after the events are gathered, as both the loop above and the notifications work
            // from the old value.
            session->lastPoll = time;
            reply = {{"tm", time}, {"events", std::move(events)}};
        }
    }
    res.set_content(replyText(reply), "application/json");
}

// Queues an update for each session that follows the item with the needed flag, the one that made
// the change included. It stays in pending until that session polls. The caller holds mutex_, as
// this walks sessions_.
void FleetServer::broadcast(std::int64_t itemId, std::uint64_t neededFlag, const json& data)
{
    for (auto& [sid, session] : sessions_) {
        auto it = session.flags.find(itemId);
        if (it != session.flags.end() && (it->second & neededFlag))
            session.pending.push_back({{"i", itemId}, {"t", "u"}, {"d", data}});
    }
}

json FleetServer::customProperty(Context&, const json& params)
{
    const auto id = intParam(params, "itemId");
    const auto name = textParam(params, "name");
    if (!model_.kindOf(id))
        return error(7);
    // The value must be present as a string but may be empty, unlike the name.
    if (name.empty() || !params.contains("value") || !params["value"].is_string())
        return error(4);
    const auto value = params["value"].get<std::string>();
    model_.setCustomProperty(id, name, value);
    // nlohmann's braces read a list of pairs that start with strings as an object, so this is an
    // object under "prpu" with the property's name as its key. Dropping one pair of braces would
    // change the shape.
    broadcast(id, flags::customProps, {{"prpu", {{name, value}}}});
    return {{"n", name}, {"v", value}};
}

json FleetServer::updateName(Context&, const json& params)
{
    const auto id = intParam(params, "itemId");
    const auto name = textParam(params, "name");
    if (!model_.kindOf(id))
        return error(7);
    // Names of 1 to 50 bytes without a space at either end are accepted. The test for empty comes
    // first because front() and back() need at least one character.
    if (name.empty() || name.size() > 50 || name.front() == ' ' || name.back() == ' ')
        return error(4);
    model_.rename(id, name);
    broadcast(id, flags::base, {{"nm", name}});
    return {{"nm", name}};
}

json FleetServer::updateToken(Context& context, const json& params)
{
    const auto mode = textParam(params, "callMode");
    if (mode == "delete") {
        // Only the user's own token is removed. An unknown one gets the same empty reply, so
        // deleting twice is no error. Sessions already opened with it go on.
        if (auto token = tokens_.find(textParam(params, "h"));
            token != tokens_.end() && token->second == context.session->userId)
            tokens_.erase(token);
        return json::object();
    }
    if (mode == "create") {
        const auto token = randomHex(36);
        // Only the link from token to user is stored, which is all signIn() needs to accept it
        // from now on. The times, flags and items in the reply are echoes of the request.
        tokens_[token] = context.session->userId;
        if (textParam(params, "app") == "Video service")
            videoTokens_.insert(token);
        return {{"h", token},
                {"app", textParam(params, "app")},
                {"at", intParam(params, "at")},
                {"dur", intParam(params, "dur")},
                {"fl", intParam(params, "fl")},
                {"p", textParam(params, "p")},
                {"items", params.contains("items") ? params["items"] : json::array()},
                {"ct", context.now},
                {"ll", 0}};
    }
    return error(4);
}

// Chooses the units that checkUpdates() watches for this session. Entries that are not units are
// passed over, and the reply names the ids that were accepted.
json FleetServer::updateUnits(Context& context, const json& params)
{
    const auto mode = textParam(params, "mode");
    if (!params.contains("units") || !params["units"].is_array() || (mode != "add" && mode != "remove"))
        return error(4);
    json ids = json::array();
    for (const auto& entry : params["units"]) {
        // An entry may be a bare id or an object with an "id"; an object without one becomes null
        // and is skipped below.
        const auto& idValue = entry.is_object() ? (entry.contains("id") ? entry["id"] : json()) : entry;
        if (!idValue.is_number_integer() || model_.kindOf(idValue.get<std::int64_t>()) != ItemKind::unit)
            continue;
        const auto id = idValue.get<std::int64_t>();
        // try_emplace leaves an existing entry alone, so adding a unit again does not forget what
        // has been reported about it.
        if (mode == "add")
            context.session->detect.try_emplace(id);
        else
            context.session->detect.erase(id);
        ids.push_back(id);
    }
    return {{"units", ids}};
}

// Compares the current trip state of each watched unit with what this session was last told, and
// reports only the differences. A second call without new data returns an empty object.
json FleetServer::checkUpdates(Context& context, const json&)
{
    json reply = json::object();
    // seen is a reference because the state just reported is written back into the session.
    for (auto& [id, seen] : context.session->detect) {
        const auto last = model_.lastMessageTime(id, context.now);
        if (!last)
            continue;
        // Asking for the single moment of the last message gives the interval that contains it.
        const auto intervals = model_.intervals(id, *last, *last);
        if (intervals.empty())
            continue;
        const auto& current = intervals.back();
        json changes = json::array();
        // The start time is compared as well as the state, so a new trip is noticed even if the
        // stop between two trips fell between two checks.
        if (current.state != seen.trip || current.from != seen.tripFrom) {
            const auto from = model_.pointAt(id, current.from);
            const auto to = model_.pointAt(id, *last);
            const double km = to.mileageKm - from.mileageKm;
            // At least one second is assumed, because the speed below divides by the hours and a
            // trip may just have begun. A trip of 12.5 km in 1800 s gives 0.5 hours and "25 km/h".
            const double hours = std::max(1.0, *last - current.from) / 3600;
            changes.push_back(
                {{"trips",
                  {{"state", current.state},
                   {"from", point(from)},
                   {"to", point(to)},
                   {"distance", static_cast<std::uint64_t>(std::lround(km * 1000))},
                   {"max_speed", current.state == 1 ? to.speed + 6 : 0},
                   {"format",
                    {{"distance", format("%.1f km", km)}, {"avg_speed", format("%.0f km/h", km / hours)}}}}}});
            seen.trip = current.state;
            seen.tripFrom = current.from;
        }
        // The ignition is derived from the trip state: on while state is 1 and off otherwise.
        const int ignition = current.state == 1 ? 1 : 0;
        if (ignition != seen.ignition) {
            changes.push_back({{"ignition",
                                {{std::to_string(FleetModel::ignitionSensorId),
                                  {{"state", ignition}, {"from", {{"t", current.from}}}}}}}});
            seen.ignition = ignition;
        }
        if (!changes.empty())
            reply[std::to_string(id)] = std::move(changes);
    }
    return reply;
}

// Returns detector tables for one unit. Without an expression there is one set of tables for the
// whole time range; with one there is an array of sets, one per selected span.
json FleetServer::loadEvents(Context& context, const json& params)
{
    const auto id = intParam(params, "itemId");
    if (model_.kindOf(id) != ItemKind::unit)
        return error(7);
    const auto& selector = params.contains("selector") ? params["selector"] : json();
    // Times in the selector win over those beside it, so a client may send them in either place.
    const double from = numberParam(selector, "timeFrom", numberParam(params, "timeFrom"));
    const double to = numberParam(selector, "timeTo", numberParam(params, "timeTo"));
    // Limits the range to 400 days, which bounds how many intervals have to be worked out for one
    // request.
    if (to < from || to - from > 400 * 86400.0)
        return error(4);
    std::vector<std::string> types;
    std::stringstream list(textParam(selector, "type"));
    for (std::string type; std::getline(list, type, ',');)
        if (!type.empty())
            types.push_back(type);
    if (selector.contains("expr") && selector["expr"].is_string()) {
        // A selector expression: "s-e|s-e" intervals, each answered with its own type tables,
        // and "trips{s>N}", the trips whose top speed passed N.
        if (params.contains("detectors") && params["detectors"].is_array())
            for (const auto& detector : params["detectors"])
                if (detector.contains("type") && detector["type"].is_string())
                    types.push_back(detector["type"]);
        const std::string expr = selector["expr"];
        // The part before "&" lists the spans and the part after it is the filter.
        // "100-200|300-400&trips{s>80}" gives two spans and a limit of 80. Without an "&", substr
        // takes the whole text as the spans.
        const auto amp = expr.find('&');
        std::string ranges = expr.substr(0, amp),
                    filter = amp == std::string::npos ? std::string() : expr.substr(amp + 1);
        // An expression that is only a filter was taken for spans above, so it is moved over here.
        if (ranges.rfind("trips{", 0) == 0) {
            filter = ranges;
            ranges.clear();
        }
        std::vector<std::pair<double, double>> spans;
        std::stringstream parts(ranges);
        for (std::string part; std::getline(parts, part, '|');) {
            const auto dash = part.find('-');
            // A part without a dash is skipped.
            if (dash != std::string::npos)
                spans.emplace_back(std::atof(part.substr(0, dash).c_str()), std::atof(part.substr(dash + 1).c_str()));
        }
        // -1 stands for no speed filter, since a real limit is zero or more.
        double limit = -1;
        // The prefix is eight characters long, and atof stops at the closing brace, so
        // "trips{s>80}" gives 80.
        if (filter.rfind("trips{s>", 0) == 0)
            limit = std::atof(filter.substr(8).c_str());
        // A filter without spans turns each trip of the range into a span of its own, so each gets
        // its own set of tables.
        if (spans.empty() && limit >= 0)
            for (const auto& interval : model_.intervals(id, from, to))
                if (interval.state == 1)
                    spans.emplace_back(interval.from, interval.to);
        json selected = json::array();
        for (const auto& [a, b] : spans) {
            // Spans are clipped to the requested range, so an expression cannot reach beyond the
            // limit checked above.
            json tables = loadEventTables(id, std::max(a, from), std::min(b, to), types, context.now);
            if (limit >= 0 && tables.contains("trips")) {
                json kept = json::array();
                for (const auto& trip : tables["trips"]["0"])
                    if (trip["max_speed"].get<double>() > limit)
                        kept.push_back(trip);
                // A span in which no trip was fast enough is left out entirely, with its other
                // tables. A trip exactly at the limit does not pass.
                if (kept.empty())
                    continue;
                tables["trips"]["0"] = kept;
            }
            selected.push_back({{"d", tables}});
        }
        return {{"selector", selected}};
    }
    return {{"selector", loadEventTables(id, from, to, types, context.now)}};
}

json FleetServer::loadEventTables(std::int64_t id, double from, double to, const std::vector<std::string>& types,
                                  double now)
{
    // The platform's detectors report what has happened: the trips and the ignition-on
    // intervals that have ended by its clock. Parkings are the gaps between trips, and the
    // interval in progress reaches the client only through the unit's live detection.
    std::vector<TripInterval> intervals;
    // Cutting the range at now keeps future intervals out, and the test of the end time drops the
    // one still running.
    for (const auto& interval : model_.intervals(id, from, std::min(to, now)))
        if (interval.state == 1 && interval.to <= now)
            intervals.push_back(interval);
    json result = json::object();
    for (const auto& type : types) {
        json entries = json::array();
        if (type == "trips") {
            for (const auto& interval : intervals) {
                const auto a = model_.pointAt(id, interval.from);
                const auto b = model_.pointAt(id, interval.to);
                const double km = b.mileageKm - a.mileageKm;
                // Avoids a division by zero in the average speed for an interval without length.
                const double hours = std::max(1.0, interval.to - interval.from) / 3600;
                // Distances are in metres and the top speed is the rounded average plus 9. A trip
                // of 30 km in 1800 s has an average of 60 and a top speed of 69, so the filter
                // "trips{s>65}" keeps it.
                entries.push_back(
                    {{"from", point(a)},
                     {"to", point(b)},
                     {"state", interval.state},
                     {"m", 0},
                     {"f", 0},
                     {"altitude", static_cast<int>(b.altitude)},
                     {"course", b.course},
                     {"curr_speed", b.speed},
                     {"avg_speed", static_cast<int>(std::lround(km / hours))},
                     {"max_speed", interval.state == 1 ? static_cast<int>(std::lround(km / hours)) + 9 : 0},
                     {"distance", static_cast<std::int64_t>(std::lround(km * 1000))},
                     {"odometer", static_cast<std::uint64_t>(std::lround(b.mileageKm * 1000))},
                     {"format",
                      {{"distance", format("%.1f km", km)}, {"avg_speed", format("%.0f km/h", km / hours)}}}});
            }
            result[type] = {{"0", entries}};
        } else if (type == "ignition") {
            for (const auto& interval : intervals) {
                const auto a = model_.pointAt(id, interval.from);
                const auto b = model_.pointAt(id, interval.to);
                entries.push_back({{"from", point(a)},
                                   {"to", point(b)},
                                   {"state", interval.state},
                                   {"m", 0},
                                   {"f", 0},
                                   {"hours", (interval.to - interval.from) / 3600}});
            }
            // Tables of a sensor use the sensor's id as their key, while the others use "0". The
            // speed filter in loadEvents() relies on that "0" for trips.
            result[type] = {{std::to_string(FleetModel::ignitionSensorId), entries}};
        } else if (type == "lls") {
            // No entries are made for this type, but the table is still present, so a client can
            // read it without a special case. The same holds for unknown types.
            result[type] = {{std::to_string(FleetModel::fuelSensorId), entries}};
        } else {
            result[type] = {{"0", entries}};
        }
    }
    return result;
}

// Collects the data messages and trip start notifications of a time range, as far as flags and
// flagsMask select them, in order of time.
json FleetServer::loadInterval(Context&, const json& params)
{
    const auto id = intParam(params, "itemId");
    if (model_.kindOf(id) != ItemKind::unit)
        return error(7);
    const double from = numberParam(params, "timeFrom"), to = numberParam(params, "timeTo");
    if (to < from)
        return error(4);
    const auto selected = static_cast<std::uint64_t>(intParam(params, "flags"));
    const auto mask = static_cast<std::uint64_t>(intParam(params, "flagsMask"));
    const auto count =
        static_cast<std::size_t>(std::clamp<std::int64_t>(intParam(params, "loadCount", 100000), 0, 100000));
    json messages = json::array();
    constexpr std::uint64_t dataFlag = 0x1, eventFlag = 0x600;
    // A kind is wanted if its flag agrees with the selection in all bits of the mask. With flags
    // 0x1 and a mask of 0x601, data matches and events do not, as 0x600 differs from 0x1. A mask
    // of 0 selects both.
    if ((dataFlag & mask) == (selected & mask))
        for (double t : model_.messageTimes(id, from, to, count))
            messages.push_back(model_.messageJson(id, t));
    if ((eventFlag & mask) == (selected & mask)) {
        // A notification message at each trip start, as the account's rules would raise it.
        for (const auto& interval : model_.intervals(id, from, to)) {
            // A trip that began before the range has its start outside it and gives no message.
            // Data messages were added first, so they use up the count before the events do.
            if (interval.state != 1 || interval.from < from || messages.size() >= count)
                continue;
            const auto p = model_.pointAt(id, interval.from);
            messages.push_back({{"t", interval.from},
                                {"f", eventFlag},
                                {"tp", "evt"},
                                {"x", p.lon},
                                {"y", p.lat},
                                {"et", model_.nameOf(id) + " started moving"},
                                {"p", {{"ntf_name", "Movement"}}}});
        }
        // Merges the two kinds. Being stable, the sort keeps a data message ahead of an event of
        // the same second, since it was added first.
        std::stable_sort(messages.begin(), messages.end(),
                         [](const json& a, const json& b) { return a["t"] < b["t"]; });
    }
    return {{"messages", messages}, {"count", messages.size()}};
}

// Returns the newest messages up to lastTime, which is the current time by default. Only the seven
// days before it are searched, so a unit silent for longer gives an empty list.
json FleetServer::loadLast(Context& context, const json& params)
{
    const auto id = intParam(params, "itemId");
    if (model_.kindOf(id) != ItemKind::unit)
        return error(7);
    const double last = numberParam(params, "lastTime", context.now);
    const auto count = static_cast<std::size_t>(std::clamp<std::int64_t>(intParam(params, "lastCount", 1), 0, 10000));
    auto times = model_.messageTimes(id, last - 86400.0 * 7, last, 1000000);
    // Drops the oldest from the front and keeps the order. With five times and a count of 2 the
    // first three go.
    if (times.size() > count)
        times.erase(times.begin(), times.end() - static_cast<std::ptrdiff_t>(count));
    json messages = json::array();
    for (double t : times)
        messages.push_back(model_.messageJson(id, t));
    return {{"messages", messages}, {"count", messages.size()}};
}

// Returns the track as one encoded polyline of positions, without times, from at most 50,000
// messages.
json FleetServer::packedMessages(Context&, const json& params)
{
    const auto id = intParam(params, "itemId");
    if (model_.kindOf(id) != ItemKind::unit)
        return error(7);
    std::vector<std::pair<double, double>> track;
    for (double t : model_.messageTimes(id, numberParam(params, "timeFrom"), numberParam(params, "timeTo"), 50000)) {
        const auto p = model_.pointAt(id, t);
        track.emplace_back(p.lat, p.lon);
    }
    return {{"messages", encodePolyline(track)}};
}

// Lists the clock changes of all calendar years the range touches, so some may lie outside the
// range itself. Keys are UTC seconds as text; 1 marks the start of summer time and 0 its end.
json FleetServer::dstTime(const json& params)
{
    const double from = numberParam(params, "timeFrom"), to = numberParam(params, "timeTo");
    // Allows about twenty years, which bounds the loop below.
    if (to < from || to - from > 20 * 366 * 86400.0)
        return error(4);
    json reply = json::object();
    std::time_t start = static_cast<std::time_t>(from), end = static_cast<std::time_t>(to);
    std::tm a{}, b{};
    gmtime_r(&start, &a);
    gmtime_r(&end, &b);
    for (int year = a.tm_year + 1900; year <= b.tm_year + 1900; ++year) {
        reply[std::to_string(static_cast<std::int64_t>(lastSunday(year, 2)))] = 1; // March
        reply[std::to_string(static_cast<std::int64_t>(lastSunday(year, 9)))] = 0; // October
    }
    return reply;
}

// Answers only for the account's resource, and only if the request names it under "zoneId". A
// point outside all zones gives an empty object, not an error.
json FleetServer::zonesByPoint(const json& params)
{
    const auto& spec = params.contains("spec") ? params["spec"] : json();
    if (!spec.is_object() || !spec.contains("lat") || !spec.contains("lon") || !spec["lat"].is_number() ||
        !spec["lon"].is_number())
        return error(4);
    json reply = json::object();
    if (spec.contains("zoneId") && spec["zoneId"].is_object() &&
        spec["zoneId"].contains(std::to_string(FleetModel::resourceId))) {
        const auto inside = model_.zonesContaining(spec["lat"].get<double>(), spec["lon"].get<double>());
        if (!inside.empty())
            reply[std::to_string(FleetModel::resourceId)] = inside;
    }
    return reply;
}

json FleetServer::zoneData(const json& params)
{
    if (intParam(params, "itemId") != FleetModel::resourceId)
        return error(7);
    json zones = json::array();
    const auto& all = model_.geofences();
    // A non-empty list returns those zones in the order asked for, leaving out unknown ids. A
    // missing or empty list returns all of them.
    if (params.contains("col") && params["col"].is_array() && !params["col"].empty()) {
        for (const auto& id : params["col"])
            if (id.is_number_integer() && all.contains(std::to_string(id.get<std::int64_t>())))
                zones.push_back(all[std::to_string(id.get<std::int64_t>())]);
    } else {
        for (const auto& [key, zone] : all.items())
            zones.push_back(zone);
    }
    return zones;
}

json FleetServer::zonesLayer(Context& context, const json& params)
{
    const auto name = textParam(params, "layerName");
    if (name.empty() || !params.contains("zones") || !params["zones"].is_array())
        return error(4);
    // A session has one layer, so a new one replaces the old, even when no zone passes the checks
    // below. zonesTile() draws from this list.
    context.session->layerZones.clear();
    for (const auto& entry : params["zones"]) {
        if (intParam(entry, "resourceId") != FleetModel::resourceId || !entry.contains("zoneId") ||
            !entry["zoneId"].is_array())
            continue;
        for (const auto& zone : entry["zoneId"])
            if (zone.is_number_integer())
                context.session->layerZones.emplace_back(FleetModel::resourceId, zone.get<std::int64_t>());
    }
    // The name is only echoed, and the count is of the zone ids kept, whether or not such zones
    // exist; zonesTile() skips those it cannot find.
    return {{"name", name}, {"zones", context.session->layerZones.size()}};
}

// Shows the form that loginSubmit() receives. The request's parameters are carried along as hidden
// fields, as the second request would not have them otherwise; redirect_uri is the one it needs.
void FleetServer::loginPage(const httplib::Request& req, httplib::Response& res)
{
    if (applyFault({"login.html"}, req, res))
        return;
    const auto query = queryOf(req);
    auto field = [&query](const char* name) { return query.count(name) ? query.at(name) : std::string(); };
    std::string page = std::string(kHtmlStart) + "<h1>Sign in</h1><form method=\"post\" action=\"/login.html\">";
    for (const char* hidden :
         {"client_id", "access_type", "redirect_uri", "activation_time", "duration", "flags", "lang"})
        page +=
            "<input type=\"hidden\" name=\"" + std::string(hidden) + "\" value=\"" + htmlEscape(field(hidden)) + "\">";
    page += "<label>User <input name=\"user\" value=\"" + htmlEscape(field("user")) +
            "\"></label>"
            "<label>Password <input type=\"password\" name=\"passw\"></label>"
            "<button type=\"submit\">Sign in</button></form></body></html>";
    res.set_content(page, "text/html");
}

void FleetServer::loginSubmit(const httplib::Request& req, httplib::Response& res)
{
    if (applyFault({"login.html"}, req, res))
        return;
    const auto form = parseFormPairs(req.body, true);
    auto field = [&form](const char* name) { return form.count(name) ? form.at(name) : std::string(); };
    const auto redirect = field("redirect_uri");
    // The token goes only to this server's own checker page, never to an address the request names.
    const std::string checker = "/checker.html";
    const auto base = baseUrl();
    // The slash after the base matters: without it a base ending in port 80 would also be a prefix
    // of port 8080. The size test keeps the subtraction below from wrapping around, and "?" is
    // refused because a query is appended further down.
    const bool ownChecker = redirect.rfind(base + "/", 0) == 0 && redirect.size() >= checker.size() &&
                            redirect.compare(redirect.size() - checker.size(), checker.size(), checker) == 0 &&
                            redirect.find('?') == std::string::npos;
    if (!ownChecker) {
        res.status = 400;
        res.set_content("redirect_uri must be this server's checker.html", "text/plain");
        return;
    }
    std::string location;
    // Called before the lock is taken, because webSignInUser() takes mutex_ itself.
    if (const auto user = webSignInUser(field("user"), field("passw"))) {
        const auto token = randomHex(36);
        std::string name;
        {
            std::lock_guard lock(mutex_);
            // From here the new token works in signIn() like those set up at the start.
            tokens_[token] = *user;
            name = model_.nameOf(*user);
        }
        // The name may hold any character and is encoded, while the token is hexadecimal and needs
        // no encoding.
        location = redirect + "?access_token=" + token + "&user_name=" + percentEncode(name);
    } else {
        // A failed sign-in is also a redirect, so the client learns of it in the same place as a
        // success. The code is the one signIn() uses for a bad credential.
        location = redirect + "?svc_error=8";
    }
    res.status = 302;
    res.set_header("Location", location);
    // The address contains the token, so the reply must not be kept in a cache.
    res.set_header("Cache-Control", "no-store");
}

// The main user is checked against the options, while the two special users have their own name as
// password. Those names are read from the model under the lock, since a rename can change them.
std::optional<std::int64_t> FleetServer::webSignInUser(const std::string& name, const std::string& password) const
{
    if (name == options_.fleet.userName && password == options_.password)
        return FleetModel::userId;
    for (const auto id : {FleetModel::noListUserId, FleetModel::emptyListUserId}) {
        std::lock_guard lock(mutex_);
        if (const auto own = model_.nameOf(id); !own.empty() && name == own && password == own)
            return id;
    }
    return std::nullopt;
}

void FleetServer::geocode(const httplib::Request& req, httplib::Response& res)
{
    if (applyFault({"gis_geocode"}, req, res))
        return;
    const auto query = queryOf(req);
    // Missing coords parse as empty text, which gives a discarded value, just as malformed JSON
    // does; both end in error 4 below.
    const auto coords = json::parse(query.count("coords") ? query.at("coords") : std::string(), nullptr, false);
    {
        // Logged before the check, so bad requests appear too, with null for coords that could not
        // be parsed.
        std::lock_guard lock(logMutex_);
        json logged = json::object();
        for (const auto& [key, value] : query)
            logged[key] = value;
        logged["coords"] = coords.is_discarded() ? json() : coords;
        log_.push_back({"gis_geocode", std::move(logged)});
    }
    if (!coords.is_array() || coords.size() > 1000) {
        res.set_content(replyText(error(4)), "application/json");
        return;
    }
    json addresses = json::array();
    for (const auto& c : coords) {
        // A bad entry gets an empty address and is not skipped, so the address at each index still
        // belongs to the point at that index.
        if (!c.is_object() || !c.contains("lat") || !c.contains("lon") || !c["lat"].is_number() ||
            !c["lon"].is_number())
            addresses.push_back("");
        else
            addresses.push_back(model_.addressAt(c["lat"].get<double>(), c["lon"].get<double>()));
    }
    res.set_content(replyText(addresses), "application/json");
}

void FleetServer::renderTile(const httplib::Request& req, httplib::Response& res)
{
    if (applyFault({"gis_render"}, req, res))
        return;
    const auto query = queryOf(req);
    {
        // The lock covers only the session check, so tiles for several connections can be drawn at
        // the same time.
        std::lock_guard lock(mutex_);
        if (!liveSession(query.count("sid") ? query.at("sid") : std::string(), clockLocked())) {
            res.status = 403;
            return;
        }
    }
    const int x = std::stoi(req.matches[1]), y = std::stoi(req.matches[2]), z = 17 - std::stoi(req.matches[3]);
    // A land colour per tile and a darker border, so tile seams and zoom changes are visible.
    const std::uint32_t shade = static_cast<std::uint32_t>((x * 31 + y * 17 + z * 7) % 24);
    Image image(256, 256, (0xE8U - shade) << 24 | (0xEEU - shade / 2) << 16 | (0xDCU - shade) << 8 | 0xFFU);
    // Only the top and left edges are drawn; the neighbouring tiles supply the other two, so seams
    // are one pixel wide.
    image.fillRect(0, 0, 256, 1, 0xB0B8A8FF);
    image.fillRect(0, 0, 1, 256, 0xB0B8A8FF);
    for (int i = 32; i < 256; i += 64)
        image.fillRect(i, 0, i + 2, 256, 0xFFFFFFFF);
    res.set_content(image.png(), "image/png");
}

// Draws the zones that zonesLayer() chose for this session onto a transparent tile, to lie over
// the map tile of the same position.
void FleetServer::zonesTile(const httplib::Request& req, httplib::Response& res)
{
    if (applyFault({"avl_render"}, req, res))
        return;
    const int x = std::stoi(req.matches[1]), y = std::stoi(req.matches[2]), z = 17 - std::stoi(req.matches[3]);
    std::vector<std::pair<std::int64_t, std::int64_t>> zones;
    {
        std::lock_guard lock(mutex_);
        Session* session = liveSession(percentDecode(req.matches[4], false), clockLocked());
        // The range of zooms is checked here, before z is used as an exponent.
        if (!session || z < 0 || z > 22) {
            res.status = 403;
            return;
        }
        // Copied so that drawing can go on without the lock while another request replaces the
        // layer.
        zones = session->layerZones;
    }
    Image image(256, 256, 0);
    // The width of the whole world in pixels at this zoom: 256 at zoom 0, doubling with each
    // level.
    const double scale = 256.0 * std::pow(2.0, z);
    // Web Mercator, relative to this tile's top left corner. At zoom 1 the world is 512 pixels
    // wide, so latitude 0 and longitude 0 fall on pixel 256, 256, which is the corner of tile 1,
    // 1.
    auto project = [&](double lat, double lon) {
        const double px = (lon + 180) / 360 * scale - x * 256.0;
        const double s = std::sin(lat * std::numbers::pi / 180);
        const double py = (0.5 - std::log((1 + s) / (1 - s)) / (4 * std::numbers::pi)) * scale - y * 256.0;
        return std::pair<double, double>(px, py);
    };
    for (const auto& [resource, zoneId] : zones) {
        const auto key = std::to_string(zoneId);
        if (!model_.geofences().contains(key))
            continue;
        const auto& b = model_.geofences()[key]["b"];
        // Pixel rows grow southwards, so the northern edge, max_y, belongs to the top left corner.
        const auto [x0, y0] = project(b["max_y"].get<double>(), b["min_x"].get<double>());
        const auto [x1, y1] = project(b["min_y"].get<double>(), b["max_x"].get<double>());
        // A radius of at least one pixel avoids dividing by zero for zones that shrink to a point
        // at low zooms.
        const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, rx = std::max(1.0, (x1 - x0) / 2),
                     ry = std::max(1.0, (y1 - y0) / 2);
        const bool circle = model_.geofences()[key]["t"] == 3;
        // Clipped to the tile, so a zone much larger than it costs no more than 256 by 256 steps,
        // and one outside it costs none.
        for (int py = std::max(0, static_cast<int>(y0)); py < std::min(256, static_cast<int>(y1) + 1); ++py)
            for (int px = std::max(0, static_cast<int>(x0)); px < std::min(256, static_cast<int>(x1) + 1); ++px) {
                const double dx = (px - cx) / rx, dy = (py - cy) / ry;
                // Type 3 fills the ellipse inside the bounds, and any other type fills the whole
                // bounding box. The last byte of the colour, 0x60, leaves the map visible through
                // it.
                if (!circle || dx * dx + dy * dy <= 1)
                    image.set(px, py, 0x3080E060);
            }
    }
    res.set_content(image.png(), "image/png");
}

void FleetServer::itemImage(const httplib::Request& req, httplib::Response& res)
{
    const auto query = queryOf(req);
    {
        std::lock_guard lock(mutex_);
        if (!liveSession(query.count("sid") ? query.at("sid") : std::string(), clockLocked())) {
            res.status = 403;
            return;
        }
    }
    // The side length comes from "b", 64 by default and held between 16 and 256. Text that is no
    // number reads as 0 and so gives 16.
    const int size = std::clamp(query.count("b") ? std::atoi(query.at("b").c_str()) : 64, 16, 256);
    const auto id = std::stoll(req.matches[1]);
    const std::uint32_t colours[] = {0x1E88E5FF, 0x43A047FF, 0xFB8C00FF, 0x8E24AAFF, 0xE53935FF};
    Image image(size, size, 0);
    // Used both as the radius and as the centre, so a size of 64 gives a disc of radius 31 around
    // pixel 31, 31.
    const double r = size / 2.0 - 1;
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px)
            if ((px - r) * (px - r) + (py - r) * (py - r) <= r * r)
                image.set(px, py, colours[id % 5]);
    res.set_content(image.png(), "image/png");
}

// Returns a copy, so a test can look through it while requests are still being logged.
std::vector<FleetServer::LoggedRequest> FleetServer::requests() const
{
    std::lock_guard lock(logMutex_);
    return log_;
}

// A batch is logged once, under "core/batch", so the calls inside it are found in its params and
// not by their own names.
std::vector<FleetServer::LoggedRequest> FleetServer::requests(const std::string& op) const
{
    std::vector<LoggedRequest> found;
    // Works on the copy from the other overload, so the entries can be moved out without changing
    // the log.
    for (auto& request : requests())
        if (request.op == op)
            found.push_back(std::move(request));
    return found;
}

void FleetServer::clearRequests()
{
    std::lock_guard lock(logMutex_);
    log_.clear();
}

// Reads the map directly and not through liveSession(), so looking does not count as activity or
// extend the session. An unknown id gives an empty map.
std::map<std::int64_t, std::uint64_t> FleetServer::subscribedFlags(const std::string& sid) const
{
    std::lock_guard lock(mutex_);
    auto found = sessions_.find(sid);
    return found == sessions_.end() ? std::map<std::int64_t, std::uint64_t>{} : found->second.flags;
}

std::set<std::int64_t> FleetServer::detectedUnits(const std::string& sid) const
{
    std::lock_guard lock(mutex_);
    std::set<std::int64_t> ids;
    if (auto found = sessions_.find(sid); found != sessions_.end())
        for (const auto& [id, detection] : found->second.detect)
            ids.insert(id);
    return ids;
}

// Adds the routes that let a test in another process steer the server; the constructor calls this
// only if the options ask for it. These routes check no session.
void FleetServer::controlRoutes()
{
    // The handlers below capture this by value because they are stored in the server and outlive
    // this function. Malformed JSON comes back as a discarded value, which fails their checks.
    auto body = [](const httplib::Request& req) { return json::parse(req.body, nullptr, false); };
    notificationRoutes();
    accountRoutes();
    commandRoutes();
    reportRoutes();
    mobileAppRoutes();
    server_->Get("/sim/state", [this](const httplib::Request&, httplib::Response& res) {
        // now() and sessionCount() each take mutex_ for themselves, so the values are not one
        // snapshot if other requests are running.
        json state{{"tm", now()},
                   {"units", model_.unitCount()},
                   {"groups", model_.groupCount()},
                   {"sessions", sessionCount()}};
        res.set_content(state.dump(), "application/json");
    });
    server_->Post("/sim/clock", [this, body](const httplib::Request& req, httplib::Response& res) {
        const auto request = body(req);
        // A negative step is refused, so the clock cannot be turned back through this route.
        if (!request.is_object() || !request.contains("advance") || !request["advance"].is_number() ||
            request["advance"] < 0) {
            res.status = 400;
            return;
        }
        advance(request["advance"].get<double>());
        res.set_content(json{{"tm", now()}}.dump(), "application/json");
    });
    server_->Post("/sim/fault", [this, body](const httplib::Request& req, httplib::Response& res) {
        const auto request = body(req);
        auto kind = faultKindNamed(request.is_object() ? textParam(request, "kind") : std::string());
        if (!kind || textParam(request, "op").empty()) {
            res.status = 400;
            return;
        }
        Fault fault;
        // Either a service name such as "core/search_items", one of the names the other handlers
        // pass to applyFault(), such as "avl_evts" or "login.html", or "*" for all.
        fault.op = textParam(request, "op");
        fault.kind = *kind;
        // The cap of two minutes limits how long one fault can hold a worker. The status below is
        // kept between 400 and 599, so a fail fault is an HTTP error whatever is sent.
        fault.delayMs = static_cast<int>(std::clamp<std::int64_t>(intParam(request, "delayMs", 2000), 0, 120000));
        fault.status = static_cast<int>(std::clamp<std::int64_t>(intParam(request, "status", 500), 400, 599));
        fault.code = static_cast<int>(intParam(request, "code", 5));
        // Without a count the fault stays until it is cleared.
        fault.remaining = static_cast<int>(intParam(request, "count", -1));
        fault.body = textParam(request, "body");
        addFault(fault);
        res.set_content("{}", "application/json");
    });
    // Removes all faults at once; there is no way here to take back a single one.
    server_->Delete("/sim/fault", [this](const httplib::Request&, httplib::Response& res) {
        clearFaults();
        res.set_content("{}", "application/json");
    });
    server_->Post("/sim/expire", [this](const httplib::Request&, httplib::Response& res) {
        expireSessions();
        res.set_content("{}", "application/json");
    });
}

} // namespace fleet::sim
