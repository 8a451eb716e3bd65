#pragma once

#include "Commands/CommandInteractor.hpp"
#include "Commons/ResultViewState.hpp"
#include "Monitoring/LiveFleet.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class DispatchQueue;
class Localization;

// One row of the commands list.
struct CommandsListViewModel {
    std::string name;
    // "NOT_SUPPORTED_FOR" and the names of the picked units that lack the command; none when
    // every unit offers it. The row has its info button exactly when it has details.
    std::optional<std::string> details;
    // The row opens the parameter form (its arrow).
    bool isTransition = false;
    friend bool operator==(const CommandsListViewModel&, const CommandsListViewModel&) = default;
};

// A row with what it was built from: the command as the first unit offering it holds it, and
// the picked units (their places in the list) that offer a command of that name, ascending.
struct CommandRow {
    Command command;
    std::vector<std::size_t> offeringUnits;
    CommandsListViewModel viewModel;

    // The places of the picked units that do not offer it, ascending.
    std::vector<std::size_t> unsupportedUnits(std::size_t unitCount) const;
};

// The rows of the picked units: each unit's offered commands (availableCommands) one unit after
// the other, a later command of a name already listed left out (names compare exactly). Linear
// in the units' commands: a row's details name the units that lack the command up to about
// `detailsLimit` bytes and end in "…" past them (the pop-up lists every one).
std::vector<CommandRow> buildCommandRows(const std::vector<FleetUnit>& units,
                                         const std::vector<CommandTemplateModel>& templates, const Localization& texts);
constexpr std::size_t detailsLimit = 256;

// The title of the pop-up of a row's unsupported units: "NOT_SUPPORTED_FOR", the count and the
// lower-cased "UNITS_SIDE_MENU".
std::string unsupportedUnitsTitle(std::size_t count, const Localization& texts);

class CommandsListViewInput {
public:
    virtual ~CommandsListViewInput() = default;
    virtual void setupInitialState() = 0;
    virtual void update(const std::vector<CommandsListViewModel>& viewModels) = 0;
    // The veil over the table while a command is sent; the header's back button stays usable.
    virtual void showLoading() = 0;
    virtual void hideLoading() = 0;
    // The result banner, 2 s.
    virtual void showResultBanner(const std::string& text, ResultViewState state) = 0;
    // Asks before a send; `send` runs only when the user confirms.
    virtual void confirmSend(const commandSending::Confirmation& confirmation, std::function<void()> send) = 0;
    // The commands' templates could not be loaded: the text in place of the rows, with a way
    // to try again; none takes it away.
    virtual void showLoadFailure(const std::optional<std::string>& text) = 0;
};

class CommandsListViewOutput {
public:
    virtual ~CommandsListViewOutput() = default;
    virtual void viewIsReady() = 0;
    virtual void didSelectCommand(std::size_t index) = 0;
    virtual void didTapAdditionalInfo(std::size_t index) = 0;
    virtual void didTapBack() = 0;
    // After a failed load of the templates.
    virtual void didTapRetry() = 0;
    // The list shows (again) or is covered by another screen: it follows the fleet only while shown.
    virtual void viewWillAppear() = 0;
    virtual void viewDidDisappear() = 0;
};

class CommandsListRouterInput {
public:
    virtual ~CommandsListRouterInput() = default;
    // The parameter form for the command, its template and the units that offer it.
    virtual void openCommand(const Command& command, const CommandTemplateModel& commandTemplate,
                             std::vector<FleetUnit> units) = 0;
    virtual void openUnsupportedUnits(const std::string& title, std::vector<FleetUnit> units) = 0;
    virtual void close() = 0;
};

// The commands list of the units an item's action sheet picked (one unit, or a group's). Main
// queue only. The units are the live fleet's, held by pointer: a unit whose name or commands
// change in the fleet is taken anew while the list shows. Completions hold the presenter weakly.
class CommandsListPresenter final : public CommandsListViewOutput,
                                    public std::enable_shared_from_this<CommandsListPresenter> {
public:
    // `fleet` may be none (the units are then the ones given, unchanged); `texts` outlives it.
    CommandsListPresenter(std::vector<FleetUnit> units, std::shared_ptr<CommandsInteractorInput> interactor,
                          std::shared_ptr<CommandsListRouterInput> router, std::shared_ptr<DispatchQueue> mainQueue,
                          std::shared_ptr<LiveFleet> fleet, const Localization& texts);

    std::weak_ptr<CommandsListViewInput> view;
    // How long a send may take before the list gives up on it.
    commandSending::Deadlines deadlines;

    void viewIsReady() override;
    void didSelectCommand(std::size_t index) override;
    void didTapAdditionalInfo(std::size_t index) override;
    void didTapBack() override;
    void didTapRetry() override;
    void viewWillAppear() override;
    void viewDidDisappear() override;

    // A delivery of the command service: the templates replace the ones before and the rows are
    // built again.
    void didLoad(std::vector<CommandTemplateModel> templates);
    // The service could not load every unit's templates: when a row has none, it could do
    // nothing, so the list says so instead.
    void didFailToLoad(const NetworkServiceError& error);

    const std::vector<CommandRow>& rows() const { return rows_; }
    const std::vector<FleetUnit>& units() const { return units_; }
    bool isSending() const { return sending_; }

private:
    void loadTemplates();
    void showLoadFailure();
    void reloadRows();
    void send(const Command& command, std::vector<UnitCommand> commands);
    void didSend(const std::optional<CommandReport>& report);
    void followFleet(const std::shared_ptr<const FleetSnapshot>& snapshot, const FleetChange& change);

    std::vector<FleetUnit> units_;
    std::vector<CommandTemplateModel> templates_;
    std::vector<CommandRow> rows_;
    const std::shared_ptr<CommandsInteractorInput> interactor_;
    const std::shared_ptr<CommandsListRouterInput> router_;
    const std::shared_ptr<DispatchQueue> mainQueue_;
    const std::shared_ptr<LiveFleet> fleet_;
    FleetSubscription subscription_;
    bool sending_ = false;
    // A load tried again runs under the veil until its server delivery.
    bool retrying_ = false;
    int deliveriesToCome_ = 0;
    // What the last load's failure says while rows lack their templates.
    std::optional<std::string> loadFailure_;
    const Localization& texts_;
};

} // namespace fleet
