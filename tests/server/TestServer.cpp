#include "TestServer.hpp"

#include "FormEncoding.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <httplib.h>
#include <zlib.h>

namespace fleet::test {

namespace {

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Reads `name="value"` out of a Content-Disposition header, undoing backslash escapes.
std::optional<std::string> dispositionValue(const std::string& header, const std::string& name)
{
    const std::string marker = name + "=\"";
    std::size_t at = 0;
    while ((at = header.find(marker, at)) != std::string::npos) {
        if (at == 0 || header[at - 1] == ' ' || header[at - 1] == ';')
            break;
        at += marker.size();
    }
    if (at == std::string::npos)
        return std::nullopt;
    std::string value;
    for (std::size_t i = at + marker.size(); i < header.size(); ++i) {
        if (header[i] == '\\' && i + 1 < header.size())
            value += header[++i];
        else if (header[i] == '"')
            return value;
        else
            value += header[i];
    }
    return std::nullopt;
}

} // namespace

std::vector<MultipartPart> parseMultipart(const std::string& body, const std::string& contentType)
{
    std::vector<MultipartPart> parts;
    auto at = contentType.find("boundary=");
    if (at == std::string::npos)
        return parts;
    std::string boundary = contentType.substr(at + 9);
    if (auto semicolon = boundary.find(';'); semicolon != std::string::npos)
        boundary.resize(semicolon);
    if (boundary.size() >= 2 && boundary.front() == '"' && boundary.back() == '"')
        boundary = boundary.substr(1, boundary.size() - 2);
    const std::string delimiter = "--" + boundary;
    std::size_t position = body.find(delimiter);
    while (position != std::string::npos) {
        position += delimiter.size();
        if (body.compare(position, 2, "--") == 0)
            break;
        if (body.compare(position, 2, "\r\n") == 0)
            position += 2;
        auto headersEnd = body.find("\r\n\r\n", position);
        auto next = body.find("\r\n" + delimiter, position);
        if (headersEnd == std::string::npos || next == std::string::npos || headersEnd > next)
            break;
        MultipartPart part;
        std::size_t line = position;
        while (line < headersEnd) {
            auto lineEnd = body.find("\r\n", line);
            if (lineEnd == std::string::npos || lineEnd > headersEnd)
                lineEnd = headersEnd;
            auto text = body.substr(line, lineEnd - line);
            if (auto colon = text.find(':'); colon != std::string::npos) {
                auto value = text.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                part.headers.emplace(lower(text.substr(0, colon)), value);
            }
            line = lineEnd + 2;
        }
        if (auto it = part.headers.find("content-disposition"); it != part.headers.end()) {
            part.name = dispositionValue(it->second, "name").value_or("");
            part.filename = dispositionValue(it->second, "filename");
        }
        part.body = body.substr(headersEnd + 4, next - headersEnd - 4);
        parts.push_back(std::move(part));
        position = next + 2;
        position = body.find(delimiter, position);
    }
    return parts;
}

std::string RecordedRequest::header(const std::string& name) const
{
    const auto wanted = lower(name);
    for (const auto& [key, value] : headers)
        if (lower(key) == wanted)
            return value;
    return {};
}

std::string RecordedRequest::svc() const
{
    if (path == "/avl_evts")
        return "avl_evts";
    auto it = query.find("svc");
    if (it != query.end())
        return it->second;
    return path == "/tolvar/ajax.html" ? std::string() : path;
}

ScriptedReply ScriptedReply::json(const nlohmann::json& body, int status)
{
    ScriptedReply reply;
    reply.body = body.dump();
    reply.status = status;
    return reply;
}

ScriptedReply ScriptedReply::text(std::string body, int status)
{
    ScriptedReply reply;
    reply.body = std::move(body);
    reply.contentType = "text/plain";
    reply.status = status;
    return reply;
}

ScriptedReply ScriptedReply::dropped()
{
    ScriptedReply reply;
    reply.dropConnection = true;
    return reply;
}

ScriptedReply ScriptedReply::droppedAfterRead()
{
    ScriptedReply reply;
    reply.dropAfterRead = true;
    return reply;
}

void closeConnectionWithoutReply(int serverPort, int clientPort)
{
    const auto portOf = [](int fd, bool peer) -> int {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        auto* raw = reinterpret_cast<sockaddr*>(&address);
        if ((peer ? getpeername(fd, raw, &length) : getsockname(fd, raw, &length)) != 0)
            return -1;
        if (address.ss_family == AF_INET)
            return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
        if (address.ss_family == AF_INET6)
            return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
        return -1;
    };
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (const std::exception&) {
            continue;
        }
        // Shut, not closed: the server still owns the descriptor and closes it itself.
        if (portOf(fd, false) == serverPort && portOf(fd, true) == clientPort)
            ::shutdown(fd, SHUT_RDWR);
    }
}

ScriptedReply ScriptedReply::redirect(std::string location, int status)
{
    ScriptedReply reply = text("moved", status);
    reply.location = std::move(location);
    return reply;
}

ScriptedReply ScriptedReply::generated(std::uint64_t bytes, bool chunked)
{
    ScriptedReply reply;
    reply.contentType = "application/octet-stream";
    reply.generatedBytes = bytes;
    reply.chunked = chunked;
    return reply;
}

ScriptedReply ScriptedReply::endlessChunks()
{
    ScriptedReply reply = generated(0, true);
    reply.endless = true;
    return reply;
}

ScriptedReply ScriptedReply::stalled()
{
    ScriptedReply reply;
    reply.stall = true;
    return reply;
}

ScriptedReply ScriptedReply::gzipBomb(std::size_t decodedBytes)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib");
    const std::vector<unsigned char> zeros(1 << 20, 0);
    std::string compressed;
    std::vector<unsigned char> out(1 << 16);
    std::size_t left = decodedBytes;
    int flush = Z_NO_FLUSH;
    do {
        const std::size_t piece = std::min(left, zeros.size());
        left -= piece;
        stream.next_in = const_cast<unsigned char*>(zeros.data());
        stream.avail_in = static_cast<uInt>(piece);
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, flush);
            compressed.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    ScriptedReply reply;
    reply.body = std::move(compressed);
    reply.contentType = "application/octet-stream";
    reply.contentEncoding = "gzip";
    return reply;
}

std::string TestServer::percentDecode(const std::string& text, bool plusIsSpace)
{
    return test::percentDecode(text, plusIsSpace);
}

TestServer::TestServer(TestServerOptions options)
{
    if (options.certificateFile && options.keyFile) {
        server_ = std::make_unique<httplib::SSLServer>(options.certificateFile->c_str(), options.keyFile->c_str());
        tls_ = true;
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    // Without these a kept-alive request costs tens of milliseconds and parallel clients
    // queue behind the default eight workers.
    server_->set_tcp_nodelay(true);
    server_->set_keep_alive_timeout(1);
    // A connection serves many requests, as a web server's does, not httplib's five.
    server_->set_keep_alive_max_count(100);
    server_->new_task_queue = [] { return new httplib::ThreadPool(32); };

    auto handler = [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        RecordedRequest recorded;
        recorded.method = req.method;
        recorded.path = req.path;
        recorded.rawPath = req.target.substr(0, req.target.find('?'));
        recorded.remotePort = req.remote_port;
        for (const auto& [key, value] : req.headers)
            recorded.headers.emplace(key, value);
        // The raw target keeps the query as it was sent.
        if (auto question = req.target.find('?'); question != std::string::npos)
            recorded.rawQuery = req.target.substr(question + 1);
        recorded.query = parseFormPairs(recorded.rawQuery, false);
        const auto contentType = req.get_header_value("Content-Type");
        // httplib hands a multipart body only to its own part parser, which loses the raw part
        // headers that tests check. The request object is the server's own, not const, so the
        // type is hidden from the reader and the body arrives as sent.
        auto& mutableRequest = const_cast<httplib::Request&>(req);
        mutableRequest.headers.erase("Content-Type");
        mutableRequest.headers.emplace("Content-Type", "application/octet-stream");
        reader([&](const char* data, std::size_t length) {
            recorded.rawBody.append(data, length);
            return true;
        });
        mutableRequest.headers.erase("Content-Type");
        mutableRequest.headers.emplace("Content-Type", contentType);
        if (contentType.rfind("multipart/form-data", 0) == 0) {
            recorded.parts = parseMultipart(recorded.rawBody, contentType);
            for (const auto& part : recorded.parts)
                if (part.name == "params")
                    recorded.params = nlohmann::json::parse(part.body, nullptr, false);
        } else {
            recorded.form = parseFormPairs(recorded.rawBody, true);
            if (auto it = recorded.form.find("params"); it != recorded.form.end())
                recorded.params = nlohmann::json::parse(it->second, nullptr, false);
        }
        if (recorded.params.is_discarded())
            recorded.params = nullptr;

        ScriptedReply reply = replyFor(recorded);
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(recorded);
        }
        arrived_.notify_all();

        if (reply.delay.count() > 0)
            std::this_thread::sleep_for(reply.delay);
        if (reply.stall)
            waitWhileStalled();
        if (reply.dropAfterRead) {
            closeConnectionWithoutReply(port_, req.remote_port);
            return;
        }
        res.status = reply.status;
        if (reply.location)
            res.set_header("Location", *reply.location);
        if (!reply.contentEncoding.empty())
            res.set_header("Content-Encoding", reply.contentEncoding);
        static const std::string piece(64 * 1024, 'x');
        if (reply.endless) {
            res.set_chunked_content_provider(reply.contentType, [](std::size_t, httplib::DataSink& sink) {
                return sink.write(piece.data(), piece.size());
            });
            return;
        }
        if (reply.generatedBytes > 0) {
            const auto total = reply.generatedBytes;
            if (reply.chunked) {
                res.set_chunked_content_provider(
                    reply.contentType, [total](std::size_t offset, httplib::DataSink& sink) {
                        if (offset >= total) {
                            sink.done();
                            return true;
                        }
                        return sink.write(piece.data(), std::min<std::uint64_t>(piece.size(), total - offset));
                    });
            } else {
                res.set_content_provider(total, reply.contentType,
                                         [](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                             return sink.write(piece.data(), std::min(piece.size(), length));
                                         });
            }
            return;
        }
        if (reply.dropConnection) {
            res.set_content_provider(1024, "application/json",
                                     [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
            return;
        }
        res.set_content(reply.body, reply.contentType.c_str());
    };
    server_->Post(R"(/.*)", handler);
    server_->Get(R"(/.*)", [handler](const httplib::Request& req, httplib::Response& res) {
        const httplib::ContentReader noBody(
            [](httplib::ContentReceiver) { return true; },
            [](httplib::MultipartContentHeader, httplib::ContentReceiver) { return true; });
        handler(req, res, noBody);
    });

    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        throw std::runtime_error("the test server could not bind to 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Ready once the listening loop runs.
    while (!server_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestServer::~TestServer()
{
    releaseStalled();
    server_->stop();
    if (thread_.joinable())
        thread_.join();
}

std::string TestServer::baseUrl() const
{
    return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_);
}

void TestServer::releaseStalled()
{
    {
        std::lock_guard lock(stallMutex_);
        stallReleased_ = true;
    }
    stallEnded_.notify_all();
}

void TestServer::waitWhileStalled()
{
    std::unique_lock lock(stallMutex_);
    stallEnded_.wait(lock, [this] { return stallReleased_; });
}

void TestServer::script(const std::string& key, std::vector<ScriptedReply> replies)
{
    std::lock_guard lock(mutex_);
    scripts_[key] = std::move(replies);
    served_[key] = 0;
}

void TestServer::setFallback(std::function<ScriptedReply(const RecordedRequest&)> fallback)
{
    std::lock_guard lock(mutex_);
    fallback_ = std::move(fallback);
}

ScriptedReply TestServer::replyFor(const RecordedRequest& request)
{
    std::function<ScriptedReply(const RecordedRequest&)> fallback;
    {
        std::lock_guard lock(mutex_);
        const auto key = request.svc();
        if (auto it = scripts_.find(key); it != scripts_.end() && !it->second.empty()) {
            auto& index = served_[key];
            auto reply = it->second[std::min(index, it->second.size() - 1)];
            ++index;
            return reply;
        }
        fallback = fallback_;
    }
    if (fallback)
        return fallback(request);
    return ScriptedReply::text("no reply scripted for \"" + request.svc() + "\"", 501);
}

std::vector<RecordedRequest> TestServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<RecordedRequest> TestServer::requests(const std::string& key) const
{
    std::lock_guard lock(mutex_);
    std::vector<RecordedRequest> found;
    for (const auto& request : requests_)
        if (request.svc() == key)
            found.push_back(request);
    return found;
}

bool TestServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

bool TestServer::waitForRequests(const std::string& key, std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] {
        return static_cast<std::size_t>(
                   std::count_if(requests_.begin(), requests_.end(),
                                 [&](const RecordedRequest& request) { return request.svc() == key; })) >= count;
    });
}

void TestServer::clear()
{
    std::lock_guard lock(mutex_);
    requests_.clear();
    for (auto& [key, index] : served_)
        index = 0;
}

} // namespace fleet::test
