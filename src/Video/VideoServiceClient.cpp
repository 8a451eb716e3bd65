/*
 * Runs the video service's calls and turns their outcomes into typed results. All calls but the
 * redirect lookup go through `send`, which fetches a token, sends the request, repeats it once
 * after a refused token and hands the raw answer to the caller's reader. Starting a stream chains
 * up to three steps: the start, questions by stream id until a usable link appears or the deadline
 * passes, and, for some links, the redirect lookup. Pending callbacks hold the client weakly and
 * the work queue strongly, so a completion can still run after the client is gone, with
 * `cancelled` where the client would be needed.
 */
#include "Video/VideoServiceClient.hpp"

#include "Video/VideoToken.hpp"

#include <spdlog/spdlog.h>

namespace fleet {
namespace {

using Kind = VideoServiceError::Kind;

template <class T>
Result<T, VideoServiceError> failed(Kind kind)
{
    return Result<T, VideoServiceError>::failure(VideoServiceError::of(kind));
}

template <class T>
Result<T, VideoServiceError> unreadable(VideoAnswerError error)
{
    return Result<T, VideoServiceError>::failure({Kind::answer, std::nullopt, error});
}

// The names stand in the order of the alternatives of `VideoStreamRoute`: index 4 is `Files`,
// "files". A route added or moved there needs the same change here, or the index picks a wrong
// name or runs past the array.
const char* routeName(const VideoStreamRoute& route)
{
    static constexpr const char* names[] = {"stream start", "stream", "playback start",
                                            "clip save",    "files",  "file delete"};
    return names[route.index()];
}

bool isRefused(long status)
{
    return status == 401 || status == 403;
}

} // namespace

std::string VideoServiceError::logDescription() const
{
    switch (kind) {
    case Kind::noToken:
        return "no video token";
    case Kind::badName:
        return "a name that would change the path";
    case Kind::transport:
        return transport ? std::string(httpErrorKindName(transport->kind)) + " (" + transport->message + ")"
                         : "the call failed";
    case Kind::answer:
        return answer == VideoAnswerError::notJson ? "the answer is not JSON" : "the answer has another shape";
    case Kind::noStream:
        return "no stream was started";
    case Kind::noLocation:
        return "the redirect names no address";
    case Kind::unsafeAddress:
        return "the stream's address is not trusted";
    case Kind::gaveUp:
        return "the stream did not become playable in time";
    case Kind::cancelled:
        return "cancelled";
    }
    return "unknown";
}

// The client must be owned by a `shared_ptr`: without one `weak_from_this` is empty and calls end
// as `cancelled`.
VideoServiceClient::VideoServiceClient(std::shared_ptr<HttpClient> http, VideoServiceAddresses addresses,
                                       std::shared_ptr<VideoTokenSource> token,
                                       std::shared_ptr<DispatchQueue> workQueue, VideoClientTimings timings)
    : http_(std::move(http)), addresses_(std::move(addresses)), token_(std::move(token)),
      workQueue_(std::move(workQueue)), timings_(timings)
{
}

// An `Answer` is a success whatever HTTP status arrived; a missing token, a bad name, a failed
// transport or a vanished client make it an error. The callers judge the body by reading it, so an
// answer refused a second time reaches them as a body too.
void VideoServiceClient::send(VideoStreamRoute route, std::function<void(const Answer&)> done, bool retried)
{
    std::weak_ptr<VideoServiceClient> weak = weak_from_this();
    auto queue = workQueue_;
    token_->withToken([weak, queue, route = std::move(route), done = std::move(done),
                       retried](const std::optional<std::string>& token) {
        // Outcomes known before anything is sent take the queue too, so `done` runs there
        // whichever way the call ends.
        const auto finish = [queue, done](Answer answer) { queue->async([done, answer] { done(answer); }); };
        auto self = weak.lock();
        if (!self)
            return finish(failed<HttpResponse>(Kind::cancelled));
        if (!token)
            return finish(failed<HttpResponse>(Kind::noToken));
        // An empty token ends as `noToken`, like an absent one. Nothing has been sent when this
        // fails.
        auto request = makeVideoRequest(route, self->addresses_, *token);
        if (!request.isSuccess())
            return finish(
                failed<HttpResponse>(request.error() == VideoRequestRefusal::noToken ? Kind::noToken : Kind::badName));
        // The token is copied into the callback so that a refusal names the one this request
        // carried, even if the source has handed out another since.
        self->http_->send(
            std::move(request.value()), [weak, queue, route, done, retried, token = *token, finish](HttpResult result) {
                queue->async([weak, route, done, retried, token, finish, result = std::move(result)] {
                    if (const auto* failure = result.errorIf()) {
                        spdlog::debug("video {} failed: {}", routeName(route), httpErrorKindName(failure->kind));
                        return done(Answer::failure({Kind::transport, *failure, std::nullopt}));
                    }
                    const auto& response = result.value();
                    spdlog::debug("video {} answered HTTP {}", routeName(route), response.status);
#ifndef NDEBUG
                    spdlog::debug("video {} answer: {}", routeName(route), response.body);
#endif
                    // At most two sendings: a 401 with `retried` false gives the token up and
                    // sends again with true, and a second 401 skips this branch.
                    if (isRefused(response.status) && !retried) {
                        auto self = weak.lock();
                        if (!self)
                            return done(failed<HttpResponse>(Kind::cancelled));
                        // An expired or revoked token: once with a new one.
                        self->token_->refuse(token);
                        return self->send(route, done, true);
                    }
                    done(Answer::success(response));
                });
            });
    });
}

void VideoServiceClient::streamFromDevice(std::int64_t unitId, int channel, Completion<PlayableStream> completion)
{
    startStream(videoRoute::StreamFromDevice{unitId, channel}, unitId, std::move(completion));
}

void VideoServiceClient::playbackFromDevice(std::int64_t unitId, int channel, double time,
                                            Completion<PlayableStream> completion)
{
    startStream(videoRoute::PlaybackFromDevice{unitId, channel, time}, unitId, std::move(completion));
}

void VideoServiceClient::startStream(VideoStreamRoute route, std::int64_t unitId, Completion<PlayableStream> completion)
{
    // Taken before the start is sent, so the time the start itself needs counts against
    // `resolveLimit` as well.
    const auto deadline = std::chrono::steady_clock::now() + timings_.resolveLimit;
    std::weak_ptr<VideoServiceClient> weak = weak_from_this();
    send(std::move(route), [weak, unitId, deadline, completion = std::move(completion)](const Answer& answer) {
        if (!answer.isSuccess())
            return completion(Result<PlayableStream, VideoServiceError>::failure(answer.error()));
        const auto streams = readVideoStreams(answer.value().body);
        if (!streams.isSuccess())
            return completion(unreadable<PlayableStream>(streams.error()));
        // After a start an empty list is final; in `askStream` the same list means wait.
        if (streams.value().empty())
            return completion(failed<PlayableStream>(Kind::noStream));
        auto self = weak.lock();
        if (!self)
            return completion(failed<PlayableStream>(Kind::cancelled));
        // Only the first stream's id is used; its link is left aside, as `askStream` asks for it
        // anew.
        self->askStream(streams.value().front().streamId, unitId, deadline, completion);
    });
}

// One round of the polling. The deadline is passed on unchanged from round to round, and the next
// round starts from the queue's timer, so rounds do not nest on the stack.
void VideoServiceClient::askStream(std::string id, std::int64_t unitId, std::chrono::steady_clock::time_point deadline,
                                   Completion<PlayableStream> completion)
{
    std::weak_ptr<VideoServiceClient> weak = weak_from_this();
    send(videoRoute::StreamById{id, unitId}, [weak, id, unitId, deadline,
                                              completion = std::move(completion)](const Answer& answer) {
        if (!answer.isSuccess())
            return completion(Result<PlayableStream, VideoServiceError>::failure(answer.error()));
        const auto streams = readVideoStreams(answer.value().body);
        if (!streams.isSuccess())
            return completion(unreadable<PlayableStream>(streams.error()));
        auto self = weak.lock();
        if (!self)
            return completion(failed<PlayableStream>(Kind::cancelled));
        // An empty list, or a link with neither mark, falls through to the wait below.
        if (!streams.value().empty()) {
            const auto& stream = streams.value().front();
            // The playlist mark wins: a link holding both ".m3u8" and "redirect_me" is handed over
            // without a lookup.
            const bool playlist = stream.streamLink.find(".m3u8") != std::string::npos;
            if (playlist || stream.streamLink.find("redirect_me") != std::string::npos) {
                // Checked before either use, since the address is handed to the caller for playing
                // or receives the token. From here on the id is the one in this answer, not the
                // one asked for.
                const auto address = videoStreamAddress(self->addresses_, unitId, stream.streamId, stream.streamLink);
                if (!address || !isPlayableStreamAddress(*address, self->addresses_))
                    return completion(failed<PlayableStream>(Kind::unsafeAddress));
                if (playlist)
                    return completion(Result<PlayableStream, VideoServiceError>::success({stream.streamId, *address}));
                return self->resolveRedirect(stream.streamId, *address, completion);
            }
        }
        // Not ready yet: the device is still connecting.
        if (std::chrono::steady_clock::now() + self->timings_.retryDelay > deadline)
            return completion(failed<PlayableStream>(Kind::gaveUp));
        // Reached only when the next round can start by the deadline. With a limit of 30 s and a
        // delay of 2 s, an answer 27 s in leaves room (29), while one at 28.5 s (30.5) has given
        // up above without waiting. The deadline bounds the start of a round, not its end: a
        // request sent just before it may still finish later.
        self->workQueue_->asyncAfter(self->timings_.retryDelay, [weak, id, unitId, deadline, completion] {
            auto self = weak.lock();
            if (!self)
                return completion(failed<PlayableStream>(Kind::cancelled));
            self->askStream(id, unitId, deadline, completion);
        });
    });
}

// Kept apart from `send` because this request must not follow redirects: the "Location" is the
// result, and the answer is judged by that header alone.
void VideoServiceClient::resolveRedirect(std::string id, const std::string& url, Completion<PlayableStream> completion)
{
    std::weak_ptr<VideoServiceClient> weak = weak_from_this();
    auto queue = workQueue_;
    token_->withToken([weak, queue, id = std::move(id), url,
                       completion = std::move(completion)](const std::optional<std::string>& token) {
        auto self = weak.lock();
        if (!self || !token) {
            // The client's absence is named first: without it the call is `cancelled`, even when
            // the token is missing as well.
            const auto kind = self ? Kind::noToken : Kind::cancelled;
            return queue->async([completion, kind] { completion(failed<PlayableStream>(kind)); });
        }
        auto request = makeVideoRedirectRequest(url, *token);
        if (!request.isSuccess())
            return queue->async([completion] { completion(failed<PlayableStream>(Kind::noToken)); });
        self->http_->send(std::move(request.value()), [weak, queue, id, completion](HttpResult result) {
            queue->async([weak, id, completion, result = std::move(result)] {
                if (const auto* failure = result.errorIf())
                    return completion(
                        Result<PlayableStream, VideoServiceError>::failure({Kind::transport, *failure, std::nullopt}));
                const auto location = result.value().header("Location");
                if (!location || location->empty())
                    return completion(failed<PlayableStream>(Kind::noLocation));
                auto self = weak.lock();
                if (!self)
                    return completion(failed<PlayableStream>(Kind::cancelled));
                // The redirect may lead to another host, so the rule already applied to the built
                // address is applied again to this one.
                if (!isPlayableStreamAddress(*location, self->addresses_))
                    return completion(failed<PlayableStream>(Kind::unsafeAddress));
                completion(Result<PlayableStream, VideoServiceError>::success({id, *location}));
            });
        });
    });
}

void VideoServiceClient::savePlayback(const videoRoute::SavePlayback& clip,
                                      Completion<std::optional<VideoStream>> completion)
{
    send(clip, [completion = std::move(completion)](const Answer& answer) {
        using Saved = Result<std::optional<VideoStream>, VideoServiceError>;
        if (!answer.isSuccess())
            return completion(Saved::failure(answer.error()));
        const auto streams = readVideoStreams(answer.value().body);
        if (!streams.isSuccess())
            return completion(unreadable<std::optional<VideoStream>>(streams.error()));
        // A save answered without a stream is a success holding nothing; of several streams the
        // first is handed on.
        completion(Saved::success(streams.value().empty() ? std::nullopt : std::optional(streams.value().front())));
    });
}

void VideoServiceClient::files(std::int64_t unitId, double startTime, double endTime,
                               Completion<std::vector<VideoFile>> completion)
{
    // The records arrive one per tag, so one file can appear several times; thinning them is left
    // to the caller.
    send(videoRoute::Files{unitId, startTime, endTime}, [completion = std::move(completion)](const Answer& answer) {
        using Files = Result<std::vector<VideoFile>, VideoServiceError>;
        if (!answer.isSuccess())
            return completion(Files::failure(answer.error()));
        auto files = readVideoFiles(answer.value().body);
        if (!files.isSuccess())
            return completion(unreadable<std::vector<VideoFile>>(files.error()));
        completion(Files::success(std::move(files.value())));
    });
}

void VideoServiceClient::deleteFile(std::int64_t unitId, const std::string& fileName, Completion<bool> completion)
{
    // A name that cannot be a path segment, an empty one included, ends as `badName` with no
    // request sent.
    send(videoRoute::DeleteFile{unitId, fileName}, [completion = std::move(completion)](const Answer& answer) {
        if (!answer.isSuccess())
            return completion(Result<bool, VideoServiceError>::failure(answer.error()));
        const auto empty = readDeleteFileAnswer(answer.value().body);
        if (!empty.isSuccess())
            return completion(unreadable<bool>(empty.error()));
        completion(Result<bool, VideoServiceError>::success(empty.value()));
    });
}

} // namespace fleet
