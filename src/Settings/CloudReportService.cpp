/*
 * Turns the values of a version check into a report, including the sentence that explains it.
 */
#include "CloudReportService.hpp"

#include "Platform/DateFormatting.hpp"

namespace fleet {

ServerVersionReport ServerVersionReport::make(std::string server, std::string userName, double serverTime,
                                              std::optional<double> blockDate, std::optional<double> alertDate,
                                              std::string wsdkVersion, std::string localVersion, bool isBlocked,
                                              double now)
{
    auto gmtDate = [](double time) { return dateString(time, "yyyy-MM-dd HH:mm:ss Z", "en"); };
    ServerVersionReport report;
    report.server = std::move(server);
    report.userName = std::move(userName);
    report.serverTime = serverTime;
    // An unknown date becomes now, so both dates are filled whatever the kind.
    report.blockDate = blockDate.value_or(now);
    report.alertDate = alertDate.value_or(now);
    report.wsdkVersion = std::move(wsdkVersion);
    report.localVersion = std::move(localVersion);
    // isBlocked alone selects the kind, the date quoted and the ending of the sentence; the times
    // are not compared here. With isBlocked true and no block date, the reason quotes now as the
    // start date.
    report.kind = isBlocked ? Kind::block : Kind::alert;
    report.reason = "Now (" + gmtDate(serverTime) + ") is greater than start date (" +
                    gmtDate(isBlocked ? report.blockDate : report.alertDate) + ") unsupported " +
                    (isBlocked ? "local version." : "soon local version.");
    return report;
}

} // namespace fleet
