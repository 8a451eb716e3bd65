#pragma once

#include "Commons/Views/TableView.hpp"
#include "Commons/Views/TableViewCell.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Session/KeychainUsersListModule.hpp"

#include <QLabel>
#include <QPointer>

#include <memory>
#include <optional>

namespace fleet {

class Localization;

class ActivityView;

// One saved account: its name over its server (on-premise builds), a spinner at the trailing
// edge while it signs in.
class KeychainUserCell final : public TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* identifier = "KeychainUsersListViewController.cellReuseIdentifier";
    explicit KeychainUserCell(const Localization& texts,
                              const QString& reuseIdentifier = QString::fromLatin1(identifier),
                              QWidget* parent = nullptr);

    QPointer<QLabel> titleLabel;
    QPointer<QLabel> subtitleLabel;
    ActivityView* const spinner;

    void setLoading(bool loading);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// The saved accounts table. Its owner embeds its view. On a desktop the row's swipe action
// is a right click (or the context-menu key) with "REMOVE", or Delete on the current row;
// Enter or a click picks the row.
class KeychainUsersListViewController final : public ViewController,
                                              public KeychainUsersListViewInput,
                                              public TableViewDataSource,
                                              public TableViewDelegate {
public:
    explicit KeychainUsersListViewController(const Localization& texts) : texts_(texts) {}

    static constexpr qreal rowHeight = 52;

    std::shared_ptr<KeychainUsersListViewOutput> output;

    TableView* tableView() const { return tableView_; }
    std::optional<int> loadingPosition() const { return loadingPosition_; }

    // KeychainUsersListViewInput
    void setupInitialState() override;
    void showLoading(int row) override;
    void hideLoading() override;
    void reloadData() override;
    void showRemovalConfirmation(int row, const std::string& title, const std::string& message) override;

    // The table
    int numberOfRows(TableView& tableView, int section) override;
    TableViewCell& cellForRow(TableView& tableView, IndexPath indexPath) override;
    void didSelectRow(TableView& tableView, IndexPath indexPath) override;

protected:
    void viewDidLoad() override;

private:
    void configure(KeychainUserCell& cell, int row);
    void requestRemoval(int row);

    QPointer<TableView> tableView_;
    std::optional<int> loadingPosition_;
    const Localization& texts_;
};

} // namespace fleet
