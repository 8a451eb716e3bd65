#include "MapRenderer.hpp"

#include "Monitoring/MonitoringRequests.hpp"

namespace fleet {

std::shared_ptr<MapRenderer> MapRenderer::make(std::shared_ptr<const ActionFactory> actions,
                                               std::function<std::optional<User>()> sessionUser)
{
    return std::shared_ptr<MapRenderer>(new MapRenderer(std::move(actions), std::move(sessionUser)));
}

MapRenderer::MapRenderer(std::shared_ptr<const ActionFactory> actions, std::function<std::optional<User>()> sessionUser)
    : actions_(std::move(actions)), sessionUser_(std::move(sessionUser))
{
}

void MapRenderer::render(std::optional<User> user)
{
    {
        std::lock_guard lock(mutex_);
        if (isRenderInUpdate_) {
            isPending_ = true;
            pendingUser_ = std::move(user);
            return;
        }
        isRenderInUpdate_ = true;
    }
    start(std::move(user));
}

void MapRenderer::start(std::optional<User> user)
{
    if (!user && sessionUser_)
        user = sessionUser_();
    if (!user) {
        // Nobody is signed in (a logout emptied the store): the server's layers ended with the
        // session, and a call now would go without one.
        std::lock_guard lock(mutex_);
        isRenderInUpdate_ = false;
        isPending_ = false;
        pendingUser_.reset();
        return;
    }
    makeGeofencesLayerAction(user, [weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->finishRenderUpdate();
    })->execute();
}

std::shared_ptr<NetworkRequestAction> MapRenderer::makeGeofencesLayerAction(const std::optional<User>& user,
                                                                            std::function<void()> completion) const
{
    auto create = makeZonesLayerAction(*actions_, user);
    if (!create)
        return removeLayer(*actions_, geofenceLayerName, std::move(completion));
    return actions_->makeBatchAction({removeLayer(*actions_, geofenceLayerName), create},
                                     BatchRequest::BatchRequestFlag::executeAll,
                                     [completion = std::move(completion)](const auto&) {
                                         if (completion)
                                             completion();
                                     });
}

void MapRenderer::finishRenderUpdate()
{
    {
        std::lock_guard lock(mutex_);
        ++rendererCount_;
    }
    // The count is raised first, so tile addresses made on hearing the signal carry it.
    didUpdateRenderer.emit();
    std::optional<User> next;
    {
        std::lock_guard lock(mutex_);
        if (!isPending_) {
            isRenderInUpdate_ = false;
            return;
        }
        isPending_ = false;
        next = std::exchange(pendingUser_, std::nullopt);
    }
    start(std::move(next));
}

std::int64_t MapRenderer::rendererCount() const
{
    std::lock_guard lock(mutex_);
    return rendererCount_;
}

bool MapRenderer::isRenderInUpdate() const
{
    std::lock_guard lock(mutex_);
    return isRenderInUpdate_;
}

} // namespace fleet
