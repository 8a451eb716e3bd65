#pragma once

#include "DispatchQueue.hpp"
#include "DispatchTimer.hpp"
#include "ReachabilityMonitor.hpp"

#include <filesystem>
#include <memory>
#include <mutex>

namespace fleet {

// Linux reachability: the network counts as reachable, by any medium, while the kernel has
// a default route (IPv4 or IPv6) through an interface other than loopback. The routing
// tables are read every two seconds on the notification queue.
class RouteReachabilityMonitor final : public ReachabilityMonitor {
public:
    explicit RouteReachabilityMonitor(std::shared_ptr<DispatchQueue> queue,
                                      std::filesystem::path procNet = "/proc/net");
    ~RouteReachabilityMonitor() override;

    Connection connection() const override;
    void setChangeHandler(ChangeHandler handler) override;
    bool startNotifier() override;
    void stopNotifier() override;

    static bool hasDefaultRoute(const std::filesystem::path& procNet);

private:
    void poll();

    std::shared_ptr<DispatchQueue> queue_;
    std::filesystem::path procNet_;
    mutable std::mutex mutex_;
    Connection connection_;
    ChangeHandler handler_;
    std::unique_ptr<DispatchTimer> timer_;
};

} // namespace fleet
