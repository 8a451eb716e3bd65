#include "Units/ItemActionList/ItemActionListPresenter.hpp"

#include "Platform/Localization.hpp"

#include <spdlog/spdlog.h>

namespace fleet {

using T = ItemActionListType;

ItemActionListPresenter::ItemActionListPresenter(ItemActionListEntity item,
                                                 std::shared_ptr<ItemActionListInteractor> interactor,
                                                 std::shared_ptr<ItemActionListRouterInput> router,
                                                 const Localization& texts)
    : item_(std::move(item)), units_(actionUnits(item_)), interactor_(std::move(interactor)),
      router_(std::move(router)), texts_(texts)
{
}

void ItemActionListPresenter::viewIsReady()
{
    auto sheet = view.lock();
    if (!sheet)
        return;
    sheet->setupInitialState();
    std::optional<std::pair<std::int64_t, ItemTypes>> reported;
    if (const auto* unit = std::get_if<Unit>(&item_))
        reported = {unit->id, ItemTypes::unit};
    else if (const auto* group = std::get_if<GroupActionItem>(&item_))
        reported = {group->group.id, ItemTypes::unitGroup};
    reloadRows();
    if (reported && interactor_->isReportsFeatureAvailable()) {
        std::weak_ptr<ItemActionListPresenter> weak = weak_from_this();
        interactor_->checkReportAvailability(reported->first, reported->second, [weak](bool available) {
            auto self = weak.lock();
            if (!self || self->isReportsAvailable_ == available)
                return;
            self->isReportsAvailable_ = available;
            self->reloadRows();
        });
    }
}

void ItemActionListPresenter::reloadRows()
{
    if (auto sheet = view.lock())
        sheet->setRows(buildRows());
}

ItemActionListViewModel ItemActionListPresenter::row(ItemActionListType type, bool isEnabled, bool isSelected) const
{
    return {type, texts_.text(rawValue(type)), itemActionListType::icon(type), isEnabled, isSelected};
}

const Unit* ItemActionListPresenter::firstUnitWithPosition() const
{
    for (const auto& unit : units_)
        if (unit.position)
            return &unit;
    return nullptr;
}

std::vector<ItemActionListViewModel> ItemActionListPresenter::buildRows() const
{
    std::vector<ItemActionListViewModel> rows;
    if (std::holds_alternative<Unit>(item_) || std::holds_alternative<GroupActionItem>(item_)) {
        std::size_t commands = 0;
        for (const auto& unit : units_)
            commands += usableCommandsCount(unit);
        for (T type : allCases<T>())
            if (auto built = unitRow(type, commands))
                rows.push_back(std::move(*built));
    } else if (const auto* geofence = std::get_if<Geofence>(&item_)) {
        rows = offeredByList(geofenceRows(*geofence));
    } else if (const auto* group = std::get_if<GeofenceGroup>(&item_)) {
        rows = offeredByList(geofencesGroupRows(*group));
    } else if (const auto* layer = std::get_if<MapLayerType>(&item_)) {
        rows = mapLayerRows(*layer);
    } else if (const auto* cameras = std::get_if<CamerasActionItem>(&item_)) {
        for (std::size_t i = 0; i < cameras->cameras.size(); ++i)
            rows.push_back(
                {T::playbackCamera, cameras->cameras[i].name, std::nullopt, true, i == cameras->selectedIndex});
    } else if (const auto* tags = std::get_if<TagsActionItem>(&item_)) {
        for (std::size_t i = 0; i < tags->tags.size(); ++i)
            rows.push_back({T::tags, tags->tags[i].displayName, std::nullopt, true, i == tags->selectedIndex});
    } else {
        rows = {row(T::portraitOrientation), row(T::landscapeOrientation)};
    }
    return rows;
}

std::optional<ItemActionListViewModel> ItemActionListPresenter::unitRow(ItemActionListType type,
                                                                        std::size_t commandsCount) const
{
    const bool isGroup = std::holds_alternative<GroupActionItem>(item_);
    switch (type) {
    case T::edit:
        return isGroup || !router_->canOpenEditUnit() ? std::nullopt : std::optional(row(type));
    case T::sendCommand:
        if (!router_->canOpenCommands())
            return std::nullopt;
        return row(type, commandsCount > 0);
    case T::shareLocation:
        return row(type, interactor_->isLocatorAvailable() && !units_.empty());
    case T::openLocation: {
        if (isGroup)
            return std::nullopt;
        bool canOpen = false;
        for (const auto& unit : units_)
            if (unit.position &&
                !interactor_->navigationApps(unit.position->latitude, unit.position->longitude).empty())
                canOpen = true;
        return row(type, canOpen);
    }
    case T::copyCoordinates:
        return isGroup ? std::nullopt : std::optional(row(type, firstUnitWithPosition() != nullptr));
    case T::performReport:
        if (!interactor_->isReportsFeatureAvailable() || !router_->canOpenReport())
            return std::nullopt;
        return row(type, isReportsAvailable_ && !units_.empty() && !interactor_->isReportRunning());
    default:
        return std::nullopt;
    }
}

std::vector<ItemActionListViewModel> ItemActionListPresenter::geofenceRows(const Geofence& geofence) const
{
    const bool fromGroups = !geofencesGroupsListModuleInput.expired();
    const bool fromList = !geofenceListModuleInput.expired();
    const auto account = interactor_->accountResource();
    bool canEdit = false;
    bool isVisible = true;
    if (fromGroups) {
        canEdit = grants(account, editGeofencesRight);
        isVisible = isGeofenceVisible(interactor_->user(), geofence, true);
    } else if (fromList) {
        canEdit = grants(account, editGeofencesRight) &&
                  grants(interactor_->resource(geofence.resourceId), editGeofencesRight);
        isVisible = isGeofenceVisible(interactor_->user(), geofence, false);
    }
    // Notifications are offered only to an account known to allow them, and only where a
    // list can start one.
    const bool canNotify = (fromGroups || fromList) && grants(account, createNotificationsRight);

    std::vector<ItemActionListViewModel> rows;
    auto description = row(T::description);
    if (!geofence.description || geofence.description->empty())
        description.title = texts_.text("SET_DESCRIPTION");
    rows.push_back(description);
    if (canEdit) {
        rows.push_back(row(T::editGeofence));
        rows.push_back(row(T::copyGeofence, geofence.type == GeofenceType::circle));
    }
    rows.push_back(row(isVisible ? T::makeGeofenceInvisible : T::makeGeofenceVisible));
    if (canNotify)
        rows.push_back(row(T::createGeofenceNotification));
    if (canEdit)
        rows.push_back(row(T::deleteGeofence));
    return rows;
}

std::vector<ItemActionListViewModel>
ItemActionListPresenter::offeredByList(std::vector<ItemActionListViewModel> rows) const
{
    std::shared_ptr<const GeofencesListModuleInput> list = geofencesGroupsListModuleInput.lock();
    if (!list)
        list = geofenceListModuleInput.lock();
    if (list)
        std::erase_if(rows, [&](const ItemActionListViewModel& row) { return !list->offers(row.type); });
    return rows;
}

std::vector<ItemActionListViewModel> ItemActionListPresenter::geofencesGroupRows(const GeofenceGroup& group) const
{
    auto groupsList = geofencesGroupsListModuleInput.lock();
    const auto account = interactor_->accountResource();
    const bool canEdit = groupsList && grants(account, editGeofencesRight);
    std::vector<ItemActionListViewModel> rows;
    if (canEdit)
        rows.push_back(row(T::edit));
    auto description = row(T::descriptionGeofencesGroup);
    if (!group.description || group.description->empty())
        description.title = texts_.text("SET_DESCRIPTION");
    rows.push_back(description);
    const bool isVisible = !groupsList || groupsList->isGroupVisible(group);
    rows.push_back(row(isVisible ? T::makeGeofencesGroupInvisible : T::makeGeofencesGroupVisible));
    if (groupsList && grants(account, createNotificationsRight))
        rows.push_back(row(T::createGeofencesGroupNotification));
    if (canEdit)
        rows.push_back(row(T::deleteGeofencesGroup));
    return rows;
}

std::vector<ItemActionListViewModel> ItemActionListPresenter::mapLayerRows(MapLayerType current) const
{
    const auto& dependencies = interactor_->dependencies();
    std::vector<ItemActionListViewModel> rows;
    for (T type : {T::nexoltMapsLayer, T::openStreetMapLayer, T::googleDefaults, T::googleSatellite, T::googleTerrain,
                   T::googleHybrid, T::yandex}) {
        if (type == T::openStreetMapLayer &&
            !(dependencies.isOpenStreetMapAvailable && dependencies.isOpenStreetMapAvailable()))
            continue;
        if (type == T::yandex && !(dependencies.isYandexAvailable && dependencies.isYandexAvailable()))
            continue;
        rows.push_back({type, texts_.text(itemActionListType::description(type, *dependencies.config)), std::nullopt,
                        true, itemActionListType::mapLayer(type) == current});
    }
    return rows;
}

void ItemActionListPresenter::logChoice(ItemActionListType type) const
{
    if (type == T::sendCommand || !interactor_->dependencies().analytics)
        return;
    if (auto event = analyticsEventName(item_))
        interactor_->dependencies().analytics->logEvent(std::string(*event), {{"type", std::string(rawValue(type))}});
}

void ItemActionListPresenter::closeThen(std::function<void(ItemActionListPresenter&)> then)
{
    auto sheet = view.lock();
    if (!sheet)
        return;
    std::weak_ptr<ItemActionListPresenter> weak = weak_from_this();
    sheet->close([weak, then = std::move(then)] {
        if (auto self = weak.lock()) {
            self->router_->dismiss();
            then(*self);
        }
    });
}

void ItemActionListPresenter::copyCoordinates(const Unit& unit)
{
    auto sheet = view.lock();
    sheet->copyToClipboard(coordinatesText(unit.position->latitude, unit.position->longitude));
    std::weak_ptr<ItemActionListPresenter> weak = weak_from_this();
    sheet->showResultBanner(texts_.text("COORDINATES_COPIED"), true, [weak] {
        if (auto self = weak.lock())
            self->close();
    });
}

void ItemActionListPresenter::didSelect(const ItemActionListViewModel& chosen)
{
    auto sheet = view.lock();
    if (!sheet || !chosen.isEnabled)
        return;
    logChoice(chosen.type);
    const auto* unit = std::get_if<Unit>(&item_);
    const auto* group = std::get_if<GroupActionItem>(&item_);
    const auto* geofence = std::get_if<Geofence>(&item_);
    const auto* geofencesGroup = std::get_if<GeofenceGroup>(&item_);
    // Each list module that is set, the geofences list first.
    auto eachList = [this](const std::function<void(GeofencesListModuleInput&)>& act) {
        if (auto list = geofenceListModuleInput.lock())
            act(*list);
        if (auto list = geofencesGroupsListModuleInput.lock())
            act(*list);
    };
    auto groupsList = [](ItemActionListPresenter& self,
                         const std::function<void(GeofencesGroupsListModuleInput&)>& act) {
        if (auto list = self.geofencesGroupsListModuleInput.lock())
            act(*list);
    };

    switch (chosen.type) {
    case T::edit:
        if (unit)
            router_->openEditUnit(*unit);
        else if (geofencesGroup)
            closeThen([group = *geofencesGroup, groupsList](auto& self) {
                groupsList(self, [&](auto& list) { list.editGroup(group); });
            });
        return;
    case T::sendCommand:
        router_->openCommands(units_);
        return;
    case T::shareLocation: {
        std::weak_ptr<ItemActionListViewInput> weakSheet = sheet;
        sheet->close([weakSheet] {
            if (auto sheet = weakSheet.lock())
                sheet->showLocationShareDurations();
        });
        return;
    }
    case T::openLocation:
        if (const Unit* located = firstUnitWithPosition(); located && unit) {
            auto navigators = interactor_->navigationApps(located->position->latitude, located->position->longitude);
            if (!navigators.empty())
                sheet->showNavigators(std::move(navigators));
        }
        return;
    case T::copyCoordinates:
        if (const Unit* located = firstUnitWithPosition(); located && unit)
            copyCoordinates(*located);
        return;
    case T::performReport:
        if (unit)
            router_->openReport(*unit);
        else if (group)
            router_->openReport(group->group);
        return;
    case T::description:
        if (geofence)
            closeThen([geofence = *geofence, eachList](auto&) {
                eachList([&](auto& list) { list.openDescription(geofence); });
            });
        return;
    case T::descriptionGeofencesGroup:
        if (geofencesGroup)
            closeThen([group = *geofencesGroup, groupsList](auto& self) {
                groupsList(self, [&](auto& list) { list.openGroupDescription(group); });
            });
        return;
    case T::editGeofence:
        if (geofence)
            closeThen([geofence = *geofence, eachList](auto&) {
                eachList([&](auto& list) { list.editGeofence(geofence); });
            });
        return;
    case T::copyGeofence:
        if (geofence)
            closeThen([geofence = *geofence, eachList](auto&) {
                eachList([&](auto& list) { list.copyGeofence(geofence); });
            });
        return;
    case T::makeGeofenceVisible:
    case T::makeGeofenceInvisible:
        if (geofence)
            closeThen([geofence = *geofence, eachList, visible = chosen.type == T::makeGeofenceVisible](auto&) {
                eachList([&](auto& list) { list.setGeofenceVisible(geofence, visible); });
            });
        return;
    case T::makeGeofencesGroupVisible:
    case T::makeGeofencesGroupInvisible:
        if (geofencesGroup)
            closeThen([group = *geofencesGroup, groupsList, visible = chosen.type == T::makeGeofencesGroupVisible](
                          auto& self) { groupsList(self, [&](auto& list) { list.setGroupVisible(group, visible); }); });
        return;
    case T::createGeofenceNotification:
        if (geofence)
            closeThen([geofence = *geofence, eachList](auto&) {
                eachList([&](auto& list) { list.createNotification(geofence); });
            });
        return;
    case T::createGeofencesGroupNotification:
        if (geofencesGroup)
            closeThen([group = *geofencesGroup, groupsList](auto& self) {
                groupsList(self, [&](auto& list) { list.createGroupNotification(group); });
            });
        return;
    case T::deleteGeofence:
    case T::deleteGeofencesGroup: {
        const bool isGeofence = chosen.type == T::deleteGeofence;
        if ((isGeofence && !geofence) || (!isGeofence && !geofencesGroup))
            return;
        std::weak_ptr<ItemActionListPresenter> weak = weak_from_this();
        sheet->showDeleteConfirmation(
            isGeofence ? "DELETE_GEOFENCE_ATTENTION" : "DELETE_GEOFENCES_GROUP_ATTENTION",
            [weak, isGeofence, eachList, groupsList] {
                auto self = weak.lock();
                if (!self)
                    return;
                self->router_->dismiss();
                if (isGeofence)
                    eachList([&](auto& list) { list.deleteGeofence(std::get<Geofence>(self->item_)); });
                else
                    groupsList(*self, [&](auto& list) { list.deleteGroup(std::get<GeofenceGroup>(self->item_)); });
            });
        return;
    }
    case T::portraitOrientation:
    case T::landscapeOrientation:
        closeThen([landscape = chosen.type == T::landscapeOrientation](auto& self) {
            if (auto out = self.moduleOutput.lock())
                out->didSelectOrientation(landscape);
        });
        return;
    case T::playbackCamera:
        if (const auto* cameras = std::get_if<CamerasActionItem>(&item_)) {
            if (auto out = moduleOutput.lock())
                for (const auto& camera : cameras->cameras)
                    if (camera.name == chosen.title) {
                        out->didSelectCamera(camera);
                        break;
                    }
            router_->dismiss();
        }
        return;
    case T::tags:
        if (const auto* tags = std::get_if<TagsActionItem>(&item_)) {
            if (auto out = moduleOutput.lock())
                for (const auto& tag : tags->tags)
                    if (tag.displayName == chosen.title) {
                        out->didSelectTag(tag);
                        break;
                    }
            router_->dismiss();
        }
        return;
    default:
        if (auto layer = itemActionListType::mapLayer(chosen.type))
            closeThen([layer = *layer](auto& self) {
                if (auto out = self.moduleOutput.lock())
                    out->didSelectMapLayer(layer);
            });
        return;
    }
}

void ItemActionListPresenter::close()
{
    router_->dismiss();
}

void ItemActionListPresenter::shareLocation(double duration)
{
    auto sheet = view.lock();
    if (!sheet)
        return;
    if (!isShareableDuration(duration) || units_.empty())
        return close();
    std::vector<std::int64_t> ids;
    for (const auto& unit : units_)
        ids.push_back(unit.id);
    std::weak_ptr<ItemActionListPresenter> weak = weak_from_this();
    auto fail = [weak](const std::string& message) {
        auto self = weak.lock();
        auto sheet = self ? self->view.lock() : nullptr;
        if (!sheet)
            return;
        sheet->showResultBanner(message, false, [weak] {
            if (auto self = weak.lock())
                self->close();
        });
    };
    interactor_->createLocatorToken(std::move(ids), duration, [weak, fail](LocatorTokenResult result) {
        auto self = weak.lock();
        auto sheet = self ? self->view.lock() : nullptr;
        if (!sheet)
            return;
        if (const auto* error = result.errorIf())
            return fail(error->error.localizedDescription(self->texts_));
        auto link = self->interactor_->locatorLinkFor(result.value());
        if (!link) {
            spdlog::error("The share link has no web address to start from");
            return fail(self->texts_.text("ERROR_CODE_6"));
        }
        sheet->share(*link);
    });
}

} // namespace fleet
