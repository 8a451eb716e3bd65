#pragma once

#include "Base/Result.hpp"
#include "Platform/HttpClient.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace fleet {

// The two addresses of the build that video requests use: the video service's own (scheme,
// host, no trailing slash) and the platform's API address that the service is told in
// "base_url". Neither depends on the server the user signed in to.
struct VideoServiceAddresses {
    std::string service;
    std::string platform;
};

// The requests of the video service, one type per route.
namespace videoRoute {
struct StreamFromDevice {
    std::int64_t unitId = 0;
    int index = 0; // the camera channel
};
struct StreamById {
    std::string id;
    std::int64_t unitId = 0;
};
struct PlaybackFromDevice {
    std::int64_t unitId = 0;
    int index = 0;
    double time = 0; // Unix seconds
};
struct SavePlayback {
    std::int64_t unitId = 0;
    int cameraNumber = 0;
    double eventTime = 0;
    double startTime = 0;
    int duration = 0; // seconds
    std::string tag;
};
struct Files {
    std::int64_t unitId = 0;
    double startTime = 0;
    double endTime = 0;
};
struct DeleteFile {
    std::int64_t unitId = 0;
    std::string fileName;
};
} // namespace videoRoute

using VideoStreamRoute =
    std::variant<videoRoute::StreamFromDevice, videoRoute::StreamById, videoRoute::PlaybackFromDevice,
                 videoRoute::SavePlayback, videoRoute::Files, videoRoute::DeleteFile>;

enum class VideoRequestRefusal {
    noToken,        // a request without a token would only be refused; it is not sent
    badPathSegment, // a stream id or file name that would change the path
};

// Whether a server-given name can stand as one segment of a path: not empty, not "." or
// "..", holding neither "/" nor "\".
bool isVideoPathSegment(std::string_view name);

// The request of a route: the service's address, the route's path (a stream id or file name
// percent-encoded as one segment) and its query (each value encoded alone; "base_url" keeps its
// ":" and "/"), "Accept: application/json", "Authorization" the token as it stands, 60 s.
// POST for the two stream starts and the clip save (its JSON body {"tags":[{...}]}), GET for a
// stream by id and the file list, DELETE for a file. Redirects are followed, as for any call.
Result<HttpRequest, VideoRequestRefusal>
makeVideoRequest(const VideoStreamRoute& route, const VideoServiceAddresses& addresses, std::string_view token);

// The GET that resolves a "redirect_me" stream link: the token, 60 s, redirects not followed
// (the answer's "Location" is the stream's address).
Result<HttpRequest, VideoRequestRefusal> makeVideoRedirectRequest(const std::string& url, std::string_view token);

// The address of a stream the service answered with: the service's address, "/v1/streams/",
// the unit, the stream id as one segment and the link. None when the id or the link would
// leave that folder (a link holding "\", a ".." segment, a leading "/" or a scheme).
std::optional<std::string> videoStreamAddress(const VideoServiceAddresses& addresses, std::int64_t unitId,
                                              const std::string& streamId, const std::string& link);

// Whether the player may open an address: https anywhere, or any scheme the transport takes
// (http) on the video service's own host. Never file: or another scheme a media backend opens.
bool isPlayableStreamAddress(const std::string& address, const VideoServiceAddresses& addresses);

} // namespace fleet
