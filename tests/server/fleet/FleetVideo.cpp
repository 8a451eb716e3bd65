// The simulated video service, on the fleet server's own address: live and playback streams
// that stay pending for a few queries before their link is a playlist (live) or "redirect_me"
// (playback, answered with a 302 to the playlist), a unit's saved clips over the last 60 days
// (or on a few days), saving and deleting clips. Every call needs a token the Remote API made
// for the video service ("token/update"); the others answer 401. "cha_n" names a channel: one
// that is no camera of the unit has no stream.
//
// Faults: "video" on every call with a token; "video-live", "video-playback" and "video-file"
// (all three "video-media") on what a player fetches; "video-delete" (or "video-delete:<name>")
// on deletions, where the kind "error" is a refusal answered as for a file not found.
#include "FleetServer.hpp"

#include <httplib.h>

#include <algorithm>
#include <cmath>

namespace fleet::sim {

using nlohmann::json;

namespace {

// The queries by id that a new stream answers as not ready yet.
constexpr int pendingQueries = 2;

double numberParam(const httplib::Request& req, const char* key, double fallback)
{
    if (!req.has_param(key))
        return fallback;
    char* end = nullptr;
    const std::string text = req.get_param_value(key);
    const double value = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(value) ? value : fallback;
}

json clipTag(double eventTime, int camera, const std::string& type, int duration)
{
    return {{"event_time", eventTime},
            {"start_time", eventTime - 10},
            {"duration", duration},
            {"cha_n", camera},
            {"type", type},
            {"manual", 0},
            {"size", 1048576},
            {"starred", 0}};
}

std::string dayOf(double time)
{
    const auto seconds = static_cast<std::time_t>(time);
    std::tm day{};
    gmtime_r(&seconds, &day);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &day);
    return text;
}

} // namespace

std::optional<CameraSetup> FleetModel::cameraSetup(std::int64_t unitId) const
{
    const auto place = unitId - firstUnitId;
    if (!options_.cameras || place < 0 || place >= unitCount())
        return std::nullopt;
    const auto camera = [](int channel, const char* name, int flags = 1) {
        return json{{"channel", channel}, {"flags", flags}, {"name", name}};
    };
    CameraSetup setup;
    switch (place) {
    case 0: // four named cameras, the first one saving by itself
        setup.mask = "15";
        setup.settings = {camera(1, "Front", 3), camera(2, "Cabin"), camera(3, "Rear"), camera(4, "Cargo")};
        break;
    case 2: // cameras the device has not numbered yet
        setup.mask = "3";
        setup.settings = {camera(-1, "Left"), camera(-1, "")};
        break;
    case 4: // channels 1 and 3, and no settings from the server
        setup.mask = "5";
        setup.settingsFail = true;
        break;
    case 6: // a status other than 0 and 1, below zero
        setup.statusFlags = -1;
        setup.mask = "1";
        setup.settings = {camera(1, "Dashcam")};
        break;
    case 8: // the device reports no video
        setup.statusFlags = 1;
        setup.mask = "1";
        setup.settings = {camera(1, "Front")};
        break;
    case 10: // the user may not watch
        setup.allViewRights = false;
        setup.mask = "1";
        setup.settings = {camera(1, "Front")};
        break;
    case 12: // the device knows no video command
        setup.videoCommand = false;
        setup.mask = "1";
        setup.settings = {camera(1, "Front")};
        break;
    case 14: // no channel is a camera
        setup.mask = "0";
        setup.settings = {camera(1, "Front")};
        break;
    case 16: // channels 1 and 3, the second no camera; the user's mask is empty ("0"), the
             // device's counts; saved clips only 34 and 31 days back
        setup.maskOverride = "0";
        setup.mask = "5";
        setup.settings = {camera(1, "Road"), camera(2, "Cabin", 0), camera(3, "Driver")};
        setup.recordedDaysBack = {34, 31};
        break;
    case 18: // twelve cameras
        setup.mask = "4095";
        setup.settings = json::array();
        for (int channel = 1; channel <= 12; ++channel)
            setup.settings.push_back(camera(channel, ("Camera " + std::to_string(channel)).c_str()));
        break;
    default:
        return std::nullopt;
    }
    return setup;
}

std::optional<json> FleetServer::cameraCall(const std::string& svc, const json& params)
{
    if (svc != "unit/get_video_settings" && svc != "unit/update_video_settings" && svc != "core/get_hw_cmds")
        return std::nullopt;
    const auto key = svc == "core/get_hw_cmds" ? "unitId" : "itemId";
    const bool integral = params.is_object() && params.contains(key) && params[key].is_number_integer();
    const auto unitId = integral ? params[key].get<std::int64_t>() : 0;
    const auto cameras = model_.kindOf(unitId) == ItemKind::unit ? model_.cameraSetup(unitId) : std::nullopt;
    if (svc == "core/get_hw_cmds") {
        auto reply = commandCall(svc, params);
        // A camera device's templates hold its video command too.
        if (reply && reply->is_object() && !reply->contains("error") && cameras && cameras->videoCommand)
            (*reply)["live_video_stream"] = {{"name", "Live video"}, {"hw_format", 1}};
        return reply;
    }
    if (!integral || model_.kindOf(unitId) != ItemKind::unit)
        return json{{"error", 7}};
    if (svc == "unit/get_video_settings") {
        if (cameras && cameras->settingsFail)
            return json{{"error", 5}};
        if (auto written = cameraSettings_.find(unitId); written != cameraSettings_.end())
            return json{{"settings", written->second}};
        return json{{"settings", cameras ? cameras->settings : json::array()}};
    }
    // unit/update_video_settings: {"itemId", "settings": [{"channel", "flags", "name"}]}
    if (!params.contains("settings") || !params["settings"].is_array())
        return json{{"error", 4}};
    for (const auto& entry : params["settings"])
        if (!entry.is_object() || !entry.contains("channel") || !entry["channel"].is_number_integer())
            return json{{"error", 4}};
    cameraSettings_[unitId] = params["settings"];
    return json::object();
}

bool FleetServer::videoAuthorised(const httplib::Request& req, httplib::Response& res)
{
    {
        // A write's body too (a saved clip's tags), as JSON where it reads as JSON.
        json body = req.body.empty() ? json() : json::parse(req.body, nullptr, false);
        if (body.is_discarded())
            body = req.body;
        std::lock_guard lock(logMutex_);
        log_.push_back({"video",
                        {{"request", req.method + " " + req.path},
                         {"cha_n", req.get_param_value("cha_n")},
                         {"time", req.get_param_value("time")},
                         {"time_from", req.get_param_value("time_from")},
                         {"time_to", req.get_param_value("time_to")},
                         {"body", std::move(body)}}});
    }
    if (applyFault({"video"}, req, res))
        return false;
    const auto token = req.get_header_value("Authorization");
    std::lock_guard lock(mutex_);
    if (!token.empty() && videoTokens_.count(token))
        return true;
    res.status = 401;
    res.set_content(R"({"error":"unauthorized"})", "application/json");
    return false;
}

std::set<int> FleetServer::cameraChannelsLocked(std::int64_t unitId) const
{
    std::set<int> channels;
    const auto setup = model_.cameraSetup(unitId);
    if (!setup)
        return channels;
    // The device's mask, and the numbered channels its settings (as last written) call cameras.
    const auto mask = std::strtoll(setup->mask.c_str(), nullptr, 10);
    for (int channel = 1; channel <= 16; ++channel)
        if (mask & (1LL << (channel - 1)))
            channels.insert(channel);
    const auto written = cameraSettings_.find(unitId);
    for (const auto& entry : written != cameraSettings_.end() ? written->second : setup->settings)
        if (entry.value("channel", -1) >= 1 && (entry.value("flags", 0) & 1))
            channels.insert(entry["channel"].get<int>());
    return channels;
}

std::vector<FleetServer::VideoClip>& FleetServer::videoClipsLocked(std::int64_t unitId)
{
    auto [clips, added] = videoClips_.try_emplace(unitId);
    const auto setup = added ? model_.cameraSetup(unitId) : std::nullopt;
    if (setup && !setup->recordedDaysBack.empty()) {
        // An event on each of those days, the oldest first, each camera's clip a file of its
        // own; every other event's clips carry two tags.
        static const char* const kinds[] = {"alarm", "speed", "geozone", "msg_param", "sensor_value"};
        const double now = std::floor(clockLocked());
        auto days = setup->recordedDaysBack;
        std::sort(days.rbegin(), days.rend());
        for (std::size_t k = 0; k < days.size(); ++k) {
            const double eventTime = now - days[k] * 86400.0;
            for (int camera : cameraChannelsLocked(unitId)) {
                json tags = json::array({clipTag(eventTime, camera, kinds[k % 5], 12)});
                if (k % 2 == 0)
                    tags.push_back(clipTag(eventTime, camera, kinds[(k + 1) % 5], 12));
                for (auto& tag : tags)
                    tag["name"] = std::to_string(days[k]) + " days back";
                clips->second.push_back({"clip-" + std::to_string(unitId) + "-d" + std::to_string(days[k]) + "-" +
                                             std::to_string(camera) + ".mp4",
                                         eventTime, std::move(tags)});
            }
        }
    } else if (added) {
        // An event every 14 hours over the last 60 days, the oldest first: each camera's clip a
        // file of its own (two cameras, every third event three), tagged with one kind or two;
        // every fourth event's clips carry no name.
        static const char* const kinds[] = {"alarm", "speed", "geozone", "msg_param", "sensor_value", "unknown"};
        const double now = clockLocked();
        constexpr int events = 102;
        for (int k = events; k >= 1; --k) {
            const double eventTime = std::floor(now) - k * 14 * 3600;
            const int cameras = k % 3 == 0 ? 3 : 2;
            for (int camera = 1; camera <= cameras; ++camera) {
                const std::string name =
                    "clip-" + std::to_string(unitId) + "-" + std::to_string(k) + "-" + std::to_string(camera) + ".mp4";
                // A third camera's clip is filed under another kind than the event's first two.
                const char* kind = kinds[(k + (camera == 3 ? 2 : 0)) % 6];
                json tags = json::array({clipTag(eventTime, camera, kind, 20 - camera)});
                if (k % 5 == 0)
                    tags.push_back(clipTag(eventTime, camera, kinds[(k + 1) % 6], 20 - camera));
                if (k % 4 != 0)
                    for (auto& tag : tags)
                        tag["name"] = "Event " + std::to_string(k);
                clips->second.push_back({name, eventTime, std::move(tags)});
            }
        }
    }
    return clips->second;
}

void FleetServer::videoRoutes()
{
    if (options_.videoMedia && !videoMedia_)
        videoMedia_ = std::make_unique<VideoMedia>();
    if (options_.control)
        videoTimelineRoutes();
    const auto startStream = [this](const httplib::Request& req, httplib::Response& res) {
        if (!videoAuthorised(req, res))
            return;
        const auto unit = std::stoll(req.matches[1]);
        const bool live = req.get_param_value("time") == "live";
        const int channel = static_cast<int>(numberParam(req, "cha_n", 1));
        std::string id;
        {
            std::lock_guard lock(mutex_);
            // "cha_n" is a channel number: a channel that is no camera of the unit has no stream.
            if (model_.cameraSetup(unit) && !cameraChannelsLocked(unit).count(channel)) {
                res.status = 404;
                res.set_content(json{{"error", "no camera on channel " + std::to_string(channel)}}.dump(),
                                "application/json");
                return;
            }
            id = "st" + std::to_string(++videoSerial_);
            videoStreams_[id] = {unit, channel, live, 0, live ? 0 : numberParam(req, "time", 0)};
        }
        res.set_content(json{{"streams", {{{"stream_id", id}, {"stream_link", "starting"}}}}}.dump(),
                        "application/json");
    };
    server_->Post(R"(/v1/streams/(\d+))", startStream);

    // Tests wait for the cameras' pictures before they play them.
    if (options_.control)
        server_->Get("/sim/video-media", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(json{{"ready", videoMedia_ && videoMedia_->ready()}}.dump(), "application/json");
        });
    // A remote configuration that offers the camera settings.
    server_->Get("/remote-config", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(json{{"is_need_to_show_cameras_visibility_settings", true}}.dump(), "application/json");
    });

    server_->Get(R"(/v1/streams/(\d+)/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
        if (!videoAuthorised(req, res))
            return;
        const std::string id = req.matches[2];
        std::lock_guard lock(mutex_);
        auto stream = videoStreams_.find(id);
        if (stream == videoStreams_.end() || std::to_string(stream->second.unit) != req.matches[1].str()) {
            res.set_content(R"({"streams":[]})", "application/json");
            return;
        }
        const bool ready = ++stream->second.queries > pendingQueries;
        const std::string link = !ready ? "starting" : stream->second.live ? "live.m3u8" : "redirect_me";
        res.set_content(json{{"streams", {{{"stream_id", id}, {"stream_link", link}}}}}.dump(), "application/json");
    });

    server_->Get(R"(/v1/streams/(\d+)/([^/]+)/redirect_me)",
                 [this](const httplib::Request& req, httplib::Response& res) {
                     if (!videoAuthorised(req, res))
                         return;
                     res.status = 302;
                     res.set_header("Location", baseUrl() + "/v1/streams/" + req.matches[1].str() + "/" +
                                                    req.matches[2].str() + "/playback.m3u8");
                 });

    // A stream's playlist and segments go to a player, which sends no token: the stream's id,
    // which only a token's holder learnt, is what opens them.
    server_->Get(R"(/v1/streams/(\d+)/([^/]+)/(live|playback)\.m3u8)", [this](const httplib::Request& req,
                                                                              httplib::Response& res) {
        if (applyFault({"video-media", req.matches[3] == "live" ? "video-live" : "video-playback"}, req, res))
            return;
        int camera = 1;
        std::int64_t from = 0;
        {
            std::lock_guard lock(mutex_);
            auto stream = videoStreams_.find(req.matches[2].str());
            if (stream == videoStreams_.end() || std::to_string(stream->second.unit) != req.matches[1].str()) {
                res.status = 404;
                return;
            }
            camera = VideoMedia::cameraOf(stream->second.channel);
            // A recording plays from the second asked, round the camera's segments.
            from = static_cast<std::int64_t>(std::floor(stream->second.time));
        }
        std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n";
        if (videoMedia_ && videoMedia_->ready()) {
            const bool live = req.matches[3] == "live";
            // Live: a window of three segments that moves on with the server's clock; playback:
            // every segment, to the end.
            const auto sequence = live ? static_cast<std::int64_t>(std::floor(now())) : from;
            playlist += "#EXT-X-MEDIA-SEQUENCE:" + std::to_string(live ? sequence : 0) + "\n";
            // The segments come round again with their own clock: each return to the first
            // is a discontinuity, or a player waits for the time it had reached.
            if (live)
                playlist += "#EXT-X-DISCONTINUITY-SEQUENCE:" + std::to_string(sequence / VideoMedia::segments) + "\n";
            if (!live)
                playlist += "#EXT-X-PLAYLIST-TYPE:VOD\n";
            for (std::int64_t k = 0; k < (live ? 3 : VideoMedia::segments); ++k)
                playlist +=
                    std::string(live && k > 0 && (sequence + k) % VideoMedia::segments == 0 ? "#EXT-X-DISCONTINUITY\n"
                                                                                            : "") +
                    "#EXTINF:1.0,\nmedia/" +
                    VideoMedia::segmentName(camera, static_cast<int>((sequence + k) % VideoMedia::segments)) + "\n";
            if (!live)
                playlist += "#EXT-X-ENDLIST\n";
        }
        res.set_content(playlist, "application/vnd.apple.mpegurl");
    });

    server_->Get(R"(/v1/streams/(\d+)/([^/]+)/media/([^/]+))",
                 [this](const httplib::Request& req, httplib::Response& res) {
                     if (applyFault({"video-media"}, req, res))
                         return;
                     auto bytes = videoMedia_ ? videoMedia_->read(req.matches[3]) : std::nullopt;
                     if (!bytes) {
                         res.status = 404;
                         return;
                     }
                     res.set_content(std::move(*bytes), "video/mp2t");
                 });

    // A saved clip as the player fetches it: a listed clip shows its camera's file, a clip saved
    // here its own once encoded.
    server_->Get(R"(/v1/files/(\d+)/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
        if (applyFault({"video-media", "video-file"}, req, res))
            return;
        const auto unit = std::stoll(req.matches[1]);
        const std::string name = req.matches[2];
        std::optional<std::string> file;
        {
            std::lock_guard lock(mutex_);
            const auto& clips = videoClipsLocked(unit);
            const auto clip =
                std::find_if(clips.begin(), clips.end(), [&](const VideoClip& c) { return c.name == name; });
            if (clip == clips.end()) {
                res.status = 404;
                return;
            }
            const bool saved = name.rfind("saved-", 0) == 0;
            const int channel = !clip->tags.empty() ? clip->tags[0].value("cha_n", 1) : 1;
            file = saved ? name : VideoMedia::fileName(VideoMedia::cameraOf(channel));
        }
        auto bytes = videoMedia_ ? videoMedia_->read(*file) : std::nullopt;
        if (!bytes) {
            res.status = 404;
            return;
        }
        res.set_content(std::move(*bytes), "video/mp4");
    });

    server_->Get(R"(/v1/files/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        if (!videoAuthorised(req, res))
            return;
        const auto unit = std::stoll(req.matches[1]);
        const double from = numberParam(req, "time_from", 0);
        const double to = numberParam(req, "time_to", 1e18);
        json days = json::object();
        std::lock_guard lock(mutex_);
        for (const auto& clip : videoClipsLocked(unit))
            if (clip.eventTime >= from && clip.eventTime <= to)
                days[dayOf(clip.eventTime)].push_back(
                    {{"url", baseUrl() + "/v1/files/" + std::to_string(unit) + "/" + clip.name}, {"tags", clip.tags}});
        res.set_content(json{{"files", days}}.dump(), "application/json");
    });

    server_->Post(R"(/v1/files/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        if (!videoAuthorised(req, res))
            return;
        const auto unit = std::stoll(req.matches[1]);
        const auto body = json::parse(req.body, nullptr, false);
        const json* tags =
            body.is_object() && body.contains("tags") && body["tags"].is_array() ? &body["tags"] : nullptr;
        if (!tags || tags->empty() || !(*tags)[0].is_object()) {
            res.status = 400;
            res.set_content(R"({"error":"no tags"})", "application/json");
            return;
        }
        json tag = (*tags)[0];
        tag["cha_n"] = static_cast<int>(numberParam(req, "cha_n", 1));
        std::lock_guard lock(mutex_);
        auto& clips = videoClipsLocked(unit);
        const std::string name = "saved-" + std::to_string(unit) + "-" + std::to_string(++videoSerial_) + ".mp4";
        clips.push_back({name, tag.value("event_time", 0.0), json::array({tag})});
        if (videoMedia_)
            videoMedia_->encodeClip(name, tag["cha_n"].get<int>(), tag.value("duration", 1));
        res.set_content(
            json{{"streams", {{{"stream_id", "clip" + std::to_string(videoSerial_)}, {"stream_link", name}}}}}.dump(),
            "application/json");
    });

    server_->Delete(R"(/v1/files/(\d+)/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
        if (!videoAuthorised(req, res))
            return;
        const auto unit = std::stoll(req.matches[1]);
        const std::string name = req.matches[2];
        // Each file's deletion has a fault switch of its own: the operation "video-delete:<name>".
        if (applyFault({"video-delete:" + name, "video-delete"}, req, res))
            return;
        // An "error" fault is a deletion the service refuses: it keeps the file and answers as
        // for one it does not know.
        const bool refused = takeFault({"video-delete:" + name, "video-delete"}, true).has_value();
        std::lock_guard lock(mutex_);
        auto& clips = videoClipsLocked(unit);
        const auto before = clips.size();
        if (!refused)
            std::erase_if(clips, [&](const VideoClip& clip) { return clip.name == name; });
        // The names it could not delete.
        json left = json::object();
        if (clips.size() == before)
            left[name] = "not found";
        res.set_content(json{{"files", left}}.dump(), "application/json");
    });
}

void FleetServer::expireVideoTokens()
{
    std::lock_guard lock(mutex_);
    for (const auto& token : videoTokens_)
        tokens_.erase(token);
    videoTokens_.clear();
}

} // namespace fleet::sim
