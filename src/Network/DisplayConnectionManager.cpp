#include "DisplayConnectionManager.hpp"

#include "Platform/Localization.hpp"

#include <spdlog/spdlog.h>

namespace fleet {

ReachabilityService::ReachabilityService(std::shared_ptr<ReachabilityMonitor> monitor)
    : reachability_(std::move(monitor))
{
}

ReachabilityService::~ReachabilityService()
{
    if (reachability_)
        reachability_->setChangeHandler(nullptr);
}

void ReachabilityService::start()
{
    if (!reachability_)
        return;
    reachability_->setChangeHandler([this](ReachabilityMonitor& monitor) { networkStatusChanged(&monitor); });
    if (!reachability_->startNotifier())
        spdlog::debug("Unable to start notifier!");
}

void ReachabilityService::stop()
{
    if (!reachability_)
        return;
    reachability_->setChangeHandler(nullptr);
    reachability_->stopNotifier();
}

void ReachabilityService::networkStatusChanged(ReachabilityMonitor* object)
{
    if (!object)
        return;
    switch (object->connection()) {
    case ReachabilityMonitor::Connection::unavailable:
        spdlog::debug("Network not reachable");
        break;
    case ReachabilityMonitor::Connection::wifi:
        spdlog::debug("Reachable via WiFi");
        break;
    case ReachabilityMonitor::Connection::cellular:
        spdlog::debug("Reachable via Cellular");
        break;
    }
}

void ReachabilityManager::networkStatusChanged(ReachabilityMonitor* object)
{
    if (!object)
        return;
    ReachabilityService::networkStatusChanged(object);
    didChangeNetworkStatus.emit();
}

ConnectionBannerGeometry ConnectionBannerGeometry::forTopInset(double yOffset)
{
    const double extra = yOffset > 20 ? yOffset - 20 : 0;
    const double height = 44 + extra;
    return {height, -44, 0, -(height + extra)};
}

DisplayConnectionManager::DisplayConnectionManager(std::shared_ptr<ReachabilityMonitor> monitor,
                                                   std::shared_ptr<DispatchQueue> mainQueue, const Localization& texts,
                                                   Clock::duration delay)
    : ReachabilityManager(std::move(monitor)), mainQueue_(std::move(mainQueue)), texts_(texts), delay_(delay)
{
}

DisplayConnectionManager::~DisplayConnectionManager() = default;

void DisplayConnectionManager::setBannerView(std::weak_ptr<ConnectionBannerView> view)
{
    view_ = std::move(view);
}

void DisplayConnectionManager::networkStatusChanged(ReachabilityMonitor* object)
{
    if (!object)
        return;
    if (object->connection() != ReachabilityMonitor::Connection::unavailable) {
        spdlog::debug("Reachable via WiFi or Cellular");
        timer_.reset();
        hideBanner();
        return;
    }
    spdlog::debug("Network not reachable");
    timer_ = std::make_unique<DispatchTimer>(mainQueue_, delay_, std::nullopt, [this] {
        if (reachability() && reachability()->connection() == ReachabilityMonitor::Connection::unavailable)
            showBanner();
    });
    timer_->resume();
}

void DisplayConnectionManager::showBanner()
{
    if (bannerShown_)
        return;
    bannerShown_ = true;
    if (auto view = view_.lock())
        view->showBanner(texts_.text("NO_CONNECTION"));
}

void DisplayConnectionManager::hideBanner()
{
    bannerShown_ = false;
    if (auto view = view_.lock())
        view->hideBanner();
}

} // namespace fleet
