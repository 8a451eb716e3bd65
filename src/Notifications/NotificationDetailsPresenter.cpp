#include "Maps/MapStrategy.hpp"
#include "Notifications/NotificationDetailsModule.hpp"
#include "Notifications/NotificationInfo.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Storage/DataStorage.hpp"

#include <utility>

namespace fleet {

NotificationDetailsInteractor::NotificationDetailsInteractor(std::shared_ptr<DataStorage> storage)
    : storage_(std::move(storage))
{
}

NotificationDetailsInteractor::~NotificationDetailsInteractor()
{
    ObservationToken token;
    std::lock_guard lock(observation_->mutex);
    ++observation_->generation;
    token = std::move(observation_->token);
}

void NotificationDetailsInteractor::observeUnit(std::int64_t unitId)
{
    if (!storage_)
        return;
    std::uint64_t generation = 0;
    ObservationToken replaced;
    {
        std::lock_guard lock(observation_->mutex);
        generation = ++observation_->generation;
        replaced = std::move(observation_->token);
    }
    std::weak_ptr<Observation> slot = observation_;
    storage_->observeUnitObject(
        unitId, {Unit::Observed::name, Unit::Observed::imageInfo},
        [weak = weak_from_this(), slot, generation](const ItemChange<Unit>& change) {
            const bool told = (change.kind == ItemChange<Unit>::Kind::initial ||
                               (change.kind == ItemChange<Unit>::Kind::change && !change.keys.empty())) &&
                              change.value;
            if (!told)
                return; // an error or a deletion leaves the name and icon shown
            auto self = weak.lock();
            auto held = slot.lock();
            if (!self || !held)
                return;
            {
                std::lock_guard lock(held->mutex);
                if (held->generation != generation)
                    return;
            }
            if (auto output = self->output_.lock())
                output->didUpdateUnit(change.value->imageInfo.toOptional(), change.value->name);
        },
        [slot, generation](DataStorageUpdateToken token) {
            auto held = slot.lock();
            if (!held)
                return;
            ObservationToken dropped;
            std::lock_guard lock(held->mutex);
            if (held->generation == generation)
                dropped = std::exchange(held->token, std::move(token));
            else
                dropped = std::move(token);
        });
}

NotificationDetailsPresenter::NotificationDetailsPresenter(XJNotification notification,
                                                           std::weak_ptr<NotificationDetailsViewInput> view,
                                                           std::shared_ptr<NotificationDetailsInteractor> interactor,
                                                           std::shared_ptr<NotificationDetailsRouterInput> router,
                                                           NotificationDetailsDependencies dependencies)
    : notification_(std::move(notification)), view_(std::move(view)), interactor_(std::move(interactor)),
      router_(std::move(router)), dependencies_(std::move(dependencies))
{
}

void NotificationDetailsPresenter::viewIsReady()
{
    if (interactor_) {
        interactor_->setOutput(weak_from_this());
        interactor_->observeUnit(notification_.unitId);
    }
    map_ = router_->embedMap(weak_from_this());
    showNotificationOnMap();
    if (auto view = view_.lock()) {
        view->setName(notification_.name);
        view->setMessage(notification_.text);
        view->setTime(dependencies_.formattedTime ? dependencies_.formattedTime(notification_) : std::string());
    }
}

void NotificationDetailsPresenter::showNotificationOnMap()
{
    auto map = map_.lock();
    const auto place = position(notification_);
    if (!map || !place)
        return; // the map stays where it opened
    const Coordinate coordinate{place->y, place->x};
    map->withStrategy([&](MapStrategy& strategy) { strategy.markers().showNotificationMarker(coordinate); });
}

void NotificationDetailsPresenter::didCreateMap(MapType)
{
    showNotificationOnMap();
}

void NotificationDetailsPresenter::didTapBack()
{
    router_->close();
}

void NotificationDetailsPresenter::copyMessage()
{
    if (auto view = view_.lock())
        view->copyToClipboard(notification_.text);
}

void NotificationDetailsPresenter::didUpdateUnit(std::optional<ItemImage> image, std::optional<std::string> name)
{
    auto apply = [weak = weak_from_this(), image = std::move(image), name = std::move(name)] {
        auto self = weak.lock();
        auto view = self ? self->view_.lock() : nullptr;
        if (!view)
            return;
        view->setUnitName(name.value_or(""));
        view->setIcon(image);
    };
    if (dependencies_.mainQueue->isCurrent())
        apply();
    else
        dependencies_.mainQueue->async(std::move(apply));
}

} // namespace fleet
