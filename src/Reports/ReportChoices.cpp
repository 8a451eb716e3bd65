/*
 * Runs the two choices made for a report, the template and the object it covers. Each presenter
 * keeps the full list, a filtered copy and the search text, and makes its rows from the copy, so a
 * new delivery passes through the search already typed. The objects come from an interactor that
 * picks the store or the live fleet as the source of each load. Object rows are made away from the
 * main queue and then handed over to it, where the state changes. A generation number, raised by
 * each load, lets late results of an earlier one be dropped.
 */
#include "Reports/ReportChoices.hpp"

#include "Platform/DispatchQueue.hpp"
#include "Platform/Localization.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/StoredItemQueries.hpp"

#include <algorithm>

namespace fleet {

namespace {

// A store delivery of units or groups, made into rows in the one name order with one icon
// address builder.
template <class Interactor>
auto deliverAll(std::weak_ptr<Interactor> weak, std::uint64_t generation, ReportIconAddresses icons)
{
    // The closure holds a weak reference, so an observation does not keep the interactor alive.
    // The generation is only carried along here: generation_ belongs to the main queue, and
    // deliverFromStore compares it there.
    return [weak, generation, icons](const auto& change) {
        using Change = std::decay_t<decltype(change)>;
        // After a failed query the rows delivered last stay in place.
        if (change.kind == Change::Kind::error)
            return;
        if (auto self = weak.lock())
            self->deliverFromStore(sortedReportObjectModels(change.values, icons), generation);
    };
}

// Both ids count: template 3 of resource 10 and template 3 of resource 20 are different templates.
// The name is not compared, so a renamed template still matches.
bool sameTemplate(const ReportTemplate& a, const ReportTemplate& b)
{
    return a.id == b.id && a.resourceId == b.resourceId;
}

} // namespace

// The given templates go through the same kind filter and sort as later deliveries, so the first
// list has the same order. texts_ is a reference and must outlive the presenter.
ReportTemplatesPresenter::ReportTemplatesPresenter(std::shared_ptr<DataStorage> storage,
                                                   std::shared_ptr<DispatchQueue> mainQueue,
                                                   std::vector<ReportTemplate> templates,
                                                   std::optional<ReportTemplate> selected,
                                                   std::weak_ptr<ReportTemplatesModuleOutput> output,
                                                   std::shared_ptr<ReportChoiceRouterInput> router,
                                                   const Localization& texts)
    : storage_(std::move(storage)), mainQueue_(std::move(mainQueue)),
      templates_(offeredReportTemplates(std::move(templates))), selected_(std::move(selected)),
      output_(std::move(output)), router_(std::move(router)), texts_(texts)
{
}

void ReportTemplatesPresenter::viewDidLoad()
{
    if (auto shown = view.lock())
        shown->setupView(texts_.text("TEMPLATE"));
    // The templates given at construction are shown at once, and a store delivery replaces them
    // later. Without a store they remain the list.
    filter(filterText_);
    if (!storage_)
        return;
    // A shared_ptr must own the presenter by now; otherwise this pointer is empty and every
    // delivery is dropped.
    std::weak_ptr<ReportTemplatesPresenter> weak = weak_from_this();
    storage_->observeReportTemplates(
        [weak, main = mainQueue_](const QueryCollectionChange<ReportTemplate>& change) {
            if (change.kind == QueryCollectionChange<ReportTemplate>::Kind::error)
                return;
            // Filtering and sorting run on the delivering thread, so the main queue only takes
            // over the finished list.
            auto offered = offeredReportTemplates(change.values);
            main->async([weak, offered = std::move(offered)]() mutable {
                if (auto self = weak.lock())
                    self->didUpdate(std::move(offered));
            });
        },
        [weak, main = mainQueue_](DataStorageUpdateToken token) {
            // The shared_ptr lets the closure be copied even if the token cannot be. The token is
            // stored on the main queue, like the other state.
            main->async([weak, token = std::make_shared<DataStorageUpdateToken>(std::move(token))] {
                if (auto self = weak.lock())
                    self->token_ = std::move(*token);
            });
        });
}

// Replaces the whole list and then repeats the last search, so an update does not undo what the
// user typed.
void ReportTemplatesPresenter::didUpdate(std::vector<ReportTemplate> templates)
{
    templates_ = std::move(templates);
    if (selected_) {
        auto found = std::find_if(templates_.begin(), templates_.end(),
                                  [&](const ReportTemplate& item) { return sameTemplate(item, *selected_); });
        // The selection is swapped for the delivered copy, which may carry a new name, and is
        // cleared when the template is no longer offered.
        selected_ = found == templates_.end() ? std::nullopt : std::optional(*found);
    }
    filter(filterText_);
}

void ReportTemplatesPresenter::filter(const std::string& text)
{
    filterText_ = text;
    // Filtering starts from the full list each time, so shortening the search text brings rows
    // back.
    filtered_ = filteredByName(templates_, text);
    show();
}

void ReportTemplatesPresenter::show()
{
    auto shown = view.lock();
    if (!shown)
        return;
    std::vector<ReportChoiceRow> rows;
    rows.reserve(filtered_.size());
    std::optional<std::size_t> marked;
    for (std::size_t i = 0; i < filtered_.size(); ++i) {
        rows.push_back({filtered_[i].name, std::nullopt, ReportObjectImage::none});
        // Row i is filtered_[i], so the mark is an index into the filtered list. It stays empty
        // when the search hides the selected template.
        if (!marked && selected_ && sameTemplate(filtered_[i], *selected_))
            marked = i;
    }
    shown->show(rows, marked, texts_.text("NO_TEMPLATES"));
}

void ReportTemplatesPresenter::didSelect(std::optional<std::size_t> index)
{
    // The index counts shown rows: if the search leaves templates 4 and 9 of the full list, index
    // 1 means template 9. An index past the end reports nothing, but the choice still closes.
    if (index && *index < filtered_.size())
        if (auto out = output_.lock())
            out->didSelect(filtered_[*index]);
    router_->close();
}

ReportObjectInteractor::ReportObjectInteractor(ReportObjectsDependencies dependencies)
    : dependencies_(std::move(dependencies))
{
}

// Works in three hops: the monitored ids are read here, the store is asked on its own queue which
// bound objects it holds, and the main queue then starts following the source. Call it on the main
// queue, where generation_ and deliver_ are used.
void ReportObjectInteractor::loadObjects(const ReportTemplate& reportTemplate,
                                         std::function<void(std::vector<ReportObjectModel>)> deliver)
{
    deliver_ = std::move(deliver);
    const ItemTypes type = reportTemplate.type;
    // A kind that has no reports ends the previous load and never calls `deliver`. Raising the
    // generation also drops results of that load still on their way.
    if (!isReportKind(type)) {
        ++generation_;
        token_ = {};
        subscription_.reset();
        return;
    }
    std::vector<std::int64_t> monitored;
    // Without a fleet or a snapshot the list stays empty, as it does for the two geofence kinds.
    // An empty list rules out the fleet as source below, so followFleet is not reached with a null
    // fleet.
    if (const auto snapshot = dependencies_.fleet ? dependencies_.fleet->snapshot() : nullptr) {
        if (type == ItemTypes::unit)
            monitored = snapshot->monitoredUnitIds();
        else if (type == ItemTypes::unitGroup)
            monitored = snapshot->monitoredGroupIds();
    }
    // If this load takes 1 and another takes 2 before the store answers, the answer carrying 1 no
    // longer matches and is ignored.
    const std::uint64_t generation = ++generation_;
    // Whether a bound object is stored, read on the store's queue; the answer picks the source.
    dependencies_.storage->performOnIOQueue([weak = weak_from_this(), main = dependencies_.mainQueue, reportTemplate,
                                             monitored = std::move(monitored), generation](auto storage) {
        if (!storage)
            return;
        const auto bound = storage->getReportObjectIds(reportTemplate.resourceId, reportTemplate.id);
        // One stored object is enough, and the search stops at the first one found. For unit
        // groups the switch gives false for each id, so the check after it decides.
        const bool anyStored = std::any_of(bound.begin(), bound.end(),
                                           [&](std::int64_t id) {
                                               switch (reportTemplate.type) {
                                               case ItemTypes::unit:
                                                   return storage->getUnitSync(id).has_value();
                                               case ItemTypes::geofence:
                                                   return storage->getGeofenceSync(id).has_value();
                                               case ItemTypes::geofenceGroup:
                                                   return storage->getGeofenceGroupSync(id).has_value();
                                               default:
                                                   return false;
                                               }
                                           }) ||
                               (reportTemplate.type == ItemTypes::unitGroup && [&] {
                                   // The groups are read once and matched against the bound ids,
                                   // instead of being read again for each id.
                                   const auto groups = storage->getGroupsSync();
                                   return std::any_of(groups.begin(), groups.end(), [&](const Group& group) {
                                       return std::find(bound.begin(), bound.end(), group.id) != bound.end();
                                   });
                               }());
        auto ids = offeredReportObjectIds(bound, anyStored, monitored);
        // This is the same condition under which offeredReportObjectIds returns the monitored ids.
        // In that case `ids` goes unused, because followFleet takes its rows from the snapshot.
        const bool fromFleet = !anyStored && !monitored.empty();
        main->async([weak, type = reportTemplate.type, ids = std::move(ids), fromFleet, generation]() mutable {
            auto self = weak.lock();
            if (!self || self->generation_ != generation)
                return;
            if (fromFleet)
                self->followFleet(type);
            else
                self->observe(type, std::move(ids));
        });
    });
}

void ReportObjectInteractor::setActive(bool active)
{
    // Only a fleet subscription can be paused. Before one exists, or while the store is the
    // source, this does nothing.
    if (!subscription_)
        return;
    if (active)
        subscription_.resume();
    else
        subscription_.pause();
}

// May be called from the store's thread: it touches no state itself and leaves the checks of
// generation_ and deliver_ to the main queue.
void ReportObjectInteractor::deliverFromStore(std::vector<ReportObjectModel> models, std::uint64_t generation)
{
    dependencies_.mainQueue->async([weak = weak_from_this(), models = std::move(models), generation]() mutable {
        auto self = weak.lock();
        if (self && self->generation_ == generation && self->deliver_)
            self->deliver_(std::move(models));
    });
}

void ReportObjectInteractor::followFleet(ItemTypes type)
{
    // The generation was already raised by loadObjects, so it is read here and not raised again.
    const std::uint64_t generation = generation_;
    // The snapshot keeps its units in the one name order already: rows are made in its order.
    auto build = [weak = weak_from_this(), type, generation, icons = dependencies_.icons,
                  work = dependencies_.workQueue,
                  main = dependencies_.mainQueue](const std::shared_ptr<const FleetSnapshot>& snapshot) {
        work->async([weak, type, generation, icons, main, snapshot] {
            // The addresses are asked for again at each build, so rows follow a changed session.
            // The `icons` function therefore has to work on the work queue as well as on the main
            // queue, where observe calls it.
            const ReportIconAddresses at = icons ? icons() : ReportIconAddresses{};
            auto models = type == ItemTypes::unit ? reportObjectModels(snapshot->units(), at)
                                                  : reportObjectModels(snapshot->groups(), at);
            main->async([weak, models = std::move(models), generation]() mutable {
                auto self = weak.lock();
                if (self && self->generation_ == generation && self->deliver_)
                    self->deliver_(std::move(models));
            });
        });
    };
    // Only one source is followed at a time, so the store's token is let go before the fleet is
    // subscribed to.
    token_ = {};
    subscription_ = dependencies_.fleet->subscribe(
        [build, type](const std::shared_ptr<const FleetSnapshot>& snapshot, const FleetChange& change) {
            // Rows are rebuilt only for changes that can show in them: order, name, icon or load
            // state. Groups also watch unitIds, because a group's model carries the ids of its
            // units.
            const bool touched = type == ItemTypes::unit
                                     ? (change.unitsReordered || change.unitKeys.contains(Unit::Observed::name) ||
                                        change.unitKeys.contains(Unit::Observed::imageInfo) || change.loadChanged)
                                     : (change.groupsReordered || change.groupKeys.contains(Group::Observed::name) ||
                                        change.groupKeys.contains(Group::Observed::imageInfo) ||
                                        change.groupKeys.contains(Group::Observed::unitIds) || change.loadChanged);
            if (touched)
                build(snapshot);
        });
    // The first list comes from the current snapshot, without waiting for a change that touches
    // the rows.
    build(subscription_.snapshot());
}

// Follows the store for one kind. No `ids` means every stored item of it, while a list limits the
// observation to those items.
void ReportObjectInteractor::observe(ItemTypes type, std::optional<std::vector<std::int64_t>> ids)
{
    subscription_.reset();
    token_ = {};
    const std::uint64_t generation = generation_;
    // The addresses are read once, on the main queue, and stay the same for all deliveries of this
    // observation.
    const ReportIconAddresses icons = dependencies_.icons ? dependencies_.icons() : ReportIconAddresses{};
    std::weak_ptr<ReportObjectInteractor> weak = weak_from_this();
    auto tokens = [weak, generation, main = dependencies_.mainQueue](DataStorageUpdateToken token) {
        main->async([weak, generation, token = std::make_shared<DataStorageUpdateToken>(std::move(token))] {
            auto self = weak.lock();
            // A token arriving after a newer load must not replace that load's token, so it is
            // kept only when the generation still matches.
            if (self && self->generation_ == generation)
                self->token_ = std::move(*token);
        });
    };
    // Makes a store callback out of a conversion for one item type, so geofences and geofence
    // groups share the error check, sorting and hand-over. Units and groups use deliverAll, which
    // makes its rows already sorted.
    auto changes = [weak, generation, icons](auto convert) {
        return [weak, generation, icons, convert](const auto& change) {
            using Change = std::decay_t<decltype(change)>;
            if (change.kind == Change::Kind::error)
                return;
            auto self = weak.lock();
            if (!self)
                return;
            std::vector<ReportObjectModel> models;
            models.reserve(change.values.size());
            for (const auto& value : change.values)
                models.push_back(convert(value, icons));
            sortReportObjects(models);
            self->deliverFromStore(std::move(models), generation);
        };
    };
    const auto& storage = dependencies_.storage;
    switch (type) {
    case ItemTypes::unit:
        observeUnitsOnStorageQueue(storage, std::move(ids), std::nullopt, deliverAll(weak, generation, icons), tokens);
        break;
    case ItemTypes::unitGroup:
        observeGroupsOnStorageQueue(storage, std::move(ids), std::nullopt, deliverAll(weak, generation, icons), tokens);
        break;
    case ItemTypes::geofence: {
        auto convert = changes(
            [](const Geofence& geofence, const ReportIconAddresses& at) { return reportObjectModel(geofence, at); });
        if (ids)
            storage->observeGeofences(std::move(*ids), convert, tokens);
        else
            storage->observeGeofences(convert, tokens);
        break;
    }
    case ItemTypes::geofenceGroup: {
        // Every stored group of every resource, when none is bound.
        auto convert =
            changes([](const GeofenceGroup& group, const ReportIconAddresses&) { return reportObjectModel(group); });
        // The group observation needs explicit ids, so without bound ones they are first collected
        // from the resources, on the store's queue.
        storage->performOnIOQueue([ids = std::move(ids), convert, tokens](auto held) mutable {
            if (!held)
                return;
            std::vector<std::int64_t> uniqueIds;
            if (ids) {
                uniqueIds = std::move(*ids);
            } else {
                for (const auto& resource : held->getResourcesSync())
                    for (const auto& group : resource.geofenceGroups)
                        uniqueIds.push_back(group.uniqueId);
            }
            held->observeGeofenceGroups(std::move(uniqueIds), convert, tokens);
        });
        break;
    }
    // loadObjects lets only the four kinds above through, so no other kind is followed.
    default:
        break;
    }
}

ReportObjectPresenter::ReportObjectPresenter(std::shared_ptr<ReportObjectInteractor> interactor,
                                             ReportTemplate reportTemplate, std::optional<ReportObjectModel> selected,
                                             std::weak_ptr<ReportObjectModuleOutput> output,
                                             std::shared_ptr<ReportChoiceRouterInput> router, const Localization& texts)
    : interactor_(std::move(interactor)), template_(std::move(reportTemplate)), selected_(std::move(selected)),
      output_(std::move(output)), router_(std::move(router)), texts_(texts)
{
}

void ReportObjectPresenter::viewDidLoad()
{
    if (auto shown = view.lock())
        shown->setupView(reportObjectTitle(template_.type, texts_).value_or(texts_.text("VISIBLE_OBJECTS")));
    // The presenter owns the interactor, which stores this callback. A strong capture would close
    // a cycle and keep both alive.
    interactor_->loadObjects(template_, [weak = weak_from_this()](std::vector<ReportObjectModel> objects) {
        if (auto self = weak.lock())
            self->didLoad(std::move(objects));
    });
}

void ReportObjectPresenter::viewWillAppear()
{
    interactor_->setActive(true);
}

void ReportObjectPresenter::viewDidDisappear()
{
    interactor_->setActive(false);
}

void ReportObjectPresenter::didLoad(std::vector<ReportObjectModel> objects)
{
    items_ = std::move(objects);
    // The search typed so far still applies to the new list.
    didChangeSearchText(searchText_);
}

// Also called by didLoad with the stored text. Before the first delivery items_ has no value, so
// the text is remembered and the list stays empty.
void ReportObjectPresenter::didChangeSearchText(const std::string& text)
{
    searchText_ = text;
    filtered_ = items_ ? filteredByName(*items_, text) : std::vector<ReportObjectModel>{};
    show();
}

void ReportObjectPresenter::show()
{
    auto shown = view.lock();
    if (!shown)
        return;
    std::vector<ReportChoiceRow> rows;
    rows.reserve(filtered_.size());
    std::optional<std::size_t> marked;
    for (std::size_t i = 0; i < filtered_.size(); ++i) {
        const auto& object = filtered_[i];
        rows.push_back({object.name, object.iconImagePath, object.icon});
        // Keys are compared instead of whole objects, so a new name or icon does not lose the
        // mark.
        if (!marked && selected_ && storeKey(object) == storeKey(*selected_))
            marked = i;
    }
    std::optional<std::string> empty;
    // The empty text waits for the first delivery, so a list still loading is not announced as
    // having no objects.
    if (items_)
        if (const auto key = emptyReportObjectsKey(template_.type); !key.empty())
            empty = texts_.text(key);
    shown->show(rows, marked, empty);
}

void ReportObjectPresenter::didSelect(std::optional<std::size_t> index)
{
    // Guards against an index outside the filtered list. The output is told before the router
    // closes the choice.
    if (index && *index < filtered_.size())
        if (auto out = output_.lock())
            out->didSelect(filtered_[*index]);
    router_->close();
}

} // namespace fleet
