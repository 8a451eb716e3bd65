/*
 * Turns each count into the categories the dashboard shows and keeps the view and the opened
 * drill-down screens in step with them. `didUpdate` builds the categories on the counting queue
 * and posts them to `show` on the main queue, which stores them in `info_` before passing them on.
 * Taps open a units list or the geofence breakdown through the router and keep only weak
 * references to them. Those references, together with `shown_`, tell `updateActivity` whether the
 * interactor should go on counting.
 */
#include "DashboardPresenter.hpp"

#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/Localization.hpp"

#include <algorithm>

namespace fleet {

std::optional<std::string> colorName(DashboardColorState state)
{
    switch (state) {
    case DashboardColorState::on:
        return "green_1";
    case DashboardColorState::off:
        return "dark_gray_2";
    case DashboardColorState::geofences:
        return std::nullopt;
    case DashboardColorState::lbs:
        return "orange_1";
    case DashboardColorState::stationary:
        return "red_1";
    }
    // Reached only by a value outside the enumerators; each named state returns above.
    return std::nullopt;
}

namespace {

// The fixed part of a state tile; the name, count and ids are added by `tile`.
struct TileKind {
    const char* imageName;
    DashboardColorState color;
    const char* status;
};

// Indexed by the state's enum value, so the entries must keep the order of the enumerators.
constexpr std::array<TileKind, 2> connectionTiles{{
    {"dashboard_online", DashboardColorState::on, "online"},
    {"dashboard_offline", DashboardColorState::off, "offline"},
}};

// The same rule holds here: `moving` has the value 2 and takes the third entry.
constexpr std::array<TileKind, 6> movingTiles{{
    {"dashboard_stationary", DashboardColorState::stationary, "stationary"},
    {"dashboard_stationary_key", DashboardColorState::stationary, "stationary_ign"},
    {"dashboard_moving", DashboardColorState::on, "moving"},
    {"dashboard_lbs", DashboardColorState::lbs, "lbs_data"},
    {"dashboard_no_actual", DashboardColorState::off, "no_actual_state"},
    {"dashboard_no_message", DashboardColorState::off, "no_data"},
}};

// The key is the state's raw value, looked up in the texts for the name. Count and ids come from
// the same list, so they agree.
DashboardCategoryInfo tile(std::string_view key, const TileKind& kind, const std::vector<std::int64_t>& ids,
                           const Localization& texts)
{
    DashboardCategoryInfo info;
    info.name = texts.text(key);
    info.count = ids.size();
    info.imageName = kind.imageName;
    info.colorState = kind.color;
    info.itemsId = ids;
    info.analyticsStatus = kind.status;
    return info;
}

} // namespace

std::vector<DashboardCategoryInfo> buildCategories(const DashboardCount& count, const Localization& texts)
{
    std::vector<DashboardCategoryInfo> info;
    info.reserve(dashboardTileCount + count.zones.size());
    // A tile is added even when its list is empty. `geofenceCategories` relies on this: it finds
    // the geofences by skipping a fixed number of tiles.
    for (const auto state : allCases<DashboardConnectionState>())
        info.push_back(tile(rawValue(state), connectionTiles[static_cast<std::size_t>(state)], count.of(state), texts));
    for (const auto state : allCases<DashboardMovingState>())
        info.push_back(tile(rawValue(state), movingTiles[static_cast<std::size_t>(state)], count.of(state), texts));

    // Sorting pointers avoids moving the zones, and `count` is read-only here. They stay valid
    // because `count.zones` doesn't change during the call.
    std::vector<const DashboardZone*> zones;
    zones.reserve(count.zones.size());
    for (const auto& zone : count.zones)
        zones.push_back(&zone);
    // Equal counts by name in descending code-point order (UTF-8 bytes compare as code points),
    // as the platform's other clients list them.
    std::sort(zones.begin(), zones.end(), [](const DashboardZone* a, const DashboardZone* b) {
        if (a->unitIds.size() != b->unitIds.size())
            return a->unitIds.size() > b->unitIds.size();
        if (a->name != b->name)
            return a->name > b->name;
        // `std::sort` doesn't keep the order of equal elements, so the resource and geofence ids
        // settle the last ties. Two geofences with the same name and count therefore don't swap
        // rows between counts.
        return std::tie(a->resourceId, a->id) < std::tie(b->resourceId, b->id);
    });
    for (const DashboardZone* zone : zones) {
        DashboardCategoryInfo category;
        category.name = zone->name;
        category.count = zone->unitIds.size();
        category.imageName = std::string(geofenceTypeIcon(zone->type));
        // An empty path counts as no picture, which leaves the icon of the geofence type.
        if (zone->imagePath && !zone->imagePath->empty())
            category.imagePath = zone->imagePath;
        // The analytics status stays unset for a geofence, so `didSelectCategory` logs no status
        // event for it.
        category.colorState = DashboardColorState::geofences;
        category.itemsId = zone->unitIds;
        info.push_back(std::move(category));
    }
    return info;
}

// The texts are held by reference and read on the counting queue, so they must outlive the
// presenter.
DashboardPresenter::DashboardPresenter(std::shared_ptr<DashboardInteractorInput> interactor,
                                       std::shared_ptr<DashboardRouterInput> router,
                                       std::shared_ptr<DispatchQueue> mainQueue,
                                       std::shared_ptr<AnalyticsProvider> analytics, const Localization& texts)
    : interactor_(std::move(interactor)), router_(std::move(router)), mainQueue_(std::move(mainQueue)),
      analytics_(std::move(analytics)), texts_(texts)
{
}

void DashboardPresenter::viewIsReady()
{
    if (auto v = view.lock())
        v->setupInitialState();
}

void DashboardPresenter::viewWillAppear()
{
    shown_ = true;
    if (analytics_)
        analytics_->log(AnalyticsPathEvent::path_statuses);
    // Monitoring starts at the first appearance and only once; later appearances just resume it.
    // It must come before `updateActivity`, which does nothing until `started_` is set.
    if (!started_) {
        started_ = true;
        if (interactor_)
            interactor_->startMonitoring();
    }
    updateActivity();
}

void DashboardPresenter::viewDidDisappear()
{
    shown_ = false;
    updateActivity();
}

void DashboardPresenter::updateActivity()
{
    // An expired reference means the router's screen has been released. Hiding the tab thus pauses
    // the counting only when neither drill-down is alive.
    if (started_ && interactor_)
        interactor_->setActive(shown_ || !unitsList_.expired() || !geofences_.expired());
}

void DashboardPresenter::didUpdate(const DashboardCount& count)
{
    auto info = buildCategories(count, texts_);
    // The lambda is mutable so that the categories can be moved on into `show` instead of copied.
    // If the presenter is gone by then, they are dropped.
    mainQueue_->async([weak = weak_from_this(), info = std::move(info)]() mutable {
        if (auto self = weak.lock())
            self->show(std::move(info));
    });
}

std::vector<DashboardCategoryInfo> DashboardPresenter::geofenceCategories() const
{
    // Before the first count `info_` is empty, and the check keeps the start iterator from passing
    // the end. With 10 entries, the last 2 are returned.
    if (info_.size() <= dashboardTileCount)
        return {};
    return {info_.begin() + static_cast<std::ptrdiff_t>(dashboardTileCount), info_.end()};
}

void DashboardPresenter::show(std::vector<DashboardCategoryInfo> info)
{
    // Stored first, because `geofenceCategories` below reads `info_`.
    info_ = std::move(info);
    if (auto v = view.lock())
        v->update(info_);
    if (selected_ && interactor_)
        if (auto list = unitsList_.lock())
            list->update(interactor_->units(selected_->itemsId));
    if (auto geofences = geofences_.lock())
        geofences->update(geofenceCategories());
    // A drill-down closed since the last count lets the counting rest while the tab is hidden.
    updateActivity();
}

void DashboardPresenter::didSelectCategory(const DashboardCategoryInfo& category)
{
    // A second tap while a list of ours is alive does nothing at all: the open list keeps
    // following the category it was opened for.
    if (!unitsList_.expired())
        return;
    // Logged after the check for an open list, so an ignored tap leaves no event.
    if (category.analyticsStatus && analytics_)
        analytics_->logEvent("Dashboard_Status", {{"status", *category.analyticsStatus}});
    if (!interactor_)
        return;
    // Keeps its own copy, since the argument may refer to an element that the next `show`
    // replaces.
    selected_ = category;
    auto units = interactor_->units(category.itemsId);
    // Without a router the reference stays empty, so the next tap isn't held back by the check
    // above.
    unitsList_ = router_ ? router_->openUnitsList(std::move(units), category.name)
                         : std::weak_ptr<DashboardUnitsListModuleInput>();
    // The new list now counts as alive, so the counting goes on when it covers the tab.
    updateActivity();
}

void DashboardPresenter::didSelectGeofences()
{
    if (!geofences_.expired())
        return;
    // No category stands for the breakdown as a whole, so its status is given here. It is logged
    // even when there is no router to open the screen.
    if (analytics_)
        analytics_->logEvent("Dashboard_Status", {{"status", std::string("geofences")}});
    if (!router_)
        return;
    // The breakdown gets the presenter as its output, so a row picked there arrives in
    // `didSelectCategory` like a tile and opens the same kind of list. The reference is weak, so
    // the breakdown doesn't keep the presenter alive.
    geofences_ = router_->openGeofences(geofenceCategories(), weak_from_this());
    updateActivity();
}

} // namespace fleet
