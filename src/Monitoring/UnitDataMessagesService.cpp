#include "UnitDataMessagesService.hpp"

#include <algorithm>
#include <cmath>

namespace fleet {

std::shared_ptr<UnitDataMessagesService> UnitDataMessagesService::make(UnitDataMessagesDependencies dependencies,
                                                                       std::int64_t unitId, double from, double to)
{
    return std::shared_ptr<UnitDataMessagesService>(
        new UnitDataMessagesService(std::move(dependencies), unitId, from, to));
}

UnitDataMessagesService::UnitDataMessagesService(UnitDataMessagesDependencies dependencies, std::int64_t unitId,
                                                 double from, double to)
    : dependencies_(std::move(dependencies)), unitId_(unitId), from_(from), to_(to)
{
}

std::int64_t UnitDataMessagesService::serverTime(double time) const
{
    const double dst = dependencies_.dstOffset ? dependencies_.dstOffset(time) : 0;
    return static_cast<std::int64_t>(std::trunc(time - (static_cast<double>(dependencies_.deviceOffset) + dst)));
}

void UnitDataMessagesService::loadMessages(Completion completion)
{
    const Json params = {
        {"itemId", unitId_},   {"timeFrom", serverTime(from_)}, {"timeTo", serverTime(to_)}, {"flags", 0},
        {"flagsMask", 0xFF00}, {"loadLocations", true},         {"loadCount", 0xFFFFFFFFu}};
    std::weak_ptr<UnitDataMessagesService> weak = weak_from_this();
    dependencies_.actions
        ->makeAction("messages/load_interval", params,
                     [weak, completion = std::move(completion)](const NetworkResult& result) {
                         MessageApiResponse::readReply(result, [&](const auto& messages, const auto& error) {
                             auto self = weak.lock();
                             if (!self)
                                 return;
                             auto sorted = messages.value_or(std::vector<MessageApiResponse>{});
                             std::stable_sort(sorted.begin(), sorted.end(),
                                              [](const auto& a, const auto& b) { return a.time < b.time; });
                             {
                                 std::lock_guard lock(self->mutex_);
                                 self->messages_ = sorted;
                             }
                             if (completion)
                                 completion(sorted, error);
                         });
                     })
        ->execute();
}

const MessageApiResponse* messageAt(const std::vector<MessageApiResponse>& sorted, double time)
{
    if (sorted.empty())
        return nullptr;
    // The first message at or after `time`; sorted, so the exact match is the first equal one.
    auto at = std::lower_bound(sorted.begin(), sorted.end(), time, [](const auto& m, double t) { return m.time < t; });
    if (at != sorted.end() && at->time == time)
        return &*at;
    if (at != sorted.begin())
        return &*std::prev(at);
    return &sorted.front();
}

std::optional<Position> UnitDataMessagesService::position(double time) const
{
    std::lock_guard lock(mutex_);
    const MessageApiResponse* chosen = messageAt(messages_, time);
    if (!chosen)
        return std::nullopt;
    Position position;
    position.latitude = chosen->position.latitude;
    position.longitude = chosen->position.longitude;
    return position;
}

} // namespace fleet
