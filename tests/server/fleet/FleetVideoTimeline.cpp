// The camera devices' recorded-video requests: "unit/send_cmd" "_vt" is taken at once, and
// a few seconds of server time later the device writes its report into the unit's custom
// property "video_timeline", which the next poll delivers. Every channel asked records five
// minutes out of six (gaps of a minute, each channel a little later than the one before), up to
// the time asked. The report can be switched off or made unreadable.
#include "FleetServer.hpp"

#include <httplib.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace fleet::sim {

using nlohmann::json;

namespace {

constexpr double cycle = 360;    // a recording and the gap after it
constexpr double recorded = 300; // of which recorded

std::optional<double> wholeNumber(const json& object, const char* key)
{
    if (!object.contains(key) || !object[key].is_string())
        return std::nullopt;
    const auto& text = object[key].get_ref<const std::string&>();
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || !end || *end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

json recordings(double from, double to, int channel)
{
    json segments = json::array();
    const double shift = 20.0 * channel;
    for (double start = std::floor((from - shift) / cycle) * cycle + shift; start < to; start += cycle) {
        const double end = start + recorded;
        if (end > from)
            segments.push_back({{"start_time", start}, {"end_time", std::min(end, to)}});
    }
    return segments;
}

} // namespace

void FleetServer::setVideoTimelineReports(VideoTimelineReports reports, double delay)
{
    std::lock_guard lock(mutex_);
    videoTimelineReports_ = reports;
    videoTimelineDelay_ = delay;
}

std::optional<json> FleetServer::videoTimelineCall(double now, const std::string& svc, const json& params)
{
    if (svc != "unit/send_cmd")
        return std::nullopt;
    const bool integral = params.is_object() && params.contains("itemId") && params["itemId"].is_number_integer();
    const auto unitId = integral ? params["itemId"].get<std::int64_t>() : 0;
    if (!integral || model_.kindOf(unitId) != ItemKind::unit)
        return json{{"error", 7}};
    if (!params.contains("commandName") || params["commandName"] != "_vt" || !params.contains("param") ||
        !params["param"].is_string())
        return json{{"error", 4}};
    const auto param = json::parse(params["param"].get<std::string>(), nullptr, false);
    const auto from = param.is_object() ? wholeNumber(param, "start_time") : std::nullopt;
    const auto to = param.is_object() ? wholeNumber(param, "end_time") : std::nullopt;
    if (!from || !to || !param.contains("cha_ns") || !param["cha_ns"].is_string())
        return json{{"error", 4}};
    std::vector<int> channels;
    std::stringstream list(param["cha_ns"].get<std::string>());
    for (std::string channel; std::getline(list, channel, ',');)
        if (!channel.empty())
            channels.push_back(std::atoi(channel.c_str()));
    if (videoTimelineReports_ == VideoTimelineReports::never)
        return json::object();
    std::string report;
    if (videoTimelineReports_ == VideoTimelineReports::unreadable) {
        report = "{\"start_time\":" + std::to_string(*from) + ",";
    } else {
        json timelines = json::object();
        for (int channel : channels)
            timelines[std::to_string(channel)] = recordings(*from, *to, channel);
        report = json{{"start_time", *from}, {"end_time", *to}, {"timelines", timelines}}.dump();
    }
    pendingTimelines_.push_back({unitId, now + videoTimelineDelay_, std::move(report)});
    return json::object();
}

void FleetServer::videoTimelineRoutes()
{
    // {"reports": "recorded" | "never" | "unreadable", "delay": seconds}: what the devices do
    // with the next recorded-video requests.
    server_->Post("/sim/video-timeline", [this](const httplib::Request& req, httplib::Response& res) {
        const auto request = json::parse(req.body, nullptr, false);
        const std::string reports = request.is_object() ? request.value("reports", "recorded") : "";
        const double delay = request.is_object() && request.contains("delay") && request["delay"].is_number()
                                 ? request["delay"].get<double>()
                                 : 3;
        const auto mode = reports == "recorded"     ? std::optional(VideoTimelineReports::recorded)
                          : reports == "never"      ? std::optional(VideoTimelineReports::never)
                          : reports == "unreadable" ? std::optional(VideoTimelineReports::unreadable)
                                                    : std::nullopt;
        if (!mode || delay < 0) {
            res.status = 400;
            return;
        }
        setVideoTimelineReports(*mode, delay);
        res.set_content("{}", "application/json");
    });
}

void FleetServer::deliverVideoTimelinesLocked(double now)
{
    for (auto pending = pendingTimelines_.begin(); pending != pendingTimelines_.end();) {
        if (pending->due > now) {
            ++pending;
            continue;
        }
        model_.setCustomProperty(pending->unit, "video_timeline", pending->report);
        broadcast(pending->unit, flags::customProps, {{"prpu", {{"video_timeline", pending->report}}}});
        pending = pendingTimelines_.erase(pending);
    }
}

} // namespace fleet::sim
