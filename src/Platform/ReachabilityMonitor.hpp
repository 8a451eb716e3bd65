#pragma once

#include <functional>

namespace fleet {

// Whether the device can reach the network at all. Change notifications arrive on the main
// queue, with the monitor itself.
class ReachabilityMonitor {
public:
    enum class Connection {
        unavailable,
        wifi,
        cellular
    };

    virtual ~ReachabilityMonitor() = default;

    virtual Connection connection() const = 0;
    using ChangeHandler = std::function<void(ReachabilityMonitor& monitor)>;
    virtual void setChangeHandler(ChangeHandler handler) = 0;
    // False when the monitor cannot watch the network.
    virtual bool startNotifier() = 0;
    virtual void stopNotifier() = 0;
};

} // namespace fleet
