#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace fleet::sim {

// The cameras' pictures of the simulated video service, made by gst-launch-1.0 in a folder of
// their own: for each of four cameras four 1-second H.264 segments (MPEG-TS) and an 8-second
// MP4, 320×240, with the camera's number and a clock burnt in; a saved clip is encoded on
// request to its length. One worker thread makes them, so no request waits for an encoder;
// what is not made yet (or cannot be, without GStreamer) is not there.
class VideoMedia {
public:
    static constexpr int cameras = 4;
    static constexpr int segments = 4;
    static constexpr int fileSeconds = 8;
    static constexpr int longestClip = 30;

    VideoMedia();
    ~VideoMedia();
    VideoMedia(const VideoMedia&) = delete;
    VideoMedia& operator=(const VideoMedia&) = delete;

    // The picture a channel shows: channels beyond the fourth repeat the first four.
    static int cameraOf(int channel);
    static std::string segmentName(int camera, int index);
    static std::string fileName(int camera);

    // Whether every camera's segments and file are made.
    bool ready() const;
    // A made file's bytes; none for a name that was not made (so no name reaches outside).
    std::optional<std::string> read(const std::string& name) const;
    // Encodes `seconds` (1 to longestClip) of the camera into `name`.
    void encodeClip(const std::string& name, int camera, int seconds);

private:
    bool make(const std::string& pipeline) const;
    void run();

    std::filesystem::path folder_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    std::set<std::string> made_;
    bool ready_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace fleet::sim
