#include "FleetVideoMedia.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace fleet::sim {
namespace {

// `frames` frames (25 a second) of a camera from `second` on, its number and the clock burnt in,
// encoded as H.264.
std::string cameraPicture(int camera, int second, int frames)
{
    static const char* patterns[] = {"ball", "smpte", "snow", "circular"};
    return "videotestsrc is-live=false pattern=" + std::string(patterns[(camera - 1) % 4]) +
           " num-buffers=" + std::to_string(frames) + " timestamp-offset=" + std::to_string(second) +
           "000000000 ! video/x-raw,width=320,height=240,framerate=25/1 "
           "! clockoverlay time-format=%H:%M:%S ! textoverlay text=\"Camera " +
           std::to_string(camera) + "\" valignment=top ! x264enc key-int-max=25 tune=zerolatency ! h264parse ";
}

} // namespace

VideoMedia::VideoMedia()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "fleet-sim-media-XXXXXX").string();
    if (::mkdtemp(pattern.data()))
        folder_ = pattern;
    worker_ = std::thread([this] { run(); });
    std::lock_guard lock(mutex_);
    jobs_.push_back([this] {
        // Each segment is encoded on its own: the HLS sink of this GStreamer can stall at the end
        // of its stream.
        for (int camera = 1; camera <= cameras; ++camera) {
            for (int index = 0; index < segments; ++index)
                if (make(cameraPicture(camera, index, 25) +
                         "! mpegtsmux ! filesink location=" + segmentName(camera, index))) {
                    std::lock_guard lock(mutex_);
                    made_.insert(segmentName(camera, index));
                }
            if (make(cameraPicture(camera, 0, 25 * fileSeconds) + "! mp4mux ! filesink location=" + fileName(camera))) {
                std::lock_guard lock(mutex_);
                made_.insert(fileName(camera));
            }
        }
        std::lock_guard lock(mutex_);
        ready_ = made_.size() == static_cast<std::size_t>(cameras * (segments + 1));
    });
    changed_.notify_all();
}

VideoMedia::~VideoMedia()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    changed_.notify_all();
    if (worker_.joinable())
        worker_.join();
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

int VideoMedia::cameraOf(int channel)
{
    return (std::max(channel, 1) - 1) % cameras + 1;
}

std::string VideoMedia::segmentName(int camera, int index)
{
    return "cam" + std::to_string(camera) + "-seg" + std::to_string(index) + ".ts";
}

std::string VideoMedia::fileName(int camera)
{
    return "cam" + std::to_string(camera) + ".mp4";
}

bool VideoMedia::ready() const
{
    std::lock_guard lock(mutex_);
    return ready_;
}

std::optional<std::string> VideoMedia::read(const std::string& name) const
{
    {
        std::lock_guard lock(mutex_);
        if (!made_.count(name))
            return std::nullopt;
    }
    std::ifstream in(folder_ / name, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void VideoMedia::encodeClip(const std::string& name, int camera, int seconds)
{
    seconds = std::clamp(seconds, 1, longestClip);
    camera = cameraOf(camera);
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back([this, name, camera, seconds] {
            if (make(cameraPicture(camera, 0, 25 * seconds) + "! mp4mux ! filesink location=" + name)) {
                std::lock_guard lock(mutex_);
                made_.insert(name);
            }
        });
    }
    changed_.notify_all();
}

bool VideoMedia::make(const std::string& pipeline) const
{
    if (folder_.empty())
        return false;
    // The names are the server's own (digits and letters), never a client's. The shell gives way
    // to the encoder with no output of the server's: an encoder still running when the server is
    // stopped holds no pipe of whoever started the server (a test runner waits for those).
    const std::string command = "cd '" + folder_.string() + "' && exec timeout 120 gst-launch-1.0 -q " + pipeline +
                                " </dev/null >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

void VideoMedia::run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

} // namespace fleet::sim
