#pragma once

#include "Reports/ReportObjects.hpp"
#include "Reports/ReportRun.hpp"
#include "Storage/StoreChanges.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class ActionFactory;
class DataStorage;
class DispatchQueue;
class ReportFileStore;

// The key by which the store finds a report object: a unit's or group's id, a geofence's or
// geofence group's unique id.
std::int64_t storeKey(const ReportObjectModel& object);

// What the report screen's data side is built from, given by the composition root.
struct ReportsInteractorDependencies {
    std::shared_ptr<const ActionFactory> actions;
    std::shared_ptr<DataStorage> storage;
    // Where the output is called.
    std::shared_ptr<DispatchQueue> mainQueue;
    // Where the PDF is written, off the main queue.
    std::shared_ptr<DispatchQueue> fileQueue;
    std::shared_ptr<ReportFileStore> files;
    // The device's languages, first the preferred one ("de-AT").
    std::function<std::vector<std::string>()> preferredLanguages;
    // The monitored units and groups (the live fleet's lists), for the default object.
    std::function<MonitoredItems()> monitored;
    std::function<ReportIconAddresses()> icons;
};

// The report screen hears the data side here, always on the main queue.
class ReportsInteractorOutput {
public:
    virtual ~ReportsInteractorOutput() = default;
    virtual void didLoadReportTemplates(std::vector<ReportTemplate> templates) = 0;
    virtual void didExportReport(const std::filesystem::path& file) = 0;
    virtual void didFailToBuildReport(const ReportFailure& failure) = 0;
    // The chosen object as the store holds it now (a new name).
    virtual void didUpdateReportObject(const ReportObjectModel& object) = 0;
    // The chosen template's binding changed: the template and the object it now offers.
    virtual void didRestoreSelection(const ReportTemplate& reportTemplate, const ReportObjectModel& object) = 0;
};

class ReportsInteractorInput {
public:
    virtual ~ReportsInteractorInput() = default;
    // Exec, export, save, cleanup; one outcome reaches the output.
    virtual void executeReport(ReportRunRequest request) = 0;
    virtual void loadReportTemplates() = 0;
    // The template for an object preselected from an item's sheet, or none.
    virtual void reportTemplate(ReportObjectModel object,
                                std::function<void(std::optional<ReportTemplate>)> completion) = 0;
    // The object the template offers first: the chosen one when its binding covers it, else
    // the store's default. None without a binding.
    virtual void boundObject(ReportTemplate reportTemplate, std::optional<ReportObjectModel> chosen,
                             std::function<void(std::optional<ReportObjectModel>)> completion) = 0;
    virtual void observeBinding(const ReportTemplate& reportTemplate, const ReportObjectModel& object) = 0;
    virtual void observeReportObject(const ReportObjectModel& object) = 0;
};

// The report screen's data side: the run on the server and the saved file, the templates, and
// the chosen template's binding and object followed in the store. Called on the main queue;
// reads run on the store's queue, the file is written on `fileQueue`, completions and the
// output run on the main queue. Every callback holds the interactor weakly: a released one
// stops its run at the next step and calls nothing.
class ReportsInteractor final : public ReportsInteractorInput, public std::enable_shared_from_this<ReportsInteractor> {
public:
    explicit ReportsInteractor(ReportsInteractorDependencies dependencies);

    std::weak_ptr<ReportsInteractorOutput> output;

    void executeReport(ReportRunRequest request) override;
    void loadReportTemplates() override;
    void reportTemplate(ReportObjectModel object,
                        std::function<void(std::optional<ReportTemplate>)> completion) override;
    void boundObject(ReportTemplate reportTemplate, std::optional<ReportObjectModel> chosen,
                     std::function<void(std::optional<ReportObjectModel>)> completion) override;
    void observeBinding(const ReportTemplate& reportTemplate, const ReportObjectModel& object) override;
    void observeReportObject(const ReportObjectModel& object) override;

private:
    void didExec(const ReportRunRequest& request, const Result<bool, ReportFailure>& outcome);
    void didExport(const ReportRunRequest& request, Result<std::string, ReportFailure> outcome);
    void cleanup();
    void fail(const ReportFailure& failure);
    void onMain(std::function<void(ReportsInteractor&)> step);
    void bindingChanged(std::int64_t resourceId, std::int64_t templateId, std::uint64_t generation);

    const ReportsInteractorDependencies dependencies_;
    DataStorageUpdateToken bindingToken_;
    DataStorageUpdateToken itemToken_;
    // Which observation's deliveries count: a newer one replaces the older at once.
    std::uint64_t bindingGeneration_ = 0;
    std::uint64_t itemGeneration_ = 0;
    std::optional<ReportObjectModel> observed_;
};

} // namespace fleet
