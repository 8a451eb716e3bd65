#pragma once

#include "Commands/CommandFacade.hpp"
#include "Commons/ResultViewState.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class AnalyticsProvider;
class DispatchQueue;
class Localization;

// What the commands list and the parameter form ask of the command service. Main queue only;
// every completion runs there.
class CommandsInteractorInput {
public:
    virtual ~CommandsInteractorInput() = default;
    // `failed`: see CommandFacade::loadCommandTemplates.
    virtual void loadCommandTemplates(std::vector<FleetUnit> units, CommandFacade::TemplatesCompletion completion,
                                      CommandFacade::FailureCompletion failed) = 0;
    virtual void sendCommand(const std::string& name, std::vector<UnitCommand> commands,
                             CommandFacade::ReportCompletion completion) = 0;
    virtual void uploadConfigFiles(const std::string& commandName, std::vector<UnitCommand> files,
                                   CommandFacade::ReportCompletion completion) = 0;
    // The analytics event "command_type" with "type", for every command sent.
    virtual void logCommandType(const std::string& commandType) = 0;
};

// The interactor of both command screens: one command service of its own, made on first use.
class CommandInteractor final : public CommandsInteractorInput {
public:
    CommandInteractor(CommandFacadeDependencies dependencies, std::shared_ptr<AnalyticsProvider> analytics);

    void loadCommandTemplates(std::vector<FleetUnit> units, CommandFacade::TemplatesCompletion completion,
                              CommandFacade::FailureCompletion failed) override;
    void sendCommand(const std::string& name, std::vector<UnitCommand> commands,
                     CommandFacade::ReportCompletion completion) override;
    void uploadConfigFiles(const std::string& commandName, std::vector<UnitCommand> files,
                           CommandFacade::ReportCompletion completion) override;
    void logCommandType(const std::string& commandType) override;

    CommandFacade& commandFacade();

private:
    CommandFacadeDependencies dependencies_;
    std::shared_ptr<AnalyticsProvider> analytics_;
    std::shared_ptr<CommandFacade> facade_;
};

// What both screens share about a send.
namespace commandSending {

// How long a screen waits for a report before it gives up with the error banner: past the
// requests' own time-outs (60 s each; an upload chains three per unit).
constexpr std::chrono::seconds sendDeadline{65};
constexpr std::chrono::seconds uploadDeadline{185};
struct Deadlines {
    std::chrono::steady_clock::duration send = sendDeadline;
    std::chrono::steady_clock::duration upload = uploadDeadline;
};

// The command type whose units are told to apply an uploaded configuration file.
constexpr const char* uploadType = "upload_cfg";

// Engine and output commands, and any send to several units, are confirmed first.
bool needsConfirmation(const std::string& commandType, std::size_t unitCount);

// The confirmation's title ("Send “Block engine”?"), message ("Units: 3") and send button.
struct Confirmation {
    std::string title;
    std::string message;
    std::string sendTitle;
    std::string cancelTitle;
};
Confirmation confirmation(const std::string& commandName, std::size_t unitCount, const Localization& texts);

// Why a unit's command failed: no right to send it, refused by the server (with the server's
// code), or not delivered (with what happened to the call).
std::string failureCause(const NetworkServiceError& error, const Localization& texts);

// The banner of a report: "COMMAND SENT" (success) or "ERROR SEND COMMAND" (info) with the cause
// below it; after a send to several units it names each unit that failed, with its cause.
struct Banner {
    std::string text;
    ResultViewState state = ResultViewState::info;
    bool operator==(const Banner&) const = default;
};
Banner banner(const CommandReport& report, const std::function<std::string(std::int64_t)>& unitName,
              const Localization& texts);
// The banner of a send whose report did not come in time: the command may have gone.
Banner timedOut(const Localization& texts);

// Sends the command (an upload of a configuration file when `upload`) through the interactor and
// waits for its report at most `deadline`: `done` runs once, on the main queue, with the report,
// or with none when the deadline passed first; a later report is dropped.
void send(CommandsInteractorInput& interactor, DispatchQueue& mainQueue, std::chrono::steady_clock::duration deadline,
          bool upload, const std::string& name, std::vector<UnitCommand> commands,
          std::function<void(const std::optional<CommandReport>&)> done);

// The name of the unit with the id among these; the id when none has it.
std::string unitName(const std::vector<FleetUnit>& units, std::int64_t id);

// The text with its "%@" replaced by the argument (appended after a space when it has none).
std::string formatted(const std::string& text, const std::string& argument);

} // namespace commandSending

} // namespace fleet
