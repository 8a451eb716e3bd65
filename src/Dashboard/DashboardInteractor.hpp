#pragma once

#include "Base/RawValue.hpp"
#include "Models/GeofenceType.hpp"
#include "Monitoring/LiveFleet.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

class DispatchQueue;
class User;

// How a unit is connected; the raw values are also the text keys of the tiles.
enum class DashboardConnectionState {
    online,
    offline,
};

// How a unit moves, tested from the last case up (see `movingState`).
enum class DashboardMovingState {
    stationary,
    stationaryWithIgnition,
    moving,
    lbs,
    stale,
    noMessages,
};

template <>
struct RawValues<DashboardConnectionState> {
    static constexpr std::array<std::string_view, 2> names{"ONLINE", "OFFLINE"};
};

template <>
struct RawValues<DashboardMovingState> {
    static constexpr std::array<std::string_view, 6> names{
        "STATIONARY", "STATIONARY_IGNITION_ON", "MOVING", "LBS_DETECTED", "NO_ACTUAL_STATE", "NO_MESSAGES",
    };
};

// The user's two thresholds, in seconds, from the custom properties "mu_gprs_durr" and
// "mu_move_durr".
struct DashboardThresholds {
    // How long after its last message a unit counts as online; 0: the server's connection
    // flag decides.
    double connection = 0;
    // How old a position may be before the unit counts as stale; 0 without a signed-in user.
    double stale = 0;

    // The text as an unsigned decimal number (digits only); 0 for any other text.
    static double connectionThreshold(std::optional<std::string_view> text);
    // The same, used only from 60 to 59,940 inclusive; 3600 otherwise.
    static double staleThreshold(std::optional<std::string_view> text);
    // Both of the signed-in user; none signed in: the connection flag decides and nothing is
    // stale.
    static DashboardThresholds of(const std::optional<User>& user);
};

// The unit's bit 17 of its flags: the position came from cell towers.
constexpr std::uint64_t lbsPositionFlag = 0x20000;

DashboardConnectionState connectionState(const Unit& unit, const DashboardThresholds& thresholds, double serverTime);
DashboardMovingState movingState(const Unit& unit, const DashboardThresholds& thresholds, double serverTime);

// A geofence that holds units of the count: what the categories show of it (no points), and
// its units by ascending id.
struct DashboardZone {
    std::string name;
    std::int64_t id = 0;
    std::int64_t resourceId = 0;
    GeofenceType type = GeofenceType::line;
    std::optional<std::string> imagePath;
    std::vector<std::int64_t> unitIds;
};

// One count of the fleet: every unit in exactly one connection and one movement class, and in
// every geofence it was last found in (once, when a geofence is listed twice). Ids ascend.
struct DashboardCount {
    std::array<std::vector<std::int64_t>, 2> connection;
    std::array<std::vector<std::int64_t>, 6> moving;
    // The geofences holding at least one unit, in the order first met.
    std::vector<DashboardZone> zones;

    const std::vector<std::int64_t>& of(DashboardConnectionState state) const
    {
        return connection[static_cast<std::size_t>(state)];
    }
    const std::vector<std::int64_t>& of(DashboardMovingState state) const
    {
        return moving[static_cast<std::size_t>(state)];
    }
};

// One walk over the snapshot's units by id: linear in units and geofence memberships.
DashboardCount countUnits(const FleetSnapshot& snapshot, const DashboardThresholds& thresholds, double serverTime);

class DashboardInteractorOutput {
public:
    virtual ~DashboardInteractorOutput() = default;
    // One complete count, on the counting queue: one at a time, in the order of the snapshots
    // counted.
    virtual void didUpdate(const DashboardCount& count) = 0;
};

class DashboardInteractorInput {
public:
    virtual ~DashboardInteractorInput() = default;
    // Main queue. Counts the fleet now and after each change while active.
    virtual void startMonitoring() = 0;
    // Main queue. Inactive, it does no work; activated again, it counts what changed meanwhile.
    virtual void setActive(bool active) = 0;
    // Main queue. The units of the ids that the fleet holds now, by the lists' name order
    // (folded case, digit runs by value); the others are left out. Not kept up to date.
    virtual std::vector<FleetUnit> units(const std::vector<std::int64_t>& ids) const = 0;
};

struct DashboardInteractorDependencies {
    std::shared_ptr<LiveFleet> fleet;
    std::shared_ptr<DispatchQueue> mainQueue;
    // Where the counts run, off the main queue.
    std::shared_ptr<DispatchQueue> countingQueue;
    // The signed-in user's thresholds and the server time, read for each count on the
    // counting queue.
    std::function<DashboardThresholds()> thresholds;
    std::function<double()> serverTime;
};

// Counts the live fleet's units for the dashboard. It follows the fleet (which follows the
// work list and the store), so an empty or changed work list leaves no earlier units behind,
// and the first reading is counted even when the store holds none of the units.
//
// One count runs at a time on the counting queue; snapshots published meanwhile are merged
// into the next count, which starts only after the last count's delivery to the main queue
// has run there. So a fleet that changes faster than the window draws costs one count per
// drawn state, never a backlog.
class DashboardInteractor final : public DashboardInteractorInput,
                                  public std::enable_shared_from_this<DashboardInteractor> {
public:
    explicit DashboardInteractor(DashboardInteractorDependencies dependencies);

    // Held weakly; set before `startMonitoring`.
    void setOutput(std::weak_ptr<DashboardInteractorOutput> output) { output_ = std::move(output); }

    void startMonitoring() override;
    void setActive(bool active) override;
    std::vector<FleetUnit> units(const std::vector<std::int64_t>& ids) const override;

    // How many counts ran (tests, benchmarks).
    std::uint64_t countsRun() const { return countsRun_; }

private:
    void schedule(std::shared_ptr<const FleetSnapshot> snapshot);
    void run(std::shared_ptr<const FleetSnapshot> snapshot);
    void didFinish();

    const DashboardInteractorDependencies dependencies_;
    std::weak_ptr<DashboardInteractorOutput> output_;
    // On the main queue only.
    FleetSubscription subscription_;
    bool active_ = false;
    bool counting_ = false;
    std::shared_ptr<const FleetSnapshot> pending_;
    std::uint64_t countsRun_ = 0;
};

} // namespace fleet
