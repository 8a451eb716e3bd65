#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fleet::sim {

// What each data-flag bit of a subscription or a search brings of an item. The bits are the
// server's own choice; the client only passes them on.
namespace flags {
inline constexpr std::uint64_t base = 0x1;            // id, nm, cls, mu, uacl
inline constexpr std::uint64_t customProps = 0x2;     // prp
inline constexpr std::uint64_t customFields = 0x8;    // flds
inline constexpr std::uint64_t image = 0x10;          // uri, ugi
inline constexpr std::uint64_t connection = 0x20;     // netconn
inline constexpr std::uint64_t adminFields = 0x80;    // aflds
inline constexpr std::uint64_t advanced = 0x100;      // hw, ph, ph2, uid; the user's account (bact)
inline constexpr std::uint64_t commands = 0x200;      // cmds
inline constexpr std::uint64_t lastMessage = 0x400;   // pos, lmsg; a resource's report templates
inline constexpr std::uint64_t userMessages = 0x800;  // a user's messages (usnf)
inline constexpr std::uint64_t sensors = 0x1000;      // sens; a resource's geofences
inline constexpr std::uint64_t counters = 0x2000;     // cnm, cneh, cnkb; a resource's geofence groups
inline constexpr std::uint64_t profile = 0x100000;    // vp, pflds
inline constexpr std::uint64_t parameters = 0x200000; // prms
inline constexpr std::uint64_t position = 0x400000;   // pos only
} // namespace flags

enum class ItemKind {
    unit,
    group,
    resource,
    user
};

// A unit with cameras (FleetVideo.cpp), and how it differs from one the video list shows.
struct CameraSetup {
    int statusFlags = 2;       // its "status_flags" profile value
    std::string mask;          // "video_channel_mask"
    std::string maskOverride;  // "video_channel_mask_user_override"; empty: none
    nlohmann::json settings;   // the list of "unit/get_video_settings"
    bool settingsFail = false; // that call answers an error
    bool videoCommand = true;  // its device knows a video command
    bool allViewRights = true; // false: the user lacks one right the cameras need
    // The days back (from the server's clock, at its time of day) whose events hold saved
    // clips, each camera's clip a file; empty: an event every 14 hours over 60 days.
    std::vector<int> recordedDaysBack;
};

struct FleetOptions {
    int units = 50;
    std::uint64_t seed = 1;
    // Server time at start: the moment from which stale units have been silent for days.
    double startTime = 1767268800; // 2026-01-01 12:00 UTC
    int monitored = 50;            // units on the user's saved monitored list
    bool groupUnits = false;       // the user's map setting that groups nearby units ("m_gu")
    bool cameras = true;           // some of the first units carry cameras (cameraSetup)
    // The units and groups are named in several scripts (Cyrillic, accented Latin, Chinese,
    // an emoji outside the basic plane) instead of in ASCII.
    bool localNames = false;
    std::string userName = "demo";
};

// One point of a unit's track.
struct TrackPoint {
    double t = 0;
    double lat = 0;
    double lon = 0;
    double altitude = 0;
    int speed = 0;  // km/h
    int course = 0; // degrees from north
    int satellites = 0;
    bool moving = false;
    bool lbs = false; // the position came from cell towers
    double mileageKm = 0;
    double engineHours = 0;
    double fuel = 0;
};

struct TripInterval {
    int state = 0; // 0 parking, 1 trip
    double from = 0;
    double to = 0;
};

// A deterministic fleet: every unit drives round a loop of its own, trips and parkings
// following a fixed rhythm, so its state at any time is a function of the seed and the time.
// Some units never report and some fell silent days before the start.
class FleetModel {
public:
    static constexpr std::int64_t resourceId = 1000;
    static constexpr std::int64_t userId = 1001;
    // Two more users of the same fleet, as a server has users who never saved a list: one
    // without "m_monu" at all and one whose "m_monu" is "[]".
    static constexpr std::int64_t noListUserId = 1002;
    static constexpr std::int64_t emptyListUserId = 1003;
    static constexpr std::int64_t firstGroupId = 2001;
    static constexpr std::int64_t firstUnitId = 3001;
    static constexpr int maxUnits = 50000;
    // The first thousand groups fit below the units; those of a larger fleet follow its last unit.
    static constexpr int groupsBelowUnits = static_cast<int>(firstUnitId - firstGroupId);
    static constexpr std::int64_t firstGroupAfterUnits = firstUnitId + maxUnits;
    static constexpr int ignitionSensorId = 1;
    static constexpr int fuelSensorId = 2;

    explicit FleetModel(FleetOptions options);

    const FleetOptions& options() const { return options_; }
    int unitCount() const { return options_.units; }
    int groupCount() const { return static_cast<int>(groups_.size()); }

    std::optional<ItemKind> kindOf(std::int64_t id) const;
    std::vector<std::int64_t> idsOf(ItemKind kind) const;
    static std::optional<ItemKind> kindNamed(const std::string& className);
    static const char* className(ItemKind kind);
    static nlohmann::json classes();

    // Whether the account's resource lists its report templates (an account without any when not).
    bool reportTemplatesShown = true;

    // The place of a group in the fleet's groups; none for an id of no group.
    std::optional<std::size_t> groupIndex(std::int64_t id) const;
    std::string nameOf(std::int64_t id) const;
    void rename(std::int64_t id, const std::string& name);
    // Empty value removes the property.
    void setCustomProperty(std::int64_t id, const std::string& name, const std::string& value);
    std::map<std::string, std::string> customProperties(std::int64_t id) const;

    // Units that never send a message, and units whose last message is days old.
    bool neverReports(std::int64_t unitId) const;
    bool isStale(std::int64_t unitId) const;

    // The item as the server sends it for these flags at server time `t`.
    nlohmann::json itemJson(std::int64_t id, std::uint64_t dataFlags, double t) const;
    // The parts of a unit that change with its messages, for the event poll.
    nlohmann::json unitMessageData(std::int64_t unitId, std::uint64_t dataFlags, double t) const;

    // Time of the unit's newest message at or before t; none when it never reported.
    std::optional<double> lastMessageTime(std::int64_t unitId, double t) const;
    TrackPoint pointAt(std::int64_t unitId, double t) const;
    std::vector<double> messageTimes(std::int64_t unitId, double from, double to, std::size_t limit) const;
    std::vector<TripInterval> intervals(std::int64_t unitId, double from, double to) const;
    nlohmann::json messageJson(std::int64_t unitId, double t) const;
    // The latest states of the unit's sensors, as the card shows them.
    nlohmann::json sensorStates(std::int64_t unitId, double t) const;
    // Device types by id, and who drives or pulls what.
    static nlohmann::json hardwareTypes();
    // The commands a device type accepts, as a unit's "cmds" lists them (FleetCommands.cpp), and
    // the device type of a unit (0 for another item).
    static nlohmann::json unitCommands(int hw);
    int hardwareTypeOf(std::int64_t unitId) const;
    // The cameras of a unit; none for a unit without (FleetVideo.cpp).
    std::optional<CameraSetup> cameraSetup(std::int64_t unitId) const;
    nlohmann::json drivers(std::int64_t unitId) const;
    nlohmann::json trailers(std::int64_t unitId) const;

    const nlohmann::json& geofences() const { return geofences_; } // "zl": id → zone
    nlohmann::json& geofences() { return geofences_; }
    // The platform's messages to a user ("usnf"): sequence number → message.
    nlohmann::json& userMessages(std::int64_t userId);
    const nlohmann::json& geofenceGroups() const { return geofenceGroups_; } // "zg": id → group
    nlohmann::json& geofenceGroups() { return geofenceGroups_; }
    // What the account changed of its notification rules, by rule id: "fl", "n" or "deleted"
    // (FleetNotifications.cpp).
    const nlohmann::json& notificationRuleChanges() const { return ruleChanges_; }
    nlohmann::json& notificationRuleChanges() { return ruleChanges_; }
    std::vector<std::int64_t> zonesContaining(double lat, double lon) const;
    std::string addressAt(double lat, double lon) const;

private:
    struct Unit {
        std::string name;
        double baseLat = 0, baseLon = 0;
        double radiusM = 0;
        double startAngle = 0;
        int direction = 1;
        double speedMs = 0;
        double drive = 0, park = 0, anchor = 0;
        double mileage0 = 0, hours0 = 0;
        bool never = false;
        bool stale = false;
        // Parked for good, its tracker placed by cell towers (position flag 0x20000).
        bool lbs = false;
        int hw = 0;
    };
    struct Group {
        std::int64_t id;
        std::string name;
        std::vector<std::int64_t> units;
    };

    const Unit& unit(std::int64_t id) const { return units_[static_cast<std::size_t>(id - firstUnitId)]; }
    double silentSince(const Unit& unit) const;
    nlohmann::json positionJson(const TrackPoint& point) const;
    nlohmann::json parametersJson(const TrackPoint& point) const;
    nlohmann::json unitJson(std::int64_t id, std::uint64_t dataFlags, double t) const;
    nlohmann::json groupJson(const Group& group, std::uint64_t dataFlags) const;
    nlohmann::json resourceJson(std::uint64_t dataFlags) const;
    nlohmann::json userJson(std::int64_t id, std::uint64_t dataFlags) const;
    nlohmann::json propsJson(std::int64_t id) const;

    FleetOptions options_;
    double centerLat_ = 51.0, centerLon_ = 10.0;
    std::vector<Unit> units_;
    std::vector<Group> groups_;
    nlohmann::json geofences_ = nlohmann::json::object();
    nlohmann::json geofenceGroups_ = nlohmann::json::object();
    nlohmann::json ruleChanges_ = nlohmann::json::object();
    std::map<std::int64_t, std::string> renamed_;
    std::map<std::int64_t, std::map<std::string, std::string>> props_;
    std::map<std::int64_t, nlohmann::json> userMessages_;
};

// The published encoded-polyline form of a track (five decimal places).
std::string encodePolyline(const std::vector<std::pair<double, double>>& latLon);

// The account's notification rules as its resource carries them ("unf"), by id.
nlohmann::json notificationRulesJson(const FleetModel& model);

} // namespace fleet::sim
