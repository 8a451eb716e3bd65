/*
 * Turns the settings panel's rows and the ring on the map into a NewZone or a ZoneChange, and
 * hands it to the save service through two callbacks. save() marks the save as running before it
 * calls out, and the outcome comes back through didSave or didFail. placeCamera keeps a snapshot
 * of rows and ring that holdsUnsavedWork later compares with the current state. A confirmed group
 * choice waits in chosen_ until save() splits it into groups to join and to leave. The choice list
 * and the visible-range editor each work on their own copy and report back through an output or a
 * callback.
 */
#include "Geofences/AddGeofencePresenter.hpp"

#include "Geofences/GeofenceSettingsPresenter.hpp"
#include "Maps/WebMercator.hpp"
#include "Platform/Localization.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace fleet {

namespace {

// Server levels lie one below those typed in the fields (0 to 18 against 1 to 19), which is why
// savedZoomLevels clamps to these ends plus one and then subtracts one.
constexpr std::int64_t lowestServerZoom = 0;
constexpr std::int64_t highestServerZoom = 18;
constexpr double editorRowHeight = 53;
// Used until a row count is known; it equals six rows of 53.
constexpr double editorDefaultHalf = 318;
constexpr double editorTip = 106;
constexpr double editorFullTop = 44;

} // namespace

const std::string& SelectableItem::name() const
{
    // group() is tested first because std::get throws when the variant holds another type.
    if (const auto* shown = group())
        return shown->name;
    return std::get<Geofence>(item).name;
}

std::size_t selectedCount(const std::vector<SelectableItem>& items)
{
    return static_cast<std::size_t>(
        std::count_if(items.begin(), items.end(), [](const SelectableItem& item) { return item.isSelected; }));
}

MyPanelLayout geofenceEditorPanelLayout(bool fullPositionEnabled, std::optional<std::size_t> rowsCount)
{
    // Four rows give 4 * 53 = 212. A count of zero is still a count and gives a height of 0, not
    // the default.
    const double half = rowsCount ? editorRowHeight * static_cast<double>(*rowsCount) : editorDefaultHalf;
    return MyPanelLayout(FloatingPanelState::half, FloatingPanelPosition::bottom,
                         fullPositionEnabled ? std::optional<double>(editorFullTop) : std::nullopt, half, editorTip);
}

std::uint32_t savedGeofenceColor(std::uint32_t selected, const std::optional<Geofence>& geofence)
{
    // The search compares the alpha byte too, so a colour matches only in the exact form the
    // palette lists. A listed 0xFF112233 would be saved as 0x80112233.
    if (std::find(geofencePalette.begin(), geofencePalette.end(), selected) != geofencePalette.end())
        return (selected & 0x00FFFFFFU) | 0x80000000U;
    // The stored colour goes back unchanged, alpha included, so saving other settings does not
    // recolour the zone.
    if (geofence && geofence->color)
        return *geofence->color;
    return (geofencePalette.front() & 0x00FFFFFFU) | 0x80000000U;
}

std::pair<std::int64_t, std::int64_t> savedZoomLevels(const std::string& fromText, const std::string& toText)
{
    // Levels are clamped before the subtraction, so a huge text cannot overflow.
    const auto from = decimalInteger(fromText);
    const auto to = decimalInteger(toText);
    // "5" gives 4, "0" is raised to 1 and gives 0, "40" is lowered to 19 and gives 18. The two
    // ends are handled separately; their order is checked in
    // GeofenceVisibilityRangeEditor::isValid, not here.
    const std::int64_t minZoom =
        from ? std::clamp<std::int64_t>(*from, lowestServerZoom + 1, highestServerZoom + 1) - 1 : lowestServerZoom;
    const std::int64_t maxZoom =
        to ? std::clamp<std::int64_t>(*to, lowestServerZoom + 1, highestServerZoom + 1) - 1 : highestServerZoom;
    return {minZoom, maxZoom};
}

std::uint64_t ringRadius(const GeofenceRingPlace& place)
{
    const double metres = mercator::distance(place.centre, place.edge);
    // NaN would pass the `<= 0` test, and converting a non-finite double to an integer is
    // undefined, so both are caught before the cast. 250.9 metres become 250.
    if (!std::isfinite(metres) || metres <= 0)
        return 0;
    return static_cast<std::uint64_t>(std::trunc(metres));
}

void AddGeofenceEditorDependencies::check() const
{
    // Names the first missing dependency. logEvent is not among them because save() tests it
    // before each call.
    const char* missing = !texts            ? "texts"
                          : !createGeofence ? "createGeofence"
                          : !updateGeofence ? "updateGeofence"
                                            : nullptr;
    if (missing)
        throw std::invalid_argument(std::string("AddGeofencePresenter: no ") + missing);
}

AddGeofencePresenter::AddGeofencePresenter(AddGeofenceEditorDependencies dependencies, AddGeofenceRoutes routes,
                                           AddGeofenceMode mode, std::optional<Geofence> geofence)
    : GeofenceEditorFlow(dependencies.texts, std::move(routes)), dependencies_(std::move(dependencies)), mode_(mode),
      geofence_(std::move(geofence))
{
    // The base is initialised before dependencies_, so it reads `texts` from the parameter before
    // that is moved from; the check can therefore run only here, on the member.
    dependencies_.check();
    // save() dereferences geofence_ in every mode but create, and relies on this check.
    if (mode_ != AddGeofenceMode::create && !geofence_)
        throw std::invalid_argument("AddGeofencePresenter: an edit without a geofence");
}

void AddGeofencePresenter::setTitle(const std::vector<SelectableItem>* counted)
{
    auto shown = view.lock();
    if (!shown)
        return;
    // Choosing groups takes precedence over the mode. The count is shown during the choice alone,
    // and is "0" when no list is passed.
    const char* key = choosing_ ? "SELECT_GROUPS" : mode_ != AddGeofenceMode::create ? "EDIT_GEOFENCE" : "NEW_GEOFENCE";
    std::optional<std::string> count;
    if (choosing_)
        count = std::to_string(counted ? selectedCount(*counted) : 0);
    shown->setTitle(dependencies_.texts->text(key), count);
}

void AddGeofencePresenter::viewDidLoad()
{
    choosing_ = false;
    setTitle(nullptr);
    // Row 0 is selected to bring up the name prompt. The test is on geofence_, not on mode_.
    if (!geofence_)
        if (auto panel = settings.lock())
            panel->didSelectRow(0);
}

void AddGeofencePresenter::placeCamera(AddGeofenceViewInput& shown)
{
    if (geofence_ && geofence_->boundary)
        shown.fitCamera(*geofence_->boundary);
    shown.setRingVisible(!geofence_ || geofence_->type == GeofenceType::circle);
    // Taken last, because the ring's place is read from the map: a snapshot made before the camera
    // was fitted would make the fit itself look like a change by the user.
    opened_ = drawn();
}

AddGeofencePresenter::Drawn AddGeofencePresenter::drawn() const
{
    // Group rows are left out because holdsUnsavedWork compares the choice by ids. Without a panel
    // the rows stay empty, and without a view there is no ring.
    Drawn now;
    if (auto panel = settings.lock())
        for (const auto& row : panel->rows())
            if (row.type != GeofenceRowType::group && row.type != GeofenceRowType::createNotification)
                now.rows.push_back(row);
    // A line or a polygon keeps its shape whatever the map shows.
    if (auto shown = view.lock(); shown && (!geofence_ || geofence_->type == GeofenceType::circle))
        now.ring = shown->ringPlace();
    return now;
}

namespace {

// The circle moved or sized by more than a hundredth of its radius: the map's own settling
// (a new padding, a resize) moves it by less.
bool ringMoved(const std::optional<GeofenceRingPlace>& before, const std::optional<GeofenceRingPlace>& now)
{
    // A ring present on one side alone counts as moved; two absent rings do not.
    if (!before || !now)
        return static_cast<bool>(before) != static_cast<bool>(now);
    // The floor of one metre keeps the threshold above zero for a ring of radius 0. With a radius
    // of 500 the threshold is 5 metres: a shift of 4 is ignored, one of 6 counts.
    const double radius = std::max(1.0, static_cast<double>(ringRadius(*before)));
    const double sized = std::abs(static_cast<double>(ringRadius(*now)) - static_cast<double>(ringRadius(*before)));
    return mercator::distance(before->centre, now->centre) > radius / 100 || sized > radius / 100;
}

std::vector<std::int64_t> chosenIds(const std::vector<SelectableItem>& items)
{
    // The ids keep the list's order, and holdsUnsavedWork compares them position by position, so
    // the same groups in another order would count as a change.
    std::vector<std::int64_t> ids;
    for (const auto& item : items)
        if (item.isSelected && item.group())
            ids.push_back(item.group()->id);
    return ids;
}

} // namespace

bool AddGeofencePresenter::holdsUnsavedWork() const
{
    const Drawn now = drawn();
    // For a new geofence the name alone decides; moving the ring or picking a colour does not make
    // Back ask.
    if (mode_ == AddGeofenceMode::create) {
        // A new geofence is the user's once it has a name.
        for (const auto& row : now.rows)
            if (row.type == GeofenceRowType::name)
                if (const auto* name = std::get_if<NameValueViewModel>(&row.item))
                    return !trimmedName(name->value).empty();
        return false;
    }
    // Before the first appearance there is no snapshot to compare with, so nothing counts as
    // changed.
    if (!opened_)
        return false;
    if (now.rows != opened_->rows || ringMoved(opened_->ring, now.ring))
        return true;
    // chosen_ is empty until a choice is confirmed, and the groups then count as unchanged.
    return chosen_ && offered_ && chosenIds(*chosen_) != chosenIds(*offered_);
}

void AddGeofencePresenter::layOutPanel(AddGeofenceViewInput& shown, bool forChoice)
{
    shown.setPanelLayout(forChoice, rowsCount_);
}

void AddGeofencePresenter::applyChoice()
{
    // The whole list is kept, unselected items included, because save() needs those to know which
    // groups to leave. If the list is already gone, chosen_ is cleared and a save sends no group
    // changes.
    auto choice = choice_.lock();
    if (choice)
        chosen_ = choice->items();
    else
        chosen_.reset();
    std::vector<GeofenceGroup> groups;
    if (chosen_)
        for (const auto& item : *chosen_)
            if (item.isSelected && item.group())
                groups.push_back(*item.group());
    if (auto panel = settings.lock())
        panel->setGroups(groups);
    backToSettings();
}

void AddGeofencePresenter::save()
{
    // The early returns down to the ring check come before saving_ is set, so a save that stops
    // there does not block the next one.
    if (saving_)
        return;
    auto panel = settings.lock();
    auto shown = view.lock();
    if (!panel || !shown)
        return;
    const NameValueViewModel* name = nullptr;
    const ColorsViewModel* colors = nullptr;
    const NameValueViewModel* description = nullptr;
    const VisibilityViewModel* range = nullptr;
    // The first usable row of each type wins: get_if yields null when the item holds another
    // model, and a later row of that type may still fill the pointer.
    for (const auto& row : panel->rows()) {
        if (row.type == GeofenceRowType::name && !name)
            name = std::get_if<NameValueViewModel>(&row.item);
        else if (row.type == GeofenceRowType::color && !colors)
            colors = std::get_if<ColorsViewModel>(&row.item);
        else if (row.type == GeofenceRowType::description && !description)
            description = std::get_if<NameValueViewModel>(&row.item);
        else if (row.type == GeofenceRowType::visibility && !range)
            range = std::get_if<VisibilityViewModel>(&row.item);
    }
    // The description is not required; without its row no description text is passed on.
    if (!name || !colors || !range)
        return;
    // The server refuses a zone without a name; the user hears why, and nothing is sent.
    if (trimmedName(name->value).empty())
        return refuseSave(dependencies_.texts->text("GEOFENCE_SAVE_WITHOUT_NAME_ERROR"));
    const auto ring = shown->ringPlace();
    if (!ring)
        return;
    const std::uint32_t color = savedGeofenceColor(colors->selectedColor, geofence_);
    const auto [minZoom, maxZoom] = savedZoomLevels(range->fromValue, range->toValue);
    const ZoneCircle circle{ring->centre.longitude, ring->centre.latitude, ringRadius(*ring)};
    std::vector<GeofenceGroup> joined, left;
    // With A and B selected and C not, `joined` is {A, B} and `left` is {C}. Groups already in the
    // wanted state are included here, since the interactor drops them. Without a confirmed choice
    // both lists stay empty.
    if (chosen_)
        for (const auto& item : *chosen_)
            if (const auto* group = item.group())
                (item.isSelected ? joined : left).push_back(*group);
    const std::optional<std::string> text = description ? panel->descriptionToSave() : std::nullopt;

    // Set before the service is called, so a second save() arriving meanwhile returns at the top.
    saving_ = true;
    shown->showLoading();
    if (mode_ == AddGeofenceMode::create) {
        NewZone zone;
        // The name goes out as typed; trimming served the emptiness test above.
        zone.name = name->value;
        zone.description = text;
        zone.color = color;
        zone.minZoom = minZoom;
        zone.maxZoom = maxZoom;
        zone.type = GeofenceType::circle;
        zone.circle = circle;
        dependencies_.createGeofence(std::move(zone), std::move(joined));
        if (dependencies_.logEvent)
            dependencies_.logEvent("path_geofences_new");
        return;
    }
    // Beyond the create branch the constructor's check guarantees that geofence_ holds a value.
    ZoneChange change;
    change.id = geofence_->id;
    change.resourceId = geofence_->resourceId;
    change.name = name->value;
    change.description = text;
    change.color = color;
    change.minZoom = minZoom;
    change.maxZoom = maxZoom;
    change.type = geofence_->type;
    // A line or a polygon keeps its points: only a circle takes the ring's.
    if (geofence_->type == GeofenceType::circle)
        change.circle = circle;
    // Both lists have the same type, so swapping them would compile and turn every join into a
    // leave: groups to join come first.
    dependencies_.updateGeofence(std::move(change), std::move(joined), std::move(left));
    // Logged when the request is handed over, not when the server confirms it.
    if (dependencies_.logEvent)
        dependencies_.logEvent(mode_ == AddGeofenceMode::edit ? "path_geofences_edit" : "path_geofences_new");
}

void AddGeofencePresenter::didSave(const Geofence& geofence, const std::optional<GeofenceServiceError>&)
{
    saveDidFinish();
    // The opener is held weakly; if it is gone, the geofence still goes on through handOn.
    if (auto opener = moduleOutput.lock())
        opener->addGeofenceDidFinish(geofence);
    handOn(geofence);
}

void AddGeofencePresenter::didFail(const GeofenceServiceError& error)
{
    saveDidFail(error);
}

void AddGeofencePresenter::didChangeColor(std::uint32_t color)
{
    if (auto shown = view.lock())
        shown->setRingColor(color);
}

void AddGeofencePresenter::didUpdateRowsCount(std::size_t count)
{
    // Stored even during the group choice, so that layOutPanel has the latest count when the
    // settings return.
    rowsCount_ = count;
    if (choosing_)
        return;
    if (auto shown = view.lock())
        shown->setPanelLayout(false, rowsCount_);
}

void AddGeofencePresenter::editVisibility(const VisibilityViewModel& model)
{
    if (!routes_.openVisibility)
        return;
    // The callback captures the panel weakly and not the presenter, so a range saved after the
    // panel is gone is dropped.
    routes_.openVisibility(model, [weak = settings](VisibilityViewModel changed) {
        if (auto panel = weak.lock())
            panel->setVisibility(changed);
    });
}

void SelectGeofenceGroupsPresenter::viewDidLoad()
{
    if (auto shown = view.lock())
        shown->show(items_);
}

void SelectGeofenceGroupsPresenter::didChangeSelection(std::size_t row, bool isSelected)
{
    if (row >= items_.size())
        return;
    // Sets the given state instead of flipping it, so a repeated report of the same state leaves
    // the list as it is.
    items_[row].isSelected = isSelected;
    if (auto output = moduleOutput.lock())
        output->selectionDidChange(items_);
}

GeofenceVisibilityRangeEditor::GeofenceVisibilityRangeEditor(VisibilityViewModel model,
                                                             std::function<void(bool)> setSaveVisible,
                                                             std::function<void(VisibilityViewModel)> saved)
    : model_(std::move(model)), setSaveVisible_(std::move(setSaveVisible)), saved_(std::move(saved))
{
    // Save starts hidden even for a valid model, because valid_ stays false until the first
    // didChange.
    if (setSaveVisible_)
        setSaveVisible_(false);
}

bool GeofenceVisibilityRangeEditor::isValid(const std::string& from, const std::string& to)
{
    const auto lower = decimalInteger(from);
    const auto upper = decimalInteger(to);
    // "3" to "12" and "7" to "7" pass; "12" to "3", "0" to "5" and "5" to "20" fail. Testing one
    // bound per field is enough, since the last comparison carries it over to the other.
    return lower && upper && *lower >= 1 && *upper <= 19 && *upper >= *lower;
}

void GeofenceVisibilityRangeEditor::didChange(const std::string& from, const std::string& to)
{
    // The model takes invalid texts too; valid_ is what keeps save() from handing them back.
    model_.fromValue = from;
    model_.toValue = to;
    valid_ = isValid(from, to);
    if (setSaveVisible_)
        setSaveVisible_(valid_);
}

bool GeofenceVisibilityRangeEditor::save()
{
    if (!valid_)
        return false;
    // The callback may be absent; a valid range still returns true.
    if (saved_)
        saved_(model_);
    return true;
}

} // namespace fleet
