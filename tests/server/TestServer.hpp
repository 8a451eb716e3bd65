#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace httplib {
class Server;
}

namespace fleet::test {

// One part of a multipart body.
struct MultipartPart {
    std::multimap<std::string, std::string> headers; // names in lower case
    std::string name;                                // from Content-Disposition
    std::optional<std::string> filename;             // from Content-Disposition
    std::string body;
};

// Shuts the connection of a server listening on `serverPort` to the client at `clientPort` (both
// on 127.0.0.1, in this process), so that the client reads its end without a reply. A handler
// of httplib has no hold of its socket; this finds it among the process's open ones.
void closeConnectionWithoutReply(int serverPort, int clientPort);

// The parts of a multipart/form-data body, given the request's Content-Type.
std::vector<MultipartPart> parseMultipart(const std::string& body, const std::string& contentType);

// A request as it reached the server.
struct RecordedRequest {
    std::string method;
    std::string path;                         // without the query, decoded
    std::string rawPath;                      // without the query, as sent
    std::string rawQuery;                     // as sent, still encoded
    std::map<std::string, std::string> query; // decoded
    std::multimap<std::string, std::string> headers;
    std::string rawBody;
    std::map<std::string, std::string> form; // decoded, for form bodies
    std::vector<MultipartPart> parts;        // for multipart bodies
    nlohmann::json params;                   // "params" parsed as JSON; null if absent or not JSON

    int remotePort = 0; // the client's side of the connection

    std::string header(const std::string& name) const; // first value, any case of the name
    std::string svc() const;                           // the call's key, see TestServer
};

// What the server answers to one request.
struct ScriptedReply {
    int status = 200;
    std::string body = "{}";
    std::string contentType = "application/json";
    std::chrono::milliseconds delay{0};
    // Sends the headers and closes the connection before the body is complete.
    bool dropConnection = false;
    // Reads the whole request, then closes the connection without a byte of a reply, as a
    // server or a proxy that dies after taking it in.
    bool dropAfterRead = false;
    // Misbehaving servers. A generated body is that many bytes made while sending, so a
    // huge one costs the server no memory; chunked, it declares no length; endless, it
    // never ends. A stalled reply waits until `releaseStalled` or the server's end.
    std::uint64_t generatedBytes = 0;
    bool chunked = false;
    bool endless = false;
    bool stall = false;
    std::string contentEncoding; // sent as it stands, the body already encoded
    std::optional<std::string> location;

    static ScriptedReply json(const nlohmann::json& body, int status = 200);
    static ScriptedReply text(std::string body, int status = 200);
    static ScriptedReply dropped();
    static ScriptedReply droppedAfterRead();
    static ScriptedReply redirect(std::string location, int status = 302);
    static ScriptedReply generated(std::uint64_t bytes, bool chunked);
    static ScriptedReply endlessChunks();
    static ScriptedReply stalled();
    // A small gzip body that decodes to `decodedBytes` zero bytes.
    static ScriptedReply gzipBomb(std::size_t decodedBytes);
};

struct TestServerOptions {
    // PEM files of a server certificate and its key; when set, the server speaks https.
    std::optional<std::string> certificateFile;
    std::optional<std::string> keyFile;
};

// A server on 127.0.0.1 with a port of its own that speaks the platform's wire form:
//   POST /tolvar/ajax.html?sid=…&svc=…   with params=<percent-encoded JSON>, or multipart
//   POST /avl_evts?sid=…                 the event poll
// Replies are scripted per call key: the `svc` for ajax calls, "avl_evts" for the poll, the
// path for any other address (GET or POST).
// A key's replies are served in order and the last one repeats; a key with no script gets
// the fallback (by default 501 with a text naming the key).
class TestServer {
public:
    explicit TestServer(TestServerOptions options = {});
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int port() const { return port_; }
    std::string baseUrl() const; // "http://127.0.0.1:<port>" or "https://…"

    // Lets every stalled reply go on, now and from now on.
    void releaseStalled();

    void script(const std::string& key, std::vector<ScriptedReply> replies);
    void setFallback(std::function<ScriptedReply(const RecordedRequest&)> fallback);

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests(const std::string& key) const;
    // Waits until at least `count` requests arrived; true when they did in time.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    // The same for the requests of one call key.
    bool waitForRequests(const std::string& key, std::size_t count, std::chrono::milliseconds timeout) const;
    void clear();

    static std::string percentDecode(const std::string& text, bool plusIsSpace);

private:
    ScriptedReply replyFor(const RecordedRequest& request);

    void waitWhileStalled();

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    bool tls_ = false;
    std::mutex stallMutex_;
    std::condition_variable stallEnded_;
    bool stallReleased_ = false;

    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<RecordedRequest> requests_;
    std::map<std::string, std::vector<ScriptedReply>> scripts_;
    std::map<std::string, std::size_t> served_;
    std::function<ScriptedReply(const RecordedRequest&)> fallback_;
};

} // namespace fleet::test
