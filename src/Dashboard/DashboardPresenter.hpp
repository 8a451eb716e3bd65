#pragma once

#include "Dashboard/DashboardInteractor.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class AnalyticsProvider;
class DispatchQueue;
class Localization;

// The colour class of a category: the tiles' title colour, the breakdown's bar.
enum class DashboardColorState {
    on,
    off,
    geofences,
    lbs,
    stationary,
};

// The palette's colour name of the class; none for geofences, which take the configured base
// colour, so that the breakdown's share bar shows.
std::optional<std::string> colorName(DashboardColorState state);

// One thing every dashboard screen shows: a tile, a geofence row.
struct DashboardCategoryInfo {
    std::string name;
    std::size_t count = 0;
    // A picture among the app's images.
    std::optional<std::string> imageName;
    // The geofence's own picture, as a path on the server: the screen that loads it makes the
    // address (with the session id, which goes to the signed-in server only and never into a
    // category, a cache key or a log line).
    std::optional<std::string> imagePath;
    DashboardColorState colorState = DashboardColorState::off;
    // The category's units by ascending id.
    std::vector<std::int64_t> itemsId;
    // The "status" of the "Dashboard_Status" event; none for geofences.
    std::optional<std::string> analyticsStatus;
};

// The eight state tiles (connection, then movement, in the classes' order), then one category
// per geofence holding units: more units first, equal counts by name in descending code-point
// order. Pure; runs on the counting queue.
std::vector<DashboardCategoryInfo> buildCategories(const DashboardCount& count, const Localization& texts);

constexpr std::size_t dashboardTileCount = 8;

// The breakdown and the units list as the dashboard keeps them up to date (main queue).
class DashboardUnitsListModuleInput {
public:
    virtual ~DashboardUnitsListModuleInput() = default;
    virtual void update(std::vector<FleetUnit> units) = 0;
};

class DashboardGeosModuleInput {
public:
    virtual ~DashboardGeosModuleInput() = default;
    virtual void update(std::vector<DashboardCategoryInfo> geoZonesInfo) = 0;
};

class DashboardGeosModuleOutput {
public:
    virtual ~DashboardGeosModuleOutput() = default;
    virtual void didSelectCategory(const DashboardCategoryInfo& category) = 0;
};

class DashboardViewInput {
public:
    virtual ~DashboardViewInput() = default;
    virtual void setupInitialState() = 0;
    virtual void update(const std::vector<DashboardCategoryInfo>& info) = 0;
};

class DashboardViewOutput {
public:
    virtual ~DashboardViewOutput() = default;
    virtual void viewIsReady() = 0;
    virtual void viewWillAppear() = 0;
    // The tab is covered or left: the counting stops until it shows again.
    virtual void viewDidDisappear() = 0;
    virtual void didSelectCategory(const DashboardCategoryInfo& category) = 0;
    virtual void didSelectGeofences() = 0;
};

class DashboardRouterInput {
public:
    virtual ~DashboardRouterInput() = default;
    // Push the screens; the dashboard keeps the modules weakly (a closed one is gone).
    virtual std::weak_ptr<DashboardUnitsListModuleInput> openUnitsList(std::vector<FleetUnit> units,
                                                                       const std::string& categoryName) = 0;
    virtual std::weak_ptr<DashboardGeosModuleInput> openGeofences(std::vector<DashboardCategoryInfo> categories,
                                                                  std::weak_ptr<DashboardGeosModuleOutput> output) = 0;
};

// The status tab's presenter. Categories are built on the counting queue and handed to the
// view on the main queue; every tap and every talk with the drill-down screens is on the main
// queue. While a drill-down it opened is alive, the counting goes on under it, so the open
// list and breakdown follow the fleet.
class DashboardPresenter final : public DashboardViewOutput,
                                 public DashboardInteractorOutput,
                                 public DashboardGeosModuleOutput,
                                 public std::enable_shared_from_this<DashboardPresenter> {
public:
    DashboardPresenter(std::shared_ptr<DashboardInteractorInput> interactor,
                       std::shared_ptr<DashboardRouterInput> router, std::shared_ptr<DispatchQueue> mainQueue,
                       std::shared_ptr<AnalyticsProvider> analytics, const Localization& texts);

    std::weak_ptr<DashboardViewInput> view;

    void viewIsReady() override;
    void viewWillAppear() override;
    void viewDidDisappear() override;
    void didSelectCategory(const DashboardCategoryInfo& category) override;
    void didSelectGeofences() override;

    // On the counting queue.
    void didUpdate(const DashboardCount& count) override;

    // Main queue.
    const std::vector<DashboardCategoryInfo>& info() const { return info_; }
    std::vector<DashboardCategoryInfo> geofenceCategories() const;

private:
    void show(std::vector<DashboardCategoryInfo> info);
    // Counting runs while the tab shows or a drill-down of it is alive.
    void updateActivity();

    const std::shared_ptr<DashboardInteractorInput> interactor_;
    const std::shared_ptr<DashboardRouterInput> router_;
    const std::shared_ptr<DispatchQueue> mainQueue_;
    const std::shared_ptr<AnalyticsProvider> analytics_;
    const Localization& texts_;
    // Main queue only.
    std::vector<DashboardCategoryInfo> info_;
    std::weak_ptr<DashboardUnitsListModuleInput> unitsList_;
    std::weak_ptr<DashboardGeosModuleInput> geofences_;
    std::optional<DashboardCategoryInfo> selected_;
    bool shown_ = false;
    bool started_ = false;
};

} // namespace fleet
