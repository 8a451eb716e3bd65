#pragma once

#include "Base/ObservationToken.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace fleet {

// One of the user's visibility choices for a unit's video.
namespace videoEntity {
struct Map { // the small map: live without a time, beside the saved files of a time with one
    bool visible = false;
    std::optional<double> time;
    friend bool operator==(const Map&, const Map&) = default;
};
struct Streams { // the cameras whose live streams are shown, in order
    std::vector<std::int64_t> cameras;
    friend bool operator==(const Streams&, const Streams&) = default;
};
struct Files { // the cameras whose saved files of a time are shown
    std::vector<std::int64_t> cameras;
    std::optional<double> time;
    friend bool operator==(const Files&, const Files&) = default;
};
} // namespace videoEntity
using VideoEntity = std::variant<videoEntity::Map, videoEntity::Streams, videoEntity::Files>;

// The user's choices of shown cameras and map, per unit, in memory for the session: the
// app owns one and clears it at every sign-in and logout, so another account's unit of the same id starts
// afresh. A screen subscribes for a unit before it opens the visibility panel; the panel
// saves, and the subscriber hears the choices that changed, or that nothing did.
//
// Threads: the main queue only; subscribers are called during `save`.
class CameraVisibilityStore {
public:
    struct Subscriber {
        std::function<void(const std::vector<VideoEntity>&)> changed; // may be called again
        std::function<void()> finished; // nothing changed, or another unit was saved; then no more calls
    };

    // Makes `unitId` the current unit and `subscriber` the one that hears of its saves; an
    // earlier subscriber hears nothing more. Releasing the token ends the subscription.
    [[nodiscard]] ObservationToken subscribe(std::int64_t unitId, std::optional<double> time, Subscriber subscriber);

    // Stores each choice for the current unit and tells the subscriber the ones that changed
    // (a value is stored again even when equal). Nothing changed, or `unitId` is not the
    // current unit (nothing is stored then): the subscription is finished. A files choice
    // without a time is ignored.
    void save(std::int64_t unitId, const std::vector<VideoEntity>& entities);

    // Forgets every choice (the sign-in ended); a subscription is finished.
    void clear();

    std::optional<std::vector<std::int64_t>> visibleStreams(std::int64_t unitId) const;
    std::optional<std::vector<std::int64_t>> visibleFiles(std::int64_t unitId, double time) const;
    // The live map's choice when `isStream` (the time is not looked at), else that of the
    // files of `time`.
    std::optional<bool> isMapVisible(std::int64_t unitId, std::optional<double> time, bool isStream) const;

private:
    struct Subscription {
        Subscriber subscriber;
        bool finished = false;
    };
    bool store(std::int64_t unitId, const VideoEntity& entity);
    void finish();

    std::map<std::int64_t, std::vector<std::int64_t>> streams_;
    std::map<std::int64_t, std::map<double, std::vector<std::int64_t>>> files_;
    std::map<std::int64_t, bool> liveMap_;
    std::map<std::int64_t, std::map<double, bool>> filesMap_;
    std::optional<std::int64_t> unitId_;
    std::optional<double> time_;
    std::shared_ptr<Subscription> subscription_;
};

} // namespace fleet
