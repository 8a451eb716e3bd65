// The video client against the simulated video service of the fleet server, over real HTTP.
#include "Monitoring/SimulatedFleetSupport.hpp"

#include "Platform/SerialQueue.hpp"
#include "Video/VideoServiceClient.hpp"
#include "Video/VideoToken.hpp"

#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <condition_variable>

namespace fleet {
namespace {

using namespace std::chrono_literals;
using ServiceKind = VideoServiceError::Kind;
using test::SimulatedFleetFixture;
using test::u0;

// The results an operation completes with, waited for by their count.
template <class T>
class Results {
public:
    // The handler keeps a bare pointer to this object, so a Results has to outlive the operation
    // it was given to. Each completion is appended, which lets count() reveal a handler called
    // twice.
    VideoServiceClient::Completion<T> handler()
    {
        return [this](const Result<T, VideoServiceError>& result) {
            std::lock_guard lock(mutex_);
            results_.push_back(result);
            // Notifying while the lock is held keeps the waiting test from returning, and perhaps
            // destroying this object, before notify_all is done.
            changed_.notify_all();
        };
    }
    // The first result, once `count` came (a generous deadline: CI machines are slow).
    Result<T, VideoServiceError> wait(std::size_t count = 1)
    {
        std::unique_lock lock(mutex_);
        // The condition is tested before sleeping, so a result that came before the wait is not
        // missed.
        EXPECT_TRUE(changed_.wait_for(lock, 30s, [&] { return results_.size() >= count; }));
        // The failed expectation above does not stop the test, so a time-out still needs something
        // to return, as front() of an empty vector is undefined.
        if (results_.empty())
            return Result<T, VideoServiceError>::failure(VideoServiceError::of(ServiceKind::cancelled));
        return results_.front();
    }
    std::size_t count()
    {
        std::lock_guard lock(mutex_);
        return results_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Result<T, VideoServiceError>> results_;
};

class VideoServiceClientTest : public SimulatedFleetFixture {
protected:
    explicit VideoServiceClientTest(sim::ServerOptions options = test::simulatedFleet())
        : SimulatedFleetFixture(std::move(options))
    {
        // The token source has to exist before makeClient runs, since the client is handed the
        // pointer as it is at that moment.
        token = std::make_shared<VideoTokenSource>(actions, [] { return std::int64_t{1}; });
        client = makeClient({20ms, 30s});
    }
    // Clients made here share the token source, the HTTP layer and the work queue, and differ in
    // their timings alone. The first timing spaces the queries for a stream, the second limits the
    // whole wait.
    std::shared_ptr<VideoServiceClient> makeClient(VideoClientTimings timings)
    {
        return std::make_shared<VideoServiceClient>(http, VideoServiceAddresses{sim.baseUrl(), "https://api.test"},
                                                    token, work, timings);
    }
    std::size_t calls(const std::string& op) const { return sim.requests(op).size(); }
    // The video service's requests: "GET /v1/files/7" and the like.
    std::vector<std::string> videoRequests() const
    {
        // An entry is the method and the path without its query. A logged request that lacks the
        // "request" parameter shows up as an empty string, so the count still holds.
        std::vector<std::string> found;
        for (const auto& request : sim.requests("video"))
            found.push_back(request.params.value("request", ""));
        return found;
    }

    const std::int64_t unit = u0;
    std::shared_ptr<SerialQueue> work = std::make_shared<SerialQueue>("video-test");
    std::shared_ptr<VideoTokenSource> token;
    std::shared_ptr<VideoServiceClient> client;
};

TEST(VideoTokenReplies, TheVideoServicesEntryIsFoundWhereverItIsListed)
{
    const auto reply = [](const char* text) { return NetworkResult::success(Json::parse(text)); };
    // The entry is picked by its app name, not its place: the second one matches and yields "b".
    EXPECT_EQ(readVideoTokenList(reply(R"([{"app":"other","h":"a"},{"app":"Video service","h":"b"}])")).value(), "b");
    struct Case {
        const char* reply;
        NetworkServiceError::Kind kind;
    };
    // An entry with an empty "h" counts as no token at all. An object in place of the list is an
    // error reply if it has "error", and otherwise an unexpected one.
    for (const auto& [text, kind] : std::initializer_list<Case>{
             {R"([{"app":"other","h":"a"}])", NetworkServiceError::Kind::noDataInResponse},
             {R"([{"app":"Video service","h":""}])", NetworkServiceError::Kind::noDataInResponse},
             {R"({"error":1})", NetworkServiceError::Kind::errorInResponse},
             {R"({"h":"x"})", NetworkServiceError::Kind::unexpectedNetworkResponse}}) {
        const auto read = readVideoTokenList(reply(text));
        ASSERT_FALSE(read.isSuccess()) << text;
        EXPECT_EQ(read.error().kind, kind) << text;
    }
    EXPECT_EQ(readVideoTokenCreate(reply(R"({"h":"new","app":"Video service"})")).value(), "new");
    EXPECT_EQ(readVideoTokenCreate(reply(R"({"error":7})")).error().kind, NetworkServiceError::Kind::errorInResponse);
    // The parameters are compared as exact text. "p" is a string that itself holds JSON, hence the
    // escaped quotes.
    EXPECT_EQ(videoTokenCreateParams().dump(),
              R"({"app":"Video service","at":0,"callMode":"create","dur":0,"fl":9984,"p":"{\"videoKey\":\"\"}"})");
}

// The counters of the simulated server tell the story here: "token/list" reads the tokens that
// exist, and "token/update" creates one when none serves.
TEST_F(VideoServiceClientTest, OperationsShareOneTokenFetchAndARefusedTokenIsReplacedOnce)
{
    Results<std::vector<VideoFile>> first, second;
    // The second call is made without waiting for the first, so both need a token while none has
    // been fetched yet.
    client->files(unit, 0, 4e9, first.handler());
    client->files(unit, 0, 4e9, second.handler());
    ASSERT_TRUE(first.wait().isSuccess());
    ASSERT_TRUE(second.wait().isSuccess());
    EXPECT_EQ(calls("token/list"), 1u);
    EXPECT_EQ(calls("token/update"), 1u);

    // The service forgets the token: the next call is refused once, then goes with a new one.
    sim.expireVideoTokens();
    Results<std::vector<VideoFile>> third;
    client->files(unit, 0, 4e9, third.handler());
    ASSERT_TRUE(third.wait().isSuccess());
    EXPECT_EQ(calls("token/update"), 2u);
    // Two first calls, the refused third and its repeat make four.
    EXPECT_EQ(videoRequests().size(), 4u);

    // A new sign-in asks again; the token the list holds now serves.
    token->clear();
    Results<std::vector<VideoFile>> fourth;
    client->files(unit, 0, 4e9, fourth.handler());
    ASSERT_TRUE(fourth.wait().isSuccess());
    // One list for the first fetch, one for the replacement and one after clear(). No further
    // token is created, as the list now holds a valid one.
    EXPECT_EQ(calls("token/list"), 3u);
    EXPECT_EQ(calls("token/update"), 2u);
}

TEST_F(VideoServiceClientTest, AStreamIsAskedForUntilItsLinkIsPlayable)
{
    Results<PlayableStream> live;
    client->streamFromDevice(unit, 2, live.handler());
    const auto stream = live.wait();
    // The text after << is evaluated only when the assertion fails, so error() is not asked of a
    // success.
    ASSERT_TRUE(stream.isSuccess()) << stream.error().logDescription();
    EXPECT_EQ(stream.value().address,
              sim.baseUrl() + "/v1/streams/" + std::to_string(unit) + "/" + stream.value().streamId + "/live.m3u8");
    const auto requests = videoRequests();
    ASSERT_EQ(requests.size(), 4u); // the start, then two queries still starting and the ready one
    EXPECT_EQ(requests[0], "POST /v1/streams/" + std::to_string(unit));

    // A playback's link redirects: its "Location" is the address, not fetched here.
    Results<PlayableStream> playback;
    client->playbackFromDevice(unit, 1, 1800000000, playback.handler());
    const auto resolved = playback.wait();
    ASSERT_TRUE(resolved.isSuccess()) << resolved.error().logDescription();
    EXPECT_EQ(resolved.value().address, sim.baseUrl() + "/v1/streams/" + std::to_string(unit) + "/" +
                                            resolved.value().streamId + "/playback.m3u8");
    // The redirect query being the last request shows that the playlist it points to was not
    // fetched by the client.
    EXPECT_EQ(videoRequests().back(),
              "GET /v1/streams/" + std::to_string(unit) + "/" + resolved.value().streamId + "/redirect_me");

    // A stream that is not ready in time is given up.
    auto impatient = makeClient({60ms, 100ms});
    Results<PlayableStream> late;
    // The simulated stream is ready at the third query. At 60 ms between queries that comes after
    // 100 ms, so the limit strikes first.
    impatient->streamFromDevice(unit, 1, late.handler());
    ASSERT_FALSE(late.wait().isSuccess());
    // The result is stored, so this second wait returns the same one at once.
    EXPECT_EQ(late.wait().error().kind, ServiceKind::gaveUp);
}

// The steps build on each other: the counts after saving depend on the deletion before it.
TEST_F(VideoServiceClientTest, ClipsAreListedSavedAndDeleted)
{
    Results<std::vector<VideoFile>> listed;
    // The range from 0 to 4e9 seconds takes in every clip of the simulated fleet.
    client->files(unit, 0, 4e9, listed.handler());
    const auto files = listed.wait().value();
    // 102 events of two or three cameras, some clips with two tags: a record per tag.
    ASSERT_EQ(files.size(), 284u);
    EXPECT_EQ(removeDuplicateFiles(files).size(), 102u);
    // Deleting a file removes all records with its URL, so they are counted beforehand.
    const auto firstFileTags =
        std::count_if(files.begin(), files.end(), [&](const VideoFile& f) { return f.url == files[0].url; });

    Results<bool> deleted;
    client->deleteFile(unit, videoFileName(files[0].url), deleted.handler());
    EXPECT_EQ(deleted.wait().value(), true);
    Results<bool> missing;
    client->deleteFile(unit, "no such clip.mp4", missing.handler());
    // A clip that does not exist is a successful answer of false, not an error.
    EXPECT_EQ(missing.wait().value(), false);
    // The log holds the decoded path, so the blanks appear as blanks and not as %20.
    EXPECT_EQ(videoRequests().back(), "DELETE /v1/files/" + std::to_string(unit) + "/no such clip.mp4");

    Results<std::optional<VideoStream>> saved;
    client->savePlayback({unit, 3, 1800000100, 1800000090, 20, "alarm"}, saved.handler());
    const auto clip = saved.wait();
    ASSERT_TRUE(clip.isSuccess());
    ASSERT_TRUE(clip.value());
    Results<std::vector<VideoFile>> after;
    client->files(unit, 0, 4e9, after.handler());
    const auto now = after.wait().value();
    // The saved clip adds a single record. If the deleted file had four, 284 - 4 + 1 leaves 281.
    EXPECT_EQ(now.size(), files.size() - static_cast<std::size_t>(firstFileTags) + 1);
    // The new record comes last in the list, so back() is the clip just saved.
    EXPECT_EQ(now.back().cameraNumber, 3);
    EXPECT_EQ(now.back().eventTime, 1800000100);

    // A name that would leave the unit's folder is never sent.
    const auto sent = videoRequests().size();
    Results<bool> refused;
    client->deleteFile(unit, "../other", refused.handler());
    EXPECT_EQ(refused.wait().error().kind, ServiceKind::badName);
    EXPECT_EQ(videoRequests().size(), sent);
}

TEST_F(VideoServiceClientTest, EveryFailureCompletesOnce)
{
    struct Case {
        sim::Fault::Kind fault;
        ServiceKind kind;
    };
    // A request that is dropped never gets an answer and is a transport error. A failing status
    // and an unreadable body are both answers, though bad ones.
    for (const auto& [fault, kind] : std::initializer_list<Case>{{sim::Fault::Kind::fail, ServiceKind::answer},
                                                                 {sim::Fault::Kind::drop, ServiceKind::transport},
                                                                 {sim::Fault::Kind::garbage, ServiceKind::answer}}) {
        sim::Fault once;
        once.op = "video";
        once.kind = fault;
        // The fault is used up by one request, so each round begins with a working service. It
        // concerns "video" alone, and the token calls of the first round go through.
        once.remaining = 1;
        sim.addFault(once);
        Results<std::vector<VideoFile>> failed;
        client->files(unit, 0, 4e9, failed.handler());
        const auto result = failed.wait();
        ASSERT_FALSE(result.isSuccess());
        EXPECT_EQ(result.error().kind, kind);
        EXPECT_EQ(failed.count(), 1u);
    }

    // The client going away mid-stream ends the wait.
    Results<PlayableStream> dropped;
    // With 200 ms between queries the stream cannot be ready before the client is dropped two
    // lines below.
    auto shortLived = makeClient({200ms, 30s});
    shortLived->streamFromDevice(unit, 1, dropped.handler());
    shortLived.reset();
    const auto result = dropped.wait();
    ASSERT_FALSE(result.isSuccess());
    // The handler is still called, with a cancellation, so a caller is not left waiting for ever.
    EXPECT_EQ(result.error().kind, ServiceKind::cancelled);
}

// The pictures the simulated service makes with gst-launch-1.0 when asked to (the demo's).
class SimulatedVideoMediaTest : public VideoServiceClientTest {
protected:
    // The base class is built first, so the options have to come from a static method: no member
    // of this class exists yet.
    SimulatedVideoMediaTest() : VideoServiceClientTest(withMedia()) {}
    static sim::ServerOptions withMedia()
    {
        auto options = test::simulatedFleet();
        options.videoMedia = true;
        return options;
    }
    // A GET of the service's address as a player sends it: no token.
    httplib::Result fetch(const std::string& address)
    {
        httplib::Client player(sim.baseUrl());
        player.set_read_timeout(30);
        // The address must begin with the service's base URL, as that many characters are cut off
        // to leave the path.
        return player.Get(address.substr(sim.baseUrl().size()));
    }
};

TEST_F(SimulatedVideoMediaTest, AStreamPlaysItsCamerasSegmentsAndASavedClipIsEncoded)
{
    Results<PlayableStream> started;
    client->streamFromDevice(unit, 2, started.handler());
    const auto stream = started.wait();
    ASSERT_TRUE(stream.isSuccess()) << stream.error().logDescription();
    // The segments are made in the background at start: the playlist names them once they are.
    std::string playlist;
    ASSERT_TRUE(test::eventually(
        [&] {
            auto answer = fetch(stream.value().address);
            // A failed connection and any status but 200 both leave the playlist empty, which
            // makes the next round try again.
            playlist = answer && answer->status == 200 ? answer->body : std::string();
            return playlist.find("media/cam2-seg") != std::string::npos;
        },
        120s))
        << "gst-launch-1.0 with the good, bad and ugly plugins is needed (tools/install-deps.sh)";
    const auto line = playlist.find("media/cam2-seg");
    // The segment's name runs from the match to the end of its line, as a playlist has one address
    // per line.
    const auto segment = playlist.substr(line, playlist.find('\n', line) - line);
    // Segment names are relative to the playlist, so its address is cut after the last slash:
    // ".../s1/live.m3u8" gives ".../s1/".
    const std::string base = stream.value().address.substr(0, stream.value().address.rfind('/') + 1);
    auto bytes = fetch(base + segment);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->status, 200);
    ASSERT_FALSE(bytes->body.empty());
    EXPECT_EQ(bytes->body[0], '\x47'); // an MPEG-TS packet
    // The escaped slash would turn into "media/../port" once decoded. The service must not serve a
    // file from outside the media folder.
    EXPECT_EQ(fetch(base + "media/..%2Fport")->status, 404);

    Results<std::optional<VideoStream>> saved;
    client->savePlayback({unit, 1, 1800000100, 1800000090, 3, "manual"}, saved.handler());
    const auto clip = saved.wait();
    ASSERT_TRUE(clip.isSuccess() && clip.value());
    // The saved stream's link is used as the file's name under the unit's files.
    const auto file = sim.baseUrl() + "/v1/files/" + std::to_string(unit) + "/" + clip.value()->streamLink;
    std::string mp4;
    // The save is answered before the clip is encoded, so the file is asked for until it has
    // content.
    ASSERT_TRUE(test::eventually(
        [&] {
            auto answer = fetch(file);
            mp4 = answer && answer->status == 200 ? answer->body : std::string();
            return !mp4.empty();
        },
        120s));
    // An MP4 file opens with a four-byte box size followed by the box type, which is "ftyp" for
    // the first box.
    EXPECT_EQ(mp4.substr(4, 4), "ftyp");
}

} // namespace
} // namespace fleet
