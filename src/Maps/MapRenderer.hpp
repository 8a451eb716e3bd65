#pragma once

#include "Base/Signal.hpp"
#include "Models/Geofence.hpp"
#include "Models/User.hpp"
#include "Network/ActionFactory.hpp"
#include "Storage/StoreChanges.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

class DataStorage;

// Keeps the session's server-rendered geofence layer in step with the user's geofence display
// settings: each rebuild removes the layer "GeoLayer" and creates it again, then counts up
// `rendererCount`, which every geofence tile address carries, and emits `didUpdateRenderer`.
//
// Following the store (`followStoredGeofences`), it rebuilds once for every change of the
// stored geofences of resources that changes what the layer draws (an edit, a copy, a deletion,
// a change the poll brought), and not for a write that brings back what was stored (the poll's
// echo of a saved zone); the layer then leaves out the user's keys of zones a stored resource no
// longer has.
//
// Threads: `render` may be called from any thread; the rebuild ends, and the signal is emitted,
// on the performer's queue. A rebuild asked for while one runs is not lost: one more follows
// the current one, for the user of the last request. The store's deliveries come on its result
// thread.
class MapRenderer : public std::enable_shared_from_this<MapRenderer> {
public:
    // `sessionUser` gives the signed-in user, none when nobody is signed in.
    static std::shared_ptr<MapRenderer> make(std::shared_ptr<const ActionFactory> actions,
                                             std::function<std::optional<User>()> sessionUser);

    // Rebuilds for the given user, else for the session's user.
    void render(std::optional<User> user = std::nullopt);
    void followStoredGeofences(const std::shared_ptr<DataStorage>& storage);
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
    void storedGeofencesDidChange(const std::vector<Geofence>& geofences);
    bool namesStoredZone(std::string_view key) const;

    const std::shared_ptr<const ActionFactory> actions_;
    const std::function<std::optional<User>()> sessionUser_;
    mutable std::mutex mutex_;
    bool isRenderInUpdate_ = false;
    bool isPending_ = false;
    std::optional<User> pendingUser_;
    std::int64_t rendererCount_ = 1;

    std::weak_ptr<DataStorage> storage_;
    DataStorageUpdateToken geofencesToken_;
    // What the stored geofences drew at their last delivery (none before the first), and the
    // keys of the zones stored then.
    std::optional<std::string> drawnGeofences_;
    std::set<std::string> storedZones_;
};

} // namespace fleet
