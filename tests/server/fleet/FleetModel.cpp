/*
 * Builds a vehicle fleet from a seed and answers for it at any time asked, with no stored history
 * and no clock of its own. The constructor fixes each unit's circle and its rhythm of driving and
 * parking; positions, messages, trips and sensor values are then computed from those constants and
 * the time passed in. For the current state lastMessageTime picks the moment, pointAt turns it
 * into a track point, and the JSON builders write what the data flags ask for. Names, properties,
 * geofences and user messages can change later, and no lock is taken here.
 */
#include "FleetModel.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <tuple>
#include <utility>
#include <vector>

namespace fleet::sim {

namespace {

using nlohmann::json;

constexpr double kMetresPerDegree = 111320.0;
// Every rhythm is anchored here, so history exists for any day after it.
constexpr double kFleetEpoch = 1704067200; // 2024-01-01 00:00 UTC
// Drive and park lengths are rounded to multiples of this interval, so a drive holds a whole
// number of messages and the first parked one falls exactly at its end.
constexpr double kMovingInterval = 30;     // seconds between messages while driving
constexpr double kParkedInterval = 600;    // … and while parked

// splitmix64: small, fast and the same on every platform, unlike the standard distributions.
class Random {
public:
    // The seed is the whole state, so equal seeds give equal sequences. Adding or moving a draw
    // changes every value drawn after it from the same generator.
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    double uniform(double low, double high)
    {
        // The top 53 bits, as many as a double holds exactly, are scaled to a fraction from 0 up
        // to but not including 1.
        return low + (high - low) * static_cast<double>(next() >> 11) * 0x1.0p-53;
    }

private:
    std::uint64_t state_;
};

// The two arguments are not interchangeable: the first is multiplied before the second is folded
// in, so a seed and an index give different results when swapped.
std::uint64_t mix(std::uint64_t a, std::uint64_t b)
{
    return Random(a * 0x100000001B3ULL ^ b).next();
}

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// Treats the ground as flat and uses the cosine of the middle latitude. That suits distances of a
// few kilometres like those between units and zones, but not pairs on either side of the 180th
// meridian.
double distanceMetres(double lat1, double lon1, double lat2, double lon2)
{
    const double dLat = (lat2 - lat1) * kMetresPerDegree;
    const double dLon = (lon2 - lon1) * kMetresPerDegree * std::cos(radians((lat1 + lat2) / 2));
    return std::sqrt(dLat * dLat + dLon * dLon);
}

double round6(double value)
{
    return std::round(value * 1e6) / 1e6;
}
double round2(double value)
{
    return std::round(value * 100) / 100;
}

const std::array<const char*, 5> kVehicleKinds{"Truck", "Van", "Car", "Bus", "Tractor"};
const std::array<const char*, 6> kLocalVehicleKinds{
    "Грузовик", "Fourgon électrique", "Camión", "Lkw Übergröße", "配送车", "Bus 🚌"};
const std::array<const char*, 8> kStreets{"Mill Road",     "Station Street", "Harbour Lane", "Oak Avenue",
                                          "Market Square", "Bridge Street",  "Park Road",    "Hill Lane"};
const std::array<const char*, 6> kTowns{"Northfield", "Easton", "Westbrook", "Southgate", "Lakeside", "Greenhill"};

} // namespace

FleetModel::FleetModel(FleetOptions options) : options_(std::move(options))
{
    // Clamping comes first because every count below, the reserve, the spread, the groups and the
    // zones, is taken from this number.
    options_.units = std::clamp(options_.units, 0, maxUnits);
    Random random(options_.seed);
    centerLat_ = 51.0 + random.uniform(-0.5, 0.5);
    centerLon_ = 10.0 + random.uniform(-0.5, 0.5);
    // Larger fleets spread wider, so the map shows clusters at small scales and single units close up.
    const double spread = 0.05 + 0.004 * std::sqrt(static_cast<double>(options_.units));

    units_.reserve(static_cast<std::size_t>(options_.units));
    for (int i = 0; i < options_.units; ++i) {
        // Each unit has a generator of its own, so its rhythm, speed and starting counters do not
        // depend on how many units there are. Its base still does, through the spread.
        Random r(mix(options_.seed, static_cast<std::uint64_t>(i) + 1));
        Unit u;
        // Room is counted in bytes: the longest local kind takes 19 in UTF-8, and a name cut short
        // by snprintf could end in the middle of a character.
        char name[48];
        const auto index = static_cast<std::size_t>(i);
        std::snprintf(name, sizeof name, "%s %03d",
                      options_.localNames ? kLocalVehicleKinds[index % kLocalVehicleKinds.size()]
                                          : kVehicleKinds[index % kVehicleKinds.size()],
                      i + 1);
        u.name = name;
        u.baseLat = centerLat_ + r.uniform(-spread, spread);
        // At latitude 51 a degree of longitude is about 0.63 of one of latitude, so the factor 1.5
        // makes the fleet's area roughly square on the ground.
        u.baseLon = centerLon_ + r.uniform(-spread, spread) * 1.5;
        u.radiusM = r.uniform(800, 5000);
        u.startAngle = r.uniform(0, 2 * std::numbers::pi);
        u.direction = r.next() % 2 ? 1 : -1;
        u.speedMs = r.uniform(8, 25);
        // Rounded to whole message intervals: 1000 s becomes 33 intervals, or 990 s.
        u.drive = std::round(r.uniform(600, 2400) / kMovingInterval) * kMovingInterval;
        u.park = std::round(r.uniform(300, 3600) / kMovingInterval) * kMovingInterval;
        // The offset within one cycle keeps units from starting together. It is a whole second,
        // and so are all message times, which lets the loops below add intervals to doubles
        // without drift.
        u.anchor = kFleetEpoch + std::round(r.uniform(0, u.drive + u.park));
        u.mileage0 = r.uniform(5000, 150000);
        u.hours0 = r.uniform(100, 5000);
        u.hw = 1 + static_cast<int>(r.next() % 5);
        // The three special kinds exclude one another. With 100 units, indices 7, 27, 47, 67 and
        // 87 never report, 11, 36, 61 and 86 have gone silent, and 13, 38, 63 and 88 stand still
        // on cell-tower positions.
        u.never = i % 20 == 7;
        u.stale = !u.never && i % 25 == 11;
        u.lbs = !u.never && !u.stale && i % 25 == 13;
        units_.push_back(std::move(u));
    }

    const int groupSize = 25;
    // The last group takes what is left, so 60 units make groups of 25, 25 and 10, and an empty
    // fleet has no groups.
    for (int g = 0; g * groupSize < options_.units; ++g) {
        Group group;
        // Group ids fill a range below the units first and go on in one above them; groupIndex is
        // the inverse and has to change with this line.
        group.id = g < groupsBelowUnits ? firstGroupId + g : firstGroupAfterUnits + (g - groupsBelowUnits);
        char name[48];
        std::snprintf(name, sizeof name, options_.localNames ? "Dépôt %02d" : "Depot %02d", g + 1);
        group.name = name;
        for (int i = g * groupSize; i < std::min(options_.units, (g + 1) * groupSize); ++i)
            group.units.push_back(firstUnitId + i);
        groups_.push_back(std::move(group));
    }

    // Zones draw from a separate generator, so a change to them leaves the units' values alone.
    Random zones(mix(options_.seed, 0xC0FFEE));
    // One more zone for each full hundred units: 250 units give 10 zones.
    const int zoneCount = std::clamp(8 + options_.units / 100, 8, 100);
    std::vector<std::pair<double, double>> zoneCentres;
    for (int z = 1; z <= zoneCount; ++z) {
        const double lat = centerLat_ + zones.uniform(-spread, spread);
        const double lon = centerLon_ + zones.uniform(-spread, spread) * 1.5;
        const double radius = std::round(zones.uniform(300, 1500));
        const double dLat = radius / kMetresPerDegree;
        const double dLon = radius / (kMetresPerDegree * std::cos(radians(lat)));
        char name[32];
        std::snprintf(name, sizeof name, "Zone %02d", z);
        json zone{{"id", z},
                  {"n", name},
                  {"d", z % 2 ? "Customer site" : "Depot yard"},
                  {"rid", resourceId},
                  {"min", 0},
                  {"max", 19},
                  {"c", 0x8000A0FF + static_cast<std::uint32_t>(z * 0x1F3D) % 0xFFFF},
                  {"b",
                   {{"min_x", round6(lon - dLon)},
                    {"min_y", round6(lat - dLat)},
                    {"max_x", round6(lon + dLon)},
                    {"max_y", round6(lat + dLat)},
                    {"cen_x", round6(lon)},
                    {"cen_y", round6(lat)}}}};
        // Every third zone is a square with sides of twice the radius, the others are circles. A
        // radius of 500 m gives a square 1,000,000 square metres and a perimeter of 4000 m. Its
        // first corner is not repeated at the end; zonesContaining closes the outline itself.
        if (z % 3 == 0) {
            zone["t"] = 2;
            zone["p"] = json::array({{{"x", round6(lon - dLon)}, {"y", round6(lat - dLat)}, {"r", 0}},
                                     {{"x", round6(lon + dLon)}, {"y", round6(lat - dLat)}, {"r", 0}},
                                     {{"x", round6(lon + dLon)}, {"y", round6(lat + dLat)}, {"r", 0}},
                                     {{"x", round6(lon - dLon)}, {"y", round6(lat + dLat)}, {"r", 0}}});
            zone["ar"] = 4 * radius * radius;
            zone["pr"] = 8 * radius;
        } else {
            zone["t"] = 3;
            zone["p"] = json::array({{{"x", round6(lon)}, {"y", round6(lat)}, {"r", radius}}});
            zone["ar"] = std::round(std::numbers::pi * radius * radius);
            zone["pr"] = std::round(2 * std::numbers::pi * radius);
        }
        geofences_[std::to_string(z)] = std::move(zone);
        zoneCentres.emplace_back(lat, lon);
    }
    // Each parked unit placed by cell towers stands at the centre of a zone of its own, so the
    // geofence counts always have a unit inside.
    std::size_t nextZone = 0;
    for (auto& u : units_)
        if (u.lbs) {
            // This has to wait until both units and zones exist. The index wraps when zones run
            // out: 300 units have 12 such units but 11 zones, so the last one shares the first
            // zone.
            std::tie(u.baseLat, u.baseLon) = zoneCentres[nextZone++ % zoneCentres.size()];
            // One metre keeps the unit well inside zones of at least 300 m, while pointAt can
            // still divide by the radius.
            u.radiusM = 1;
        }
    // Items come in the order of their text keys, so ten zones give the members 10, 2, 4, 6, 8.
    json members = json::array();
    for (const auto& [key, zone] : geofences_.items())
        if (zone["id"].get<int>() % 2 == 0)
            members.push_back(zone["id"]);
    geofenceGroups_["1"] = {{"id", 1}, {"n", "Customer sites"}, {"d", ""}, {"zns", members}};

    json zoneKeys = json::array();
    for (int z = 1; z <= zoneCount; ++z)
        zoneKeys.push_back(std::to_string(resourceId) + "_" + std::to_string(z));
    for (const auto id : idsOf(ItemKind::user)) {
        auto& user = props_[id];
        user["tz"] = "3600";
        user["znsn"] = "1";
        user["zlg"] = "0";
        // Properties are text, so lists are stored as dumped JSON; each zone is named by its
        // resource and its own id, joined with an underscore.
        user["zlst"] = zoneKeys.dump();
        user["us_lang"] = "en";
        if (options_.groupUnits)
            user["m_gu"] = "1";
    }
    // A request for more monitored units than exist is cut to the fleet: 5 asked of 3 units lists
    // 3.
    json monitored = json::array();
    for (int i = 0; i < std::min(options_.monitored, options_.units); ++i)
        monitored.push_back(firstUnitId + i);
    if (options_.monitored > 0)
        props_[userId]["m_monu"] = monitored.dump();
    // The users cover three cases: this one has an empty list, noListUserId has no such property
    // at all, and the main user has a filled list unless the option is 0.
    props_[emptyListUserId]["m_monu"] = "[]";
    props_[resourceId]["company"] = "Demo Logistics";
}

const char* FleetModel::className(ItemKind kind)
{
    switch (kind) {
    case ItemKind::unit:
        return "avl_unit";
    case ItemKind::group:
        return "avl_unit_group";
    case ItemKind::resource:
        return "avl_resource";
    case ItemKind::user:
        return "user";
    }
    // Reached only by a value outside the enumeration, since every kind returns above.
    return "";
}

std::optional<ItemKind> FleetModel::kindNamed(const std::string& name)
{
    // Searching through className keeps the names in one place, so the two directions cannot
    // disagree.
    for (auto kind : {ItemKind::unit, ItemKind::group, ItemKind::resource, ItemKind::user})
        if (name == className(kind))
            return kind;
    return std::nullopt;
}

// The numbers must match the "cls" that unitJson, groupJson, resourceJson and userJson write. Two
// of the classes have no items in this model.
json FleetModel::classes()
{
    return {{"user", 1},      {"avl_unit", 2}, {"avl_resource", 3}, {"avl_retranslator", 4}, {"avl_unit_group", 17},
            {"avl_route", 19}};
}

// An id is known only if this fleet has the item: unit and group ids past the current counts give
// an empty result.
std::optional<ItemKind> FleetModel::kindOf(std::int64_t id) const
{
    if (id == resourceId)
        return ItemKind::resource;
    if (id == userId || id == noListUserId || id == emptyListUserId)
        return ItemKind::user;
    if (groupIndex(id))
        return ItemKind::group;
    if (id >= firstUnitId && id < firstUnitId + unitCount())
        return ItemKind::unit;
    return std::nullopt;
}

std::optional<std::size_t> FleetModel::groupIndex(std::int64_t id) const
{
    // Stays at -1 for ids in neither range, such as a unit's, and the bounds check below turns
    // that into an empty result.
    std::int64_t index = -1;
    if (id >= firstGroupId && id < firstUnitId)
        index = id - firstGroupId;
    else if (id >= firstGroupAfterUnits)
        index = groupsBelowUnits + (id - firstGroupAfterUnits);
    if (index < 0 || index >= groupCount())
        return std::nullopt;
    return static_cast<std::size_t>(index);
}

std::vector<std::int64_t> FleetModel::idsOf(ItemKind kind) const
{
    std::vector<std::int64_t> ids;
    switch (kind) {
    case ItemKind::unit:
        for (int i = 0; i < unitCount(); ++i)
            ids.push_back(firstUnitId + i);
        break;
    case ItemKind::group:
        for (const auto& group : groups_)
            ids.push_back(group.id);
        break;
    case ItemKind::resource:
        ids.push_back(resourceId);
        break;
    case ItemKind::user:
        ids.insert(ids.end(), {userId, noListUserId, emptyListUserId});
        break;
    }
    return ids;
}

std::string FleetModel::nameOf(std::int64_t id) const
{
    // A new name lies over the generated one, which stays unchanged in units_ and groups_.
    if (auto it = renamed_.find(id); it != renamed_.end())
        return it->second;
    // An id that belongs to no item falls through to the user case and gets the main user's name,
    // so ask kindOf first when the id is in doubt.
    switch (kindOf(id).value_or(ItemKind::user)) {
    case ItemKind::unit:
        return unit(id).name;
    case ItemKind::group:
        return groups_[*groupIndex(id)].name;
    case ItemKind::resource:
        return "Demo account";
    case ItemKind::user:
        return id == noListUserId ? "nolist" : id == emptyListUserId ? "emptylist" : options_.userName;
    }
    return {};
}

void FleetModel::rename(std::int64_t id, const std::string& name)
{
    renamed_[id] = name;
}

void FleetModel::setCustomProperty(std::int64_t id, const std::string& name, const std::string& value)
{
    // Empty text removes the property, it is not stored as a value. For a camera unit this lets
    // its built-in value show again.
    if (value.empty())
        props_[id].erase(name);
    else
        props_[id][name] = value;
}

std::map<std::string, std::string> FleetModel::customProperties(std::int64_t id) const
{
    std::map<std::string, std::string> props;
    // A camera unit's own properties, under what the account wrote.
    if (auto cameras = kindOf(id) == ItemKind::unit ? cameraSetup(id) : std::nullopt) {
        props["whvm"] = "1";
        props["video_channel_mask"] = cameras->mask;
        if (!cameras->maskOverride.empty())
            props["video_channel_mask_user_override"] = cameras->maskOverride;
    }
    // The stored properties are written last, so they win over the camera defaults of the same
    // name.
    if (auto it = props_.find(id); it != props_.end())
        for (const auto& [name, value] : it->second)
            props[name] = value;
    return props;
}

bool FleetModel::neverReports(std::int64_t unitId) const
{
    return unit(unitId).never;
}
bool FleetModel::isStale(std::int64_t unitId) const
{
    return unit(unitId).stale;
}

double FleetModel::silentSince(const Unit& u) const
{
    if (!u.stale)
        return INFINITY;
    // Two to three days before the start, the same for every run with this seed.
    return std::floor(options_.startTime - 2 * 86400 - std::fmod(u.anchor, 86400));
}

// Finds the cycle that holds t, then steps back to the last message in it. With 900 s of driving
// and 1500 s of parking, 5000 s after the anchor is 200 s into the third cycle, so the last
// message is at 4980; at 6500 s it is the parked one at 6300.
std::optional<double> FleetModel::lastMessageTime(std::int64_t unitId, double t) const
{
    const auto& u = unit(unitId);
    if (u.never)
        return std::nullopt;
    t = std::min(t, silentSince(u));
    const double cycle = u.drive + u.park;
    // Rounding down, not towards zero, gives times before the anchor a negative cycle with a phase
    // that is still positive, so the rhythm runs backwards too.
    const double k = std::floor((t - u.anchor) / cycle);
    const double start = u.anchor + k * cycle;
    const double phase = t - start;
    if (phase < u.drive)
        return start + std::floor(phase / kMovingInterval) * kMovingInterval;
    return start + u.drive + std::floor((phase - u.drive) / kParkedInterval) * kParkedInterval;
}

// Gives the place at exactly t, whether or not a message exists then, and takes no account of
// silent or never reporting units. Callers pass times from lastMessageTime or messageTimes to get
// what was really sent.
TrackPoint FleetModel::pointAt(std::int64_t unitId, double t) const
{
    const auto& u = unit(unitId);
    const std::size_t index = static_cast<std::size_t>(unitId - firstUnitId);
    const double cycle = u.drive + u.park;
    const double k = std::floor((t - u.anchor) / cycle);
    const double phase = t - u.anchor - k * cycle;
    // Only driving time counts. In the third cycle, 200 s in, a 900 s drive gives 2 × 900 + 200 =
    // 2000 s; while parked the minimum holds at the full drive, so the unit does not move.
    const double driven = u.lbs ? 0 : k * u.drive + std::min(phase, u.drive);
    const double travelled = driven * u.speedMs;
    // Distance along the circle divided by its radius is the angle turned, and direction makes it
    // counter-clockwise or clockwise.
    const double angle = u.startAngle + u.direction * travelled / u.radiusM;

    TrackPoint p;
    p.t = t;
    p.moving = !u.lbs && phase < u.drive;
    p.lbs = u.lbs;
    p.lat = round6(u.baseLat + u.radiusM * std::sin(angle) / kMetresPerDegree);
    p.lon = round6(u.baseLon + u.radiusM * std::cos(angle) / (kMetresPerDegree * std::cos(radians(u.baseLat))));
    // These are the rates of change of the sine in the latitude and the cosine in the longitude,
    // so the course points along the circle.
    const double north = std::cos(angle) * u.direction;
    const double east = -std::sin(angle) * u.direction;
    // With east before north, atan2 measures clockwise from north. Adding 360 brings the negative
    // half into range: -90 becomes 270.
    p.course = (static_cast<int>(std::lround(std::atan2(east, north) * 180 / std::numbers::pi)) + 360) % 360;
    // Metres per second become km/h with a slow swing of 8 either way, and never less than 5 while
    // moving. At 10 m/s that is 28 to 44. The mileage uses the steady speed, not this one.
    p.speed =
        p.moving ? std::max(5, static_cast<int>(std::lround(u.speedMs * 3.6 + 8 * std::sin(t / 97.0 + index)))) : 0;
    p.altitude = std::round(120 + 30 * std::sin(angle));
    // Runs from 7 to 12 and changes with each cycle. The absolute value is needed because a
    // negative double has no defined conversion to an unsigned number.
    p.satellites = 7 + static_cast<int>((index + static_cast<std::size_t>(std::fabs(k))) % 6);
    p.mileageKm = u.mileage0 + travelled / 1000;
    p.engineHours = u.hours0 + driven / 3600;
    // Falls by 0.12 for each kilometre and jumps back to 80 after 55 are used, so it stays between
    // 25 and 80: 100 km leaves 68.
    p.fuel = round2(80 - std::fmod(std::fabs(travelled / 1000 * 0.12), 55));
    return p;
}

// Both ends are included and the times ascend, so the limit keeps the earliest ones. The steps are
// those of lastMessageTime, and the two must stay alike for the last message to appear in the
// history.
std::vector<double> FleetModel::messageTimes(std::int64_t unitId, double from, double to, std::size_t limit) const
{
    std::vector<double> times;
    const auto& u = unit(unitId);
    if (u.never)
        return times;
    to = std::min(to, silentSince(u));
    const double cycle = u.drive + u.park;
    for (double k = std::floor((from - u.anchor) / cycle); u.anchor + k * cycle <= to; ++k) {
        const double start = u.anchor + k * cycle;
        for (double s = start; s < start + u.drive; s += kMovingInterval)
            if (s >= from && s <= to && times.size() < limit)
                times.push_back(s);
        // The end is excluded because the next cycle's first driving message falls on that very
        // second.
        for (double s = start + u.drive; s < start + cycle; s += kParkedInterval)
            if (s >= from && s <= to && times.size() < limit)
                times.push_back(s);
        // The inner loops stop adding at the limit but run on to the end of their cycle; this ends
        // the walk through later ones.
        if (times.size() >= limit)
            break;
    }
    return times;
}

// Intervals that touch the range come back whole, not cut to it, so a trip begun earlier keeps its
// true start. An interval includes its start but not its end, so equal from and to find the one
// that holds that moment.
std::vector<TripInterval> FleetModel::intervals(std::int64_t unitId, double from, double to) const
{
    std::vector<TripInterval> found;
    const auto& u = unit(unitId);
    if (u.never)
        return found;
    const double silent = silentSince(u);
    to = std::min(to, silent);
    // Parked for good: one parking from the unit's first cycle on.
    if (u.lbs) {
        // The extra second keeps the parking from being empty when from and to are the same.
        const TripInterval parked{0, std::min(u.anchor, from), std::min(silent, to + 1)};
        if (parked.to > from && parked.from <= to)
            found.push_back(parked);
        return found;
    }
    const double cycle = u.drive + u.park;
    for (double k = std::floor((from - u.anchor) / cycle); u.anchor + k * cycle <= to; ++k) {
        const double start = u.anchor + k * cycle;
        // For a silent unit both parts are cut where it stopped. If that was during the trip, the
        // parking ends before it starts and the last condition below drops it.
        const TripInterval trip{1, start, std::min(start + u.drive, silent)};
        const TripInterval parking{0, start + u.drive, std::min(start + cycle, silent)};
        for (const auto& interval : {trip, parking})
            if (interval.to > from && interval.from <= to && interval.to > interval.from)
                found.push_back(interval);
    }
    return found;
}

json FleetModel::positionJson(const TrackPoint& p) const
{
    json position{{"t", p.t},     {"y", p.lat},    {"x", p.lon},        {"z", p.altitude},
                  {"s", p.speed}, {"c", p.course}, {"sc", p.satellites}};
    // Present only on positions from cell towers; other positions have no "f" at all.
    if (p.lbs)
        position["f"] = 0x20000;
    return position;
}

json FleetModel::parametersJson(const TrackPoint& p) const
{
    // The sensors in unitJson name "in1", "fuel_lvl" and "pwr_ext" as their parameters, so
    // renaming one here means renaming it there.
    return {
        {"in1", p.moving ? 1 : 0}, {"fuel_lvl", p.fuel}, {"pwr_ext", p.moving ? 27.9 : 24.6}, {"gsm", 4}, {"hdop", 0.8},
        {"speed", p.speed}};
}

json FleetModel::messageJson(std::int64_t unitId, double t) const
{
    const auto p = pointAt(unitId, t);
    return {{"t", t}, {"f", 1},  {"tp", "ud"}, {"pos", positionJson(p)}, {"i", p.moving ? 1 : 0},
            {"o", 0}, {"lc", 0}, {"rt", 0},    {"p", parametersJson(p)}};
}

json FleetModel::propsJson(std::int64_t id) const
{
    // Starting from an object makes an item without properties answer {} and not null.
    json prp = json::object();
    for (const auto& [name, value] : customProperties(id))
        prp[name] = value;
    return prp;
}

json FleetModel::unitMessageData(std::int64_t unitId, std::uint64_t dataFlags, double t) const
{
    json data = json::object();
    const auto last = lastMessageTime(unitId, t);
    // A unit that never reported gets an empty object; unitJson fills in what the client still
    // expects.
    if (!last)
        return data;
    const auto p = pointAt(unitId, *last);
    if (dataFlags & (flags::lastMessage | flags::position))
        data["pos"] = positionJson(p);
    if (dataFlags & flags::lastMessage)
        data["lmsg"] = messageJson(unitId, *last);
    if (dataFlags & flags::parameters) {
        json prms = json::object();
        // Kept in a variable because items() only refers to the json, which has to outlive the
        // loop.
        const json values = parametersJson(p);
        for (const auto& [name, value] : values.items())
            prms[name] = {{"v", value}, {"ct", *last}, {"at", *last}};
        data["prms"] = std::move(prms);
    }
    if (dataFlags & flags::counters) {
        data["cnm"] = std::floor(p.mileageKm);
        data["cneh"] = round2(p.engineHours);
    }
    // The one value that compares with the present. Parked units report every 600 s, so a working
    // unit stays under 900 and only a silent one shows 0.
    if (dataFlags & flags::connection)
        data["netconn"] = t - *last < 900 ? 1 : 0;
    return data;
}

json FleetModel::unitJson(std::int64_t id, std::uint64_t dataFlags, double t) const
{
    const auto& u = unit(id);
    json item{{"id", id}};
    if (dataFlags & flags::base) {
        item["nm"] = nameOf(id);
        item["cls"] = 2;
        item["mu"] = 0;
        // Every right on the unit (in the 63 bits a store keeps) but one, which one device type's
        // command needs.
        item["uacl"] = std::numeric_limits<std::int64_t>::max() & ~(std::int64_t(1) << 40);
        // Bit 35 is cleared as well for a camera unit whose setup does not grant all view rights.
        if (auto cameras = cameraSetup(id); cameras && !cameras->allViewRights)
            item["uacl"] = item["uacl"].get<std::int64_t>() & ~(std::int64_t(1) << 35);
    }
    if (dataFlags & flags::customProps) {
        json prp = propsJson(id);
        // Just a default: a value the account has written stays.
        if (!prp.contains("img_rot"))
            prp["img_rot"] = "1";
        item["prp"] = std::move(prp);
    }
    if (dataFlags & flags::image) {
        item["uri"] = "/avl_item_image/" + std::to_string(id) + "/64/" + std::to_string(id % 5) + ".png";
        item["ugi"] = 0;
    }
    if (dataFlags & flags::customFields)
        item["flds"] = {{"1", {{"id", 1}, {"n", "Depot phone"}, {"v", "+00 000 000 " + std::to_string(id % 1000)}}},
                        {"2", {{"id", 2}, {"n", "Shift"}, {"v", id % 2 ? "Day" : "Night"}}}};
    if (dataFlags & flags::adminFields)
        item["aflds"] = {{"1", {{"id", 1}, {"n", "Service due"}, {"v", "2026-03-01"}}}};
    if (dataFlags & flags::advanced) {
        item["hw"] = u.hw;
        item["uid"] = "SIM" + std::to_string(id);
        item["ph"] = "+000000" + std::to_string(id);
    }
    if (dataFlags & flags::commands)
        item["cmds"] = unitCommands(u.hw);
    if (dataFlags & flags::sensors) {
        auto sensor = [](int sid, const char* name, const char* type, const char* unitText, const char* param) {
            // The client gets this configuration as JSON text inside a string, hence the dump
            // below.
            const json configuration{{"appear_in_popup", true}, {"pos", sid}};
            return json{{"id", sid},
                        {"n", name},
                        {"t", type},
                        {"d", ""},
                        {"m", unitText},
                        {"p", param},
                        {"f", 0},
                        {"c", configuration.dump()},
                        {"vt", 0},
                        {"vs", 0},
                        {"tbl", json::array()}};
        };
        // The keys 1 to 3 are those under which sensorStates reports its values.
        item["sens"] = {{"1", sensor(ignitionSensorId, "Ignition", "engine operation", "On/Off", "in1")},
                        {"2", sensor(fuelSensorId, "Fuel level", "fuel level", "l", "fuel_lvl")},
                        {"3", sensor(3, "Power", "voltage", "V", "pwr_ext")}};
    }
    const auto cameras = cameraSetup(id);
    // A camera unit shows its status flags for either flag, while one without cameras gets an
    // empty "vp" and only with the profile.
    if (cameras && (dataFlags & (flags::advanced | flags::profile)))
        item["vp"] = {{"status_flags", cameras->statusFlags}};
    if (dataFlags & flags::profile) {
        if (!cameras)
            item["vp"] = json::object();
        item["pflds"] = {{"1", {{"id", 1}, {"n", "registration_plate"}, {"v", "SIM " + std::to_string(id)}}},
                         {"2", {{"id", 2}, {"n", "brand"}, {"v", "Generic"}}},
                         {"3", {{"id", 3}, {"n", "year"}, {"v", std::to_string(2010 + id % 15)}}}};
    }
    const json message = unitMessageData(id, dataFlags, t);
    // The keys asked for are there even when the unit never reported; null then says that there is
    // no position or message.
    if (dataFlags & (flags::lastMessage | flags::position)) {
        item["pos"] = message.contains("pos") ? message["pos"] : json(nullptr);
        if (dataFlags & flags::lastMessage)
            item["lmsg"] = message.contains("lmsg") ? message["lmsg"] : json(nullptr);
    }
    for (const char* key : {"prms", "cnm", "cneh", "netconn"})
        if (message.contains(key))
            item[key] = message[key];
    if ((dataFlags & flags::parameters) && !item.contains("prms"))
        item["prms"] = json::object();
    if ((dataFlags & flags::counters) && !item.contains("cnm")) {
        item["cnm"] = std::floor(u.mileage0);
        item["cneh"] = round2(u.hours0);
    }
    if ((dataFlags & flags::connection) && !item.contains("netconn"))
        item["netconn"] = 0;
    return item;
}

json FleetModel::sensorStates(std::int64_t unitId, double t) const
{
    // All three parts exist even without a message, so the client finds empty objects and not
    // missing keys.
    json reply{{"lls", json::object()}, {"ignition", json::object()}, {"sensors", json::object()}};
    const auto last = lastMessageTime(unitId, t);
    if (!last)
        return reply;
    const auto p = pointAt(unitId, *last);
    // With equal ends this finds the trip or parking of the last message, whose start tells since
    // when the state holds. It can be empty when a silent unit stopped exactly on a message, and
    // then the message's own time serves.
    const auto intervals = this->intervals(unitId, *last, *last);
    const double since = intervals.empty() ? *last : intervals.back().from;
    auto state = [&](double value, const std::string& text) {
        return json{{"from", {{"t", since}}},
                    {"to", {{"t", *last}}},
                    {"value", value},
                    {"format", {{"value", text}, {"custom_value", ""}}}};
    };
    char fuel[32], power[32];
    std::snprintf(fuel, sizeof fuel, "%.1f l", p.fuel);
    std::snprintf(power, sizeof power, "%.1f V", p.moving ? 27.9 : 24.6);
    const auto ignition = state(p.moving ? 1 : 0, p.moving ? "On" : "Off");
    reply["ignition"]["1"] = ignition;
    reply["lls"]["2"] = state(p.fuel, fuel);
    reply["sensors"] = {{"1", ignition}, {"2", state(p.fuel, fuel)}, {"3", state(p.moving ? 27.9 : 24.6, power)}};
    return reply;
}

json FleetModel::groupJson(const Group& group, std::uint64_t dataFlags) const
{
    json item{{"id", group.id}};
    if (dataFlags & flags::base) {
        item["nm"] = nameOf(group.id);
        item["cls"] = 17;
        item["mu"] = 0;
        item["uacl"] = -1;
        item["u"] = group.units;
    }
    if (dataFlags & flags::customProps)
        item["prp"] = propsJson(group.id);
    if (dataFlags & flags::image) {
        item["uri"] = "/avl_item_image/" + std::to_string(group.id) + "/64/group.png";
        item["ugi"] = 0;
    }
    return item;
}

// The flag bits mean other things here than for a unit: the sensors bit brings the geofences and
// the counters bit the geofence groups, the same bits under which FleetServer announces changes to
// them.
json FleetModel::resourceJson(std::uint64_t dataFlags) const
{
    json item{{"id", resourceId}};
    if (dataFlags & flags::base) {
        item["nm"] = nameOf(resourceId);
        item["cls"] = 3;
        item["mu"] = 0;
        item["uacl"] = -1;
    }
    if (dataFlags & flags::customProps)
        item["prp"] = propsJson(resourceId);
    if (dataFlags & flags::sensors)
        item["zl"] = geofences_;
    if (dataFlags & flags::counters)
        item["zg"] = geofenceGroups_;
    if ((dataFlags & flags::lastMessage) && !reportTemplatesShown)
        item["rep"] = json::object();
    else if (dataFlags & flags::lastMessage)
        item["rep"] = {{"1", {{"id", 1}, {"n", "Trips"}, {"ct", "avl_unit"}, {"c", 518230}}},
                       {"2", {{"id", 2}, {"n", "Fuel"}, {"ct", "avl_unit"}, {"c", 224411}}},
                       {"3", {{"id", 3}, {"n", "Depot summary"}, {"ct", "avl_unit_group"}, {"c", 90117}}}};
    if (dataFlags & flags::connection)
        item["unf"] = notificationRulesJson(*this);
    return item;
}

json FleetModel::userJson(std::int64_t id, std::uint64_t dataFlags) const
{
    json item{{"id", id}};
    if (dataFlags & flags::base) {
        item["nm"] = nameOf(id);
        item["cls"] = 1;
        item["mu"] = 0;
        item["uacl"] = -1;
        item["bact"] = resourceId;
        item["crt"] = resourceId;
        item["fl"] = 2;
        item["hm"] = "";
    }
    if (dataFlags & flags::customProps)
        item["prp"] = propsJson(id);
    if (dataFlags & flags::userMessages) {
        // Looked up with find because operator[] would add an entry, which a const method cannot
        // do.
        const auto messages = userMessages_.find(id);
        item["usnf"] = messages == userMessages_.end() ? json::object() : messages->second;
    }
    return item;
}

json& FleetModel::userMessages(std::int64_t userId)
{
    auto& messages = userMessages_[userId];
    // A new entry starts as null, so it is made an object before the caller gets the reference;
    // what the caller writes through it shows in the next userJson.
    if (!messages.is_object())
        messages = json::object();
    return messages;
}

json FleetModel::itemJson(std::int64_t id, std::uint64_t dataFlags, double t) const
{
    // As in nameOf, an id of no item is answered as a user, so check it with kindOf beforehand.
    switch (kindOf(id).value_or(ItemKind::user)) {
    case ItemKind::unit:
        return unitJson(id, dataFlags, t);
    case ItemKind::group:
        return groupJson(groups_[*groupIndex(id)], dataFlags);
    case ItemKind::resource:
        return resourceJson(dataFlags);
    case ItemKind::user:
        return userJson(id, dataFlags);
    }
    return json::object();
}

json FleetModel::hardwareTypes()
{
    json types = json::array();
    const char* names[] = {"Sim Tracker One", "Sim Tracker Two", "Sim Tracker Fleet", "Sim Tracker Cam",
                           "Sim Tracker Lite"};
    // The ids 1 to 5 are the range from which the constructor draws each unit's hw.
    for (int id = 1; id <= 5; ++id)
        types.push_back({{"id", id}, {"name", names[id - 1]}, {"uid2", 0}, {"hw_category", "auto"}});
    return types;
}

// Every `every`-th unit has one driver or trailer of its own, kept in the account resource.
static json assignedTo(std::int64_t index, std::int64_t every, const std::string& label, bool withPhone)
{
    json reply = json::object();
    // Index 6 with every third unit gives "Driver 3"; index 7 has none and gets an empty object.
    // Index 12 has both a driver and a trailer.
    if (index % every != 0)
        return reply;
    const auto id = std::to_string(index / every + 1);
    json entry{{"id", id}, {"nm", label + " " + id}};
    if (withPhone)
        entry["ph"] = "+000000" + id;
    reply[std::to_string(FleetModel::resourceId)] = json::array({entry});
    return reply;
}

json FleetModel::drivers(std::int64_t unitId) const
{
    return assignedTo(unitId - firstUnitId, 3, "Driver", true);
}

json FleetModel::trailers(std::int64_t unitId) const
{
    return assignedTo(unitId - firstUnitId, 4, "Trailer", false);
}

// Reads the live geofences, so a zone written through updateZone counts from the next call. The
// ids come in the order of the text keys, not by number.
std::vector<std::int64_t> FleetModel::zonesContaining(double lat, double lon) const
{
    std::vector<std::int64_t> inside;
    for (const auto& [key, zone] : geofences_.items()) {
        const auto& points = zone["p"];
        bool hit = false;
        if (zone["t"] == 3) {
            hit = distanceMetres(lat, lon, points[0]["y"].get<double>(), points[0]["x"].get<double>()) <=
                  points[0]["r"].get<double>();
        } else {
            // Ray casting in the plane of longitude and latitude.
            for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
                const double yi = points[i]["y"], xi = points[i]["x"], yj = points[j]["y"], xj = points[j]["x"];
                // An edge counts if its ends lie on different sides of the latitude, which also
                // rules out level edges and so a division by zero. For a square from 0 to 2 and
                // the point 1, 1 only the right edge lies to the east: one crossing, inside.
                if ((yi > lat) != (yj > lat) && lon < (xj - xi) * (lat - yi) / (yj - yi) + xi)
                    hit = !hit;
            }
        }
        if (hit)
            inside.push_back(zone["id"].get<std::int64_t>());
    }
    return inside;
}

std::string FleetModel::addressAt(double lat, double lon) const
{
    // One street per cell of about 500 m, so a parked unit keeps its address.
    const auto cellLat = static_cast<std::int64_t>(std::floor(lat * 200));
    // At latitude 51 a step of 1/140 degree is about 500 m, close to the 557 m of 1/200 degree of
    // latitude.
    const auto cellLon = static_cast<std::int64_t>(std::floor(lon * 140));
    const auto hash = mix(static_cast<std::uint64_t>(cellLat), static_cast<std::uint64_t>(cellLon) ^ options_.seed);
    // Street, house number and town use different bits of the hash, so they vary independently of
    // one another; numbers run from 1 to 120.
    return std::string(kStreets[hash % kStreets.size()]) + " " + std::to_string(1 + (hash >> 8) % 120) + ", " +
           kTowns[(hash >> 16) % kTowns.size()];
}

std::string encodePolyline(const std::vector<std::pair<double, double>>& latLon)
{
    std::string out;
    std::int64_t lastLat = 0, lastLon = 0;
    auto put = [&out](std::int64_t value) {
        // Moves the sign into the lowest bit, so small negative steps stay short: 1 becomes 2 and
        // -1 becomes 1.
        std::uint64_t v = static_cast<std::uint64_t>(value < 0 ? ~(value << 1) : value << 1);
        // Five bits at a time go out, lowest first, with 0x20 marking that more follow; adding 63
        // makes them printable. A step of 100 becomes 200 and then the two characters "gE".
        while (v >= 0x20) {
            out += static_cast<char>((0x20 | (v & 0x1F)) + 63);
            v >>= 5;
        }
        out += static_cast<char>(v + 63);
    };
    for (const auto& [lat, lon] : latLon) {
        const auto la = static_cast<std::int64_t>(std::llround(lat * 1e5));
        const auto lo = static_cast<std::int64_t>(std::llround(lon * 1e5));
        // Steps are taken between rounded values, so rounding errors do not add up along the line.
        // The first point counts from 0, 0, and no points give empty text.
        put(la - lastLat);
        put(lo - lastLon);
        lastLat = la;
        lastLon = lo;
    }
    return out;
}

} // namespace fleet::sim
