#pragma once

#include "Models/User.hpp"

#include <functional>

namespace fleet {

// What sign-in and logout ask of live monitoring.
class MonitoringProvider {
public:
    virtual ~MonitoringProvider() = default;

    // Starts the session's monitoring for the user; the completion runs exactly
    // once, on a queue of the monitoring's own.
    virtual void startSession(const User& user, std::function<void()> completion) = 0;
    virtual void stopMonitoring() = 0;
    // Holds the poll; `whenQuiet` runs once none of its requests is on its way (on any thread).
    virtual void quietPolling(std::function<void()> whenQuiet) = 0;
    // Lets a held poll go on.
    virtual void resumePolling() = 0;
};

} // namespace fleet
