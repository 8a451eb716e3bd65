#pragma once

#include "Commons/Views/TableViewCell.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Settings/SettingsModule.hpp"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <memory>

namespace fleet {

class Localization;
class TableView;

// The account card on top of the settings: the user's name and the line under it (the way to
// the accounts, or the blocking notice once its bubble was closed), in the theme colour.
class ProfileTableViewCell final : public TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* identifier = "ProfileTableViewCell";
    explicit ProfileTableViewCell(const QString& reuseIdentifier = QString::fromLatin1(identifier),
                                  QWidget* parent = nullptr);

    QPointer<View> mainView;
    QPointer<QLabel> nameLabel;
    QPointer<QLabel> emailLabel;

    // The first value as the name and the last under it; both empty without values.
    void configure(const SettingsViewModel& model);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// The account's blocking notice as a card that its close button takes away.
class AccountInfoTableViewCell final : public TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* identifier = "AccountInfoTableViewCell";
    explicit AccountInfoTableViewCell(const Localization& texts,
                                      const QString& reuseIdentifier = QString::fromLatin1(identifier),
                                      QWidget* parent = nullptr);

    QPointer<View> mainContentView;
    QPointer<QLabel> titleLabel;
    QPointer<QPushButton> closeButton;
    std::function<void()> onClose;

    void configure(const SettingsViewModel& model);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// The settings tab: one grouped table of the presenter's rows, by section with its header,
// and the notifications section's footer while they are not available. Space toggles a
// switch row, Enter (or a click) opens a row; the table is the screen's focus. When the
// screen goes away (another tab, a screen over it, the window closing) the presenter gets the
// rows as they stand, and saves what changed.
class SettingsViewController final : public ViewController, public SettingsViewInput {
public:
    explicit SettingsViewController(const Localization& texts);
    ~SettingsViewController() override;

    void setOutput(std::shared_ptr<SettingsViewOutput> output) { output_ = std::move(output); }
    const std::shared_ptr<SettingsViewOutput>& output() const { return output_; }

    // SettingsViewInput
    void showTable(const SettingsTable& table) override;
    void updateSection(const std::map<int, std::vector<SettingsViewModel>>& section) override;
    void updateRow(const SettingsViewModel& row) override;
    void removeRow(const SettingsViewModel& row) override;
    void insertRow(const SettingsViewModel& row, SettingsRowPlace place) override;
    void showNotificationsDisabledAlert() override;
    void showRemoveRemoteAppsAlert(std::function<void(bool)> answer) override;
    void showSaveFailedAlert(std::function<void()> retry) override;

    const SettingsTable& table() const { return table_; }
    TableView* tableView() const { return tableView_; }
    // The rows are handed over as when the screen goes away: the window closes or the app quits.
    void leave();

    void viewWillAppear() override;
    void viewDidDisappear() override;

protected:
    void viewDidLoad() override;

private:
    class DisplayManager;
    void reload();

    const Localization& texts_;
    std::shared_ptr<SettingsViewOutput> output_;
    std::shared_ptr<DisplayManager> manager_;
    QPointer<TableView> tableView_;
    SettingsTable table_;
};

} // namespace fleet
