#include "Commands/CommandInteractor.hpp"

#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/Localization.hpp"

#include <array>

namespace fleet {

CommandInteractor::CommandInteractor(CommandFacadeDependencies dependencies,
                                     std::shared_ptr<AnalyticsProvider> analytics)
    : dependencies_(std::move(dependencies)), analytics_(std::move(analytics))
{
}

CommandFacade& CommandInteractor::commandFacade()
{
    if (!facade_)
        facade_ = CommandFacade::make(dependencies_);
    return *facade_;
}

void CommandInteractor::loadCommandTemplates(std::vector<FleetUnit> units,
                                             CommandFacade::TemplatesCompletion completion,
                                             CommandFacade::FailureCompletion failed)
{
    commandFacade().loadCommandTemplates(std::move(units), std::move(completion), std::move(failed));
}

void CommandInteractor::sendCommand(const std::string& name, std::vector<UnitCommand> commands,
                                    CommandFacade::ReportCompletion completion)
{
    commandFacade().sendCommand(name, std::move(commands), std::move(completion));
}

void CommandInteractor::uploadConfigFiles(const std::string& commandName, std::vector<UnitCommand> files,
                                          CommandFacade::ReportCompletion completion)
{
    commandFacade().uploadConfigFiles(commandName, std::move(files), std::move(completion));
}

void CommandInteractor::logCommandType(const std::string& commandType)
{
    if (analytics_)
        analytics_->logEvent("command_type", {{"type", commandType}});
}

namespace commandSending {

bool needsConfirmation(const std::string& commandType, std::size_t unitCount)
{
    static constexpr std::array<std::string_view, 4> risky{"block_engine", "unblock_engine", "output_on", "output_off"};
    return unitCount > 1 || std::find(risky.begin(), risky.end(), commandType) != risky.end();
}

std::string formatted(const std::string& text, const std::string& argument)
{
    const auto at = text.find("%@");
    if (at == std::string::npos)
        return text + " " + argument;
    return text.substr(0, at) + argument + text.substr(at + 2);
}

Confirmation confirmation(const std::string& commandName, std::size_t unitCount, const Localization& texts)
{
    return {formatted(texts.text("SEND_COMMAND_CONFIRM"), commandName),
            formatted(texts.text("COMMAND_UNITS_COUNT"), std::to_string(unitCount)), texts.text("SEND_COMMAND"),
            texts.text("CANCEL")};
}

std::string failureCause(const NetworkServiceError& error, const Localization& texts)
{
    using Kind = NetworkServiceError::Kind;
    const auto* code = error.underlying ? std::get_if<TolvarJsonError>(&*error.underlying) : nullptr;
    if (error.kind == Kind::errorInResponse && code && *code == TolvarJsonError::accessDenied)
        return error.localizedDescription(texts);
    if (error.kind == Kind::errorInResponse)
        return formatted(texts.text("COMMAND_REFUSED"), error.localizedDescription(texts));
    if (error.kind == Kind::networkError)
        return formatted(texts.text("COMMAND_NOT_DELIVERED"), error.localizedDescription(texts));
    return error.localizedDescription(texts);
}

Banner banner(const CommandReport& report, const std::function<std::string(std::int64_t)>& unitName,
              const Localization& texts)
{
    if (report.succeeded())
        return {texts.text("COMMAND SENT"), ResultViewState::success};
    std::string text = texts.text("ERROR SEND COMMAND");
    if (report.unitIds.size() > 1 && !report.failures.empty()) {
        text += "\n" + texts.text("COMMAND_FAILED_FOR");
        for (std::size_t i = 0; i < report.failures.size(); ++i) {
            const auto& failure = report.failures[i];
            text += (i ? ", " : " ") + (unitName ? unitName(failure.unitId) : std::to_string(failure.unitId)) + " (" +
                    failureCause(failure.error, texts) + ")";
        }
    } else if (!report.failures.empty()) {
        text += "\n" + failureCause(report.failures.front().error, texts);
    }
    return {text, ResultViewState::info};
}

void send(CommandsInteractorInput& interactor, DispatchQueue& mainQueue, std::chrono::steady_clock::duration deadline,
          bool upload, const std::string& name, std::vector<UnitCommand> commands,
          std::function<void(const std::optional<CommandReport>&)> done)
{
    // Whichever comes first, the report or the deadline, answers; the other finds it answered.
    auto answer = std::make_shared<std::function<void(const std::optional<CommandReport>&)>>(std::move(done));
    auto once = [answer](const std::optional<CommandReport>& report) {
        if (!*answer)
            return;
        auto done = std::move(*answer);
        *answer = nullptr;
        done(report);
    };
    auto reported = [once](const CommandReport& report) { once(report); };
    if (upload)
        interactor.uploadConfigFiles(name, std::move(commands), reported);
    else
        interactor.sendCommand(name, std::move(commands), reported);
    mainQueue.asyncAfter(deadline, [once] { once(std::nullopt); });
}

std::string unitName(const std::vector<FleetUnit>& units, std::int64_t id)
{
    for (const auto& unit : units)
        if (unit && unit->id == id)
            return unit->name;
    return std::to_string(id);
}

Banner timedOut(const Localization& texts)
{
    return {texts.text("ERROR SEND COMMAND") + "\n" + texts.text("COMMAND_NO_ANSWER"), ResultViewState::info};
}

} // namespace commandSending

} // namespace fleet
