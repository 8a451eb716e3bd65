#include "Commands/CommandModule.hpp"

#include "Platform/DispatchQueue.hpp"
#include "Platform/Localization.hpp"

#include <algorithm>

namespace fleet {

CommandPresenter::CommandPresenter(std::vector<FleetUnit> units, Command command, CommandTemplateModel commandTemplate,
                                   std::shared_ptr<CommandsInteractorInput> interactor,
                                   std::shared_ptr<CommandRouterInput> router, std::shared_ptr<DispatchQueue> mainQueue,
                                   const Localization& texts)
    : units_(std::move(units)), command_(std::move(command)), commandTemplate_(std::move(commandTemplate)),
      interactor_(std::move(interactor)), router_(std::move(router)), mainQueue_(std::move(mainQueue)), texts_(texts)
{
}

void CommandPresenter::viewIsReady()
{
    auto v = view.lock();
    if (!v)
        return;
    v->setupViews();
    v->setTitle(command_.name);
    if (commandTemplate_.props)
        rows_ = makeCellControllers(*commandTemplate_.props);
    v->setRows(rows_);
    updateSendButton();
}

void CommandPresenter::updateSendButton()
{
    // With no rows the button keeps its first state: enabled, sending no values.
    if (rows_.empty())
        return;
    if (auto v = view.lock())
        v->setSendEnabled(std::all_of(rows_.begin(), rows_.end(), [](const auto& row) { return row.isValid(); }));
}

void CommandPresenter::didChangeValue(std::size_t row, const std::string& text)
{
    if (sending_ || row >= rows_.size())
        return;
    rows_[row].currentValue = text;
    updateSendButton();
}

void CommandPresenter::openValuePicker(std::size_t row)
{
    if (sending_ || row >= rows_.size() || rows_[row].kind() != CommandCellKind::push)
        return;
    router_->openValuePicker(detailViewModel(rows_[row]), weak_from_this());
}

void CommandPresenter::didSelectValue(const std::string& key, const std::string& propId)
{
    const auto found =
        std::find_if(rows_.begin(), rows_.end(), [&](const auto& row) { return row.item().id == propId; });
    if (found == rows_.end())
        return;
    found->currentValue = key;
    if (auto v = view.lock())
        v->updateRow(static_cast<std::size_t>(found - rows_.begin()), *found);
    updateSendButton();
}

void CommandPresenter::sendCommand()
{
    if (sending_ || !std::all_of(rows_.begin(), rows_.end(), [](const auto& row) { return row.isValid(); }))
        return;
    auto v = view.lock();
    if (!v)
        return;
    if (!commandSending::needsConfirmation(command_.commandType, units_.size()))
        return send();
    std::weak_ptr<CommandPresenter> weak = weak_from_this();
    v->confirmSend(commandSending::confirmation(command_.name, units_.size(), texts_), [weak] {
        if (auto self = weak.lock(); self && !self->sending_)
            self->send();
    });
}

void CommandPresenter::send()
{
    const std::string param = commandParamText(parameterValues(rows_));
    std::vector<UnitCommand> commands;
    for (const auto& unit : units_)
        if (unit)
            commands.push_back({unit->id, param});
    interactor_->logCommandType(command_.commandType);
    sending_ = true;
    if (auto v = view.lock())
        v->setSending(true);
    const bool upload = commandTemplate_.typeName == commandSending::uploadType;
    std::weak_ptr<CommandPresenter> weak = weak_from_this();
    commandSending::send(*interactor_, *mainQueue_, upload ? deadlines.upload : deadlines.send, upload, command_.name,
                         std::move(commands), [weak](const std::optional<CommandReport>& report) {
                             if (auto self = weak.lock())
                                 self->didSend(report);
                         });
}

void CommandPresenter::didSend(const std::optional<CommandReport>& report)
{
    auto v = view.lock();
    if (!v)
        return;
    if (!report || !report->succeeded()) {
        sending_ = false;
        v->showSendError(
            report ? commandSending::banner(
                         *report, [this](std::int64_t id) { return commandSending::unitName(units_, id); }, texts_)
                         .text
                   : commandSending::timedOut(texts_).text);
        return;
    }
    // The form stays still until the banner has gone and the form closes.
    std::weak_ptr<CommandPresenter> weak = weak_from_this();
    v->showCommandSent(commandSending::banner(*report, {}, texts_).text, [weak] {
        if (auto self = weak.lock())
            self->router_->close();
    });
}

void CommandPresenter::didTapBack()
{
    router_->close();
}

} // namespace fleet
