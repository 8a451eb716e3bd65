#pragma once

#include "Commands/CommandCells.hpp"
#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/ScreenScaffolding.hpp"
#include "Commons/Views/TableView.hpp"
#include "Commons/Views/ViewController.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class Localization;

// The value picker of a list parameter: the choices' names in 52-point rows, the current one
// ticked. A choice (a click, or the arrows and Return) is reported at once and the screen stays;
// back or Escape returns to the form.
class CommandDetailViewController final : public ViewController,
                                          public HeaderViewDelegate,
                                          public TableViewDataSource,
                                          public TableViewDelegate,
                                          public TableViewProtocol<CommandDetailViewController>,
                                          public HeaderViewProtocol<CommandDetailViewController>,
                                          public SafeAreaLayoutGuideViewProtocol<CommandDetailViewController> {
public:
    static constexpr int rowHeight = 52;

    // `texts` outlives the screen.
    explicit CommandDetailViewController(const Localization& texts);

    std::optional<CommandDetailViewModel> viewModel;
    std::weak_ptr<CommandDetailViewControllerDelegate> delegate;

    int numberOfRows(TableView& table, int section) override;
    TableViewCell& cellForRow(TableView& table, IndexPath indexPath) override;
    qreal heightForRow(TableView& table, IndexPath indexPath) override;
    void didSelectRow(TableView& table, IndexPath indexPath) override;

    void didPressBackButton(HeaderView&) override;
    void cancelFromKeyboard() override;
    void viewDidAppear() override;

protected:
    void viewDidLoad() override;

private:
    void close();

    const Localization& texts_;
};

// The picked units that lack a command, in a small dialog: its title ("NOT_SUPPORTED_FOR", the
// count and "units") over the units' names, at most five rows high before it scrolls, and a
// button that closes it, as Escape does.
class CommandUnitsPopUpViewController final : public ViewController,
                                              public TableViewDataSource,
                                              public TableViewDelegate {
public:
    static constexpr int rowHeight = 52;
    static constexpr int width = 360;

    CommandUnitsPopUpViewController(std::string title, std::vector<std::string> unitNames, const Localization& texts);

    QPointer<QLabel> titleLabel;
    QPointer<TableView> tableView;
    QPointer<QAbstractButton> closeButton;

    std::optional<QSize> dialogSize() override;
    int numberOfRows(TableView& table, int section) override;
    TableViewCell& cellForRow(TableView& table, IndexPath indexPath) override;
    qreal heightForRow(TableView& table, IndexPath indexPath) override;
    void viewDidAppear() override;

protected:
    void viewDidLoad() override;

private:
    const std::string title_;
    const std::vector<std::string> unitNames_;
    const Localization& texts_;
};

} // namespace fleet
