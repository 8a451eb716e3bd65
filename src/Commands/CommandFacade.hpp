#pragma once

#include "Models/CommandTemplateModel.hpp"
#include "Monitoring/LiveFleet.hpp"
#include "Network/Actions.hpp"
#include "Network/NetworkServiceError.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class ActionFactory;
class DataStorage;
class DispatchQueue;

// The reply of "core/get_hw_cmds": an object listing the device type's templates under their
// command types. Each member that is an object is read as a template whose `typeName` is the
// member's key; members of other kinds (an "error" code among them) are passed over. A transport
// failure is `networkError`, a reply that is no object `unexpectedNetworkResponse`, and an
// object that yields no template `responseConvertingFailed`.
Result<std::vector<CommandTemplateModel>, NetworkServiceError> readHardwareCommands(const NetworkResult& result);

// The "lang" of "core/get_hw_cmds": the first two characters of the first preferred language,
// "en" when there is none.
std::string commandLanguage(const std::vector<std::string>& preferredLanguages);

// "core/get_hw_cmds" {"deviceTypeId", "unitId", "template": "1" or "0", "lang"}, time-out 60 s:
// the command templates of a unit's device (the commands list and the video units list ask with
// device type 0 and templates). When `storage` is given, the templates read are saved over the
// stored ones of the same types on the store's input/output queue, queued before `completion`
// runs, so a read queued there after it sees them. `completion` runs on the performer's queue.
std::shared_ptr<NetworkRequestAction> hardwareCommandsRequest(
    const ActionFactory& factory, std::int64_t deviceTypeId, std::int64_t unitId, bool withTemplates,
    const std::string& lang,
    std::function<void(const Result<std::vector<CommandTemplateModel>, NetworkServiceError>&)> completion,
    std::shared_ptr<DataStorage> storage = nullptr);

// The "param" text of a command: the values joined with "|", where a separator follows only a
// non-empty beginning. So ("a", "b") gives "a|b", ("a", "") gives "a|", and ("", "b") gives "b":
// an empty first value vanishes with its separator, as the devices have always received it.
std::string commandParamText(const std::vector<std::string>& values);

// The event hash of an upload: "eventHash" and the server time in seconds written with a
// decimal point ("eventHash1767268800.0", "eventHash1767268800.25").
std::string uploadEventHash(double serverTime);

// The param of the command that applies an uploaded configuration file:
// {"type":1,"path":"cmd_files/ios_file.cfg","itemId":<unit>}, written without spaces.
std::string configFileCommandParam(std::int64_t unitId);

// The commands a unit offers, in name order (letter case ignored; equal names keep the unit's
// order): `isOfferedCommand` over its `commands`, none when it has none.
std::vector<Command> availableCommands(const Unit& unit);
// The same as pointers into the unit's `commands`, valid while the unit is.
std::vector<const Command*> availableCommandOrder(const Unit& unit);

// One unit's command, with its own parameter text (or, for an upload, its file's text).
struct UnitCommand {
    std::int64_t unitId = 0;
    std::string param;
    friend bool operator==(const UnitCommand&, const UnitCommand&) = default;
};

// A unit for which a send or an upload failed, and why.
struct CommandFailure {
    std::int64_t unitId = 0;
    NetworkServiceError error;
};

// The outcome of one send or one upload, for every unit it went to.
struct CommandReport {
    // The units, in the order they were given.
    std::vector<std::int64_t> unitIds;
    // The units that failed, in that order.
    std::vector<CommandFailure> failures;
    // False when nothing could be sent (no unit was given).
    bool started = true;

    bool succeeded() const { return started && failures.empty(); }
    static CommandReport notStarted() { return {{}, {}, false}; }
};

// What the command service is built from.
struct CommandFacadeDependencies {
    std::shared_ptr<const ActionFactory> actions;
    std::shared_ptr<DataStorage> storage;
    std::shared_ptr<DispatchQueue> mainQueue;
    // The session's server time, Unix seconds (the upload's event hash).
    std::function<double()> serverTime;
    // The most preferred first (the language of the templates).
    std::function<std::vector<std::string>()> preferredLanguages;
};

// The commands feature's one link to the server and the store (a commands list and a parameter
// form own one each): the templates of a set of units, sending a command, and uploading a
// configuration file that the units are then told to apply. Called on the main queue; every
// completion runs there. It keeps no state between calls; a call's follow-ups hold the service
// weakly, and a released service reports nothing more.
//
// Logs carry the command's name, the unit ids and the parameters' lengths, never the values or
// a file's text, which often hold device passwords.
class CommandFacade : public std::enable_shared_from_this<CommandFacade> {
public:
    static std::shared_ptr<CommandFacade> make(CommandFacadeDependencies dependencies);

    using TemplatesCompletion = std::function<void(std::vector<CommandTemplateModel> templates)>;
    // The templates that can be offered for the units' commands, delivered twice, in this order:
    //
    // first from the store, read once on its input/output queue: each unit, in order, adds the
    // stored templates of its offered command types, in the store's order, when every one of
    // those types has one, and nothing otherwise (so a type several units share is there once
    // per unit);
    //
    // then after one "core/batch" of "core/get_hw_cmds", one call per unit: the templates of
    // the replies in order, each left out when an earlier reply brought one of the same name
    // (letter case ignored), followed by the stored templates of the units' types that no reply
    // brought. A server that cannot be reached thus leaves the stored templates in place.
    //
    // With no units both deliveries are empty and nothing is sent.
    //
    // When a unit's call failed (the server could not be reached, or answered an error or a
    // reply that does not read), `failed` runs once after the second delivery, with the first
    // of the failures.
    using FailureCompletion = std::function<void(const NetworkServiceError& error)>;
    void loadCommandTemplates(std::vector<FleetUnit> units, TemplatesCompletion completion,
                              FailureCompletion failed = {});

    using ReportCompletion = std::function<void(const CommandReport& report)>;
    // "unit/exec_cmd" {"itemId", "commandName", "linkType": "", "param", "timeout": 25, "flags": 0}
    // for each unit with its own param: one call for one unit, one "core/batch" for several,
    // whose every reply is read. Reports once; with no unit at once, not started.
    void sendCommand(const std::string& name, std::vector<UnitCommand> commands, ReportCompletion completion);
    // The same param for every unit: the values joined by commandParamText.
    void sendCommand(const std::string& name, const std::vector<std::string>& values,
                     const std::vector<std::int64_t>& unitIds, ReportCompletion completion);

    // For each unit at once, side by side: "file/rm" of "cmd_files/ios_file.cfg" (a failure
    // there is passed over: the unit may hold no file), then "file/put" of the unit's text as
    // "ios_file.cfg" into "cmd_files" (storage type 1, write type 0, the event hash), then, only
    // when the upload succeeded, "unit/exec_cmd" of `commandName` with flags 12 and the param of
    // configFileCommandParam. The file goes from memory; nothing is written to disk. Reports
    // once, when every unit's chain has ended; with no unit at once, not started.
    void uploadConfigFiles(const std::string& commandName, std::vector<UnitCommand> files, ReportCompletion completion);
    // The same file for every unit: the lines joined by commandParamText.
    void uploadConfigFile(const std::vector<std::string>& lines, const std::vector<std::int64_t>& unitIds,
                          const std::string& commandName, ReportCompletion completion);

    // The request builders; `completion` runs on the performer's queue with the call's outcome:
    // no error, `networkError`, `errorInResponse` for a reply whose "error" is not 0, or
    // `unexpectedNetworkResponse` for a body that is not JSON.
    using CallCompletion = std::function<void(const std::optional<NetworkServiceError>& error)>;
    std::shared_ptr<NetworkRequestAction> execCommandRequest(std::int64_t itemId, const std::string& commandName,
                                                             const std::string& linkType, const std::string& param,
                                                             int timeout, int flags, CallCompletion completion) const;
    std::shared_ptr<NetworkRequestAction> putFileRequest(std::int64_t itemId, int storageType, const std::string& path,
                                                         int writeType, const std::string& eventHash,
                                                         const std::string& filename, const std::string& filedata,
                                                         CallCompletion completion) const;
    std::shared_ptr<NetworkRequestAction> removeFileRequest(std::int64_t itemId, int storageType,
                                                            const std::string& path, CallCompletion completion) const;

    // The outcome of one call as the builders read it.
    static std::optional<NetworkServiceError> readCallReply(const NetworkResult& result);

    static constexpr int commandTimeout = 25;
    static constexpr int configFileFlags = 12;
    static constexpr const char* configFileName = "ios_file.cfg";
    static constexpr const char* configFileFolder = "cmd_files";
    static constexpr const char* configFilePath = "cmd_files/ios_file.cfg";

private:
    explicit CommandFacade(CommandFacadeDependencies dependencies);

    void finish(ReportCompletion completion, CommandReport report) const;

    const CommandFacadeDependencies dependencies_;
};

} // namespace fleet
