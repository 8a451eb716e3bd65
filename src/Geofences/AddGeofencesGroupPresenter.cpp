/*
 * Drives the group editor: reads name and description from the settings panel, takes the member
 * geofences from the choice list, and passes them to updateGroup or createGroup depending on
 * whether group_ is set. A confirmed choice stays in chosen_ until save() turns it into ids. The
 * outcome returns through groupRequestDidSucceed or groupRequestDidFail. Layout, title and camera
 * follow the same split between settings and choice, and a new group prompts for its name once.
 */
#include "Geofences/AddGeofencesGroupPresenter.hpp"

#include "Geofences/GeofenceSettingsPresenter.hpp"
#include "Platform/Localization.hpp"

#include <stdexcept>

namespace fleet {

namespace {

constexpr double groupEditorHalf = 212; // four rows of 53
constexpr double groupEditorFullTop = 44;

} // namespace

MyPanelLayout geofenceGroupEditorPanelLayout(bool fullPositionEnabled)
{
    return MyPanelLayout(FloatingPanelState::half, FloatingPanelPosition::bottom,
                         fullPositionEnabled ? std::optional<double>(groupEditorFullTop) : std::nullopt,
                         groupEditorHalf, std::nullopt);
}

void AddGeofencesGroupEditorDependencies::check() const
{
    // Names the first missing callback; save() calls both without testing them.
    const char* missing = !texts ? "texts" : !createGroup ? "createGroup" : !updateGroup ? "updateGroup" : nullptr;
    if (missing)
        throw std::invalid_argument(std::string("AddGeofencesGroupPresenter: no ") + missing);
}

AddGeofencesGroupPresenter::AddGeofencesGroupPresenter(AddGeofencesGroupEditorDependencies dependencies,
                                                       AddGeofencesGroupRoutes routes,
                                                       std::optional<GeofenceGroup> group,
                                                       std::optional<Boundary> boundary)
    : GeofenceEditorFlow(dependencies.texts, std::move(routes)), dependencies_(std::move(dependencies)),
      group_(std::move(group)), boundary_(std::move(boundary))
{
    dependencies_.check();
}

void AddGeofencesGroupPresenter::setTitle(const std::vector<SelectableItem>* counted)
{
    auto shown = view.lock();
    if (!shown)
        return;
    const char* key = choosing_ ? "SELECT_GEOFENCES" : group_ ? "EDIT_GEOFENCE_GROUP" : "NEW_GEOFENCE_GROUP";
    std::optional<std::string> count;
    // The count appears only when a list is passed; without one the title stands alone during the
    // choice.
    if (choosing_ && counted)
        count = std::to_string(selectedCount(*counted));
    shown->setTitle(dependencies_.texts->text(key), count);
}

void AddGeofencesGroupPresenter::viewDidLoad()
{
    choosing_ = false;
    setTitle(nullptr);
    if (auto shown = view.lock()) {
        // A group has no circle of its own, so the ring stays hidden in this editor.
        shown->setRingVisible(false);
        shown->setPanelLayout(geofenceGroupEditorPanelLayout(false), std::nullopt);
    }
}

void AddGeofencesGroupPresenter::placeCamera(AddGeofenceViewInput& shown)
{
    // A given boundary takes precedence; the default location is used only when there is neither a
    // boundary nor opensOnCamera.
    if (boundary_)
        shown.fitCamera(*boundary_, fitPadding);
    else if (!opensOnCamera)
        shown.showDefaultLocation();
}

void AddGeofencesGroupPresenter::layOutPanel(AddGeofenceViewInput& shown, bool forChoice)
{
    // The full stop exists only for the choice; the settings come back at half, and the choice
    // opens where the panel stands.
    if (forChoice)
        shown.setPanelLayout(geofenceGroupEditorPanelLayout(true), std::nullopt);
    else
        shown.setPanelLayout(geofenceGroupEditorPanelLayout(false), FloatingPanelState::half);
}

void AddGeofencesGroupPresenter::applyChoice()
{
    // If the list is already gone, the previously confirmed choice is kept.
    if (auto choice = choice_.lock())
        chosen_ = choice->items();
    std::vector<Geofence> geofences;
    bool allGeofences = true;
    if (chosen_)
        for (const auto& item : *chosen_) {
            if (!item.geofence())
                allGeofences = false;
            else if (item.isSelected)
                geofences.push_back(*item.geofence());
        }
    // A single item that is not a geofence ends the step here: the panel keeps its geofences and
    // the settings do not come back.
    if (!allGeofences)
        return;
    if (auto panel = settings.lock())
        panel->setGeofences(geofences);
    backToSettings();
}

void AddGeofencesGroupPresenter::save()
{
    if (saving_)
        return;
    auto panel = settings.lock();
    if (!panel)
        return;
    const NameValueViewModel* name = nullptr;
    const NameValueViewModel* description = nullptr;
    for (const auto& row : panel->rows()) {
        if (row.type == GeofenceRowType::name && !name)
            name = std::get_if<NameValueViewModel>(&row.item);
        else if (row.type == GeofenceRowType::description && !description)
            description = std::get_if<NameValueViewModel>(&row.item);
    }
    // A missing name row ends the save silently; a blank name, below, is explained to the user.
    if (!name)
        return;
    if (trimmedName(name->value).empty())
        return refuseSave(dependencies_.texts->text("GEOFENCES_GROUP_SAVE_WITHOUT_NAME_ERROR"));
    // The ids of a confirmed choice; none while it was never opened, which keeps what the group
    // has (nothing for a new one).
    std::optional<std::vector<std::int64_t>> ids;
    if (chosen_) {
        // From here an empty list means that nothing is selected, which differs from no list at
        // all. With 4 and 9 selected and 5 not, the ids are {4, 9}.
        ids.emplace();
        for (const auto& item : *chosen_) {
            if (!item.geofence()) {
                // An item that is not a geofence makes the choice unusable as a whole, so no
                // partial list is sent and the group's members are left as they are.
                ids.reset();
                break;
            }
            if (item.isSelected)
                ids->push_back(item.geofence()->id);
        }
    }
    const std::optional<std::string> text = description ? panel->descriptionToSave() : std::nullopt;

    saving_ = true;
    // The view is needed just for the loading sign; unlike the panel, its absence does not stop
    // the save.
    if (auto shown = view.lock())
        shown->showLoading();
    // The group goes along as it was when the editor opened, with the new values beside it; absent
    // ids tell the callee that the members were not edited.
    if (group_)
        dependencies_.updateGroup(*group_, name->value, text, ids);
    else
        dependencies_.createGroup(name->value, text, ids);
}

void AddGeofencesGroupPresenter::groupRequestDidSucceed(const GeofenceGroup& group)
{
    saveDidFinish();
    // The opener is held weakly and may be gone; handOn runs either way.
    if (auto opener = moduleOutput.lock())
        opener->didSaveGroup(group);
    handOn(group);
}

void AddGeofencesGroupPresenter::groupRequestDidFail(const GeofenceServiceError& error)
{
    saveDidFail(error);
}

void AddGeofencesGroupPresenter::didUpdateRowsCount(std::size_t)
{
    // A new group asks for its name as soon as the panel has its rows, once: the geofences' row
    // comes later and counts again.
    if (group_ || askedName_)
        return;
    // Set before the prompt opens, so that a row count reported while the row is being selected
    // cannot ask a second time.
    askedName_ = true;
    if (auto panel = settings.lock())
        panel->didSelectRow(0);
}

} // namespace fleet
