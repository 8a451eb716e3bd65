// Fakes of what the command screens' presenters talk to: the interactor (holding each call's
// completion for the test to answer), the views and the routers.
#pragma once

#include "AppTexts.hpp"
#include "Commands/CommandModule.hpp"
#include "Commands/CommandsListModule.hpp"
#include "Platform/ManualQueue.hpp"

#include <gtest/gtest.h>

namespace fleet::test {

// Nothing here completes by itself: a call is recorded with its completion, and the test then
// calls deliver, fail or report when it wants the answer to arrive. That lets a test act in
// between, for instance tap a row while a send is still waiting.
class FakeCommandsInteractor final : public CommandsInteractorInput {
public:
    // Commands and file uploads share this record and one list, so their order relative to each
    // other is kept; upload tells which of the two methods was called.
    struct Send {
        std::string name;
        std::vector<UnitCommand> commands;
        bool upload = false;
        CommandFacade::ReportCompletion completion;
    };
    void loadCommandTemplates(std::vector<FleetUnit> units, CommandFacade::TemplatesCompletion completion,
                              CommandFacade::FailureCompletion failed) override
    {
        // A second load overwrites the units and both completions of the first, so deliver and
        // fail answer the latest load. They stay in place after use, which lets a test deliver
        // several times for one load.
        loadedUnits = std::move(units);
        deliver = std::move(completion);
        fail = std::move(failed);
        ++loads;
    }
    void sendCommand(const std::string& name, std::vector<UnitCommand> commands,
                     CommandFacade::ReportCompletion completion) override
    {
        sends.push_back({name, std::move(commands), false, std::move(completion)});
    }
    void uploadConfigFiles(const std::string& name, std::vector<UnitCommand> files,
                           CommandFacade::ReportCompletion completion) override
    {
        sends.push_back({name, std::move(files), true, std::move(completion)});
    }
    void logCommandType(const std::string& type) override { loggedTypes.push_back(type); }

    // Answers the last send: the given units failed with server code 7.
    void report(const std::vector<std::int64_t>& failed = {})
    {
        // The assertion keeps back() from being called on an empty vector, which is undefined
        // behaviour. It returns from report alone, so the calling test runs on with the failure
        // recorded.
        ASSERT_FALSE(sends.empty());
        CommandReport result;
        // The report lists the units of the send whether they failed or not, and failures come on
        // top. After a send to units 1 and 2, report({2}) yields unitIds {1, 2} and one failure,
        // for 2.
        for (const auto& command : sends.back().commands)
            result.unitIds.push_back(command.unitId);
        for (auto id : failed)
            result.failures.push_back({id, NetworkServiceError::errorInResponse(TolvarJsonError::accessDenied)});
        // The answered send stays in the list, so tests can still index it, and a second report()
        // before another send answers the same one again.
        sends.back().completion(result);
    }

    std::vector<FleetUnit> loadedUnits;
    CommandFacade::TemplatesCompletion deliver;
    CommandFacade::FailureCompletion fail;
    int loads = 0;
    std::vector<Send> sends;
    std::vector<std::string> loggedTypes;
};

// What a confirmation asked, and its send for the test to run.
struct AskedConfirmation {
    commandSending::Confirmation confirmation;
    std::function<void()> send;
};

// Loading, loaded and banner texts go into one events list, so a test can check their order, such
// as the veil going before the banner appears.
class FakeCommandsListView final : public CommandsListViewInput {
public:
    void setupInitialState() override { ++setUps; }
    void update(const std::vector<CommandsListViewModel>& rows) override { updates.push_back(rows); }
    void showLoading() override { events.push_back("loading"); }
    void hideLoading() override { events.push_back("loaded"); }
    void showResultBanner(const std::string& text, ResultViewState state) override
    {
        events.push_back(std::string(state == ResultViewState::success ? "success: " : "info: ") + text);
    }
    void confirmSend(const commandSending::Confirmation& confirmation, std::function<void()> send) override
    {
        // Nothing is sent here. The test runs the stored send itself, standing in for the user's
        // consent.
        confirmations.push_back({confirmation, std::move(send)});
    }
    // Holds the current state and no history: a call with no text clears an earlier failure.
    void showLoadFailure(const std::optional<std::string>& text) override { failure = text; }

    int setUps = 0;
    std::optional<std::string> failure;
    std::vector<std::vector<CommandsListViewModel>> updates;
    std::vector<std::string> events;
    std::vector<AskedConfirmation> confirmations;
};

class FakeCommandsListRouter final : public CommandsListRouterInput {
public:
    void openCommand(const Command& command, const CommandTemplateModel& commandTemplate,
                     std::vector<FleetUnit> units) override
    {
        opened.push_back({command, commandTemplate, std::move(units)});
    }
    void openUnsupportedUnits(const std::string& title, std::vector<FleetUnit> units) override
    {
        popUps.emplace_back(title, std::move(units));
    }
    void close() override { ++closes; }

    struct Opened {
        Command command;
        CommandTemplateModel commandTemplate;
        std::vector<FleetUnit> units;
    };
    std::vector<Opened> opened;
    std::vector<std::pair<std::string, std::vector<FleetUnit>>> popUps;
    int closes = 0;
};

class FakeCommandView final : public CommandViewInput {
public:
    void setupViews() override {}
    void setTitle(const std::string& text) override { title = text; }
    void setRows(const std::vector<CommandTableCellController>& shown) override { rows = shown; }
    void updateRow(std::size_t index, const CommandTableCellController& row) override
    {
        // The row is replaced in place, so rows stays what the screen would show. at() throws if
        // the index lies beyond the rows last given to setRows.
        rows.at(index) = row;
        updatedRows.push_back(index);
    }
    void setSendEnabled(bool enabled) override { sendEnabled = enabled; }
    void setSending(bool isSending) override { sending = isSending; }
    void showCommandSent(const std::string& text, std::function<void()> closed) override
    {
        events.push_back("success: " + text);
        whenClosed = std::move(closed);
    }
    void showSendError(const std::string& text) override
    {
        events.push_back("info: " + text);
        // The error ends the sending state by itself, so sending reads false here even without a
        // setSending(false) call.
        sending = false;
    }
    void confirmSend(const commandSending::Confirmation& confirmation, std::function<void()> send) override
    {
        confirmations.push_back({confirmation, std::move(send)});
    }

    std::string title;
    std::vector<CommandTableCellController> rows;
    std::vector<std::size_t> updatedRows;
    // Empty until the presenter first sets it, which tells "never set" from "disabled".
    std::optional<bool> sendEnabled;
    bool sending = false;
    std::vector<std::string> events;
    std::function<void()> whenClosed;
    std::vector<AskedConfirmation> confirmations;
};

class FakeCommandRouter final : public CommandRouterInput {
public:
    void openValuePicker(const CommandDetailViewModel& viewModel,
                         std::weak_ptr<CommandDetailViewControllerDelegate> delegate) override
    {
        pickers.push_back(viewModel);
        pickerDelegate = std::move(delegate);
    }
    void close() override { ++closes; }

    std::vector<CommandDetailViewModel> pickers;
    // Held weakly, so this fake does not keep the delegate alive; a test has to lock it and check
    // the result. The latest picker's delegate replaces the one before, while pickers keeps them
    // all.
    std::weak_ptr<CommandDetailViewControllerDelegate> pickerDelegate;
    int closes = 0;
};

// A unit of the fleet with these commands ({name, type, params}), every right given.
inline FleetUnit commandUnit(std::int64_t id, const std::string& name, std::vector<std::array<std::string, 3>> commands)
{
    auto unit = std::make_shared<Unit>(id);
    unit->name = name;
    unit->uacl = ~std::uint64_t(0);
    // Creates the list before the loop, so a unit given no commands has an empty list rather than
    // none. A test that needs a unit without any list has to make it by hand.
    unit->commands.emplace();
    for (const auto& [commandName, type, params] : commands)
        unit->commands.edit().push_back({commandName, 0, "", type, params});
    return unit;
}

// The name is set to the type. Leaving propsJson out leaves the "props" key out, which differs
// from passing "[]": the commands list shows an arrow for the empty list and none for the missing
// key.
inline CommandTemplateModel commandTemplate(const std::string& type, const char* propsJson = nullptr)
{
    Json object{{"type", type}, {"name", type}};
    if (propsJson)
        object["props"] = Json::parse(propsJson);
    return CommandTemplateModel::fromJson(object);
}

} // namespace fleet::test
