/*
 * Watches reachability and server trouble and keeps one banner in step with them. Monitor changes
 * arrive through the handler set by start(); a loss of network must last for a delay before it
 * counts, while a return counts at once. Both inputs end in updateBanner(), which picks one text
 * and touches the view when that text has changed.
 */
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
    // The monitor is shared and may live on; its handler holds a plain `this` and, if left in
    // place, would call into a destroyed object.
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
    // An offset of 47 gives 27 extra and a height of 71; offsets up to 20 keep the height at 44.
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
        // Drops a pending loss, so a gap in the network shorter than the delay shows no banner.
        timer_.reset();
        networkLost_ = false;
        updateBanner();
        return;
    }
    spdlog::debug("Network not reachable");
    // A further report of no network replaces the timer and starts the delay afresh. The
    // connection is asked for again when the timer fires, as it may have changed meanwhile.
    timer_ = std::make_unique<DispatchTimer>(mainQueue_, delay_, std::nullopt, [this] {
        if (reachability() && reachability()->connection() == ReachabilityMonitor::Connection::unavailable) {
            networkLost_ = true;
            updateBanner();
        }
    });
    timer_->resume();
}

void DisplayConnectionManager::setServerTrouble(std::optional<ServerTrouble> trouble)
{
    serverTrouble_ = std::move(trouble);
    updateBanner();
}

void DisplayConnectionManager::updateBanner()
{
    std::string text;
    // A lost network outranks server trouble, and a refused certificate outranks a server that
    // does not answer. The trouble is kept while the network is out, so its banner can follow once
    // the network returns.
    if (networkLost_)
        text = texts_.text("NO_CONNECTION");
    else if (serverTrouble_ && serverTrouble_->tls)
        text = texts_.text("SERVER_CERTIFICATE_REFUSED") +
               (serverTrouble_->detail.empty() ? std::string() : "\n" + serverTrouble_->detail);
    else if (serverTrouble_)
        text = texts_.text("SERVER_NOT_ANSWERING");
    if (text == shownText_)
        return;
    auto view = view_.lock();
    // The old text is taken down before a new one is shown; when no text applies any more, the
    // banner is just hidden.
    if (view && !shownText_.empty())
        view->hideBanner();
    shownText_ = std::move(text);
    if (view && !shownText_.empty())
        view->showBanner(shownText_);
}

} // namespace fleet
