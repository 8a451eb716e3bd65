#pragma once

#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/TableView.hpp"
#include "Commons/Views/TableViewCell.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Units/UnitInfoDetails/UnitInfoDetailsModule.hpp"

#include <QLabel>
#include <QPointer>

#include <functional>
#include <memory>

namespace fleet {

class Localization;

// A section's header row: its name, a separator and the arrow; open sections show their name
// and arrow in the base colour.
class UnitInfoHeaderCell final : public TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* identifier = "UnitInfoDetailsDataDisplayManager.headerCellId";
    explicit UnitInfoHeaderCell(const Localization& texts,
                                const QString& reuseIdentifier = QString::fromLatin1(identifier),
                                QWidget* parent = nullptr);

    QPointer<QLabel> nameLabel;
    QPointer<QLabel> dropDownImageView;
    bool isExpanded = false;
    void updateExpandedState();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    const Localization& texts_;
};

// A name and value row. The value's web addresses (http and https) and international numbers
// are live links; a click anywhere else reaches the row.
class UnitInfoDetailsCell final : public TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* identifier = "UnitInfoDetailsDataDisplayManager.commonCellId";
    explicit UnitInfoDetailsCell(const QString& reuseIdentifier = QString::fromLatin1(identifier),
                                 QWidget* parent = nullptr);

    QPointer<QLabel> nameLabel;
    QPointer<QLabel> valueDisplayLabel;
    QPointer<QWidget> separator;
    std::function<void(const std::string& url)> onLink;

    void configure(const UnitInfoCellModel& model, bool isLastSection, bool isLastRow);
    void prepareForReuse() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// The unit card's information tab: the sections in a table, the loading view until the first
// ones arrive, the phone sheet (call through the desktop, or copy the number) and copying a
// value with a long press, a right click, the context-menu key or Ctrl+C on the current row.
class UnitInfoDetailsViewController final : public ViewController,
                                            public ViewLoaderContainer,
                                            public UnitInfoDetailsViewInput,
                                            public TableViewDataSource,
                                            public TableViewDelegate {
public:
    // `texts` outlives the screen.
    explicit UnitInfoDetailsViewController(const Localization& texts);

    std::shared_ptr<UnitInfoDetailsViewOutput> output;
    // Sends the subscription again when the tab shows again.
    std::function<void()> onAppear;

    QPointer<TableView> tableView;
    QPointer<QLabel> errorLabel;
    const UnitInfoSections& sections() const { return sections_; }

    // UnitInfoDetailsViewInput
    void setupInitialState() override;
    void update(const UnitInfoSections& sections) override;
    void showLoading() override { ViewLoaderContainer::showLoading(); }
    void hideLoading() override { ViewLoaderContainer::hideLoading(); }
    void showError(const std::string& text) override;
    void showPhoneActions(const std::string& title, const std::string& phone) override;
    void copyToClipboard(const std::string& text) override;
    void openLink(const std::string& url) override;

    // TableViewDataSource, TableViewDelegate
    int numberOfSections(TableView&) override;
    int numberOfRows(TableView& tableView, int section) override;
    TableViewCell& cellForRow(TableView& tableView, IndexPath indexPath) override;
    qreal heightForRow(TableView& tableView, IndexPath indexPath) override;
    void didSelectRow(TableView& tableView, IndexPath indexPath) override;

    void viewWillAppear() override;
    void viewDidDisappear() override;

protected:
    void viewDidLoad() override;

private:
    UnitInfoSections sections_;
    const Localization& texts_;
};

} // namespace fleet
