// The simulated server's unit commands: what each device type accepts ("cmds" of a unit), the
// templates of those commands ("core/get_hw_cmds"), running one ("unit/exec_cmd") and the unit's
// configuration file on its storage ("file/put", "file/rm"). A unit's calls of one operation can
// be made to fail on their own through /sim/unit-fault, as one unit's device does.
#include "FleetServer.hpp"

#include "server/TestServer.hpp"

#include <httplib.h>

#include <algorithm>

namespace fleet::sim {

using nlohmann::json;

namespace {

// The full path, as file/rm and the param of unit/exec_cmd give it. A file/put names the folder
// and the file name separately.
constexpr const char* commandFilePath = "cmd_files/ios_file.cfg";

// Gives an object such as {"error": 4}. In commandCall, 7 answers an id that is not a unit, 4 a
// parameter that is missing or wrong, and 5 a file the unit does not have; a unit fault brings its
// own code.
json commandError(int code)
{
    return {{"error", code}};
}

std::optional<std::int64_t> commandInteger(const json& params, const char* key)
{
    if (!params.is_object() || !params.contains(key) || !params[key].is_number_integer())
        return std::nullopt;
    return params[key].get<std::int64_t>();
}

// A missing key, a value that is not a string and an empty string all come back as empty text, so
// callers cannot tell them apart.
std::string commandText(const json& params, const char* key)
{
    return params.is_object() && params.contains(key) && params[key].is_string() ? params[key].get<std::string>()
                                                                                 : std::string();
}

json command(const char* name, const char* type, const char* params = "", std::uint64_t access = 16)
{
    return {{"n", name}, {"c", type}, {"t", ""}, {"p", params}, {"a", access}};
}

// An array of {"n", "v"} pairs keeps the order given here, whereas a JSON object would sort its
// keys. For example, {"Moving", "1"} becomes {"n": "Moving", "v": "1"}.
json choices(std::initializer_list<std::pair<const char*, json>> entries)
{
    json list = json::array();
    for (const auto& [name, value] : entries)
        list.push_back({{"n", name}, {"v", value}});
    return list;
}

// The templates of the device type's command types, as "core/get_hw_cmds" lists them.
json templatesOf(int hw)
{
    // Shared by output_on and output_off. These values are integers, while the radios below use
    // strings such as "1", so a client meets both kinds.
    json outputs = choices({{"Output 1", 1}, {"Output 2", 2}, {"Output 3", 3}, {"Output 4", 4}, {"Output 5", 5}});
    json all{
        // A template without "props", one with an empty list: both commands go out at once.
        {"block_engine", {{"name", "Block engine"}, {"hw_format", 1}}},
        {"unblock_engine", {{"name", "Unblock engine"}, {"hw_format", 1}}},
        {"query_pos", {{"name", "Query position"}, {"hw_format", 1}, {"props", json::array()}}},
        {"custom_msg",
         {{"name", "Send message"},
          {"props",
           json::array(
               {{{"id", "text"}, {"type", "text"}, {"label", "Message:"}, {"require", 1}, {"maxLength", 20}}})}}},
        {"set_report_interval",
         {{"name", "Report interval"},
          {"props", json::array({{{"id", "interval"},
                                  {"type", "text"},
                                  {"label", "Interval, s"},
                                  {"require", 1},
                                  {"validate", "integer"},
                                  {"default", 60}},
                                 {{"id", "mode"},
                                  {"type", "radios"},
                                  {"label", "Mode"},
                                  {"value", choices({{"Moving", "1"}, {"Parked", "2"}, {"Always", "0"}})},
                                  {"default", "0"}}})}}},
        {"output_on",
         {{"name", "Output on"},
          {"props",
           json::array({{{"id", "output"}, {"type", "list"}, {"label", "Output:"}, {"require", 1}, {"value", outputs}},
                        {{"id", "state"},
                         {"type", "radios"},
                         {"label", "State"},
                         {"value", choices({{"On", "1"}, {"Off", "0"}})},
                         {"default", "1"}}})}}},
        {"output_off",
         {{"name", "Output off"},
          {"props",
           json::array(
               {{{"id", "output"}, {"type", "list"}, {"label", "Output:"}, {"require", 1}, {"value", outputs}}})}}},
        {"upload_cfg",
         {{"name", "Upload configuration"},
          {"props",
           json::array({{{"id", "path"}, {"type", "textarea"}, {"label", "Configuration"}, {"require", 1}}})}}},
        {"driver_msg",
         {{"name", "Driver greeting"},
          {"props", json::array({{{"id", "text"}, {"type", "text"}, {"label", "Text"}}})}}},
        {"query_photo", {{"name", "Photo"}}},
    };
    // Starts as an object so that a device type with no matching template would answer {} and not
    // null.
    json types = json::object();
    for (const auto& entry : FleetModel::unitCommands(hw)) {
        const auto type = entry["c"].get<std::string>();
        // A command whose type has no entry above is left out of the answer. For hw 4, query_photo
        // is listed, but query_photo_cam, kovrin_service and send_position are not. Without the
        // check, operator[] would add null entries for them.
        if (all.contains(type))
            types[type] = all[type];
    }
    return types;
}

} // namespace

// The one source for what a device type accepts: templatesOf picks its templates from this list
// and unit/exec_cmd checks names against it, so a change here alters both. Every type starts with
// the same three commands; an unknown type, 0 included, gets only those.
json FleetModel::unitCommands(int hw)
{
    json commands = json::array({command("Block engine", "block_engine"), command("Unblock engine", "unblock_engine"),
                                 command("Query position", "query_pos")});
    switch (hw) {
    case 1:
        commands.push_back(command("Send message", "custom_msg"));
        commands.push_back(command("Report interval", "set_report_interval"));
        break;
    case 2:
        commands.push_back(command("Output on", "output_on"));
        commands.push_back(command("Output off", "output_off"));
        commands.push_back(command("Send message", "custom_msg"));
        break;
    case 3:
        commands.push_back(command("Upload configuration", "upload_cfg"));
        commands.push_back(command("Driver greeting", "driver_msg", "Welcome aboard"));
        commands.push_back(command("Report interval", "set_report_interval"));
        break;
    case 4:
        // The app's own command, one the user may not send and one sent elsewhere: never offered.
        commands.push_back(command("Photo", "query_photo"));
        commands.push_back(command("__app__video", "query_photo_cam"));
        // The cast makes the shift 64 bits wide, as an int cannot hold bit 40. The value also
        // exceeds 32 bits, so whoever reads "a" needs a 64-bit integer.
        commands.push_back(command("Service mode", "kovrin_service", "", std::uint64_t(1) << 40));
        commands.push_back(command("Send position", "send_position"));
        break;
    default:
        break;
    }
    return commands;
}

// The kind is checked before the unit is looked up, so an id that is not a unit gives 0.
int FleetModel::hardwareTypeOf(std::int64_t unitId) const
{
    return kindOf(unitId) == ItemKind::unit ? unit(unitId).hw : 0;
}

// Returns nullopt only for a svc it does not handle; every handled call gets an answer, errors
// included. It takes no lock itself, though it changes unitFaults_ and unitFiles_, which the other
// methods here touch under mutex_, so the caller must hold that mutex.
std::optional<json> FleetServer::commandCall(const std::string& svc, const json& params)
{
    if (svc != "core/get_hw_cmds" && svc != "unit/exec_cmd" && svc != "file/put" && svc != "file/rm")
        return std::nullopt;
    const auto unitId = commandInteger(params, svc == "core/get_hw_cmds" ? "unitId" : "itemId");
    if (!unitId || model_.kindOf(*unitId) != ItemKind::unit)
        return commandError(7);
    // Faults come before the checks of the other parameters, so a faulty unit answers its fault's
    // code even to a malformed call. The oldest fault matching both unit and operation wins.
    for (auto fault = unitFaults_.begin(); fault != unitFaults_.end(); ++fault) {
        if (fault->unit != *unitId || fault->op != svc)
            continue;
        // Copied first, because the erase below destroys the fault. Returning right after it also
        // means the invalid iterator is never advanced.
        const int code = fault->code;
        // With a count of 2, the first call leaves 1 and the second reaches 0 and removes the
        // fault, so a third call is no longer affected by it. A count of -1 fails the first test,
        // is never lowered and lasts until cleared.
        if (fault->remaining > 0 && --fault->remaining == 0)
            unitFaults_.erase(fault);
        return commandError(code);
    }
    const int hw = model_.hardwareTypeOf(*unitId);

    if (svc == "core/get_hw_cmds") {
        json types = templatesOf(hw);
        // Only the string "1" asks for the props; a number 1 reads as empty text here. Without
        // them the answer still names each type but does not show which commands take parameters.
        if (commandText(params, "template") != "1")
            for (auto& [type, entry] : types.items())
                entry.erase("props");
        return types;
    }
    if (svc == "file/rm") {
        if (commandText(params, "path") != commandFilePath)
            return commandError(4);
        // As the storage does, a file that is not there cannot be removed.
        return unitFiles_.erase(*unitId) ? json::object() : commandError(5);
    }
    // The data must be a binary value, which multipartParams makes from an uploaded part. Parsing
    // JSON text never yields one, so a call sent as a plain form gets error 4.
    if (svc == "file/put") {
        if (commandText(params, "path") != "cmd_files" || commandText(params, "filename").empty() ||
            !params.contains("filedata") || !params["filedata"].is_binary())
            return commandError(4);
        const auto& bytes = params["filedata"].get_binary();
        // One file is kept per unit, so a second upload replaces the first.
        unitFiles_[*unitId] = std::string(bytes.begin(), bytes.end());
        return json::object();
    }
    // unit/exec_cmd
    const auto name = commandText(params, "commandName");
    // The match is on the command's name, not its type: "Block engine" is accepted, "block_engine"
    // gets error 4.
    const auto commands = FleetModel::unitCommands(hw);
    const bool offered = std::any_of(commands.begin(), commands.end(),
                                     [&](const json& entry) { return entry["n"].get<std::string>() == name; });
    // A timeout that is missing, not an integer, zero or negative is refused.
    if (!offered || commandInteger(params, "timeout").value_or(0) <= 0)
        return commandError(4);
    // The whole value is compared, not single bits. With other flags the param is not looked at.
    if (commandInteger(params, "flags").value_or(0) == 12) {
        // The device applies the file the param names; it must be on the unit's storage.
        const json file = json::parse(commandText(params, "param"), nullptr, false);
        // The param is JSON text inside a string, and text that does not parse is not an object,
        // so it gets error 4 too. For unit 3002, {"path": "cmd_files/ios_file.cfg", "itemId":
        // 3002} passes; a missing itemId gives nullopt, which never equals the unit's id.
        if (!file.is_object() || commandText(file, "path") != commandFilePath ||
            commandInteger(file, "itemId") != unitId)
            return commandError(4);
        // A file/put for this unit must have come first. Running the command leaves the file in
        // place, so it can be run again until file/rm.
        if (!unitFiles_.count(*unitId))
            return commandError(5);
    }
    return json::object();
}

// Added at the end, so an older fault for the same unit and operation is used up first. One that
// lasts until cleared hides those added after it.
void FleetServer::addUnitFault(UnitFault fault)
{
    std::lock_guard lock(mutex_);
    unitFaults_.push_back(std::move(fault));
}

void FleetServer::clearUnitFaults()
{
    std::lock_guard lock(mutex_);
    unitFaults_.clear();
}

// Returns a copy made under the lock, so the caller may keep it while other calls replace or
// remove the file. An empty file gives an empty string, not nullopt.
std::optional<std::string> FleetServer::unitFile(std::int64_t unitId) const
{
    std::lock_guard lock(mutex_);
    const auto found = unitFiles_.find(unitId);
    return found == unitFiles_.end() ? std::nullopt : std::optional(found->second);
}

void FleetServer::commandRoutes()
{
    // {"unit": 3002, "op": "file/put", "code": 7, "count": 1}: that unit's calls of the operation
    // answer the error (count -1, the default: until cleared).
    server_->Post("/sim/unit-fault", [this](const httplib::Request& req, httplib::Response& res) {
        // Parsing without exceptions turns a malformed body into a discarded value. The helpers
        // then return their defaults, op stays empty and the request is answered with 400.
        const auto request = json::parse(req.body, nullptr, false);
        UnitFault fault;
        fault.unit = commandInteger(request, "unit").value_or(0);
        fault.op = commandText(request, "op");
        fault.code = static_cast<int>(commandInteger(request, "code").value_or(7));
        fault.remaining = static_cast<int>(commandInteger(request, "count").value_or(-1));
        {
            // This block ends the lock before addUnitFault takes mutex_ itself.
            std::lock_guard lock(mutex_);
            // A code of 0 or a count of 0 is refused, along with an id that is not a unit and an
            // empty operation.
            if (model_.kindOf(fault.unit) != ItemKind::unit || fault.op.empty() || fault.code == 0 ||
                fault.remaining == 0) {
                res.status = 400;
                return;
            }
        }
        addUnitFault(std::move(fault));
        res.set_content("{}", "application/json");
    });
    server_->Delete("/sim/unit-fault", [this](const httplib::Request&, httplib::Response& res) {
        clearUnitFaults();
        res.set_content("{}", "application/json");
    });
}

// Turns an upload into the same kind of params object a form call carries, so commandCall can
// treat both alike. The result is a discarded value when there is no "params" part or it does not
// hold a JSON object; callers must test for that before using it.
json multipartParams(const std::vector<test::MultipartPart>& parts)
{
    json params = json::value_t::discarded;
    for (const auto& part : parts)
        if (part.name == "params") {
            params = json::parse(part.body, nullptr, false);
            if (!params.is_object())
                return json::value_t::discarded;
        }
    if (params.is_discarded())
        return params;
    // A second pass, so that the parts may come in any order: the fields can only be added once
    // the params object exists. They overwrite keys of the same name in it.
    for (const auto& part : parts) {
        if (part.name == "eventHash") {
            params["eventHash"] = part.body;
        } else if (part.name == "command_upload_cfg_file") {
            // A part without a file name gives an empty one, which file/put answers with error 4.
            params["filename"] = part.filename.value_or("");
            // Kept as binary, since the bytes need not be valid UTF-8, which a JSON string must be
            // to be dumped.
            params["filedata"] = json::binary(std::vector<std::uint8_t>(part.body.begin(), part.body.end()));
        }
    }
    return params;
}

} // namespace fleet::sim
