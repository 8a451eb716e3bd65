// The simulated server's reports: running a template on a unit or a unit group over a period
// ("report/exec_report"), the executed result kept per session, its export as a small real PDF
// that names the template, the object and the period ("report/export_result"), freeing it
// ("report/cleanup_result") and the templates' bindings ("report/get_report_data"). A unit that
// never reported has no data; the account's templates can be hidden through
// /sim/report-templates, as an account without any. Slow, failing and odd replies come from
// the general /sim/fault switches.
#include "FleetServer.hpp"

#include <httplib.h>

#include <cmath>
#include <cstdio>
#include <ctime>

namespace fleet::sim {

using nlohmann::json;

namespace {

// Where a session keeps its last executed report, as JSON text. exec_report writes it,
// export_result reads it and cleanup_result erases it, so a new run replaces the one before.
constexpr const char* resultProperty = "report.result";

// Code 7 answers a wrong resource, an unknown template or hidden templates; 4 an unfitting object,
// period or orientation; 5 an export with no stored result.
json reportError(int code)
{
    return {{"error", code}};
}

std::int64_t reportInteger(const json& params, const char* key)
{
    if (!params.is_object() || !params.contains(key) || !params[key].is_number())
        return 0;
    return static_cast<std::int64_t>(params[key].get<double>());
}

struct SimTemplate {
    std::int64_t id;
    const char* name;
    const char* kind;
};
// get_report_data writes out the same ids, names and kinds on its own, so a change here has to be
// made there as well.
constexpr SimTemplate simTemplates[] = {
    {1, "Trips", "avl_unit"}, {2, "Fuel", "avl_unit"}, {3, "Depot summary", "avl_unit_group"}};

// The pointer leads into the constant table and stays valid; null means no such template.
const SimTemplate* templateOf(std::int64_t id)
{
    for (const auto& item : simTemplates)
        if (item.id == id)
            return &item;
    return nullptr;
}

// Always in UTC, whatever the machine's zone: 86400.9 gives "1970-01-02 00:00". The text takes 16
// characters for four-digit years, well within the buffer.
std::string dayText(double unixTime)
{
    const std::time_t seconds = static_cast<std::time_t>(unixTime);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
    return text;
}

// A text the standard Helvetica of a PDF shows: printable ASCII, the rest as "?", and the
// string's delimiters escaped.
std::string pdfText(const std::string& text)
{
    std::string out;
    for (const unsigned char c : text) {
        // An unescaped bracket or backslash could end or change the PDF string: "Depot (1)" is
        // written as "Depot \(1\)".
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    }
    return out;
}

// A one-page PDF with the lines, with a correct cross-reference table.
std::string makePdf(const std::vector<std::string>& lines)
{
    // Text starts at 56, 780 in 16 point, and T* moves down by the leading of 20, so the six lines
    // of an export stand at 780, 760 and so on to 680.
    std::string content = "BT /F1 16 Tf 56 780 Td 20 TL\n";
    for (const auto& line : lines)
        content += "(" + pdfText(line) + ") Tj T*\n";
    content += "ET\n";
    // An object's number is its index plus one, and references such as "5 0 R" rely on that order.
    // The stream's Length is the size of content, so content must be complete before this list is
    // built.
    const std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R "
        ">>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    // The four bytes above 0x7f in the second line mark the file as binary for programs that
    // transfer it.
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it points at the object's first byte. The header
        // is 15 bytes long, which makes the first offset 15.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // The table has one entry more than there are objects, for the free object 0 that must head
    // it.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const auto offset : offsets) {
        char entry[24];
        // The format requires entries of exactly 20 bytes, hence the space before the newline.
        // Offset 15 becomes "0000000015 00000 n ".
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace

// Answers the four report services and returns nullopt for any other name, leaving that call to
// the caller. The file is set only by a successful export; every other path leaves it as it came.
std::optional<json> FleetServer::reportCall(Session& session, double now, const std::string& svc, const json& params,
                                            std::optional<std::string>& file)
{
    if (svc == "report/get_report_data") {
        if (reportInteger(params, "itemId") != FleetModel::resourceId || !model_.reportTemplatesShown)
            return reportError(7);
        // Trips runs on every unit, Fuel on the first five, the summary on every group.
        json bound = json::array();
        for (std::int64_t unit = FleetModel::firstUnitId; unit < FleetModel::firstUnitId + 5; ++unit)
            bound.push_back(std::to_string(unit));
        // The p field is itself JSON written as text, so the client has to parse it a second time.
        // An empty bind list stands for every unit or group.
        return json::array({
            {{"id", 1}, {"n", "Trips"}, {"ct", "avl_unit"}, {"p", R"({"bind":{"avl_unit":[]}})"}},
            {{"id", 2}, {"n", "Fuel"}, {"ct", "avl_unit"}, {"p", json{{"bind", {{"avl_unit", bound}}}}.dump()}},
            {{"id", 3}, {"n", "Depot summary"}, {"ct", "avl_unit_group"}, {"p", R"({"bind":{"avl_unit_group":[]}})"}},
        });
    }
    if (svc == "report/exec_report") {
        const SimTemplate* chosen = templateOf(reportInteger(params, "reportTemplateId"));
        if (reportInteger(params, "reportResourceId") != FleetModel::resourceId || !chosen ||
            !model_.reportTemplatesShown)
            return reportError(7);
        const std::int64_t object = reportInteger(params, "reportObjectId");
        const auto kind = model_.kindOf(object);
        const bool forGroup = std::string(chosen->kind) == "avl_unit_group";
        // A group template refuses a unit, and a unit template refuses a group.
        if (kind != (forGroup ? ItemKind::group : ItemKind::unit))
            return reportError(4);
        // Without an interval both ends are 0, which passes the check below. Equal ends are
        // allowed; only a reversed period is an error.
        const json* interval = params.contains("interval") ? &params["interval"] : nullptr;
        const double from = interval ? static_cast<double>(reportInteger(*interval, "from")) : 0;
        const double to = interval ? static_cast<double>(reportInteger(*interval, "to")) : 0;
        if (to < from)
            return reportError(4);
        // The units it covers: the group's members as the client lists them, or the one unit.
        std::vector<std::int64_t> units;
        // The ids come from the request, and those that aren't units are skipped. A group run
        // without the list covers no units and ends as an empty report.
        if (forGroup && params.contains("reportObjectIdList") && params["reportObjectIdList"].is_array()) {
            for (const auto& id : params["reportObjectIdList"])
                if (id.is_number_integer() && model_.kindOf(id.get<std::int64_t>()) == ItemKind::unit)
                    units.push_back(id.get<std::int64_t>());
        } else if (!forGroup) {
            units.push_back(object);
        }
        std::size_t messages = 0;
        for (const auto unit : units)
            messages += model_.messageTimes(unit, from, std::min(to, now), 100000).size();
        const json result{{"template", chosen->name}, {"object", model_.nameOf(object)}, {"from", from}, {"to", to},
                          {"messages", messages},     {"lang", params.value("lang", "")}};
        // Stored before the check for an empty result, so a run without messages can still be
        // exported, with "Messages: 0". The period is kept as requested, not as cut.
        session.properties[resultProperty] = result.dump();
        // The empty reply keeps the same fields as a full one, with empty lists, so a client reads
        // both in the same way.
        if (messages == 0)
            return json{{"reportResult",
                         {{"msgsRendered", 0},
                          {"tables", json::array()},
                          {"attachments", json::array()},
                          {"stats", json::array()},
                          {"reportLayer", json::object()}}}};
        return json{{"reportResult",
                     {{"msgsRendered", messages},
                      {"tables", json::array({{{"name", "unit_trips"}, {"label", chosen->name}, {"rows", 1}}})},
                      {"attachments", json::array()},
                      {"stats", json::array({json::array({"Messages", std::to_string(messages)})})},
                      {"reportLayer", forGroup ? json::object() : json{{"name", "report_layer"}}}}}};
    }
    if (svc == "report/export_result") {
        auto found = session.properties.find(resultProperty);
        // Nothing was run in this session, or its result was already cleaned up.
        if (found == session.properties.end())
            return reportError(5);
        const json result = json::parse(found->second, nullptr, false);
        if (!result.is_object())
            return reportError(5);
        const std::string orientation = params.value("pageOrientation", "");
        // The value must match one of these two spellings exactly. A missing orientation reads as
        // empty and gets error 4.
        if (orientation != "portrait" && orientation != "landscap")
            return reportError(4);
        // The PDF goes out through file, while the returned object stays empty. Its texts come
        // from the stored result, not from the request, except for the orientation.
        file = makePdf(
            {"Report: " + result.value("template", std::string()), "Object: " + result.value("object", std::string()),
             "From: " + dayText(result.value("from", 0.0)) + " UTC", "To: " + dayText(result.value("to", 0.0)) + " UTC",
             "Messages: " + std::to_string(result.value("messages", 0)), "Orientation: " + orientation});
        return json::object();
    }
    if (svc == "report/cleanup_result") {
        // Erasing an absent key does nothing, so a second cleanup succeeds as well.
        session.properties.erase(resultProperty);
        return json::object();
    }
    return std::nullopt;
}

void FleetServer::reportRoutes()
{
    // {"enabled": false} hides the account's report templates, as an account without any.
    server_->Post("/sim/report-templates", [this](const httplib::Request& req, httplib::Response& res) {
        const json body = json::parse(req.body, nullptr, false);
        // A body that isn't JSON parses to a discarded value, fails is_object() and gets 400, as
        // does an enabled that isn't a boolean. The model stays unchanged then.
        if (!body.is_object() || !body.contains("enabled") || !body["enabled"].is_boolean()) {
            res.status = 400;
            return;
        }
        // Handlers run on the HTTP server's threads, so the model is changed and read back under
        // the lock.
        std::lock_guard lock(mutex_);
        // Affects both the template list and new runs. A result already stored in a session can
        // still be exported.
        model_.reportTemplatesShown = body["enabled"].get<bool>();
        res.set_content(json{{"enabled", model_.reportTemplatesShown}}.dump(), "application/json");
    });
}

} // namespace fleet::sim
