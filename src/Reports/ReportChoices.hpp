#pragma once

#include "Monitoring/LiveFleet.hpp"
#include "Reports/ReportsPresenter.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class DataStorage;
class DispatchQueue;
class Localization;

// One row of the template and object choices: a name and, for objects, an icon.
struct ReportChoiceRow {
    std::string name;
    std::optional<std::string> iconAddress;
    ReportObjectImage image = ReportObjectImage::none;
    friend bool operator==(const ReportChoiceRow&, const ReportChoiceRow&) = default;
};

class ReportChoiceViewInput {
public:
    virtual ~ReportChoiceViewInput() = default;
    virtual void setupView(const std::string& title) = 0;
    // The rows shown and the one marked; `emptyText` shows over an empty list (none: no text).
    virtual void show(const std::vector<ReportChoiceRow>& rows, std::optional<std::size_t> marked,
                      const std::optional<std::string>& emptyText) = 0;
};

class ReportChoiceRouterInput {
public:
    virtual ~ReportChoiceRouterInput() = default;
    virtual void close() = 0;
};

// The template choice: the stored templates of the four report kinds, followed in the store,
// sorted, searched; the chosen one (by id and resource) marked. Main queue only; the store's
// deliveries are sorted on its result thread.
class ReportTemplatesPresenter final : public std::enable_shared_from_this<ReportTemplatesPresenter> {
public:
    ReportTemplatesPresenter(std::shared_ptr<DataStorage> storage, std::shared_ptr<DispatchQueue> mainQueue,
                             std::vector<ReportTemplate> templates, std::optional<ReportTemplate> selected,
                             std::weak_ptr<ReportTemplatesModuleOutput> output,
                             std::shared_ptr<ReportChoiceRouterInput> router, const Localization& texts);

    std::weak_ptr<ReportChoiceViewInput> view;

    void viewDidLoad();
    void filter(const std::string& text);
    // A row of the shown list; none (the back button without a marked row) only closes.
    void didSelect(std::optional<std::size_t> index);
    void didUpdate(std::vector<ReportTemplate> templates);

    const std::vector<ReportTemplate>& shown() const { return filtered_; }

private:
    void show();

    std::shared_ptr<DataStorage> storage_;
    std::shared_ptr<DispatchQueue> mainQueue_;
    std::vector<ReportTemplate> templates_;
    std::vector<ReportTemplate> filtered_;
    std::optional<ReportTemplate> selected_;
    std::weak_ptr<ReportTemplatesModuleOutput> output_;
    std::shared_ptr<ReportChoiceRouterInput> router_;
    const Localization& texts_;
    std::string filterText_;
    DataStorageUpdateToken token_;
};

// What the object choice reads of the app.
struct ReportObjectsDependencies {
    std::shared_ptr<DataStorage> storage;
    std::shared_ptr<LiveFleet> fleet;
    std::shared_ptr<DispatchQueue> mainQueue;
    // Where the live fleet's units become rows, off the main queue.
    std::shared_ptr<DispatchQueue> workQueue;
    std::function<ReportIconAddresses()> icons;
};

// The objects a template offers, followed while the choice is open: the bound ones when one of
// them is stored; else the monitored units or groups, from the live fleet; else every stored
// item of the kind, from the store. Each delivery is the whole list in the one name order,
// built off the main queue, handed to `deliver` on the main queue.
class ReportObjectInteractor final : public std::enable_shared_from_this<ReportObjectInteractor> {
public:
    explicit ReportObjectInteractor(ReportObjectsDependencies dependencies);

    void loadObjects(const ReportTemplate& reportTemplate, std::function<void(std::vector<ReportObjectModel>)> deliver);
    // A hidden choice does no work: the fleet's deliveries wait until it shows again.
    void setActive(bool active);
    // A store delivery's rows, in the one name order where they were made, handed on to the
    // main queue unless a newer load replaced it.
    void deliverFromStore(std::vector<ReportObjectModel> models, std::uint64_t generation);

private:
    void observe(ItemTypes type, std::optional<std::vector<std::int64_t>> ids);
    void followFleet(ItemTypes type);

    const ReportObjectsDependencies dependencies_;
    std::function<void(std::vector<ReportObjectModel>)> deliver_;
    DataStorageUpdateToken token_;
    FleetSubscription subscription_;
    std::uint64_t generation_ = 0;
};

// The object choice: the header names the kind, the list is searched, the chosen object (by
// id) is marked again at every delivery. Main queue only.
class ReportObjectPresenter final : public std::enable_shared_from_this<ReportObjectPresenter> {
public:
    ReportObjectPresenter(std::shared_ptr<ReportObjectInteractor> interactor, ReportTemplate reportTemplate,
                          std::optional<ReportObjectModel> selected, std::weak_ptr<ReportObjectModuleOutput> output,
                          std::shared_ptr<ReportChoiceRouterInput> router, const Localization& texts);

    std::weak_ptr<ReportChoiceViewInput> view;

    void viewDidLoad();
    void viewWillAppear();
    void viewDidDisappear();
    void didChangeSearchText(const std::string& text);
    void didSelect(std::optional<std::size_t> index);
    void didLoad(std::vector<ReportObjectModel> objects);

    const std::vector<ReportObjectModel>& shown() const { return filtered_; }

private:
    void show();

    std::shared_ptr<ReportObjectInteractor> interactor_;
    ReportTemplate template_;
    std::optional<ReportObjectModel> selected_;
    std::weak_ptr<ReportObjectModuleOutput> output_;
    std::shared_ptr<ReportChoiceRouterInput> router_;
    const Localization& texts_;
    std::optional<std::vector<ReportObjectModel>> items_;
    std::vector<ReportObjectModel> filtered_;
    std::string searchText_;
};

} // namespace fleet
