/*
 * Checks how requests to the video service are put together from a route, a pair of service
 * addresses and a token, without sending anything. Each builder returns either a finished request
 * or a refusal, so the tests assert success before they read the value. Later tests turn to what
 * comes back: a link is resolved under its stream's folder, and an address is judged playable or
 * not.
 */
#include "Base/Json.hpp"
#include "Video/VideoRoutes.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

// Requests go to the first address. The second travels inside the query as base_url.
const VideoServiceAddresses addresses{"https://video.test", "https://api.platform.test"};
const std::string baseUrl = "base_url=https://api.platform.test";

// Names are compared exactly, case included, and the first match wins. An absent header gives
// nullopt, which a header sent with an empty value would not.
std::optional<std::string> header(const HttpRequest& request, const std::string& name)
{
    for (const auto& [key, value] : request.headers)
        if (key == name)
            return value;
    return std::nullopt;
}

TEST(VideoRoutes, EachRouteHasItsMethodPathAndQuery)
{
    struct Case {
        VideoStreamRoute route;
        std::string method;
        std::string url;
    };
    // The numbers land in fixed places: StreamFromDevice{734, 2} puts 734 in the path and 2 in
    // cha_n. Seconds are written with at least one decimal, so 5 becomes 5.0 and 1800000000.25
    // stays as it is. Listing and deleting files carry no base_url.
    const Case cases[] = {
        {videoRoute::StreamFromDevice{734, 2}, "POST",
         "https://video.test/v1/streams/734?cha_n=2&substream=1&time=live&" + baseUrl},
        {videoRoute::StreamById{"s1", 734}, "GET", "https://video.test/v1/streams/734/s1?" + baseUrl},
        // Whole seconds keep a fractional part, round ones stay in fixed notation.
        {videoRoute::PlaybackFromDevice{7, 1, 5}, "POST",
         "https://video.test/v1/streams/7?cha_n=1&substream=1&time=5.0&" + baseUrl},
        {videoRoute::PlaybackFromDevice{7, 1, 1800000000.25}, "POST",
         "https://video.test/v1/streams/7?cha_n=1&substream=1&time=1800000000.25&" + baseUrl},
        {videoRoute::Files{7, 1800000000, 1800086400.5}, "GET",
         "https://video.test/v1/files/7?time_from=1800000000.0&time_to=1800086400.5"},
        {videoRoute::DeleteFile{7, "front camera.mp4"}, "DELETE", "https://video.test/v1/files/7/front%20camera.mp4"},
        // A name that already holds an escape is sent as the text it is.
        {videoRoute::DeleteFile{7, "a%20b.mp4"}, "DELETE", "https://video.test/v1/files/7/a%2520b.mp4"},
        // Query and fragment marks of a name stay inside its segment.
        {videoRoute::DeleteFile{7, "x.mp4?y=1#z"}, "DELETE", "https://video.test/v1/files/7/x.mp4%3Fy%3D1%23z"},
        {videoRoute::SavePlayback{7, 3, 1700000100, 1700000090.5, 20, "alarm"}, "POST",
         "https://video.test/v1/files/7?cha_n=3&time=1700000090.5&duration=20&" + baseUrl},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto built = makeVideoRequest(c.route, addresses, "token-1");
        ASSERT_TRUE(built.isSuccess());
        const auto& request = built.value();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.url, c.url);
        EXPECT_EQ(header(request, "Accept"), "application/json");
        // The token is the whole header value, with no scheme word before it.
        EXPECT_EQ(header(request, "Authorization"), "token-1");
        EXPECT_EQ(request.timeout, std::chrono::seconds(60));
        // Both sides are booleans: the body must be filled for a clip save and empty for the other
        // routes.
        EXPECT_EQ(request.body.empty(), !std::holds_alternative<videoRoute::SavePlayback>(c.route));
    }
}

TEST(VideoRoutes, AClipSaveSendsItsTagInTheBodyAndTheEventTimeOnlyThere)
{
    const auto built =
        makeVideoRequest(videoRoute::SavePlayback{7, 3, 1700000100, 1700000090.5, 20, "alarm"}, addresses, "token-1");
    ASSERT_TRUE(built.isSuccess());
    const auto body = json::parse(built.value().body);
    ASSERT_TRUE(body);
    // Parsed values are compared, so spacing in the expected text does not matter. The tag starts
    // at 1700000090.5, while the event itself is at 1700000100.
    EXPECT_EQ(*body, Json::parse(R"({"tags":[{"duration":20,"event_time":1700000100.0,"manual":1,
                                           "start_time":1700000090.5,"type":"alarm"}]})"));
    // The start time in the URL has other digits, so finding 1700000100 there could only mean the
    // event time leaked into it.
    EXPECT_EQ(built.value().url.find("1700000100"), std::string::npos);
}

TEST(VideoRoutes, NamesThatWouldChangeThePathAndRequestsWithoutATokenAreRefused)
{
    // An empty name, a dot name or one with a slash of either kind would alter the path's
    // structure, so it is refused outright, whereas blanks, "?" and "#" are merely escaped.
    for (const std::string name : {"", ".", "..", "../other", "a/b", "a\\b"}) {
        SCOPED_TRACE(name);
        const auto file = makeVideoRequest(videoRoute::DeleteFile{7, name}, addresses, "t");
        ASSERT_FALSE(file.isSuccess());
        EXPECT_EQ(file.error(), VideoRequestRefusal::badPathSegment);
        EXPECT_FALSE(makeVideoRequest(videoRoute::StreamById{name, 7}, addresses, "t").isSuccess());
    }
    const auto noToken = makeVideoRequest(videoRoute::StreamFromDevice{7, 1}, addresses, "");
    ASSERT_FALSE(noToken.isSuccess());
    EXPECT_EQ(noToken.error(), VideoRequestRefusal::noToken);
    EXPECT_FALSE(makeVideoRedirectRequest("https://video.test/x", "").isSuccess());

    // The platform's address keeps ":" and "/" but no mark that would add a query item.
    const auto odd =
        makeVideoRequest(videoRoute::StreamFromDevice{7, 1}, {"https://video.test", "https://a.test/?x=1&y"}, "t");
    // In "?x=1&y" the three marks become %3F, %3D and %26, so the service still sees one base_url
    // item.
    EXPECT_EQ(odd.value().url, "https://video.test/v1/streams/7?cha_n=1&substream=1&time=live&"
                               "base_url=https://a.test/%3Fx%3D1%26y");
}

TEST(VideoRoutes, AResolvedStreamStaysUnderItsFolderAndPlaysOnlyFromTrustedAddresses)
{
    EXPECT_EQ(videoStreamAddress(addresses, 42, "s1", "abc.m3u8"), "https://video.test/v1/streams/42/s1/abc.m3u8");
    EXPECT_EQ(videoStreamAddress(addresses, 42, "s1", "hls/live.m3u8?part=2"),
              "https://video.test/v1/streams/42/s1/hls/live.m3u8?part=2");
    // A link must be a plain relative path. "a/../../x.m3u8" is refused although it first goes
    // down a folder, and so is the harmless-looking "./x.m3u8".
    for (const std::string link :
         {"", "../x.m3u8", "a/../../x.m3u8", "/etc/passwd", "file:///tmp/x.m3u8", "a\\b.m3u8", "./x.m3u8"})
        EXPECT_FALSE(videoStreamAddress(addresses, 42, "s1", link)) << link;
    EXPECT_FALSE(videoStreamAddress(addresses, 42, "..", "abc.m3u8"));

    const VideoServiceAddresses loopback{"http://127.0.0.1:8443", "https://api.platform.test"};
    struct Case {
        std::string address;
        bool playable;
    };
    // Over https another host is accepted. Plain http passes here for the loopback service's own
    // address, but not for cdn.test.
    for (const auto& [address, playable] : std::initializer_list<Case>{{"https://cdn.test/live.m3u8", true},
                                                                       {"http://127.0.0.1:8443/v1/x.m3u8", true},
                                                                       {"http://cdn.test/live.m3u8", false},
                                                                       {"file:///tmp/live.m3u8", false},
                                                                       {"rtsp://127.0.0.1/live", false},
                                                                       {"not an address", false}})
        EXPECT_EQ(isPlayableStreamAddress(address, loopback), playable) << address;
    // Sharing the service's host name is not enough: the configured address is https, so its http
    // twin is refused.
    EXPECT_FALSE(isPlayableStreamAddress("http://video.test/x.m3u8", addresses));

    const auto redirect = makeVideoRedirectRequest("https://video.test/v1/streams/42/s1/redirect_me", "t");
    ASSERT_TRUE(redirect.isSuccess());
    // The redirect must come back as an answer, because its "Location" is the result wanted.
    EXPECT_FALSE(redirect.value().followRedirects);
    EXPECT_EQ(header(redirect.value(), "Authorization"), "t");
    EXPECT_FALSE(header(redirect.value(), "Accept"));
}

} // namespace
} // namespace fleet
