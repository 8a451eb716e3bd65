#pragma once

#include "Commands/CommandsListModule.hpp"
#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/ImageView.hpp"
#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/ScreenScaffolding.hpp"
#include "Commons/Views/TableView.hpp"
#include "Commons/Views/TableViewCell.hpp"
#include "Commons/Views/ViewController.hpp"

#include <QLabel>
#include <QPointer>

#include <optional>

#include <functional>
#include <memory>
#include <vector>

namespace fleet {

class Localization;
class LoadFailureView;
class RowPress;

// One command: its name over the line of units that lack it, the info button beside that line
// (only then), and the arrow when the command opens its form.
class CommandListTableViewCell final : public TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* identifier = "CommandListTableViewCell";

    explicit CommandListTableViewCell(const Localization& texts,
                                      const QString& reuseIdentifier = QString::fromLatin1(identifier),
                                      QWidget* parent = nullptr);

    QPointer<QLabel> titleLabel;
    QPointer<QLabel> subtitleLabel;
    QPointer<ImageButton> additionalDetailsButton;
    QPointer<ImageView> rightRowImageView;
    // The info button was pressed.
    std::function<void(CommandListTableViewCell&)> onAdditionalInfo;

    void configure(const CommandsListViewModel& row);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    const Localization& texts_;
};

// The commands list: the header with back and "COMMANDS" over the rows; a row is chosen by a
// click or by the arrows and Return, and a row's units that lack its command open by the info
// button, a right click or the menu key. While a command goes out a veil covers the rows (not
// the header: back still works). Escape goes back.
class CommandsListViewController final : public ViewController,
                                         public CommandsListViewInput,
                                         public HeaderViewDelegate,
                                         public TableViewDataSource,
                                         public TableViewDelegate,
                                         public ViewLoaderContainer,
                                         public TableViewProtocol<CommandsListViewController>,
                                         public HeaderViewProtocol<CommandsListViewController>,
                                         public SafeAreaLayoutGuideViewProtocol<CommandsListViewController> {
public:
    static constexpr int rowHeight = 56;
    static constexpr int rowWithDetailsHeight = 72;
    static constexpr double bannerSeconds = 2;

    // `texts` outlives the screen.
    explicit CommandsListViewController(const Localization& texts);
    ~CommandsListViewController() override;

    std::shared_ptr<CommandsListViewOutput> output;

    const std::vector<CommandsListViewModel>& viewModels() const { return viewModels_; }

    // CommandsListViewInput
    void setupInitialState() override;
    void update(const std::vector<CommandsListViewModel>& viewModels) override;
    void showLoading() override { ViewLoaderContainer::showLoading(); }
    void hideLoading() override { ViewLoaderContainer::hideLoading(); }
    void showResultBanner(const std::string& text, ResultViewState state) override;
    void confirmSend(const commandSending::Confirmation& confirmation, std::function<void()> send) override;
    void showLoadFailure(const std::optional<std::string>& text) override;

    int numberOfRows(TableView& table, int section) override;
    TableViewCell& cellForRow(TableView& table, IndexPath indexPath) override;
    qreal heightForRow(TableView& table, IndexPath indexPath) override;
    void didSelectRow(TableView& table, IndexPath indexPath) override;

    void didPressBackButton(HeaderView&) override;
    void cancelFromKeyboard() override;
    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewDidDisappear() override;

protected:
    void viewDidLoad() override;

private:
    void additionalInfo(std::size_t row);

    std::vector<CommandsListViewModel> viewModels_;
    QPointer<RowPress> rowPress_;
    QPointer<LoadFailureView> loadFailureView_;
    const Localization& texts_;
};

} // namespace fleet
