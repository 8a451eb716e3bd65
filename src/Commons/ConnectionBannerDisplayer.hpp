#pragma once

namespace fleet {

// The "no connection" banner at the top of the window. The reachability service decides
// when (10 seconds after the network is lost) and calls these on the main queue.
class ConnectionBannerDisplayer {
public:
    virtual ~ConnectionBannerDisplayer() = default;
    // Slides the banner down from above the window; does nothing while it is shown.
    virtual void showBanner() = 0;
    // Slides it back up and removes it; does nothing when none is shown.
    virtual void hideBanner() = 0;
};

} // namespace fleet
