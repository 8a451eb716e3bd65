#include "DstTimeFacade.hpp"

#include "Base/DecimalText.hpp"
#include "DstRuleEngine.hpp"
#include "Network/ActionFactory.hpp"
#include "Network/ErrorParser.hpp"
#include "Platform/DeviceCalendar.hpp"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace fleet {

namespace {

// The member name as the C library reads a number in the C locale, taking the whole text;
// leading white space is no number.
std::optional<double> memberTime(const std::string& name)
{
    return readCNumber(name);
}

// Local midnight of 1 January of the year in the device's zone, as a Unix time.
double newYear(std::int64_t year, const DeviceCalendar& device)
{
    const double wall = static_cast<double>(daysFromCivil(year, 1, 1)) * 86400;
    double utc = wall - device.gmtOffset(wall);
    utc = wall - device.gmtOffset(utc);
    return utc;
}

} // namespace

DstTimeFacade::DstTimeFacade(std::shared_ptr<const ActionFactory> actionFactory,
                             std::shared_ptr<const DeviceCalendar> device)
    : actionFactory_(std::move(actionFactory)), device_(std::move(device)), state_(std::make_shared<State>())
{
}

std::shared_ptr<const DstTimeFacade::State> DstTimeFacade::state() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

void DstTimeFacade::setState(std::shared_ptr<const State> state)
{
    std::lock_guard lock(mutex_);
    state_ = std::move(state);
}

std::optional<std::vector<DstTimeFacade::Interval>> DstTimeFacade::dstTimeIntervals() const
{
    return state()->intervals;
}

std::pair<double, double> DstTimeFacade::defaultBounds(double time, const DeviceCalendar& device)
{
    std::int64_t year = 2020;
    if (std::isfinite(time) && std::fabs(time) < 1e15)
        year = civilFromDays(static_cast<std::int64_t>(std::floor((time + device.gmtOffset(time)) / 86400))).year;
    // To the first moment of the next year, so that 31 December is covered too.
    return {newYear(year - 1, device), newYear(year + 1, device)};
}

void DstTimeFacade::loadDstTimeIntervals(std::optional<double> from, std::optional<double> to, std::int64_t timeZone,
                                         double time)
{
    timeZoneValue_.store(timeZone);
    const auto bounds = defaultBounds(time, *device_);
    const Json params = {{"timeFrom", from.value_or(bounds.first)}, {"timeTo", to.value_or(bounds.second)}};
    std::weak_ptr<DstTimeFacade> weak = weak_from_this();
    actionFactory_
        ->makeAction("user/get_dst_time", params,
                     [weak](const NetworkResult& result) {
                         if (auto facade = weak.lock())
                             facade->applyReply(result);
                     })
        ->execute();
}

std::vector<DstTimeFacade::Interval> DstTimeFacade::intervals(const Json& reply)
{
    struct Member {
        std::optional<double> time;
        const Json* value;
    };
    std::vector<Member> members;
    if (reply.is_object())
        for (auto it = reply.begin(); it != reply.end(); ++it)
            members.push_back({memberTime(it.key()), &it.value()});
    // Names that are no number compare false both ways, which is no strict weak order, so
    // the stable sort is an insertion sort that any comparison keeps well defined.
    const auto before = [](const Member& a, const Member& b) { return a.time && b.time && *a.time < *b.time; };
    for (std::size_t i = 1; i < members.size(); ++i)
        for (std::size_t j = i; j > 0 && before(members[j], members[j - 1]); --j)
            std::swap(members[j], members[j - 1]);

    std::vector<Interval> result;
    for (std::size_t i = 0; i + 1 < members.size(); ++i) {
        const auto flag = json::int64(*members[i].value);
        if (!flag || (*flag != 0 && *flag != 1) || !members[i].time || !members[i + 1].time)
            continue;
        const double start = *members[i].time;
        const double next = *members[i + 1].time;
        if (*flag == 1)
            result.push_back({start, next, true});
        else
            result.push_back({start, next - 1, false});
    }
    return result;
}

void DstTimeFacade::applyReply(const NetworkResult& result)
{
    auto state = std::make_shared<State>();
    if (const Json* reply = result.valueIf(); reply && reply->is_object()) {
        ErrorParser parser;
        parser.parse(*reply);
        if (!parser.error) {
            state->intervals = intervals(*reply);
            bool first = true;
            for (const auto& interval : *state->intervals) {
                state->spanStart = first ? interval.start : std::min(state->spanStart, interval.start);
                state->spanEnd = first ? interval.end : std::max(state->spanEnd, interval.end);
                first = false;
            }
        }
    }
    setState(std::move(state));
}

double DstTimeFacade::dstOffset(double unixTime) const
{
    const auto current = state();
    const auto& list = current->intervals;
    // Outside what the server's list covers (after its last change of the year, or in
    // another year) the rules of the time-zone value still know the shift.
    if (!list || (!list->empty() && (unixTime < current->spanStart || unixTime > current->spanEnd)))
        return DstRuleEngine::dstOffset(timeZoneValue_.load(), unixTime, *device_);
    for (const auto& interval : *list)
        if (interval.start <= unixTime && unixTime <= interval.end)
            return interval.isDstTime ? 3600 : 0;
    return 0;
}

} // namespace fleet
