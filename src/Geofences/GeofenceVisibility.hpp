#pragma once

#include "Base/Json.hpp"
#include "Geofences/GeofenceServiceError.hpp"
#include "Models/Geofence.hpp"
#include "Models/User.hpp"
#include "Network/CustomPropertyRequest.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class ActionFactory;
class DataStorage;
class DispatchQueue;

struct GeofenceVisibilityDependencies {
    std::shared_ptr<const ActionFactory> actions;
    // Where the server's stored list is applied to the user, whom the session and the map's
    // geofence layer follow.
    std::weak_ptr<DataStorage> storage;
    std::shared_ptr<DispatchQueue> mainQueue;
    std::function<std::optional<User>()> sessionUser;
};

// Which geofences the user shows, kept on the server in the user's custom property "znsvlist"
// ({"e": {"<resource>_<zone>": flags}, "m": the geofences tab's mode}; other keys are kept):
// bit 0 of a geofence's flags shows it in the geofences list, bit 1 through its groups. The
// geofence and group visibility services of the geofence screens are this one object.
//
// A change shows at once in the readers here; the whole list is then written with the custom
// property request, one write at a time: changes made while one is under way are sent together
// in the next, the latest list. What the server stored is applied to the stored user (the
// session and the map's geofence layer follow it). A refused or failed write drops the changes
// still waiting too, each completing with that error, and the readers show the server's list
// again. Nothing is sent without a signed-in user.
//
// Threads: call on the main queue; completions run there.
class GeofenceVisibility : public std::enable_shared_from_this<GeofenceVisibility> {
public:
    using Completion = std::function<void(const std::optional<GeofenceServiceError>&)>;

    // All dependencies required (std::invalid_argument).
    static std::shared_ptr<GeofenceVisibility> make(GeofenceVisibilityDependencies dependencies);

    // Shows or hides a geofence by itself.
    void setGeofenceVisible(const Geofence& geofence, bool isVisible, Completion completion = {});
    // Shows or hides geofences through their group.
    void setGroupVisible(const std::vector<Geofence>& geofences, bool isVisible, Completion completion = {});
    // The geofences tab's mode, "m": 1 while it lists geofences, 0 while it lists groups.
    void setMode(std::int64_t mode, Completion completion = {});

    bool isGeofenceVisible(const Geofence& geofence) const;
    bool isGroupVisible(const Geofence& geofence) const;
    std::optional<std::int64_t> mode() const;
    // The list the readers answer from: the user's, with the changes not yet stored.
    Json zonesList() const;
    // The same had the session this user: for a screen that hears of a change of the stored
    // user before the session has taken it.
    Json zonesList(const User& user) const;

private:
    explicit GeofenceVisibility(GeofenceVisibilityDependencies dependencies);
    void change(const std::function<void(Json& list)>& edit, Completion completion);
    void sendLatest();
    void didSend(std::int64_t userId, const CustomPropertyResult& result);
    std::optional<std::int64_t> flags(const Geofence& geofence) const;
    std::optional<std::string> userList() const;
    Json storedList() const;
    Json storedList(const std::optional<User>& user) const;

    GeofenceVisibilityDependencies dependencies_;
    // The list with the changes not yet written, while there are any.
    std::optional<Json> pending_;
    bool isSending_ = false;
    std::vector<Completion> sending_;
    std::vector<Completion> waiting_;
    // What the server last stored, until the session's copy of the user shows it. The copy
    // follows the store's writes in order, a while behind: `texts` are the lists it may still
    // show on its way, from the one it showed when the first of these writes was stored to the
    // latest stored (the last). A copy at an earlier one shows `list`, the latest, instead; a
    // copy at the last has caught up, and one at none of them holds a list written elsewhere.
    struct Stored {
        std::vector<std::optional<std::string>> texts;
        Json list;
        // Where the copy with this text is on its way: the first of `texts` it matches, as the
        // copy only moves on; none when it is at none of them.
        std::optional<std::size_t> position(const std::optional<std::string>& text) const;
        bool isBehind(const std::optional<std::string>& text) const;
    };
    mutable std::optional<Stored> stored_;
};

} // namespace fleet
