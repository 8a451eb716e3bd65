#pragma once

#include <string>

namespace fleet {

// The state of an on-premise server whose version is refused or soon
// unsupported.
struct ServerVersionReport {
    enum class Kind {
        block,
        alert
    };

    std::string server;
    std::string userName;
    double serverTime = 0; // Unix seconds
    double blockDate = 0;
    double alertDate = 0;
    std::string wsdkVersion;
    std::string localVersion;
    std::string reason;
    Kind kind = Kind::block;
    bool merge = true;
};

// Where the version gate reports a refused or soon-unsupported server. Nothing
// comes back, and a failure changes nothing for the sign-in.
class CloudReportService {
public:
    virtual ~CloudReportService() = default;
    virtual void reportServerVersionState(const ServerVersionReport& report) = 0;
};

// The reporter of a build without a report endpoint: a client carries no shared
// account for a document store, so the report only becomes a line of the app's
// log.
class LogCloudReportService final : public CloudReportService {
public:
    void reportServerVersionState(const ServerVersionReport& report) override;
};

} // namespace fleet
