#pragma once

#include "Base/ObservationToken.hpp"
#include "Network/NetworkServiceError.hpp"

#include <functional>
#include <memory>

namespace fleet {

class MonitoringManager;

// What the signed-in app does about a failed poll: an expired session pauses the poll and asks
// the sign-in flow to sign in again with the stored token; denied access ends monitoring; any
// other failure waits for the next tick. Connect it after each `startMonitoring()`'s session
// began, since stopping monitoring drops the observers.
class PollErrorResponder {
public:
    PollErrorResponder(std::shared_ptr<MonitoringManager> manager, std::function<void()> renewSession);

    // Starts listening to the manager's errors.
    void connect();
    void respond(const NetworkServiceError& error);

private:
    std::weak_ptr<MonitoringManager> manager_;
    std::function<void()> renewSession_;
    ObservationToken token_;
};

} // namespace fleet
