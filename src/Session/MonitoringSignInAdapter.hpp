/*
 * Hands the sign-in code's monitoring calls straight to a shared MonitoringManager, which stays
 * alive at least as long as the adapter does.
 */
#pragma once

#include "LoginModule.hpp"
#include "Monitoring/MonitoringManager.hpp"

#include <memory>

namespace fleet {

// The monitoring manager as the login module drives it.
class MonitoringSignInAdapter final : public SignInMonitoring {
public:
    // The manager must not be null: the calls below dereference it unchecked.
    explicit MonitoringSignInAdapter(std::shared_ptr<MonitoringManager> manager) : manager_(std::move(manager)) {}

    void startMonitoring() override { manager_->startMonitoring(); }
    void suspendPolling() override { manager_->suspendPolling(); }
    void stopMonitoring() override { manager_->stopMonitoring(); }
    ObservationToken observeErrors(std::function<void(const NetworkServiceError&)> handler) override
    {
        // The caller receives the connection's token; the adapter keeps none itself.
        return manager_->didReceiveError.connect(std::move(handler));
    }

private:
    std::shared_ptr<MonitoringManager> manager_;
};

} // namespace fleet
