#pragma once

#include "Base/Signal.hpp"
#include "Models/User.hpp"
#include "Network/ActionFactory.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace fleet {

// Keeps the session's server-rendered geofence layer in step with the user's geofence display
// settings: each rebuild removes the layer "GeoLayer" and creates it again, then counts up
// `rendererCount`, which every geofence tile address carries, and emits `didUpdateRenderer`.
//
// Threads: `render` may be called from any thread; the rebuild ends, and the signal is emitted,
// on the performer's queue. A rebuild asked for while one runs is not lost: one more follows
// the current one, for the user of the last request.
class MapRenderer : public std::enable_shared_from_this<MapRenderer> {
public:
    // `sessionUser` gives the signed-in user, none when nobody is signed in.
    static std::shared_ptr<MapRenderer> make(std::shared_ptr<const ActionFactory> actions,
                                             std::function<std::optional<User>()> sessionUser);

    // Rebuilds for the given user, else for the session's user; with neither, nothing is sent.
    void render(std::optional<User> user = std::nullopt);
    std::int64_t rendererCount() const;
    bool isRenderInUpdate() const;

    // The removal, then (with a user) the creation, as one batch; `completion` runs once when it ended.
    std::shared_ptr<NetworkRequestAction> makeGeofencesLayerAction(const std::optional<User>& user,
                                                                   std::function<void()> completion) const;

    Signal<> didUpdateRenderer;

private:
    MapRenderer(std::shared_ptr<const ActionFactory> actions, std::function<std::optional<User>()> sessionUser);
    void start(std::optional<User> user);
    void finishRenderUpdate();

    const std::shared_ptr<const ActionFactory> actions_;
    const std::function<std::optional<User>()> sessionUser_;
    mutable std::mutex mutex_;
    bool isRenderInUpdate_ = false;
    bool isPending_ = false;
    std::optional<User> pendingUser_;
    std::int64_t rendererCount_ = 1;
};

} // namespace fleet
