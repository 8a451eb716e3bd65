/*
 * Gives tests a real HTTP server that answers from a thread of its own. Each GET is stored first
 * and then answered, so a test can poll requests() while a responder is still holding its reply.
 * One mutex guards the recorded requests and the responder, which the test and the server's
 * threads share.
 */
#pragma once

#include <httplib.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fleet::test {

// A tile server on 127.0.0.1: every GET is recorded and answered by `respond` (status and
// body), by default with the tile's path as the body.
class TileTestServer {
public:
    struct Request {
        std::string path;   // decoded
        std::string target; // as sent: path and query, still encoded
        std::string query;
        std::string userAgent;
    };
    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "image/png";
    };
    using Responder = std::function<Reply(const Request&)>;

    TileTestServer()
    {
        server_.set_tcp_nodelay(true);
        // The pattern matches any path, so a wrongly built address is recorded and answered too,
        // and not lost as a 404.
        server_.Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
            std::string query;
            // Rebuilt from decoded parameters, so a %2B reads as a plus sign here; target keeps
            // the encoded form.
            for (const auto& [name, value] : request.params)
                query += (query.empty() ? "" : "&") + name + "=" + value;
            Request recorded{request.path, request.target, query, request.get_header_value("User-Agent")};
            // The responder is copied under the lock but called outside it. Some responders block
            // until the test releases them, and requests() would hang meanwhile if the lock were
            // held.
            Responder responder;
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(recorded);
                responder = responder_;
            }
            Reply reply = responder ? responder(recorded) : Reply{200, recorded.path};
            response.status = reply.status;
            response.set_content(reply.body, reply.contentType.c_str());
        });
        // Binding before the thread starts makes the port known, and the loop below waits until
        // the server is running.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::yield();
    }
    ~TileTestServer()
    {
        server_.stop();
        // A thread that is still joinable when destroyed ends the program, so stop() has to make
        // the listening call return first.
        thread_.join();
    }

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void setResponder(Responder responder)
    {
        std::lock_guard lock(mutex_);
        responder_ = std::move(responder);
    }
    std::vector<Request> requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    Responder responder_;
};

} // namespace fleet::test
