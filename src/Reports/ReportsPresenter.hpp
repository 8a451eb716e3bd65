#pragma once

#include "Reports/ReportsInteractor.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fleet {

class AnalyticsProvider;
class Localization;

enum class ReportRowIcon {
    reportTemplate,
    units,
    geofence,
    orientation
};

// One row of the report's parameters.
struct ReportRowModel {
    ReportRowIcon icon = ReportRowIcon::reportTemplate;
    bool isDisclosureIndicator = true;
    bool isEnabled = true;
    std::string title;
    std::string subtitle;
    friend bool operator==(const ReportRowModel&, const ReportRowModel&) = default;
};

// The texts of the period row.
struct ReportPeriodTexts {
    std::string startDate, startTime, endDate, endTime;
    friend bool operator==(const ReportPeriodTexts&, const ReportPeriodTexts&) = default;
};

// The table: the template and the object, the period, the orientation.
struct ReportsRows {
    ReportRowModel templateRow;
    ReportRowModel objectRow;
    ReportPeriodTexts period;
    ReportRowModel orientationRow;
    friend bool operator==(const ReportsRows&, const ReportsRows&) = default;
};

enum class ReportsRow {
    reportTemplate,
    object,
    period,
    orientation
};

class ReportsViewInput {
public:
    virtual ~ReportsViewInput() = default;
    virtual void setupViews() = 0;
    virtual void update(const ReportsRows& rows) = 0;
    // Enabled at full opacity, disabled at 0.6.
    virtual void setExecuteEnabled(bool enabled) = 0;
    // The table and "REPORT_FROM_MENU".
    virtual void showInitialState() = 0;
    // The message instead of the table, and "BUILD_REPORT_AGAIN".
    virtual void showErrorState(const std::string& message) = 0;
    virtual void showLoading() = 0;
    virtual void hideLoading() = 0;
    virtual void showErrorBanner(const std::string& text) = 0;
    // The screen is the tab the user looks at.
    virtual bool isShown() const = 0;
};

class ReportTemplatesModuleOutput {
public:
    virtual ~ReportTemplatesModuleOutput() = default;
    virtual void didSelect(const ReportTemplate& reportTemplate) = 0;
};

class ReportObjectModuleOutput {
public:
    virtual ~ReportObjectModuleOutput() = default;
    virtual void didSelect(const ReportObjectModel& object) = 0;
};

class ReportsRouterInput {
public:
    virtual ~ReportsRouterInput() = default;
    virtual void openTemplates(std::vector<ReportTemplate> templates, std::optional<ReportTemplate> selected,
                               std::weak_ptr<ReportTemplatesModuleOutput> output) = 0;
    virtual void openObjects(ReportTemplate reportTemplate, std::optional<ReportObjectModel> selected,
                             std::weak_ptr<ReportObjectModuleOutput> output) = 0;
    // The orientation choice; `chosen` gets true for landscape.
    virtual void openOrientation(Orientation current, std::function<void(bool landscape)> chosen) = 0;
    virtual void openReport(const std::filesystem::path& file) = 0;
    virtual void setTabBadgeVisible(bool visible) = 0;
};

// What the item sheets reach of the report screen.
class ReportsModuleInput {
public:
    virtual ~ReportsModuleInput() = default;
    virtual void preselectReportObject(const ReportObjectModel& object) = 0;
    virtual bool isExecuting() const = 0;
};

// The periods of the report screen: local wall-clock times written as GMT times (a Unix time
// plus the device's offset and the daylight-saving shift), shown by formatters at GMT+0.
struct ReportsClock {
    // Preset 0 today, 1 yesterday, 2 the previous week, 3 the previous month: start and end.
    std::function<std::pair<double, double>(int preset)> interval;
    // A shifted time back to Unix seconds.
    std::function<double(double shifted)> unixTime;
    // The app language, for the date texts.
    std::string language = "en";
    bool uses12HourClock = false;
};

struct ReportsPresenterDependencies {
    std::shared_ptr<ReportsInteractorInput> interactor;
    std::shared_ptr<ReportsRouterInput> router;
    std::shared_ptr<AnalyticsProvider> analytics;
    ReportsClock clock;
    const Localization* texts = nullptr;
};

// The report screen's logic: the chosen template, object, period and orientation, the run and
// its outcome (the PDF opened, no data, an error banner), and the tab's badge for a report
// that finished while another tab was shown. Main queue only.
class ReportsPresenter final : public ReportsInteractorOutput,
                               public ReportTemplatesModuleOutput,
                               public ReportObjectModuleOutput,
                               public ReportsModuleInput,
                               public std::enable_shared_from_this<ReportsPresenter> {
public:
    explicit ReportsPresenter(ReportsPresenterDependencies dependencies);

    std::weak_ptr<ReportsViewInput> view;

    // The view's calls.
    void viewIsReady();
    void viewWillAppear();
    void didSelectRow(ReportsRow row);
    void didSelectStartDate(double shifted);
    void didSelectEndDate(double shifted);
    void didSelectDatePeriod(int preset);
    void executeReport();
    void buildReportAgain();
    double startDate() const { return startDate_; }
    double endDate() const { return endDate_; }
    // The latest end a picker allows: the end of today.
    double latestEndDate() const;

    // ReportsInteractorOutput
    void didLoadReportTemplates(std::vector<ReportTemplate> templates) override;
    void didExportReport(const std::filesystem::path& file) override;
    void didFailToBuildReport(const ReportFailure& failure) override;
    void didUpdateReportObject(const ReportObjectModel& object) override;
    void didRestoreSelection(const ReportTemplate& reportTemplate, const ReportObjectModel& object) override;

    // The choices
    void didSelect(const ReportTemplate& reportTemplate) override;
    void didSelect(const ReportObjectModel& object) override;
    void didSelectOrientation(bool landscape);

    // ReportsModuleInput
    void preselectReportObject(const ReportObjectModel& object) override;
    bool isExecuting() const override { return isExecuting_; }

    const ReportsRows& rows() const { return rows_; }
    const std::optional<ReportTemplate>& selectedTemplate() const { return selectedTemplate_; }
    const std::optional<ReportObjectModel>& selectedObject() const { return selectedObject_; }
    Orientation orientation() const { return orientation_; }
    const std::optional<std::filesystem::path>& pendingReport() const { return pendingReport_; }

private:
    void selectTemplate(const ReportTemplate& reportTemplate, bool offerBoundObject);
    void setSelectedObject(std::optional<ReportObjectModel> object);
    // The first template's (or the chosen one's) bound object, then the template and the object.
    void offerBoundObject(const ReportTemplate& reportTemplate, bool selectTemplateToo);
    void didReceiveNoData();
    void updateRows();
    ReportPeriodTexts periodTexts() const;
    std::string text(std::string_view key) const;

    const ReportsPresenterDependencies dependencies_;
    ReportsRows rows_;
    std::vector<ReportTemplate> templates_;
    std::optional<ReportTemplate> selectedTemplate_;
    std::optional<ReportObjectModel> selectedObject_;
    Orientation orientation_ = Orientation::portrait;
    std::optional<std::filesystem::path> pendingReport_;
    bool needsTemplates_ = true;
    bool isExecuting_ = false;
    double startDate_ = 0;
    double endDate_ = 0;
    // Counts the lookups of bound objects: only the latest one's answer counts.
    std::uint64_t lookup_ = 0;
};

} // namespace fleet
