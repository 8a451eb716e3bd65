#include "Reports/ReportsPresenter.hpp"

#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/DateFormatting.hpp"
#include "Platform/Localization.hpp"

#include <cmath>

namespace fleet {

namespace {

ReportRowIcon objectIcon(ItemTypes type)
{
    return type == ItemTypes::geofence || type == ItemTypes::geofenceGroup ? ReportRowIcon::geofence
                                                                           : ReportRowIcon::units;
}

constexpr const char* presetNames[] = {"today", "yesterday", "week", "month"};

} // namespace

ReportsPresenter::ReportsPresenter(ReportsPresenterDependencies dependencies) : dependencies_(std::move(dependencies))
{
    if (dependencies_.clock.interval) {
        startDate_ = dependencies_.clock.interval(0).first;
        endDate_ = dependencies_.clock.interval(0).second;
    }
    rows_.templateRow = {ReportRowIcon::reportTemplate, true, true, text("TEMPLATE"), text("NOT_SELECTED")};
    rows_.objectRow = {ReportRowIcon::units, true, false, text("OBJECT"), text("NOT_SELECTED")};
    rows_.period = periodTexts();
    rows_.orientationRow = {ReportRowIcon::orientation, false, true, text("ORIENTATION_TITLE"),
                            text("PORTRAIT_ORIENTATION")};
}

std::string ReportsPresenter::text(std::string_view key) const
{
    return dependencies_.texts ? dependencies_.texts->text(key) : std::string(key);
}

double ReportsPresenter::latestEndDate() const
{
    return dependencies_.clock.interval ? dependencies_.clock.interval(0).second : endDate_;
}

ReportPeriodTexts ReportsPresenter::periodTexts() const
{
    const auto& clock = dependencies_.clock;
    const char* timeFormat = clock.uses12HourClock ? "hh:mm a" : "HH:mm";
    return {dateString(startDate_, "E, d MMM yyyy", clock.language), dateString(startDate_, timeFormat, clock.language),
            dateString(endDate_, "E, d MMM yyyy", clock.language), dateString(endDate_, timeFormat, clock.language)};
}

void ReportsPresenter::updateRows()
{
    if (auto shown = view.lock())
        shown->update(rows_);
}

void ReportsPresenter::viewIsReady()
{
    auto shown = view.lock();
    if (!shown)
        return;
    shown->setupViews();
    shown->update(rows_);
    shown->setExecuteEnabled(selectedObject_.has_value());
}

void ReportsPresenter::viewWillAppear()
{
    if (dependencies_.analytics)
        dependencies_.analytics->log(AnalyticsPathEvent::path_reports);
    dependencies_.router->setTabBadgeVisible(false);
    if (pendingReport_) {
        auto file = std::move(*pendingReport_);
        pendingReport_.reset();
        needsTemplates_ = false;
        dependencies_.router->openReport(file);
        return;
    }
    if (!needsTemplates_) {
        needsTemplates_ = true;
        return;
    }
    if (!selectedTemplate_)
        dependencies_.interactor->loadReportTemplates();
}

void ReportsPresenter::didLoadReportTemplates(std::vector<ReportTemplate> templates)
{
    templates_ = std::move(templates);
    if (templates_.empty() || selectedTemplate_)
        return;
    offerBoundObject(templates_.front(), true);
}

void ReportsPresenter::offerBoundObject(const ReportTemplate& reportTemplate, bool selectTemplateToo)
{
    const std::uint64_t lookup = ++lookup_;
    dependencies_.interactor->boundObject(
        reportTemplate, selectedObject_,
        [weak = weak_from_this(), reportTemplate, selectTemplateToo, lookup](std::optional<ReportObjectModel> object) {
            auto self = weak.lock();
            if (!self || lookup != self->lookup_ || !object)
                return;
            // A template chosen since then wins.
            if (!selectTemplateToo && (!self->selectedTemplate_ || self->selectedTemplate_->id != reportTemplate.id ||
                                       self->selectedTemplate_->resourceId != reportTemplate.resourceId))
                return;
            if (selectTemplateToo && self->selectedTemplate_)
                return;
            self->dependencies_.interactor->observeBinding(reportTemplate, *object);
            if (selectTemplateToo)
                self->selectTemplate(reportTemplate, false);
            self->didSelect(*object);
        });
}

void ReportsPresenter::didSelect(const ReportTemplate& reportTemplate)
{
    selectTemplate(reportTemplate, true);
}

void ReportsPresenter::selectTemplate(const ReportTemplate& reportTemplate, bool offerBound)
{
    const bool sameKind = selectedTemplate_ && selectedTemplate_->type == reportTemplate.type;
    selectedTemplate_ = reportTemplate;
    if (!sameKind) {
        setSelectedObject(std::nullopt);
        rows_.objectRow.subtitle = text("NOT_SELECTED");
        if (auto title = reportObjectTitle(reportTemplate.type, *dependencies_.texts))
            rows_.objectRow.title = *title;
        rows_.objectRow.icon = objectIcon(reportTemplate.type);
    }
    rows_.templateRow.subtitle = reportTemplate.name;
    rows_.objectRow.isEnabled = true;
    updateRows();
    if (offerBound)
        offerBoundObject(reportTemplate, false);
}

void ReportsPresenter::setSelectedObject(std::optional<ReportObjectModel> object)
{
    selectedObject_ = std::move(object);
    if (auto shown = view.lock())
        shown->setExecuteEnabled(selectedObject_.has_value());
}

void ReportsPresenter::didSelect(const ReportObjectModel& object)
{
    setSelectedObject(object);
    rows_.objectRow.subtitle = object.name;
    updateRows();
    dependencies_.interactor->observeReportObject(object);
}

void ReportsPresenter::didUpdateReportObject(const ReportObjectModel& object)
{
    if (!selectedObject_ || selectedObject_->type != object.type || storeKey(*selectedObject_) != storeKey(object))
        return;
    setSelectedObject(object);
    rows_.objectRow.subtitle = object.name;
    updateRows();
}

void ReportsPresenter::didRestoreSelection(const ReportTemplate& reportTemplate, const ReportObjectModel& object)
{
    selectTemplate(reportTemplate, false);
    didSelect(object);
}

void ReportsPresenter::preselectReportObject(const ReportObjectModel& object)
{
    dependencies_.interactor->reportTemplate(
        object, [weak = weak_from_this(), object](std::optional<ReportTemplate> reportTemplate) {
            auto self = weak.lock();
            if (!self || !reportTemplate)
                return;
            ++self->lookup_; // a lookup of the template chosen before no longer counts
            self->pendingReport_.reset();
            if (auto shown = self->view.lock())
                shown->showInitialState();
            self->selectTemplate(*reportTemplate, false);
            self->didSelect(object);
            self->dependencies_.interactor->observeBinding(*reportTemplate, object);
        });
}

void ReportsPresenter::didSelectRow(ReportsRow row)
{
    switch (row) {
    case ReportsRow::reportTemplate:
        needsTemplates_ = false;
        dependencies_.router->openTemplates(templates_, selectedTemplate_, weak_from_this());
        return;
    case ReportsRow::object:
        if (!selectedTemplate_)
            return;
        needsTemplates_ = false;
        dependencies_.router->openObjects(*selectedTemplate_, selectedObject_, weak_from_this());
        return;
    case ReportsRow::orientation:
        dependencies_.router->openOrientation(orientation_, [weak = weak_from_this()](bool landscape) {
            if (auto self = weak.lock())
                self->didSelectOrientation(landscape);
        });
        return;
    case ReportsRow::period:
        return;
    }
}

void ReportsPresenter::didSelectOrientation(bool landscape)
{
    orientation_ = landscape ? Orientation::landscape : Orientation::portrait;
    rows_.orientationRow.subtitle = text(landscape ? "LANDSCAPE_ORIENTATION" : "PORTRAIT_ORIENTATION");
    updateRows();
}

void ReportsPresenter::didSelectDatePeriod(int preset)
{
    if (preset < 0 || preset > 3 || !dependencies_.clock.interval)
        return;
    std::tie(startDate_, endDate_) = dependencies_.clock.interval(preset);
    if (dependencies_.analytics)
        dependencies_.analytics->logEvent("report_interval_preset", {{"datePeriod", std::string(presetNames[preset])}});
    rows_.period = periodTexts();
    updateRows();
}

void ReportsPresenter::didSelectStartDate(double shifted)
{
    startDate_ = shifted;
    rows_.period = periodTexts();
    updateRows();
}

void ReportsPresenter::didSelectEndDate(double shifted)
{
    endDate_ = shifted;
    rows_.period = periodTexts();
    updateRows();
}

void ReportsPresenter::buildReportAgain()
{
    if (auto shown = view.lock())
        shown->showInitialState();
}

void ReportsPresenter::executeReport()
{
    if (!selectedTemplate_ || !selectedObject_ || isExecuting_)
        return;
    const auto& reportTemplate = *selectedTemplate_;
    const auto& object = *selectedObject_;
    const auto& clock = dependencies_.clock;
    std::string period = dateString(startDate_, "MM.dd.yyyy", clock.language);
    if (!isSameDay(startDate_, endDate_))
        period += "-" + dateString(endDate_, "MM.dd.yyyy", clock.language);
    if (dependencies_.analytics) {
        const auto days = static_cast<std::int64_t>(std::floor((endDate_ - startDate_) / 86400));
        dependencies_.analytics->logEvent("report_interval_days", {{"days", std::to_string(days)}});
        dependencies_.analytics->logEvent("report_type",
                                          {{"type", std::string(itemTypes::rawValue(reportTemplate.type))}});
    }
    if (auto shown = view.lock())
        shown->showLoading();

    ReportRunRequest request;
    request.resourceId = reportTemplate.resourceId;
    request.templateId = reportTemplate.id;
    if (object.type == ItemTypes::geofence || object.type == ItemTypes::geofenceGroup) {
        request.objectId = object.resourceId.value_or(0);
        request.objectSecId = object.id;
    } else {
        request.objectId = object.id;
    }
    if (object.type == ItemTypes::unitGroup)
        request.objectIds = object.ids.value_or(std::vector<std::int64_t>{});
    request.fileName = reportFileName(object.name, reportTemplate.name, period);
    request.orientation = orientation_;
    request.from = clock.unixTime ? clock.unixTime(startDate_) : startDate_;
    request.to = clock.unixTime ? clock.unixTime(endDate_) : endDate_;
    isExecuting_ = true;
    dependencies_.interactor->executeReport(std::move(request));
    if (dependencies_.analytics)
        dependencies_.analytics->log(AnalyticsPathEvent::path_report_execute);
}

void ReportsPresenter::didExportReport(const std::filesystem::path& file)
{
    isExecuting_ = false;
    auto shown = view.lock();
    if (!shown)
        return;
    shown->hideLoading();
    if (shown->isShown()) {
        needsTemplates_ = false;
        dependencies_.router->openReport(file);
        return;
    }
    pendingReport_ = file;
    dependencies_.router->setTabBadgeVisible(true);
}

void ReportsPresenter::didReceiveNoData()
{
    auto shown = view.lock();
    if (!shown)
        return;
    shown->showErrorState(text("NO_DATA_FOR_PERIOD"));
    if (!shown->isShown())
        dependencies_.router->setTabBadgeVisible(true);
}

void ReportsPresenter::didFailToBuildReport(const ReportFailure& failure)
{
    isExecuting_ = false;
    if (auto shown = view.lock())
        shown->hideLoading();
    if (isNoData(failure))
        return didReceiveNoData();
    // Every failure says what happened: a server code, the network, a reply that was not a
    // report, a file that could not be written.
    if (auto shown = view.lock())
        shown->showErrorBanner(localizedDescription(failure, *dependencies_.texts));
}

} // namespace fleet
