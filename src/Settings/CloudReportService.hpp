#pragma once

#include <optional>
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

    // The report of a refused (`isBlocked`) or soon unsupported server, at server time
    // `serverTime`: a date that is not known is `now`, and the reason reads "Now (T) is greater
    // than start date (D) unsupported local version." (or "… unsupported soon local version."),
    // D being the block date or the alert date, both times in UTC.
    static ServerVersionReport make(std::string server, std::string userName, double serverTime,
                                    std::optional<double> blockDate, std::optional<double> alertDate,
                                    std::string wsdkVersion, std::string localVersion, bool isBlocked, double now);
};

// Where the version gate reports a refused or soon-unsupported server. Nothing
// comes back, and a failure changes nothing for the sign-in.
class CloudReportService {
public:
    virtual ~CloudReportService() = default;
    virtual void reportServerVersionState(const ServerVersionReport& report) = 0;
};

} // namespace fleet
