#pragma once

// What the media tests play: pictures made by gst-launch-1.0 in a scratch folder, as the
// simulated video service makes its own, served over loopback HTTP with byte ranges.
#include <QUrl>

#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

namespace fleet::media {

namespace fs = std::filesystem;

class MediaFolder {
public:
    MediaFolder() : path_(fs::temp_directory_path() / ("fleet-media-" + std::to_string(::getpid())))
    {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~MediaFolder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

    // Runs gst-launch-1.0 with the pipeline in the folder; true when it succeeded.
    bool make(const std::string& pipeline) const
    {
        // An encoder stuck at the end of its stream must not hold the test up.
        const std::string command =
            "cd '" + path_.string() + "' && timeout 120 gst-launch-1.0 -q " + pipeline + " >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

private:
    fs::path path_;
};

// Serves a folder over loopback HTTP, byte ranges included, as the video service does.
class MediaServer {
public:
    explicit MediaServer(const fs::path& folder)
    {
        server_.set_mount_point("/", folder.string());
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::yield();
    }
    ~MediaServer()
    {
        server_.stop();
        thread_.join();
    }
    QUrl url(const char* name) const { return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(port_).arg(name)); }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// One second of a camera's picture, from `second` on, with its number and clock burnt in.
inline std::string camera(int second, int frames = 25)
{
    return "videotestsrc is-live=false pattern=ball num-buffers=" + std::to_string(frames) +
           " timestamp-offset=" + std::to_string(second) +
           "000000000 "
           "! video/x-raw,width=320,height=240,framerate=25/1 "
           "! clockoverlay time-format=%H:%M:%S ! textoverlay text=\"Camera 1\" valignment=top "
           "! x264enc key-int-max=25 tune=zerolatency ! h264parse ";
}

} // namespace fleet::media
