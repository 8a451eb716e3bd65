/*
 * Builds the HTTP requests of the video service and judges the stream addresses it hands back.
 * `makeVideoRequest` checks the token, lets `targetOf` choose method, path, query and body for the
 * route, then adds what the routes share. Stream ids and file names pass `isVideoPathSegment`
 * before they are encoded into a path. `videoStreamAddress` joins an answered link to the
 * service's address, and `isPlayableStreamAddress` decides whether an address may be opened.
 * Nothing is sent from here and no state is kept.
 */
#include "Video/VideoRoutes.hpp"

#include "Base/DecimalText.hpp"
#include "Base/Json.hpp"
#include "Base/PercentEncoding.hpp"
#include "Platform/UrlParts.hpp"

#include <chrono>

namespace fleet {
namespace {

using Built = Result<HttpRequest, VideoRequestRefusal>;

constexpr std::chrono::milliseconds videoTimeout{60'000};
// RFC 3986's unreserved characters: a value or segment written with only these and "%XX"
// cannot add a segment, a query item or a fragment.
constexpr std::string_view unreserved = "-._~";

// A "/" in the name becomes "%2F", but dots stay as they are, so ".." would come through
// unchanged; callers therefore ask `isVideoPathSegment` first.
std::string segment(std::string_view name)
{
    return percentEncoded(name, unreserved);
}
std::string baseUrlValue(std::string_view address)
{
    return percentEncoded(address, "-._~:/");
}

// The part of a request that differs by route. `pathAndQuery` starts with "/" because the
// service's address ends without one.
struct Target {
    std::string method;
    std::string pathAndQuery;
    std::string body;
};

// None comes only from the two routes that put a name into the path, a stream id or a file name;
// the other four always give a target.
std::optional<Target> targetOf(const VideoStreamRoute& route, const VideoServiceAddresses& addresses)
{
    const std::string baseUrl = "base_url=" + baseUrlValue(addresses.platform);
    return std::visit(
        [&](const auto& r) -> std::optional<Target> {
            using R = std::decay_t<decltype(r)>;
            const std::string unit = std::to_string(r.unitId);
            if constexpr (std::is_same_v<R, videoRoute::StreamFromDevice>) {
                return Target{"POST",
                              "/v1/streams/" + unit + "?cha_n=" + std::to_string(r.index) + "&substream=1&time=live&" +
                                  baseUrl,
                              {}};
            } else if constexpr (std::is_same_v<R, videoRoute::StreamById>) {
                if (!isVideoPathSegment(r.id))
                    return std::nullopt;
                return Target{"GET", "/v1/streams/" + unit + "/" + segment(r.id) + "?" + baseUrl, {}};
            } else if constexpr (std::is_same_v<R, videoRoute::PlaybackFromDevice>) {
                return Target{"POST",
                              "/v1/streams/" + unit + "?cha_n=" + std::to_string(r.index) +
                                  "&substream=1&time=" + secondsText(r.time) + "&" + baseUrl,
                              {}};
            } else if constexpr (std::is_same_v<R, videoRoute::SavePlayback>) {
                // Start and duration go out twice, in the query and in this tag; event time and
                // kind travel in the body alone.
                Json tag = {{"duration", r.duration},
                            {"event_time", r.eventTime},
                            {"manual", 1},
                            {"start_time", r.startTime},
                            {"type", r.tag}};
                // The `replace` handler writes U+FFFD for bytes of the tag that are not UTF-8,
                // where the default handler would throw.
                return Target{"POST",
                              "/v1/files/" + unit + "?cha_n=" + std::to_string(r.cameraNumber) + "&time=" +
                                  secondsText(r.startTime) + "&duration=" + std::to_string(r.duration) + "&" + baseUrl,
                              Json{{"tags", Json::array({tag})}}.dump(-1, ' ', false, Json::error_handler_t::replace)};
            } else if constexpr (std::is_same_v<R, videoRoute::Files>) {
                return Target{"GET",
                              "/v1/files/" + unit + "?time_from=" + secondsText(r.startTime) +
                                  "&time_to=" + secondsText(r.endTime),
                              {}};
            } else {
                // A route added to the variant without a branch above stops the build here instead
                // of going out as a delete.
                static_assert(std::is_same_v<R, videoRoute::DeleteFile>);
                if (!isVideoPathSegment(r.fileName))
                    return std::nullopt;
                return Target{"DELETE", "/v1/files/" + unit + "/" + segment(r.fileName), {}};
            }
        },
        route);
}

} // namespace

bool isVideoPathSegment(std::string_view name)
{
    // Dots are refused only as the whole name: "a..b" passes.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos;
}

Result<HttpRequest, VideoRequestRefusal>
makeVideoRequest(const VideoStreamRoute& route, const VideoServiceAddresses& addresses, std::string_view token)
{
    if (token.empty())
        return Built::failure(VideoRequestRefusal::noToken);
    auto target = targetOf(route, addresses);
    if (!target)
        return Built::failure(VideoRequestRefusal::badPathSegment);
    HttpRequest request;
    request.method = std::move(target->method);
    request.url = addresses.service + target->pathAndQuery;
    request.headers = {{"Accept", "application/json"}, {"Authorization", std::string(token)}};
    request.body = std::move(target->body);
    request.timeout = videoTimeout;
    return Built::success(std::move(request));
}

// The token travels to `url`, so the caller checks that address first. With redirects off, the
// "Location" comes back to the caller, who can check it before anything opens it.
Result<HttpRequest, VideoRequestRefusal> makeVideoRedirectRequest(const std::string& url, std::string_view token)
{
    if (token.empty())
        return Built::failure(VideoRequestRefusal::noToken);
    HttpRequest request;
    request.url = url;
    request.headers = {{"Authorization", std::string(token)}};
    request.timeout = videoTimeout;
    request.followRedirects = false;
    return Built::success(std::move(request));
}

// The link is appended as it stands, its query included: unit 7, id "ab" and link "hd/x.m3u8?k=1"
// end in "/v1/streams/7/ab/hd/x.m3u8?k=1".
std::optional<std::string> videoStreamAddress(const VideoServiceAddresses& addresses, std::int64_t unitId,
                                              const std::string& streamId, const std::string& link)
{
    if (!isVideoPathSegment(streamId) || link.empty() || link.front() == '/' || link.find('\\') != std::string::npos ||
        link.find("://") != std::string::npos)
        return std::nullopt;
    // The link may carry folders and a query of its own, but no step up out of the stream's.
    const std::string_view path = std::string_view(link).substr(0, link.find_first_of("?#"));
    // Walks the parts between slashes; "a/../b" is refused at its second part. Without a further
    // "/" `end` is the path's size, so `end + 1` ends the loop after the last part, an empty one
    // included.
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const auto part = path.substr(start, end - start);
        if (part == ".." || part == ".")
            return std::nullopt;
        start = end + 1;
    }
    return addresses.service + "/v1/streams/" + std::to_string(unitId) + "/" + segment(streamId) + "/" + link;
}

bool isPlayableStreamAddress(const std::string& address, const VideoServiceAddresses& addresses)
{
    const auto parts = UrlParts::parse(address);
    if (!parts)
        return false;
    if (parts->scheme == "https")
        return true;
    // Plain http passes only when the service itself is configured with http and the hosts match;
    // beside an https service every http address is refused.
    const auto service = UrlParts::parse(addresses.service);
    return parts->scheme == "http" && service && service->scheme == "http" && service->host == parts->host;
}

} // namespace fleet
