/*
 * Tells whether a default route exists by reading the kernel's routing tables as text, and reports
 * when that changes. The constructor takes a first reading, so connection() has an answer before
 * the notifier starts. After that a repeating timer calls poll(), which reads again and calls the
 * handler when the result differs. The mutex guards connection_ and handler_, which the timer's
 * queue shares with callers on other threads.
 */
#include "RouteReachabilityMonitor.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace fleet {

namespace {

// The route's flags hold RTF_UP; a field that is not hexadecimal counts as down.
bool isUp(const std::string& flags)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(flags.c_str(), &end, 16);
    // The whole field must be consumed: "0003" gives 3, whose lowest bit is set, while "3x" stops
    // at the x and counts as down.
    return end && *end == '\0' && (value & 0x1) != 0;
}

bool ipv4DefaultRoute(const std::filesystem::path& file)
{
    std::ifstream routes(file);
    std::string line;
    std::getline(routes, line); // the header
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string interface, destination, gateway, flags;
        if (!(fields >> interface >> destination >> gateway >> flags))
            continue;
        if (destination == "00000000" && isUp(flags) && interface != "lo")
            return true;
    }
    return false;
}

bool ipv6DefaultRoute(const std::filesystem::path& file)
{
    std::ifstream routes(file);
    std::string line;
    // Unlike the IPv4 table this one has no header, so the first line is already a route.
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string destination, prefix, source, sourcePrefix, nextHop, metric, references, use, flags, interface;
        if (!(fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> references >> use >>
              flags >> interface))
            continue;
        // The prefix length must be zero as well: a zero address with a longer prefix names a
        // narrower network.
        if (destination == std::string(32, '0') && prefix == "00" && isUp(flags) && interface != "lo")
            return true;
    }
    return false;
}

} // namespace

RouteReachabilityMonitor::RouteReachabilityMonitor(std::shared_ptr<DispatchQueue> queue, std::filesystem::path procNet)
    : queue_(std::move(queue)), procNet_(std::move(procNet))
{
    // A route says nothing of its medium, so wifi stands for any connection.
    connection_ = hasDefaultRoute(procNet_) ? Connection::wifi : Connection::unavailable;
}

RouteReachabilityMonitor::~RouteReachabilityMonitor() = default;

bool RouteReachabilityMonitor::hasDefaultRoute(const std::filesystem::path& procNet)
{
    return ipv4DefaultRoute(procNet / "route") || ipv6DefaultRoute(procNet / "ipv6_route");
}

ReachabilityMonitor::Connection RouteReachabilityMonitor::connection() const
{
    std::lock_guard lock(mutex_);
    return connection_;
}

void RouteReachabilityMonitor::setChangeHandler(ChangeHandler handler)
{
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

bool RouteReachabilityMonitor::startNotifier()
{
    if (!std::filesystem::exists(procNet_ / "route"))
        return false;
    timer_ =
        std::make_unique<DispatchTimer>(queue_, std::chrono::seconds(2), std::chrono::seconds(2), [this] { poll(); });
    timer_->resume();
    return true;
}

void RouteReachabilityMonitor::stopNotifier()
{
    timer_.reset();
}

void RouteReachabilityMonitor::poll()
{
    const Connection now = hasDefaultRoute(procNet_) ? Connection::wifi : Connection::unavailable;
    ChangeHandler handler;
    {
        std::lock_guard lock(mutex_);
        if (now == connection_)
            return;
        connection_ = now;
        // Copied so that the call runs without the lock; a handler that asks for connection()
        // would otherwise block on mutex_.
        handler = handler_;
    }
    if (handler)
        handler(*this);
}

} // namespace fleet
