#include "Notifications/EditNotificationModule.hpp"

#include "Platform/Localization.hpp"

#include <algorithm>
#include <stdexcept>

namespace fleet {

namespace {

constexpr double sectionHeight = 16;
constexpr double removeSectionHeight = 32;

EditNotificationViewModel makeRow(EditNotificationListType type, std::optional<std::string> detail = std::nullopt,
                                  std::any selected = {}, double height = sectionHeight)
{
    EditNotificationViewModel row;
    row.type = type;
    row.detail = std::move(detail);
    row.selectedValue = std::move(selected);
    row.sectionHeight = height;
    return row;
}

bool isBlank(const std::string& text, std::string_view blanks)
{
    return text.find_first_not_of(blanks) == std::string::npos;
}

bool hasEventAction(const UnitNotification& rule)
{
    return std::find(rule.actionList.begin(), rule.actionList.end(), UnitNotification::Action::event) !=
           rule.actionList.end();
}

} // namespace

bool offersEventRegistration(bool isLocalBuild, std::optional<int> localVersionNumber)
{
    return !isLocalBuild || (localVersionNumber && *localVersionNumber > 21);
}

EditNotificationPresenter::EditNotificationPresenter(UnitNotification notification, EditNotificationMode mode,
                                                     EditNotificationPresenterDependencies dependencies)
    : notification_(std::move(notification)), mode_(std::move(mode)), dependencies_(std::move(dependencies))
{
    const auto& d = dependencies_;
    if (!d.interactor || !d.router || !d.analytics || !d.texts || !d.offersEventRegistration || !d.owner)
        throw std::invalid_argument("EditNotificationPresenter needs every dependency");
}

std::string EditNotificationPresenter::parameterLine() const
{
    return notification_.parameterDescription(dependencies_.accountMeasure, *dependencies_.texts).value_or("");
}

void EditNotificationPresenter::viewDidLoad()
{
    const auto& texts = *dependencies_.texts;
    if (const auto screen = view())
        screen->setupView();

    viewModels_.clear();
    viewModels_.push_back({makeRow(EditNotificationListType::name, notification_.name, notification_.name)});
    viewModels_.push_back({makeRow(EditNotificationListType::units, texts.text("NOTIFICATIONS_NONE"))});
    if (mode_.isCreate()) {
        headerTitle_ = texts.text("NOTIFICATION_CREATE");
        auto choice = makeRow(EditNotificationListType::geofenceControlType, std::nullopt, {}, 0);
        choice.values = std::vector<std::string>{texts.text("NOTIFICATION_PARAMETER_IN_GEOFENCE"),
                                                 texts.text("NOTIFICATION_PARAMETER_OUT_GEOFENCE")};
        viewModels_.push_back({std::move(choice)});
    } else {
        headerTitle_ = texts.text("NOTIFICATION_EDIT");
        std::vector<EditNotificationViewModel> trigger{makeRow(EditNotificationListType::controlType,
                                                               localizedTitle(notification_.controlType, texts),
                                                               notification_.controlType)};
        if (notification_.controlType != UnitNotification::ControlType::alarm)
            trigger.push_back(
                makeRow(EditNotificationListType::settings, parameterLine(), notification_.controlTypeParams));
        viewModels_.push_back(std::move(trigger));
        if (dependencies_.offersEventRegistration())
            viewModels_.push_back({makeRow(EditNotificationListType::registerEvent, std::nullopt,
                                           std::string(hasEventAction(notification_) ? "1" : "0"))});
        viewModels_.push_back({makeRow(EditNotificationListType::remove, std::nullopt, {}, removeSectionHeight)});
    }
    if (const auto screen = view())
        screen->setHeaderTitle(headerTitle_);
    refresh();

    if (mode_.isCreate())
        openNamePrompt();

    std::weak_ptr<EditNotificationPresenter> weak = weak_from_this();
    const auto ids = notification_.unitIdentifiers;
    dependencies_.interactor->loadItems(ids, [weak, ids](NotificationRuleItems found) {
        const auto self = weak.lock();
        if (!self)
            return;
        // The rule's own order; ids found nowhere stay, shown by their number.
        std::vector<EditInfo> items;
        for (auto id : ids) {
            const auto byId = [id](const EditInfo& item) { return item.id == id; };
            if (auto unit = std::find_if(found.units.begin(), found.units.end(), byId); unit != found.units.end())
                items.push_back(*unit);
            else if (auto group = std::find_if(found.groups.begin(), found.groups.end(), byId);
                     group != found.groups.end())
                items.push_back(*group);
            else {
                items.push_back(EditInfo{id, "#" + std::to_string(id), std::nullopt});
                self->unresolved_.push_back(items.back());
            }
        }
        self->showUnits(std::move(items));
    });
}

bool EditNotificationPresenter::isSaveButtonHidden() const
{
    return notification_.name.empty() || notification_.unitIdentifiers.empty();
}

void EditNotificationPresenter::refresh()
{
    const auto screen = view();
    if (!screen)
        return;
    screen->showRows(viewModels_);
    screen->setSaveButtonHidden(isSaveButtonHidden());
}

EditNotificationViewModel* EditNotificationPresenter::row(EditNotificationListType type)
{
    for (auto& section : viewModels_)
        for (auto& candidate : section)
            if (candidate.type == type)
                return &candidate;
    return nullptr;
}

void EditNotificationPresenter::openNamePrompt()
{
    const auto screen = view();
    if (!screen)
        return;
    const auto& texts = *dependencies_.texts;
    std::weak_ptr<EditNotificationPresenter> weak = weak_from_this();
    screen->showNamePrompt(texts.text("NOTIFICATION_INPUT_NAME"), notification_.name, texts.text("SAVE"),
                           texts.text("CANCEL"), [weak](std::optional<std::string> text) {
                               const auto self = weak.lock();
                               // A name of blanks alone leaves the name as it was; any other is
                               // taken as typed, its outer spaces too.
                               if (!self || !text || isBlank(*text, " \t\n\r\v\f"))
                                   return;
                               self->notification_.name = *text;
                               if (auto* name = self->row(EditNotificationListType::name))
                                   *name = makeRow(EditNotificationListType::name, *text, *text);
                               self->refresh();
                           });
}

void EditNotificationPresenter::didSelectRow(std::size_t section, std::size_t index)
{
    if (section >= viewModels_.size() || index >= viewModels_[section].size())
        return;
    switch (viewModels_[section][index].type) {
    case EditNotificationListType::name:
        openNamePrompt();
        break;
    case EditNotificationListType::units:
        dependencies_.router->openUnitsStep(notification_.unitIdentifiers, unresolved_);
        break;
    case EditNotificationListType::settings: {
        // The settings the row holds: those a settings step handed back, else the rule's.
        const auto* chosen = std::any_cast<Json>(&viewModels_[section][index].selectedValue);
        dependencies_.router->openSettingsStep(
            notification_.controlType, chosen && chosen->is_object() ? *chosen : notification_.controlTypeParams,
            notification_.unitIdentifiers);
        break;
    }
    case EditNotificationListType::remove:
        dependencies_.interactor->deleteNotification(notification_.resourceId, notification_.id);
        break;
    case EditNotificationListType::controlType:
    case EditNotificationListType::geofenceControlType:
    case EditNotificationListType::registerEvent:
        break;
    }
}

void EditNotificationPresenter::didTapBack()
{
    dependencies_.router->close();
}

void EditNotificationPresenter::didChangeControlTypeSettings(const std::string& chosen)
{
    if (notification_.controlType == UnitNotification::ControlType::geozone && mode_.isCreate() &&
        viewModels_.size() > 2 && !viewModels_[2].empty()) {
        auto& choice = viewModels_[2][0];
        std::size_t position = 0;
        if (choice.values)
            if (auto found = std::find(choice.values->begin(), choice.values->end(), chosen);
                found != choice.values->end())
                position = static_cast<std::size_t>(found - choice.values->begin());
        notification_.controlTypeParams["type"] = position;
        choice.selectedValue = chosen;
    }
    refresh();
}

void EditNotificationPresenter::didChangeRegisterEvent(const std::string& value)
{
    if (auto* registration = row(EditNotificationListType::registerEvent))
        *registration = makeRow(EditNotificationListType::registerEvent, std::nullopt, value);
    refresh();
}

void EditNotificationPresenter::showUnits(std::vector<EditInfo> items)
{
    std::string names;
    notification_.unitIdentifiers.clear();
    for (const auto& item : items) {
        names += (names.empty() ? "" : ", ") + item.name;
        notification_.unitIdentifiers.push_back(item.id);
    }
    if (items.empty())
        names = dependencies_.texts->text("NOTIFICATIONS_NONE");
    if (auto* units = row(EditNotificationListType::units))
        *units = makeRow(EditNotificationListType::units, std::move(names), std::move(items));
    refresh();
}

void EditNotificationPresenter::didSelectItems(std::vector<EditInfo> items)
{
    // The items step lists the rule's unresolved items too: one left out was taken off.
    unitsChanged_ = true;
    std::erase_if(unresolved_, [&](const EditInfo& unresolved) {
        return std::none_of(items.begin(), items.end(), [&](const EditInfo& item) { return item.id == unresolved.id; });
    });
    showUnits(std::move(items));
}

void EditNotificationPresenter::didUpdateControlTypeSettings(const Json& settings)
{
    const bool allTexts = settings.is_object() && std::all_of(settings.begin(), settings.end(),
                                                              [](const Json& value) { return value.is_string(); });
    if (allTexts)
        notification_.controlTypeParams = settings;
    // The line shows what the row will send, also when the server's own settings held a number
    // (its "merge" flag) and the rule's parameters stayed as they were.
    auto sent = notification_;
    if (settings.is_object())
        sent.controlTypeParams = settings;
    if (auto* line = row(EditNotificationListType::settings))
        *line = makeRow(EditNotificationListType::settings,
                        sent.parameterDescription(dependencies_.accountMeasure, *dependencies_.texts).value_or(""),
                        settings);
    refresh();
}

void EditNotificationPresenter::didChangeControlType(UnitNotification::ControlType controlType)
{
    notification_.controlType = controlType;
    if (auto* type = row(EditNotificationListType::controlType))
        *type = makeRow(EditNotificationListType::controlType, localizedTitle(controlType, *dependencies_.texts),
                        controlType);
    refresh();
}

Json EditNotificationPresenter::updateParams() const
{
    Json merged = Json::object();
    for (const auto& section : viewModels_)
        for (const auto& candidate : section) {
            // Units the user did not choose again are the server's: sending the rule's ids
            // back would drop any the look-up could not see.
            if (candidate.type == EditNotificationListType::units && !unitsChanged_)
                continue;
            if (auto part = requestParams(candidate))
                for (auto& [key, value] : part->items())
                    merged[key] = std::move(value);
        }
    Json trigger = {{"p", merged.contains("p") ? merged["p"] : Json::object()},
                    {"t", merged.contains("t") ? merged["t"] : Json::object()}};
    merged.erase("p");
    merged.erase("t");
    merged["trg"] = std::move(trigger);
    return merged;
}

void EditNotificationPresenter::didTapSave()
{
    if (const auto screen = view())
        screen->showLoading();
    switch (mode_.kind) {
    case EditNotificationMode::Kind::edit: {
        dependencies_.analytics->log(AnalyticsPathEvent::path_notifications_edit);
        const auto* registration = row(EditNotificationListType::registerEvent);
        const auto* value = registration ? std::any_cast<std::string>(&registration->selectedValue) : nullptr;
        dependencies_.interactor->updateNotification(notification_.resourceId, notification_.id, updateParams(),
                                                     value && isSwitchValueOn(*value));
        return;
    }
    case EditNotificationMode::Kind::createGeofence:
        if (mode_.geofence) {
            createNotification(*mode_.geofence);
            return;
        }
        break;
    case EditNotificationMode::Kind::createGeofencesGroup:
        if (mode_.group) {
            createNotification(*mode_.group);
            return;
        }
        break;
    }
    // The geofence or group is still being drawn: its editor saves it and comes back.
    if (const auto output = moduleOutput_.lock()) {
        output->didPrepareNotification(notification_);
        return;
    }
    if (const auto screen = view())
        screen->hideLoading();
}

void EditNotificationPresenter::createNotification(const Geofence& geofence)
{
    createGeofenceNotification(std::to_string(geofence.resourceId) + "_" + std::to_string(geofence.id));
}

void EditNotificationPresenter::createNotification(const GeofenceGroup& group)
{
    createGeofenceNotification("gr" + std::to_string(group.resourceId) + "_" + std::to_string(group.id));
}

void EditNotificationPresenter::createGeofenceNotification(const std::string& geofenceKey)
{
    AddNotificationTransferModel model;
    model.controlType = UnitNotification::ControlType::geozone;
    model.name = notification_.name;
    model.unitIds = notification_.unitIdentifiers;
    model.controlTypeSettings = {{"geozone_ids", geofenceKey}};
    if (notification_.controlTypeParams.is_object())
        for (const auto& [key, value] : notification_.controlTypeParams.items())
            model.controlTypeSettings[key] = value;
    auto create = [resourceId = notification_.resourceId,
                   params = model.notificationParams(dependencies_.owner(), *dependencies_.texts),
                   interactor = dependencies_.interactor](bool registerEvent) {
        interactor->createNotification(
            resourceId, params, {{"notification_type", std::string(rawValue(UnitNotification::ControlType::geozone))}},
            registerEvent);
    };
    const auto screen = view();
    if (!dependencies_.offersEventRegistration() || !screen) {
        create(false);
        return;
    }
    const auto& texts = *dependencies_.texts;
    std::weak_ptr<EditNotificationPresenter> weak = weak_from_this();
    screen->showQuestion(texts.text("ENABLE_REGISTRATION_OF_EVENTS"),
                         texts.text("ENABLE_REGISTRATION_OF_EVENTS_DESCRIPTION"), texts.text("NO"), texts.text("YES"),
                         [weak, create](bool yes) {
                             if (weak.lock())
                                 create(yes);
                         });
}

void EditNotificationPresenter::notificationSaved()
{
    if (const auto screen = view())
        screen->hideLoading();
    if (const auto output = moduleOutput_.lock()) {
        output->didFinishEditing(*this);
        return;
    }
    dependencies_.router->close();
}

void EditNotificationPresenter::notificationRequestFailed(const NetworkServiceError& error)
{
    const auto screen = view();
    if (!screen)
        return;
    screen->hideLoading();
    screen->showError(error.localizedDescription(*dependencies_.texts));
}

} // namespace fleet
