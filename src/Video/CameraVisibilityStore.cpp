#include "Video/CameraVisibilityStore.hpp"

namespace fleet {
namespace {

// Sets the key's value; true when it was absent or held another value.
template <class Map, class Key, class T>
bool put(Map& map, const Key& key, T value)
{
    const auto [it, added] = map.try_emplace(key, value);
    if (added)
        return true;
    const bool changed = it->second != value;
    it->second = std::move(value);
    return changed;
}

template <class Map, class Key>
auto found(const Map& map, const Key& key) -> std::optional<typename Map::mapped_type>
{
    const auto it = map.find(key);
    if (it == map.end())
        return std::nullopt;
    return it->second;
}

} // namespace

ObservationToken CameraVisibilityStore::subscribe(std::int64_t unitId, std::optional<double> time,
                                                  Subscriber subscriber)
{
    unitId_ = unitId;
    time_ = time;
    auto subscription = std::make_shared<Subscription>();
    subscription->subscriber = std::move(subscriber);
    subscription_ = subscription;
    std::weak_ptr<Subscription> weak = subscription;
    return ObservationToken([weak] {
        if (auto s = weak.lock())
            s->finished = true;
    });
}

void CameraVisibilityStore::save(std::int64_t unitId, const std::vector<VideoEntity>& entities)
{
    if (!unitId_ || *unitId_ != unitId) {
        finish();
        return;
    }
    std::vector<VideoEntity> changes;
    for (const auto& entity : entities)
        if (store(unitId, entity))
            changes.push_back(entity);
    if (changes.empty()) {
        finish();
        return;
    }
    // Held for the call: the subscriber may subscribe again from inside it.
    if (auto subscription = subscription_; subscription && !subscription->finished && subscription->subscriber.changed)
        subscription->subscriber.changed(changes);
}

bool CameraVisibilityStore::store(std::int64_t unitId, const VideoEntity& entity)
{
    if (const auto* map = std::get_if<videoEntity::Map>(&entity)) {
        if (!map->time)
            return put(liveMap_, unitId, map->visible);
        return put(filesMap_[unitId], *map->time, map->visible);
    }
    if (const auto* streams = std::get_if<videoEntity::Streams>(&entity))
        return put(streams_, unitId, streams->cameras);
    const auto& files = std::get<videoEntity::Files>(entity);
    if (!files.time)
        return false;
    return put(files_[unitId], *files.time, files.cameras);
}

void CameraVisibilityStore::finish()
{
    auto subscription = subscription_;
    if (!subscription || subscription->finished)
        return;
    subscription->finished = true;
    if (subscription->subscriber.finished)
        subscription->subscriber.finished();
}

std::optional<std::vector<std::int64_t>> CameraVisibilityStore::visibleStreams(std::int64_t unitId) const
{
    return found(streams_, unitId);
}

std::optional<std::vector<std::int64_t>> CameraVisibilityStore::visibleFiles(std::int64_t unitId, double time) const
{
    const auto byTime = files_.find(unitId);
    return byTime == files_.end() ? std::nullopt : found(byTime->second, time);
}

std::optional<bool> CameraVisibilityStore::isMapVisible(std::int64_t unitId, std::optional<double> time,
                                                        bool isStream) const
{
    if (isStream)
        return found(liveMap_, unitId);
    if (!time)
        return std::nullopt;
    const auto byTime = filesMap_.find(unitId);
    return byTime == filesMap_.end() ? std::nullopt : found(byTime->second, *time);
}

void CameraVisibilityStore::clear()
{
    finish();
    streams_.clear();
    files_.clear();
    liveMap_.clear();
    filesMap_.clear();
    unitId_.reset();
    time_.reset();
}

} // namespace fleet
