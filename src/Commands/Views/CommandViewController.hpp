#pragma once

#include "Commands/CommandModule.hpp"
#include "Commons/Views/CustomButton.hpp"
#include "Commons/Views/DefaultCellDelegate.hpp"
#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/ScreenScaffolding.hpp"
#include "Commons/Views/TableViewCell.hpp"
#include "Commons/Views/ViewController.hpp"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace fleet {

class Localization;

// The parameter form: the header with back and the command's name, one row per parameter in a
// column that scrolls, and the send button at the bottom. Tab goes from row to row and on to
// the send button; a push row opens the value picker by a click, Return or Space. While the
// command goes out the rows and the button take no input, and back still works. Escape goes
// back.
class CommandViewController final : public ViewController,
                                    public CommandViewInput,
                                    public HeaderViewDelegate,
                                    public DefaultCellDelegate,
                                    public HeaderViewProtocol<CommandViewController>,
                                    public SafeAreaLayoutGuideViewProtocol<CommandViewController> {
public:
    static constexpr int sendButtonHeight = 52;
    static constexpr int sendButtonInset = 24;
    static constexpr int sendButtonBottom = 28;
    static constexpr double bannerSeconds = 2;

    // `texts` outlives the screen.
    explicit CommandViewController(const Localization& texts);
    ~CommandViewController() override;

    std::shared_ptr<CommandViewOutput> output;

    QPointer<QScrollArea> scrollView;
    QPointer<QWidget> rowsView;
    QPointer<CustomButton> sendButton;
    // The rows' cells, one per row.
    const std::vector<QPointer<TableViewCell>>& cells() const { return cells_; }
    bool isSendEnabled() const { return sendEnabled_; }

    // CommandViewInput
    void setupViews() override;
    void setTitle(const std::string& title) override;
    void setRows(const std::vector<CommandTableCellController>& rows) override;
    void updateRow(std::size_t index, const CommandTableCellController& row) override;
    void setSendEnabled(bool enabled) override;
    void setSending(bool sending) override;
    void showCommandSent(const std::string& text, std::function<void()> closed) override;
    void showSendError(const std::string& text) override;
    void confirmSend(const commandSending::Confirmation& confirmation, std::function<void()> send) override;

    void cell(TableViewCell& cell, const std::string& didChangeValue) override;
    void didPressBackButton(HeaderView&) override;
    void cancelFromKeyboard() override;
    void viewWillDisappear() override;
    void viewDidAppear() override;

protected:
    void viewDidLoad() override;

private:
    void layout();
    TableViewCell* makeCell(std::size_t index, const CommandTableCellController& row);
    void fill(std::size_t index);
    void sizeRows();
    std::size_t indexOf(const QWidget& cell) const;

    std::vector<CommandTableCellController> rows_;
    std::vector<QPointer<TableViewCell>> cells_;
    bool sendEnabled_ = true;
    bool sending_ = false;
    QPointer<QWidget> focusBeforeLeaving_;
    const Localization& texts_;
};

} // namespace fleet
