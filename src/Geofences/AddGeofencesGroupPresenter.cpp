#include "Geofences/AddGeofencesGroupPresenter.hpp"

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
    const char* missing = !texts ? "texts" : !createGroup ? "createGroup" : !updateGroup ? "updateGroup" : nullptr;
    if (missing)
        throw std::invalid_argument(std::string("AddGeofencesGroupPresenter: no ") + missing);
}

AddGeofencesGroupPresenter::AddGeofencesGroupPresenter(AddGeofencesGroupEditorDependencies dependencies,
                                                       AddGeofencesGroupRoutes routes,
                                                       std::optional<GeofenceGroup> group,
                                                       std::optional<Boundary> boundary)
    : dependencies_(std::move(dependencies)), routes_(std::move(routes)), group_(std::move(group)),
      boundary_(std::move(boundary))
{
    dependencies_.check();
}

void AddGeofencesGroupPresenter::setTitle(const std::vector<SelectableItem>* counted)
{
    auto shown = view.lock();
    if (!shown)
        return;
    const char* key = state_ == AddGeofencesGroupModuleState::selectGeofences ? "SELECT_GEOFENCES"
                      : group_                                                ? "EDIT_GEOFENCE_GROUP"
                                                                              : "NEW_GEOFENCE_GROUP";
    std::optional<std::string> count;
    if (state_ == AddGeofencesGroupModuleState::selectGeofences && counted)
        count = std::to_string(selectedCount(*counted));
    shown->setTitle(dependencies_.texts->text(key), count);
}

void AddGeofencesGroupPresenter::viewDidLoad()
{
    state_ = AddGeofencesGroupModuleState::main;
    setTitle(nullptr);
    if (auto shown = view.lock()) {
        shown->setRingVisible(false);
        shown->setPanelLayout(geofenceGroupEditorPanelLayout(false), std::nullopt);
    }
}

void AddGeofencesGroupPresenter::viewDidAppear()
{
    if (initialBoundaryDidSet_)
        return;
    initialBoundaryDidSet_ = true;
    auto shown = view.lock();
    if (!shown)
        return;
    if (boundary_)
        shown->fitCamera(*boundary_, fitPadding);
    else
        shown->showDefaultLocation();
}

void AddGeofencesGroupPresenter::saveTapped()
{
    if (state_ == AddGeofencesGroupModuleState::selectGeofences)
        applyChoice();
    else
        save();
}

void AddGeofencesGroupPresenter::backTapped()
{
    if (state_ == AddGeofencesGroupModuleState::selectGeofences) {
        backToSettings();
        return;
    }
    if (routes_.close)
        routes_.close();
}

void AddGeofencesGroupPresenter::backToSettings()
{
    state_ = AddGeofencesGroupModuleState::main;
    choice_.reset();
    setTitle(nullptr);
    if (auto shown = view.lock()) {
        shown->showSettings();
        shown->setPanelLayout(geofenceGroupEditorPanelLayout(false), FloatingPanelState::half);
    }
}

void AddGeofencesGroupPresenter::applyChoice()
{
    if (auto choice = choice_.lock())
        geofenceItems_ = choice->items();
    std::vector<Geofence> chosen;
    bool allGeofences = true;
    if (geofenceItems_)
        for (const auto& item : *geofenceItems_) {
            if (!item.geofence())
                allGeofences = false;
            else if (item.isSelected)
                chosen.push_back(*item.geofence());
        }
    if (!allGeofences)
        return;
    if (auto panel = settings.lock())
        panel->setGeofences(chosen);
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
    if (!name)
        return;
    // The ids of a confirmed choice; none while it was never opened, which keeps what the group
    // has (nothing for a new one).
    std::optional<std::vector<std::int64_t>> ids;
    if (geofenceItems_) {
        ids.emplace();
        for (const auto& item : *geofenceItems_) {
            if (!item.geofence()) {
                ids.reset();
                break;
            }
            if (item.isSelected)
                ids->push_back(item.geofence()->id);
        }
    }
    const std::optional<std::string> text = description ? panel->descriptionToSave() : std::nullopt;

    saving_ = true;
    if (auto shown = view.lock())
        shown->showLoading();
    if (group_)
        dependencies_.updateGroup(*group_, name->value, text, ids);
    else
        dependencies_.createGroup(name->value, text, ids);
}

void AddGeofencesGroupPresenter::groupRequestDidSucceed(const GeofenceGroup& group)
{
    saving_ = false;
    if (auto shown = view.lock())
        shown->hideLoading();
    if (auto opener = moduleOutput.lock())
        opener->didSaveGroup(group);
    if (auto wizard = wizard_.lock()) {
        wizard->createNotification(group);
        return;
    }
    if (routes_.close)
        routes_.close();
}

void AddGeofencesGroupPresenter::groupRequestDidFail(const GeofenceServiceError& error)
{
    saving_ = false;
    if (auto wizard = wizard_.lock())
        wizard->hideLoading();
    if (auto shown = view.lock()) {
        shown->hideLoading();
        shown->showError(error.localizedDescription(*dependencies_.texts));
    }
}

void AddGeofencesGroupPresenter::didUpdateRowsCount(std::size_t)
{
    // A new group asks for its name as soon as the panel has its rows, once: the geofences' row
    // comes later and counts again.
    if (group_ || askedName_)
        return;
    askedName_ = true;
    if (auto panel = settings.lock())
        panel->didSelectRow(0);
}

void AddGeofencesGroupPresenter::didRequestClose()
{
    if (routes_.close)
        routes_.close();
}

void AddGeofencesGroupPresenter::createNotification(std::int64_t resourceId)
{
    if (routes_.openNotificationWizard)
        wizard_ = routes_.openNotificationWizard(resourceId, weak_from_this());
}

void AddGeofencesGroupPresenter::editDescription(const NameValueViewModel& model)
{
    if (!routes_.openDescription)
        return;
    routes_.openDescription(model, [weak = settings](NameValueViewModel changed) {
        if (auto panel = weak.lock())
            panel->setDescription(changed);
    });
}

void AddGeofencesGroupPresenter::showError(const std::string& message)
{
    if (auto shown = view.lock())
        shown->showError(message);
}

void AddGeofencesGroupPresenter::selectItems(const std::vector<SelectableItem>& items)
{
    // A second opening shows the choice confirmed before, not the panel's list.
    if (!geofenceItems_)
        geofenceItems_ = items;
    state_ = AddGeofencesGroupModuleState::selectGeofences;
    setTitle(&*geofenceItems_);
    auto shown = view.lock();
    if (!shown)
        return;
    choice_ = shown->showGroupChoice(*geofenceItems_, weak_from_this());
    // The full stop exists now; the panel stays where it stands.
    shown->setPanelLayout(geofenceGroupEditorPanelLayout(true), std::nullopt);
}

void AddGeofencesGroupPresenter::selectionDidChange(const std::vector<SelectableItem>& items)
{
    setTitle(&items);
}

void AddGeofencesGroupPresenter::didPrepareNotification()
{
    // A choice still open is confirmed, as the group the rule names is the one the user sees.
    if (state_ == AddGeofencesGroupModuleState::selectGeofences)
        applyChoice();
    save();
}

void AddGeofencesGroupPresenter::didFinishEditing()
{
    if (routes_.popToMainTabs)
        routes_.popToMainTabs();
}

} // namespace fleet
