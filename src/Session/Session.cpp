#include "Session.hpp"

namespace fleet {

Session& Session::shared()
{
    static Session session;
    return session;
}

std::optional<std::string> Session::sessionId() const
{
    std::lock_guard lock(mutex_);
    return sessionId_;
}

void Session::setSessionId(std::optional<std::string> sessionId)
{
    std::lock_guard lock(mutex_);
    sessionId_ = std::move(sessionId);
}

std::map<std::int64_t, ItemTypes> Session::classCodeMap() const
{
    std::lock_guard lock(mutex_);
    return classCodeMap_;
}

void Session::setClassCodeMap(std::map<std::int64_t, ItemTypes> classCodeMap)
{
    std::lock_guard lock(mutex_);
    classCodeMap_ = std::move(classCodeMap);
}

double Session::serverTime() const
{
    std::lock_guard lock(mutex_);
    return serverTime_;
}

void Session::setServerTime(double serverTime)
{
    std::lock_guard lock(mutex_);
    serverTime_ = serverTime;
}

} // namespace fleet
