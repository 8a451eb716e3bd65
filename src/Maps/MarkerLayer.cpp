/*
 * Keeps the unit markers of a map, groups them into clusters and draws both through a surface. New
 * models go through setViewModels or updateUnitMarker into viewModels_, with indexOf_ giving each
 * id its position in that list. When arrows are hidden, drawn_ holds a copy without them, in the
 * same order, and the surface gets that copy. regroup feeds the places to the algorithm if
 * itemsStale_ says they changed, then drawClusters turns the results into cluster markers and a
 * list of units to hide. Code that changes a unit's place must set itemsStale_, or the next
 * grouping uses the old places.
 */
#include "Maps/MarkerLayer.hpp"

#include <algorithm>
#include <bit>
#include <unordered_set>

namespace fleet {

namespace {

bool samePlace(const Coordinate& a, const Coordinate& b)
{
    // Compares exactly, with no tolerance: a cluster whose centre shifts by the smallest amount
    // counts as being at another place.
    return a.latitude == b.latitude && a.longitude == b.longitude;
}

struct PlaceHash {
    std::size_t operator()(const Coordinate& c) const noexcept
    {
        // The factor keeps the two halves apart. A plain XOR would give 0 for every place whose
        // latitude and longitude are equal.
        return std::hash<std::uint64_t>{}(std::bit_cast<std::uint64_t>(c.latitude) * 31 ^
                                          std::bit_cast<std::uint64_t>(c.longitude));
    }
};
struct PlaceEqual {
    bool operator()(const Coordinate& a, const Coordinate& b) const noexcept { return samePlace(a, b); }
};

} // namespace

// Lowers the scale and never raises it again. From 2.0, a count of 800 gives 1.5 and 1200 gives
// 1.0; a later list of 10 leaves it at 1.0. Exactly 700 changes nothing, and exactly 1000 still
// falls under the 1.5 cap.
void MarkerImageScale::applyMarkerCount(std::size_t count)
{
    if (count > 1000)
        value_ = std::min(value_, 1.0);
    else if (count > 700)
        value_ = std::min(value_, 1.5);
}

void CoordinateBounds::include(const Coordinate& place)
{
    // The first place becomes both corners, so the default corner values do not enter the box.
    // Adding (10, 20) and then (5, 30) gives south-west (5, 20) and north-east (10, 30).
    if (!valid) {
        southWest = northEast = place;
        valid = true;
        return;
    }
    southWest = {std::min(southWest.latitude, place.latitude), std::min(southWest.longitude, place.longitude)};
    northEast = {std::max(northEast.latitude, place.latitude), std::max(northEast.longitude, place.longitude)};
}

// An empty path gives bounds with valid still false, which callers have to test before using the
// corners.
CoordinateBounds CoordinateBounds::of(const std::vector<Coordinate>& path)
{
    CoordinateBounds bounds;
    for (const Coordinate& place : path)
        bounds.include(place);
    return bounds;
}

MarkerLayer::MarkerLayer(MarkerSurface& surface, MarkerImageScale& imageScale)
    : surface_(surface), imageScale_(imageScale)
{
}

void MarkerLayer::setViewModels(std::vector<MarkerViewModel> models)
{
    // The size is read before the list is moved away below.
    imageScale_.applyMarkerCount(models.size());
    // A list of its own: the surface still holds the one it draws until it is handed this.
    viewModels_ = std::make_shared<std::vector<MarkerViewModel>>(std::move(models));
    const std::vector<MarkerViewModel>& shown = *viewModels_;
    indexOf_.clear();
    indexOf_.reserve(shown.size());
    // emplace keeps the first entry for a repeated id: with ids 7, 9, 7 the index of 7 is 0, so
    // taps and updates for 7 use the first model.
    for (std::size_t i = 0; i < shown.size(); ++i)
        indexOf_.emplace(shown[i].id, i);
    // A selection whose unit has left the list is dropped here and on the surface.
    if (selectedMarkerId_ && !indexOf_.contains(*selectedMarkerId_)) {
        selectedMarkerId_.reset();
        surface_.setSelectedUnit(std::nullopt);
    }
    itemsStale_ = true;
    // The widget drops the markers of units no longer listed, and keeps the images of those
    // that look the same.
    drawUnitMarkers();
    if (isGroupingEnabled_)
        regroup();
}

// Changes or appends one unit without building the whole list again. Clusters are not recomputed
// here; a changed place only marks the items stale for the next regroup.
void MarkerLayer::updateUnitMarker(const MarkerViewModel& model, bool force)
{
    auto it = indexOf_.find(model.id);
    if (it == indexOf_.end()) {
        // The size before the push is the index the new model will get: with 3 units stored it
        // becomes index 3. Swapping the two lines would make the index one too high.
        indexOf_.emplace(model.id, viewModels_->size());
        viewModels_->push_back(model);
        if (drawn_)
            drawn_->push_back(drawnModel(model));
        itemsStale_ = true;
    } else {
        MarkerViewModel& old = (*viewModels_)[it->second];
        if (old.latitude != model.latitude || old.longitude != model.longitude)
            itemsStale_ = true;
        old = model;
        // drawn_ has to stay in step with viewModels_, because both are read with the same index.
        if (drawn_)
            (*drawn_)[it->second] = drawnModel(model);
    }
    surface_.updateUnitMarker(drawn_ ? (*drawn_)[indexOf_.at(model.id)] : model, force);
}

void MarkerLayer::addMarker(const MarkerViewModel& model)
{
    // The coordinates are dereferenced for the camera below, so a model without them is refused.
    if (!model.hasCoordinate())
        return;
    // An equal marker is replaced in place, so adding the same one twice leaves one. These markers
    // stay out of viewModels_ and therefore out of the clusters.
    auto same = std::find(extraMarkers_.begin(), extraMarkers_.end(), model);
    if (same != extraMarkers_.end())
        *same = model;
    else
        extraMarkers_.push_back(model);
    surface_.setExtraMarkers(extraMarkers_);
    surface_.moveCamera({*model.latitude, *model.longitude}, selectedZoom, true);
}

void MarkerLayer::clear()
{
    viewModels_ = std::make_shared<std::vector<MarkerViewModel>>();
    drawn_.reset();
    indexOf_.clear();
    extraMarkers_.clear();
    clusterMarkers_.clear();
    // results_ points into what the algorithm returned by reference, so it is dropped before the
    // items are cleared.
    results_ = nullptr;
    algorithm_.clearItems();
    itemsStale_ = false;
    surface_.setUnitMarkers(viewModels_);
    surface_.setExtraMarkers(extraMarkers_);
    surface_.setClusterMarkers(clusterMarkers_);
    surface_.setHiddenUnits({});
}

void MarkerLayer::setGroupingEnabled(bool enabled)
{
    isGroupingEnabled_ = enabled;
    regroup();
}

void MarkerLayer::regroup()
{
    // A call that arrives while a grouping runs leaves a request and returns, so two groupings do
    // not work on the same items.
    if (isGroupingInProgress_) {
        isNeedRegroup_ = true;
        return;
    }
    if (!isGroupingEnabled_) {
        removeClusterMarkers();
        return;
    }
    isGroupingInProgress_ = true;
    rebuildClusterItems();
    // The algorithm is asked for the surface's present zoom. If a request came in meanwhile, it is
    // asked once more, so the drawing uses the zoom in force by then.
    const ClusterResults* results = &algorithm_.clusters(surface_.currentZoom());
    if (isNeedRegroup_)
        results = &algorithm_.clusters(surface_.currentZoom());
    isNeedRegroup_ = false;
    results_ = results;
    drawClusters(*results);
}

void MarkerLayer::rebuildClusterItems()
{
    // The items change only with the units' places; unchanged items keep the algorithm's
    // results of the current zoom level.
    if (!itemsStale_)
        return;
    algorithm_.clearItems();
    algorithm_.addItems(*viewModels_);
    itemsStale_ = false;
}

void MarkerLayer::drawClusters(const ClusterResults& results)
{
    // From clustersHiddenFromZoom on, cluster markers are still kept but taken off the map, and no
    // unit is hidden.
    const float zoom = surface_.currentZoom();
    const bool showClusters = zoom < clustersHiddenFromZoom;
    std::unordered_map<Coordinate, std::size_t, PlaceHash, PlaceEqual> resultAt;
    resultAt.reserve(results.size());
    for (std::size_t i = 0; i < results.size(); ++i)
        resultAt.emplace(results[i].position, i);

    // A marker whose place some result still has is kept (off the map when that result is a
    // single unit); the others go.
    std::unordered_map<Coordinate, std::size_t, PlaceHash, PlaceEqual> kept;
    std::vector<ClusterMarker> markers;
    markers.reserve(clusterMarkers_.size());
    // Reusing a marker keeps its id. Suppose markers exist at A and B, and the results are 3 units
    // at A, 1 at B and 2 at C: A keeps its id, B stays but off the map, C gets a new id, and 5
    // units are hidden below the zoom limit.
    for (ClusterMarker& marker : clusterMarkers_) {
        auto found = resultAt.find(marker.position);
        if (found == resultAt.end())
            continue;
        if (results[found->second].count < 2)
            marker.onMap = false;
        kept.emplace(marker.position, markers.size());
        markers.push_back(std::move(marker));
    }

    std::vector<std::int64_t> hidden;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const auto& entry = results[i];
        if (entry.count < 2)
            continue;
        // The pointer is used up before the next pass can push into markers, so it does not
        // outlive a reallocation.
        ClusterMarker* marker;
        if (auto found = kept.find(entry.position); found != kept.end()) {
            marker = &markers[found->second];
        } else {
            kept.emplace(entry.position, markers.size());
            markers.push_back({nextClusterId_++, entry.position, {}, false});
            marker = &markers.back();
        }
        // A kept marker still carries the units of the last grouping, so its list is filled
        // afresh.
        marker->unitIds.clear();
        for (const ClusterItem& item : results.items(entry)) {
            marker->unitIds.push_back(item.unitId);
            if (showClusters)
                hidden.push_back(item.unitId);
        }
        marker->onMap = showClusters;
    }
    clusterMarkers_ = std::move(markers);
    surface_.setClusterMarkers(clusterMarkers_);
    surface_.setHiddenUnits(std::move(hidden));
    // Cleared last, so a regroup call made from the surface calls above does not start a second
    // drawing inside this one.
    isGroupingInProgress_ = false;
}

void MarkerLayer::removeClusterMarkers()
{
    results_ = nullptr;
    // Units are hidden only together with a cluster marker, so without markers there is nothing to
    // bring back.
    if (clusterMarkers_.empty())
        return;
    clusterMarkers_.clear();
    surface_.setClusterMarkers(clusterMarkers_);
    surface_.setHiddenUnits({});
}

void MarkerLayer::setTitlesVisible(bool visible)
{
    isTitlesVisible_ = visible;
    surface_.setTitlesVisible(visible);
}

void MarkerLayer::setIconsVisible(bool visible)
{
    isIconsVisible_ = visible;
    surface_.setIconsVisible(visible);
}

void MarkerLayer::setDirectionVisible(bool visible)
{
    // An unchanged value returns early, which saves copying and sending the whole list.
    if (isDirectionVisible_ == visible)
        return;
    isDirectionVisible_ = visible;
    // The widget draws again only the markers whose arrow comes or goes.
    drawUnitMarkers();
}

// Returns the model as the surface should draw it. The arrow is removed from a copy, so
// viewModels_ keeps it and turning arrows on again needs no new data.
MarkerViewModel MarkerLayer::drawnModel(const MarkerViewModel& model) const
{
    if (isDirectionVisible_ || (!model.directionImage && !model.rotationDirectionIconAngle))
        return model;
    MarkerViewModel drawn = model;
    drawn.directionImage.reset();
    drawn.rotationDirectionIconAngle.reset();
    return drawn;
}

void MarkerLayer::drawUnitMarkers()
{
    // With arrows shown the surface shares viewModels_ itself, and no second list is kept.
    if (isDirectionVisible_) {
        drawn_.reset();
        surface_.setUnitMarkers(viewModels_);
        return;
    }
    drawn_ = std::make_shared<std::vector<MarkerViewModel>>();
    drawn_->reserve(viewModels_->size());
    for (const MarkerViewModel& model : *viewModels_)
        drawn_->push_back(drawnModel(model));
    surface_.setUnitMarkers(drawn_);
}

void MarkerLayer::handleMarkerTap(const MarkerTap& tap)
{
    if (tap.clusterUnitIds) {
        // The members are looked up among the current models, in list order; an id that is no
        // longer listed drops out. The camera then centres on the cluster without changing the
        // zoom.
        const std::unordered_set<std::int64_t> ids(tap.clusterUnitIds->begin(), tap.clusterUnitIds->end());
        std::vector<MarkerViewModel> members;
        for (const MarkerViewModel& model : *viewModels_)
            if (ids.contains(model.id))
                members.push_back(model);
        surface_.moveCamera(tap.position, surface_.currentZoom(), true);
        if (delegate_)
            delegate_->didTapCluster(members);
        return;
    }
    if (tap.unitId) {
        auto it = indexOf_.find(*tap.unitId);
        // The delegate gets the model from viewModels_, arrow included, even when the surface
        // draws it without one.
        if (it != indexOf_.end() && delegate_)
            delegate_->didTapUnit((*viewModels_)[it->second]);
    }
}

void MarkerLayer::selectMarker(const MarkerViewModel& model, bool animated)
{
    if (!model.hasCoordinate())
        return;
    // The user marker and a selected unit exclude each other: selecting hides the marker, and
    // showUserMarker ends the selection.
    hideUserMarker();
    // Selecting the same unit again only moves the camera.
    if (selectedMarkerId_ != model.id) {
        selectedMarkerId_ = model.id;
        surface_.setSelectedUnit(model.id);
    }
    // An animated move keeps the present zoom; a jump goes to selectedZoom.
    const double zoom = animated ? static_cast<double>(surface_.currentZoom()) : selectedZoom;
    surface_.moveCamera({*model.latitude, *model.longitude}, zoom, animated);
}

void MarkerLayer::fitCameraToUnits()
{
    CoordinateBounds bounds;
    for (const MarkerViewModel& model : *viewModels_)
        if (model.hasCoordinate())
            bounds.include({*model.latitude, *model.longitude});
    // Without a single placed unit there is no box to fit, so the camera goes to the default
    // location at zoom 2.
    if (bounds.valid)
        surface_.fitBounds(bounds, fitUnitsPadding);
    else
        surface_.moveCamera(defaultLocation, 2.0, true);
}

void MarkerLayer::showUserMarker(const Coordinate& place)
{
    // The selection ends, so selecting the same unit again draws it selected again.
    if (selectedMarkerId_) {
        selectedMarkerId_.reset();
        surface_.setSelectedUnit(std::nullopt);
    }
    surface_.setUserMarker(place);
}

void MarkerLayer::hideUserMarker()
{
    surface_.setUserMarker(std::nullopt);
}

void MarkerLayer::showNotificationMarker(std::optional<Coordinate> place)
{
    // No place means no change: a notification marker shown earlier stays.
    if (!place)
        return;
    surface_.moveCamera(*place, selectedZoom, true);
    surface_.setNotificationMarker(place);
}

} // namespace fleet
