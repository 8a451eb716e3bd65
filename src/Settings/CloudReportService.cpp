#include "CloudReportService.hpp"

#include <spdlog/spdlog.h>

namespace fleet {

void LogCloudReportService::reportServerVersionState(const ServerVersionReport& report)
{
    spdlog::info("server version {}: {} (wsdk {}, local {})",
                 report.kind == ServerVersionReport::Kind::block ? "refused" : "unsupported soon", report.server,
                 report.wsdkVersion, report.localVersion);
}

} // namespace fleet
