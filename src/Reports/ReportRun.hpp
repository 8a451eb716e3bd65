#pragma once

#include "Base/Json.hpp"
#include "Network/NetworkRequest.hpp"
#include "Network/NetworkServiceError.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fleet {

class Localization;

// The page orientation of an export. The server spells landscape without its final e.
enum class Orientation {
    portrait,
    landscape
};
namespace orientation {
std::string_view rawValue(Orientation orientation);
// Exactly "portrait" or "landscap"; none for any other text.
std::optional<Orientation> fromRawValue(std::string_view text);
} // namespace orientation

// What a report runs on and over which period, as "report/exec_report" names it.
struct ReportRunRequest {
    std::int64_t resourceId = 0;
    std::int64_t templateId = 0;
    // A geofence or geofence group is named by its resource here and by its own id in
    // `objectSecId`; other kinds by their id, with 0 there.
    std::int64_t objectId = 0;
    std::int64_t objectSecId = 0;
    // A unit group's member units; the key is left out when there are none given.
    std::optional<std::vector<std::int64_t>> objectIds;
    // Unix seconds.
    double from = 0;
    double to = 0;
    // The PDF's base name, without extension; cleaned again before it names a file.
    std::string fileName;
    Orientation orientation = Orientation::portrait;
};

// The report arrived but could not be written to its file.
struct ReportWriteFailure {
    friend bool operator==(const ReportWriteFailure&, const ReportWriteFailure&) = default;
};

// The export's reply held no report file (a proxy's page, a JSON reply without a code).
struct ReportNotExported {
    friend bool operator==(const ReportNotExported&, const ReportNotExported&) = default;
};

// Why a run failed: a server code of the exec step as itself, what the service found, an
// export that brought no file, or the file that could not be written.
using ReportFailure = std::variant<TolvarJsonError, NetworkServiceError, ReportWriteFailure, ReportNotExported>;
std::string localizedDescription(const ReportFailure& failure, const Localization& texts);
bool isNoData(const ReportFailure& failure);

namespace reportRun {

inline constexpr const char* execService = "report/exec_report";
inline constexpr const char* exportService = "report/export_result";
inline constexpr const char* cleanupService = "report/cleanup_result";
inline constexpr double execTimeout = 330;
inline constexpr double exportTimeout = 60;

// The two letters of the device's first language ("pt" of "pt-BR"); "en" with none. The
// device's language, not the app's.
std::string reportLanguage(const std::vector<std::string>& preferredLanguages);

Json execParams(const ReportRunRequest& request, const std::string& language);
// "attachMap" is "1" only for a report whose result has a map layer.
Json exportParams(Orientation orientation, bool attachMap);

// The exec reply: any server code other than 0 fails (one the table does not know as
// `unknown`), a reply without a "reportResult" object is unexpected, a result without
// rendered messages, tables, attachments or statistics has no data. Otherwise whether the
// result has a map layer.
Result<bool, ReportFailure> analyseExec(const NetworkResult& result);

// The export reply: the PDF's bytes only when the body begins "%PDF-"; a server code fails as
// itself, a JSON reply without one or any other body (an error page of a proxy) as no report.
Result<std::string, ReportFailure> analyseExport(const NetworkResult& result);

} // namespace reportRun

// The base name of a report's file: object, template and period joined by "_", each of
// "\/:*<>|" replaced by "+". `cleanFileName` then keeps it a plain name.
std::string reportFileName(std::string_view objectName, std::string_view templateName, std::string_view periodLabel);

// A base name that is safe in one folder: letters, digits, space and "-_.+" kept, every other
// character (controls, quotes, separators) made "_", no leading dot, at most `maxBytes` bytes
// cut at a character's end; "report" when nothing is left.
inline constexpr std::size_t maxReportFileNameBytes = 180;
std::string cleanFileName(std::string_view name, std::size_t maxBytes = maxReportFileNameBytes);

} // namespace fleet
