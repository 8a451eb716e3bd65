#include "PollErrorResponder.hpp"

#include "MonitoringManager.hpp"

namespace fleet {

namespace {

bool isServerCode(const NetworkServiceError& error, TolvarJsonError code)
{
    return error.kind == NetworkServiceError::Kind::errorInResponse && error.underlying == ReplyError(code);
}

} // namespace

PollErrorResponder::PollErrorResponder(std::shared_ptr<MonitoringManager> manager, std::function<void()> renewSession)
    : manager_(std::move(manager)), renewSession_(std::move(renewSession))
{
}

void PollErrorResponder::connect()
{
    auto manager = manager_.lock();
    if (!manager)
        return;
    token_ = manager->didReceiveError.connect([this](const NetworkServiceError& error) { respond(error); });
}

void PollErrorResponder::respond(const NetworkServiceError& error)
{
    auto manager = manager_.lock();
    if (!manager)
        return;
    if (isServerCode(error, TolvarJsonError::invalidSession)) {
        manager->suspendPolling();
        if (renewSession_)
            renewSession_();
    } else if (isServerCode(error, TolvarJsonError::accessDenied)) {
        manager->stopMonitoring();
    }
}

} // namespace fleet
