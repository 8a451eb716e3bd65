#pragma once

#include "Commons/Views/CustomButton.hpp"
#include "Commons/Views/DatePickerView.hpp"
#include "Commons/Views/DateTableViewCell.hpp"
#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/ImageView.hpp"
#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/ScreenScaffolding.hpp"
#include "Commons/Views/StartEndDatePicker.hpp"
#include "Commons/Views/TableView.hpp"
#include "Commons/Views/TableViewCell.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Reports/ReportsPresenter.hpp"

#include <QLabel>
#include <QPointer>

#include <memory>

namespace fleet {

class Localization;

// One parameter row: its icon, title and value, the arrow of a row that opens a choice, and
// a lighter look while it cannot be used.
class ReportTableViewCell final : public TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* identifier = "ReportTableViewCell";
    explicit ReportTableViewCell(const QString& reuseIdentifier = QString::fromLatin1(identifier),
                                 QWidget* parent = nullptr);

    QPointer<ImageView> iconImageView;
    QPointer<QLabel> titleLabel;
    QPointer<QLabel> subtitleLabel;
    QPointer<ImageView> accessoryView;

    void configure(const ReportRowModel& row);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// The reports tab: the template, the object, the period and the page orientation over the
// execute button. Rows open by a click or by the arrows and Return; the period's start, end
// and presets are buttons of the period row (Tab reaches them). While a report is built a
// veil covers the screen; "no data" replaces the table by its message.
class ReportsViewController final : public ViewController,
                                    public ReportsViewInput,
                                    public HeaderViewDelegate,
                                    public TableViewDataSource,
                                    public TableViewDelegate,
                                    public DateTableViewCellDelegate,
                                    public DatePickerViewDelegate,
                                    public ViewLoaderContainer,
                                    public TableViewProtocol<ReportsViewController>,
                                    public HeaderViewProtocol<ReportsViewController>,
                                    public SafeAreaLayoutGuideViewProtocol<ReportsViewController> {
public:
    static constexpr int rowHeight = 60;
    static constexpr int periodRowHeight = 148;
    static constexpr int sectionGap = 16;
    static constexpr double bannerSeconds = 3;

    explicit ReportsViewController(const Localization& texts);
    ~ReportsViewController() override;

    std::shared_ptr<ReportsPresenter> output;

    const ReportsRows& rows() const { return rows_; }
    CustomButton* executeButton() const { return executionButton_; }
    QLabel* messageLabel() const { return errorMessageLabel_; }
    StartEndDatePicker* datePicker() const { return datePicker_; }
    bool isErrorState() const { return errorState_; }

    // ReportsViewInput
    void setupViews() override;
    void update(const ReportsRows& rows) override;
    void setExecuteEnabled(bool enabled) override;
    void showInitialState() override;
    void showErrorState(const std::string& message) override;
    void showLoading() override { ViewLoaderContainer::showLoading(); }
    void hideLoading() override { ViewLoaderContainer::hideLoading(); }
    void showErrorBanner(const std::string& text) override;
    bool isShown() const override;

    int numberOfSections(TableView&) override { return 3; }
    int numberOfRows(TableView& table, int section) override;
    TableViewCell& cellForRow(TableView& table, IndexPath indexPath) override;
    qreal heightForRow(TableView& table, IndexPath indexPath) override;
    qreal heightForHeader(TableView&, int section) override { return section == 0 ? 0 : sectionGap; }
    void didSelectRow(TableView& table, IndexPath indexPath) override;

    void didPressStartDate() override;
    void didPressEndDate() override;
    void didPressMore() override;
    void datePickerViewDidSelectStartDate(DatePickerView& view, const QDateTime& date) override;
    void datePickerViewDidSelectEndDate(DatePickerView& view, const QDateTime& date) override;

    void viewWillAppear() override;

protected:
    void viewDidLoad() override;

private:
    void executionButtonPressed();
    void showDatePicker(bool start);
    void layoutBottom();

    const Localization& texts_;
    ReportsRows rows_;
    QPointer<CustomButton> executionButton_;
    QPointer<QLabel> errorMessageLabel_;
    QPointer<StartEndDatePicker> datePicker_;
    QPointer<DateTableViewCell> periodCell_;
    bool errorState_ = false;
};

} // namespace fleet
