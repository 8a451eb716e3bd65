#pragma once

#include "Commands/CommandCells.hpp"
#include "Commands/CommandInteractor.hpp"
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

class CommandViewInput {
public:
    virtual ~CommandViewInput() = default;
    virtual void setupViews() = 0;
    virtual void setTitle(const std::string& title) = 0;
    // The rows, one per cell controller, in order; shown as they are given.
    virtual void setRows(const std::vector<CommandTableCellController>& rows) = 0;
    virtual void updateRow(std::size_t index, const CommandTableCellController& row) = 0;
    virtual void setSendEnabled(bool enabled) = 0;
    // While a command goes out the rows and the send button take no input; the header's back
    // button stays usable.
    virtual void setSending(bool sending) = 0;
    // "COMMAND SENT" for 2 s; `closed` runs once the banner has gone.
    virtual void showCommandSent(const std::string& text, std::function<void()> closed) = 0;
    // The failure banner for 2 s; the rows take input again once it has slid in.
    virtual void showSendError(const std::string& text) = 0;
    virtual void confirmSend(const commandSending::Confirmation& confirmation, std::function<void()> send) = 0;
};

class CommandViewOutput {
public:
    virtual ~CommandViewOutput() = default;
    virtual void viewIsReady() = 0;
    // A row's control holds a new text (typed, pasted or chosen in the row).
    virtual void didChangeValue(std::size_t row, const std::string& text) = 0;
    // A push-to-list row was chosen.
    virtual void openValuePicker(std::size_t row) = 0;
    virtual void sendCommand() = 0;
    virtual void didTapBack() = 0;
};

class CommandRouterInput {
public:
    virtual ~CommandRouterInput() = default;
    virtual void openValuePicker(const CommandDetailViewModel& viewModel,
                                 std::weak_ptr<CommandDetailViewControllerDelegate> delegate) = 0;
    virtual void close() = 0;
};

// The parameter form of one command for the units that offer it. Main queue only; the command
// service's reports and the deadline hold the presenter weakly.
class CommandPresenter final : public CommandViewOutput,
                               public CommandDetailViewControllerDelegate,
                               public std::enable_shared_from_this<CommandPresenter> {
public:
    // `texts` outlives the presenter.
    CommandPresenter(std::vector<FleetUnit> units, Command command, CommandTemplateModel commandTemplate,
                     std::shared_ptr<CommandsInteractorInput> interactor, std::shared_ptr<CommandRouterInput> router,
                     std::shared_ptr<DispatchQueue> mainQueue, const Localization& texts);

    std::weak_ptr<CommandViewInput> view;
    // How long a send may take before the form gives up on it.
    commandSending::Deadlines deadlines;

    void viewIsReady() override;
    void didChangeValue(std::size_t row, const std::string& text) override;
    void openValuePicker(std::size_t row) override;
    // Sends the rows' values: to every unit as one command, or, for a configuration file, as the
    // file uploaded to every unit. The outcome is decided when every unit has reported: success
    // only when all succeeded; otherwise the failures are named and the form stays.
    void sendCommand() override;
    void didTapBack() override;
    void didSelectValue(const std::string& key, const std::string& propId) override;

    const std::vector<CommandTableCellController>& rows() const { return rows_; }
    bool isSending() const { return sending_; }

private:
    void updateSendButton();
    void send();
    void didSend(const std::optional<CommandReport>& report);

    const std::vector<FleetUnit> units_;
    const Command command_;
    const CommandTemplateModel commandTemplate_;
    const std::shared_ptr<CommandsInteractorInput> interactor_;
    const std::shared_ptr<CommandRouterInput> router_;
    const std::shared_ptr<DispatchQueue> mainQueue_;
    std::vector<CommandTableCellController> rows_;
    bool sending_ = false;
    const Localization& texts_;
};

} // namespace fleet
