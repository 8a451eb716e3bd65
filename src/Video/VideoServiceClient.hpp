#pragma once

#include "Base/Result.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/HttpClient.hpp"
#include "Video/VideoRecords.hpp"
#include "Video/VideoRoutes.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class VideoTokenSource;

struct VideoServiceError {
    enum class Kind {
        noToken,       // no video token could be had
        badName,       // a stream id or file name that would change the path
        transport,     // the call failed; `transport` says how
        answer,        // the answer could not be read; `answer` says how
        noStream,      // the service started no stream
        noLocation,    // a redirecting link answered without "Location"
        unsafeAddress, // a stream address neither https nor on the service's own host
        gaveUp,        // the stream did not become playable in time
        cancelled,     // the client went away first
    };
    Kind kind;
    std::optional<HttpError> transport;
    std::optional<VideoAnswerError> answer;

    static VideoServiceError of(Kind kind) { return {kind, std::nullopt, std::nullopt}; }
    std::string logDescription() const;
};

// A stream the player can open.
struct PlayableStream {
    std::string streamId;
    std::string address;
    friend bool operator==(const PlayableStream&, const PlayableStream&) = default;
};

struct VideoClientTimings {
    std::chrono::milliseconds retryDelay{1000};     // between the queries of a stream not ready yet
    std::chrono::milliseconds resolveLimit{30'000}; // a stream not playable by then is given up
};

// The client of the video service. Every operation waits for the sign-in's video token,
// sends its route, and on a 401 or 403 drops that token, fetches one anew and sends once more.
// A stream start then asks for the stream by id until its link is a playlist (played under
// the service's address) or "redirect_me" (resolved to its "Location" without following), at
// most `resolveLimit`. Every operation completes exactly once, also when the client is gone
// first (`cancelled`).
//
// Threads: any caller; completions run on `workQueue`, where answers are also decoded. The
// token and answer bodies are never logged (bodies at debug level in debug builds only).
class VideoServiceClient : public std::enable_shared_from_this<VideoServiceClient> {
public:
    template <class T>
    using Completion = std::function<void(const Result<T, VideoServiceError>&)>;

    VideoServiceClient(std::shared_ptr<HttpClient> http, VideoServiceAddresses addresses,
                       std::shared_ptr<VideoTokenSource> token, std::shared_ptr<DispatchQueue> workQueue,
                       VideoClientTimings timings = {});

    // `channel`: the camera's channel number ("cha_n").
    void streamFromDevice(std::int64_t unitId, int channel, Completion<PlayableStream> completion);
    void playbackFromDevice(std::int64_t unitId, int channel, double time, Completion<PlayableStream> completion);
    // The first stream of the answer (its link as the service gives it), none when it lists none.
    void savePlayback(const videoRoute::SavePlayback& clip, Completion<std::optional<VideoStream>> completion);
    void files(std::int64_t unitId, double startTime, double endTime, Completion<std::vector<VideoFile>> completion);
    // True when the service deleted it: its answer names no file it kept ("not found").
    void deleteFile(std::int64_t unitId, const std::string& fileName, Completion<bool> completion);

    const VideoServiceAddresses& addresses() const { return addresses_; }

private:
    using Answer = Result<HttpResponse, VideoServiceError>;
    void send(VideoStreamRoute route, std::function<void(const Answer&)> done, bool retried = false);
    void startStream(VideoStreamRoute route, std::int64_t unitId, Completion<PlayableStream> completion);
    void askStream(std::string id, std::int64_t unitId, std::chrono::steady_clock::time_point deadline,
                   Completion<PlayableStream> completion);
    void resolveRedirect(std::string id, const std::string& url, Completion<PlayableStream> completion);

    const std::shared_ptr<HttpClient> http_;
    const VideoServiceAddresses addresses_;
    const std::shared_ptr<VideoTokenSource> token_;
    const std::shared_ptr<DispatchQueue> workQueue_;
    const VideoClientTimings timings_;
};

} // namespace fleet
