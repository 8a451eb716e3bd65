#pragma once

#include "Base/Signal.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/DispatchTimer.hpp"
#include "Platform/ReachabilityMonitor.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace fleet {

class Localization;

// Receives the reachability monitor's change notifications.
class ReachabilityService {
public:
    // An absent monitor (it could not be made) is allowed: nothing then arrives.
    explicit ReachabilityService(std::shared_ptr<ReachabilityMonitor> monitor);
    virtual ~ReachabilityService();
    ReachabilityService(const ReachabilityService&) = delete;
    ReachabilityService& operator=(const ReachabilityService&) = delete;

    virtual void start();
    virtual void stop();
    // On the main queue; `object` is the monitor that changed, or null for a notification
    // that came from something else, which changes nothing.
    virtual void networkStatusChanged(ReachabilityMonitor* object);

    const std::shared_ptr<ReachabilityMonitor>& reachability() const { return reachability_; }

private:
    std::shared_ptr<ReachabilityMonitor> reachability_;
};

// Emits `didChangeNetworkStatus` after each change; its observers read the monitor's
// connection themselves. The settings screen keeps one while it is shown.
class ReachabilityManager : public ReachabilityService {
public:
    using ReachabilityService::ReachabilityService;

    void networkStatusChanged(ReachabilityMonitor* object) override;

    Signal<> didChangeNetworkStatus;
};

// The banner's view, shown at the top of the main window; the reachability service below
// decides when and calls it on the main queue.
class ConnectionBannerView {
public:
    virtual ~ConnectionBannerView() = default;
    // Slides the banner in (0.5 s, ease-out) with the text.
    virtual void showBanner(const std::string& text) = 0;
    // Slides it away (0.5 s, ease-in) and removes it; with no banner it does nothing.
    virtual void hideBanner() = 0;
};

// Where the banner stands, given the window's top safe-area inset.
struct ConnectionBannerGeometry {
    double height; // 44, plus what the inset has beyond 20
    double startY; // where it slides in from
    double shownY;
    double hiddenY; // where it slides away to

    static ConnectionBannerGeometry forTopInset(double yOffset);
};

// What the app knows of the server while its polls fail for longer than a cycle: whether the
// server's certificate or handshake was refused, and then the TLS library's own text.
struct ServerTrouble {
    bool tls = false;
    std::string detail;
    bool operator==(const ServerTrouble&) const = default;
};

// When the network stays unreachable for 10 seconds, shows the banner saying so; hides it
// when the network returns. While the server fails the polls (`setServerTrouble`) the same
// banner says that instead, quietly, and goes with the next good poll; a lost network takes
// its place while it lasts. Everything runs on the main queue. At most one banner is shown:
// a loss reported while it is up leaves it as it is. It tells no observers.
class DisplayConnectionManager final : public ReachabilityManager {
public:
    static constexpr std::chrono::milliseconds bannerDelay{10'000};

    // `texts` outlives the manager (the composition root owns both).
    DisplayConnectionManager(std::shared_ptr<ReachabilityMonitor> monitor, std::shared_ptr<DispatchQueue> mainQueue,
                             const Localization& texts, Clock::duration delay = bannerDelay);
    ~DisplayConnectionManager() override;

    // The window's banner view; none when there is no window.
    void setBannerView(std::weak_ptr<ConnectionBannerView> view);
    void networkStatusChanged(ReachabilityMonitor* object) override;
    // The poll's state: set while it fails, none again once a poll succeeds.
    void setServerTrouble(std::optional<ServerTrouble> trouble);

    bool isBannerShown() const { return !shownText_.empty(); }
    // The text of the banner shown; empty without one.
    const std::string& bannerText() const { return shownText_; }

private:
    // Shows the banner the state asks for, replacing one that says something else.
    void updateBanner();

    std::shared_ptr<DispatchQueue> mainQueue_;
    const Localization& texts_;
    Clock::duration delay_;
    std::unique_ptr<DispatchTimer> timer_;
    std::weak_ptr<ConnectionBannerView> view_;
    bool networkLost_ = false; // unreachable for the whole delay
    std::optional<ServerTrouble> serverTrouble_;
    std::string shownText_;
};

} // namespace fleet
