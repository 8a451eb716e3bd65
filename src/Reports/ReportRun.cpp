/*
 * Builds the parameters of the server's exec and export steps and turns each step's reply into a
 * result or a ReportFailure. The exec analysis gives a flag for a map layer, which exportParams
 * takes as attachMap; the export analysis gives the PDF's bytes. The two file-name functions work
 * in sequence: one joins the parts, the other reduces the joined text to a plain base name.
 * Nothing is kept between calls, so a result depends on the arguments alone.
 */
#include "Reports/ReportRun.hpp"

#include "Platform/Localization.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace fleet {

namespace orientation {

// Must stay in step with fromRawValue, which accepts just these two spellings; exportParams sends
// the text as "pageOrientation".
std::string_view rawValue(Orientation orientation)
{
    return orientation == Orientation::landscape ? "landscap" : "portrait";
}

std::optional<Orientation> fromRawValue(std::string_view text)
{
    if (text == "portrait")
        return Orientation::portrait;
    if (text == "landscap")
        return Orientation::landscape;
    return std::nullopt;
}

} // namespace orientation

// Tries the variant's alternatives in turn. The last return stands for ReportWriteFailure, the one
// alternative not tested by name, so an alternative added to ReportFailure gets the "not saved"
// text until it has a branch of its own.
std::string localizedDescription(const ReportFailure& failure, const Localization& texts)
{
    if (const auto* server = std::get_if<TolvarJsonError>(&failure))
        return tolvarJsonError::localizedDescription(*server, texts);
    if (const auto* service = std::get_if<NetworkServiceError>(&failure))
        return service->localizedDescription(texts);
    if (std::holds_alternative<ReportNotExported>(failure))
        return texts.text("REPORT_NOT_EXPORTED");
    return texts.text("REPORT_NOT_SAVED");
}

bool isNoData(const ReportFailure& failure)
{
    // get_if gives null for the other alternatives, so a bare server code or a write failure
    // answers false.
    const auto* service = std::get_if<NetworkServiceError>(&failure);
    return service && service->kind == NetworkServiceError::Kind::noDataInResponse;
}

namespace reportRun {

namespace {

ReportFailure serviceFailure(NetworkServiceError::Kind kind)
{
    return NetworkServiceError::of(kind);
}

// The reply's "error" as an integer; 0 when it is missing or not one.
std::int64_t serverCode(const Json& reply)
{
    // A reply without a code and one with code 0 look the same to the callers, and both go on.
    return json::read(reply, "error", json::int64).value_or(0);
}

// A missing key, a value of another type and an empty array all count as no content.
bool nonEmptyArray(const Json& result, std::string_view key)
{
    const Json* value = json::member(result, key);
    return value && value->is_array() && !value->empty();
}

} // namespace

std::string reportLanguage(const std::vector<std::string>& preferredLanguages)
{
    // Only the first entry counts: {"d", "fr-FR"} gives "en", because "d" is too short and later
    // entries are not tried.
    if (preferredLanguages.empty() || preferredLanguages.front().size() < 2)
        return "en";
    return preferredLanguages.front().substr(0, 2);
}

Json execParams(const ReportRunRequest& request, const std::string& language)
{
    Json params{{"reportResourceId", request.resourceId},
                {"reportTemplateId", request.templateId},
                {"reportObjectId", request.objectId},
                {"reportObjectSecId", request.objectSecId},
                {"lang", language},
                {"interval", {{"from", request.from}, {"to", request.to}, {"flags", 0}}}};
    // A list that is present but empty is still sent, as an empty array; only an absent one leaves
    // the key out.
    if (request.objectIds)
        params["reportObjectIdList"] = *request.objectIds;
    return params;
}

Json exportParams(Orientation orientation, bool attachMap)
{
    return Json{{"format", 2},
                {"pageOrientation", std::string(orientation::rawValue(orientation))},
                {"pageSize", "a4"},
                {"pageWidth", "0"},
                {"coding", "utf8"},
                {"delimeter", "запятая"},
                {"headings", "0"},
                {"compress", "0"},
                {"attachMap", attachMap ? "1" : "0"},
                {"extendBounds", "0"},
                {"hideMapBasis", "0"},
                {"outputFileName", "Online_report"}};
}

Result<bool, ReportFailure> analyseExec(const NetworkResult& result)
{
    using R = Result<bool, ReportFailure>;
    if (!result.isSuccess())
        return R::failure(NetworkServiceError::transportFailure(result.error()));
    const Json& reply = result.value();
    if (!reply.is_object())
        return R::failure(serviceFailure(NetworkServiceError::Kind::unexpectedNetworkResponse));
    // Tested before "reportResult", so a reply that carries both a code and a result fails with
    // the code.
    if (const auto code = serverCode(reply); code != 0)
        return R::failure(tolvarJsonError::fromCode(code));
    const Json* report = json::member(reply, "reportResult");
    if (!report || !report->is_object())
        return R::failure(serviceFailure(NetworkServiceError::Kind::unexpectedNetworkResponse));
    // A missing or non-integer count is taken as 1, so only an explicit 0 makes the arrays decide:
    // {"msgsRendered": 0, "stats": []} has no data, while an empty result object passes as
    // content.
    const auto rendered = json::read(*report, "msgsRendered", json::int64).value_or(1);
    const bool hasContent = rendered != 0 || nonEmptyArray(*report, "tables") ||
                            nonEmptyArray(*report, "attachments") || nonEmptyArray(*report, "stats");
    if (!hasContent)
        return R::failure(serviceFailure(NetworkServiceError::Kind::noDataInResponse));
    // A result without a layer is still a success, with false: the export then goes ahead without
    // a map.
    const Json* layer = json::member(*report, "reportLayer");
    return R::success(layer && layer->is_object() && !layer->empty());
}

Result<std::string, ReportFailure> analyseExport(const NetworkResult& result)
{
    using R = Result<std::string, ReportFailure>;
    if (!result.isSuccess())
        return R::failure(NetworkServiceError::transportFailure(result.error()));
    const Json& reply = result.value();
    if (reply.is_binary()) {
        const auto& bytes = reply.get_binary();
        static constexpr std::string_view header = "%PDF-";
        // The size is compared first because std::equal would read past the end of a body shorter
        // than the header.
        if (bytes.size() >= header.size() && std::equal(header.begin(), header.end(), bytes.begin()))
            return R::success(std::string(bytes.begin(), bytes.end()));
        return R::failure(ReportNotExported{});
    }
    // Here the code is wrapped in a NetworkServiceError, while analyseExec returns it bare, so
    // localizedDescription takes a different branch for each.
    if (reply.is_object())
        if (const auto code = serverCode(reply); code != 0)
            return R::failure(NetworkServiceError::errorInResponse(tolvarJsonError::fromCode(code)));
    return R::failure(ReportNotExported{});
}

} // namespace reportRun

std::string reportFileName(std::string_view objectName, std::string_view templateName, std::string_view periodLabel)
{
    std::string name;
    // The 2 is for the two underscores.
    name.reserve(objectName.size() + templateName.size() + periodLabel.size() + 2);
    name.append(objectName).append("_").append(templateName).append("_").append(periodLabel);
    static constexpr std::string_view replaced = "\\/:*<>|";
    // Every replaced character is a single ASCII byte, so the length stays and multi-byte
    // characters are untouched: "A/B", "Trips" and "1:2" give "A+B_Trips_1+2".
    std::replace_if(
        name.begin(), name.end(), [](char c) { return replaced.find(c) != std::string_view::npos; }, '+');
    return name;
}

std::string cleanFileName(std::string_view name, std::size_t maxBytes)
{
    std::string cleaned;
    cleaned.reserve(std::min(name.size(), maxBytes));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    // U8_NEXT works with signed 32-bit offsets, so the length is capped to what they can hold.
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(name.size(), INT32_MAX));
    std::int32_t at = 0;
    while (at < length) {
        const std::int32_t start = at;
        UChar32 c = 0;
        // Moves `at` past one whole character; a malformed sequence gives a negative `c`, which
        // the test below turns into "_".
        U8_NEXT(bytes, at, length, c);
        const bool kept =
            c >= 0 && (u_isalpha(c) || u_isdigit(c) || c == ' ' || c == '-' || c == '_' || c == '.' || c == '+');
        const std::string_view piece =
            kept ? name.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start))
                 : std::string_view("_");
        // Stops before a piece that does not fit, so no character is split: with 3 bytes allowed,
        // "ab" followed by a two-byte letter stays "ab".
        if (cleaned.size() + piece.size() > maxBytes)
            break;
        // A leading dot would hide the file, and ".." alone would name the folder above.
        if (cleaned.empty() && piece == ".")
            cleaned += '_';
        else
            cleaned.append(piece);
    }
    // Trailing spaces and dots are legal here but confuse other systems the file is shared with.
    while (!cleaned.empty() && (cleaned.back() == ' ' || cleaned.back() == '.'))
        cleaned.pop_back();
    // ".." has become "_." and then "_" by now, while a name of spaces alone is trimmed to nothing
    // and takes the fallback.
    return cleaned.empty() ? std::string("report") : cleaned;
}

} // namespace fleet
