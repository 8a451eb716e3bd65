#pragma once

#include "Network/GisUrlHelper.hpp"
#include "Models/ItemTypes.hpp"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace fleet {

// The current server session, shared by the whole app. Safe to read and change from any
// thread.
class Session {
public:
    static Session& shared();

    // The "eid" of the sign-in reply; none before sign-in and after logout.
    std::optional<std::string> sessionId() const;
    void setSessionId(std::optional<std::string> sessionId);

    // The server's numeric code of each item class.
    std::map<std::int64_t, ItemTypes> classCodeMap() const;
    void setClassCodeMap(std::map<std::int64_t, ItemTypes> classCodeMap);

    // The last known server time in Unix seconds; 0 until first stored.
    double serverTime() const;
    void setServerTime(double serverTime);

    GisUrlHelper& gisUrlHelper() { return gisUrlHelper_; }

private:
    mutable std::mutex mutex_;
    std::optional<std::string> sessionId_;
    std::map<std::int64_t, ItemTypes> classCodeMap_;
    double serverTime_ = 0;
    GisUrlHelper gisUrlHelper_;
};

} // namespace fleet
