/*
 * Runs a report through exec, export, cleanup and saving, and brings templates, report objects and
 * their later changes to the output. Each step is an asynchronous callback that holds the
 * interactor weakly and comes back on the main queue, so the results of an interactor that is gone
 * are dropped. Two generation counters, one for the binding and one for the object, mark the
 * current observation and shut out late callbacks of a replaced one. The interactor must be owned
 * by a shared_ptr, since without one weak_from_this is empty and the callbacks do nothing.
 */
#include "Reports/ReportsInteractor.hpp"

#include "Network/ActionFactory.hpp"
#include "Network/Actions.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Reports/ReportFileStore.hpp"
#include "Storage/DataStorage.hpp"

#include <spdlog/spdlog.h>

namespace fleet {

// The key by which storage is asked for an object. A geofence's or geofence group's id holds only
// within its resource, so its uniqueId is preferred: id 3 with uniqueId 9003 gives 9003, and id 3
// without one gives 3. A unit or unit group is looked up by its id even if uniqueId is set.
std::int64_t storeKey(const ReportObjectModel& object)
{
    if (object.type == ItemTypes::geofence || object.type == ItemTypes::geofenceGroup)
        return object.uniqueId.value_or(object.id);
    return object.id;
}

ReportsInteractor::ReportsInteractor(ReportsInteractorDependencies dependencies)
    : dependencies_(std::move(dependencies))
{
}

// The weak pointer is locked when the step runs, not when it is queued. The interactor therefore
// stays alive for the whole step, and a step that outlives it is dropped along with any completion
// captured in it.
void ReportsInteractor::onMain(std::function<void(ReportsInteractor&)> step)
{
    dependencies_.mainQueue->async([weak = weak_from_this(), step = std::move(step)] {
        if (auto self = weak.lock())
            step(*self);
    });
}

// Starts the chain that goes on in didExec and didExport. The request is copied into each callback
// because later steps still need its orientation and file name.
void ReportsInteractor::executeReport(ReportRunRequest request)
{
    // Without a language function the list is empty, which reportLanguage turns into "en".
    const auto languages =
        dependencies_.preferredLanguages ? dependencies_.preferredLanguages() : std::vector<std::string>{};
    auto params = reportRun::execParams(request, reportRun::reportLanguage(languages));
    auto action = dependencies_.actions->makeAction(
        reportRun::execService, std::move(params),
        [weak = weak_from_this(), request](const NetworkResult& result) {
            // The reply is judged here in the network callback, as `result` is only a reference;
            // the outcome alone travels to the main queue.
            auto outcome = reportRun::analyseExec(result);
            auto self = weak.lock();
            if (!self)
                return;
            self->onMain([request, outcome = std::move(outcome)](ReportsInteractor& interactor) {
                interactor.didExec(request, outcome);
            });
        },
        reportRun::execTimeout);
    action->execute();
}

void ReportsInteractor::didExec(const ReportRunRequest& request, const Result<bool, ReportFailure>& outcome)
{
    if (!outcome.isSuccess())
        return fail(outcome.error()); // nothing to clean up: the server kept no result
    // The value of a successful exec is the map layer flag, handed on as attachMap.
    auto action = dependencies_.actions->makeAction(
        reportRun::exportService, reportRun::exportParams(request.orientation, outcome.value()),
        [weak = weak_from_this(), request](const NetworkResult& result) {
            auto self = weak.lock();
            if (!self)
                return;
            auto outcome = reportRun::analyseExport(result);
            // The step is mutable so that the outcome, which may hold a whole PDF, can be moved
            // into didExport; from a const capture std::move would copy it.
            self->onMain([request, outcome = std::move(outcome)](ReportsInteractor& interactor) mutable {
                interactor.didExport(request, std::move(outcome));
            });
        },
        reportRun::exportTimeout);
    action->execute();
}

void ReportsInteractor::didExport(const ReportRunRequest& request, Result<std::string, ReportFailure> outcome)
{
    // Whatever the export brought, the server's result is freed.
    cleanup();
    if (!outcome.isSuccess())
        return fail(outcome.error());
    // Shared, so that copying the queued block copies a pointer and not the PDF.
    auto body = std::make_shared<std::string>(std::move(outcome.value()));
    // The block captures all that saving needs and does not lock the interactor, so the file is
    // written even when the interactor is gone by then; only the message to the output is lost.
    dependencies_.fileQueue->async([weak = weak_from_this(), files = dependencies_.files, body, name = request.fileName,
                                    main = dependencies_.mainQueue] {
        auto saved = files->save(name, *body);
        main->async([weak, saved = std::move(saved)] {
            auto self = weak.lock();
            if (!self)
                return;
            // An empty result of save is the one source of ReportWriteFailure here.
            if (!saved)
                return self->fail(ReportWriteFailure{});
            if (auto out = self->output.lock())
                out->didExportReport(*saved);
        });
    });
}

void ReportsInteractor::cleanup()
{
    // The completion is empty: the run neither waits for the cleanup nor learns how it ended.
    dependencies_.actions->makeAction(reportRun::cleanupService, Json::object(), {}, reportRun::exportTimeout)
        ->execute();
}

void ReportsInteractor::fail(const ReportFailure& failure)
{
    // The output is held weakly too, so a failure with nobody left to hear it is dropped.
    if (auto out = output.lock())
        out->didFailToBuildReport(failure);
}

void ReportsInteractor::loadReportTemplates()
{
    dependencies_.storage->performOnIOQueue([weak = weak_from_this()](auto storage) {
        auto self = weak.lock();
        if (!self || !storage)
            return;
        // Filtering and sorting happen here on the IO queue, which leaves the main queue only the
        // delivery.
        auto templates = offeredReportTemplates(storage->getReportTemplatesSync());
        self->onMain([templates = std::move(templates)](ReportsInteractor& interactor) mutable {
            if (auto out = interactor.output.lock())
                out->didLoadReportTemplates(std::move(templates));
        });
    });
}

void ReportsInteractor::reportTemplate(ReportObjectModel object,
                                       std::function<void(std::optional<ReportTemplate>)> completion)
{
    dependencies_.storage->performOnIOQueue([weak = weak_from_this(), object = std::move(object),
                                             completion = std::move(completion)](auto storage) mutable {
        auto self = weak.lock();
        // On this path the completion is not called at all; a template that was looked for and not
        // found arrives as an empty optional instead.
        if (!self || !storage)
            return;
        auto found = reportTemplateFor(
            storeKey(object), object.type, storage->getReportTemplateBindingsSync(), storage->getGroupsSync(),
            [&](std::int64_t resourceId, std::int64_t id) { return storage->getReportTemplateSync(resourceId, id); });
        // Goes through onMain, so the completion runs on the main queue and only while the
        // interactor lives.
        self->onMain(
            [found = std::move(found), completion = std::move(completion)](ReportsInteractor&) { completion(found); });
    });
}

void ReportsInteractor::boundObject(ReportTemplate reportTemplate, std::optional<ReportObjectModel> chosen,
                                    std::function<void(std::optional<ReportObjectModel>)> completion)
{
    // Monitored items and icon addresses are read on the caller's thread, before the hop, and
    // travel as copies. Either function may be unset, and a default value then stands in.
    const MonitoredItems monitored = dependencies_.monitored ? dependencies_.monitored() : MonitoredItems{};
    const ReportIconAddresses icons = dependencies_.icons ? dependencies_.icons() : ReportIconAddresses{};
    dependencies_.storage->performOnIOQueue([weak = weak_from_this(), reportTemplate = std::move(reportTemplate),
                                             chosen = std::move(chosen), completion = std::move(completion), monitored,
                                             icons](auto storage) mutable {
        auto self = weak.lock();
        if (!self || !storage)
            return;
        std::optional<ReportObjectModel> model;
        // Without a chosen object the key is 0 and the kind is empty; the empty kind is what tells
        // this from a choice.
        const std::int64_t key = chosen ? storeKey(*chosen) : 0;
        const std::optional<ItemTypes> kind = chosen ? std::optional(chosen->type) : std::nullopt;
        if (auto item = storage->getBoundItem(reportTemplate.resourceId, reportTemplate.id, key, kind, monitored))
            model = reportObjectModel(*item, icons);
        // An item that was not found still completes, with an empty model, and bindingChanged
        // relies on that to fall back to the list.
        self->onMain(
            [model = std::move(model), completion = std::move(completion)](ReportsInteractor&) { completion(model); });
    });
}

void ReportsInteractor::observeBinding(const ReportTemplate& reportTemplate, const ReportObjectModel& object)
{
    // Kept for bindingChanged, which passes it to boundObject as the chosen object.
    observed_ = object;
    // Raising the number makes the callbacks of the earlier observation stale: if that one had 4,
    // this one has 5, and a late change carrying 4 is ignored in bindingChanged.
    const std::uint64_t generation = ++bindingGeneration_;
    bindingToken_ = {};
    const auto resourceId = reportTemplate.resourceId;
    const auto templateId = reportTemplate.id;
    dependencies_.storage->observeReportTemplateBinding(
        resourceId, templateId,
        [weak = weak_from_this(), resourceId, templateId, generation](const ItemChange<ReportTemplateBinding>& change) {
            // The first value only reports the binding as it stands. Passing it on would restore
            // the selection each time an observation starts.
            if (change.kind == ItemChange<ReportTemplateBinding>::Kind::initial)
                return;
            auto self = weak.lock();
            if (!self)
                return;
            self->onMain([resourceId, templateId, generation](ReportsInteractor& interactor) {
                interactor.bindingChanged(resourceId, templateId, generation);
            });
        },
        [weak = weak_from_this(), generation](DataStorageUpdateToken token) {
            auto self = weak.lock();
            if (!self)
                return;
            // std::function needs a copyable step, so the token travels in a shared_ptr, which
            // also lets this non-mutable lambda move it out.
            self->onMain([generation, token = std::make_shared<DataStorageUpdateToken>(std::move(token))](
                             ReportsInteractor& interactor) {
                // A token that arrives after a newer observation has begun must not replace that
                // one's token; it goes away with the step.
                if (interactor.bindingGeneration_ == generation)
                    interactor.bindingToken_ = std::move(*token);
            });
        });
}

void ReportsInteractor::bindingChanged(std::int64_t resourceId, std::int64_t templateId, std::uint64_t generation)
{
    // Compared on the main queue, after the hop, so a change queued before a newer observeBinding
    // call is caught as well.
    if (generation != bindingGeneration_)
        return;
    // A binding that changed, went away or failed to read: the template is chosen again with
    // the object its binding offers now, or the list is read again when that cannot be.
    auto stored = dependencies_.storage->getReportTemplateSync(resourceId, templateId);
    // With the template itself gone there is nothing to select again, so the output gets a fresh
    // list.
    if (!stored)
        return loadReportTemplates();
    boundObject(*stored, observed_,
                [weak = weak_from_this(), stored = *stored](std::optional<ReportObjectModel> model) {
                    auto self = weak.lock();
                    if (!self)
                        return;
                    // The template is still stored but no object could be found for it, which ends
                    // in the same fallback.
                    if (!model)
                        return self->loadReportTemplates();
                    if (auto out = self->output.lock())
                        out->didRestoreSelection(stored, *model);
                });
}

void ReportsInteractor::observeReportObject(const ReportObjectModel& object)
{
    if (!isReportKind(object.type))
        return; // the observation running stays
    // A counter separate from the binding's, so replacing one observation leaves the other
    // running.
    const std::uint64_t generation = ++itemGeneration_;
    itemToken_ = {};
    // Read once per observation: later changes are converted with these same addresses.
    const ReportIconAddresses icons = dependencies_.icons ? dependencies_.icons() : ReportIconAddresses{};
    // One token callback serves all four kinds below, with the same guard as for the binding's
    // token.
    auto tokens = [weak = weak_from_this(), generation](DataStorageUpdateToken token) {
        auto self = weak.lock();
        if (!self)
            return;
        self->onMain(
            [generation, token = std::make_shared<DataStorageUpdateToken>(std::move(token))](ReportsInteractor& i) {
                if (i.itemGeneration_ == generation)
                    i.itemToken_ = std::move(*token);
            });
    };
    // The model is made before the hop and the generation compared after it, so a model of the
    // previous object that was still queued does not reach the output.
    auto deliver = [weak = weak_from_this(), generation](ReportObjectModel model) {
        auto self = weak.lock();
        if (!self)
            return;
        self->onMain([generation, model = std::move(model)](ReportsInteractor& interactor) {
            if (interactor.itemGeneration_ != generation)
                return;
            if (auto out = interactor.output.lock())
                out->didUpdateReportObject(model);
        });
    };
    // Initial values and changes alike; errors and deletions leave the object as it was.
    auto changes = [deliver, icons](auto convert) {
        // Generic over the change type, since each kind below delivers its own; `convert` turns
        // the stored value into the common model.
        return [deliver, icons, convert](const auto& change) {
            using Kind = typename std::decay_t<decltype(change)>::Kind;
            // The value is tested besides the kind, so an event that carries no item delivers
            // nothing and is not dereferenced.
            if ((change.kind == Kind::initial || change.kind == Kind::change) && change.value)
                deliver(convert(*change.value, icons));
        };
    };
    auto& storage = *dependencies_.storage;
    const std::int64_t key = storeKey(object);
    // The cases differ only in the storage call, the observed fields and the conversion; delivery
    // and token handling are shared.
    switch (object.type) {
    case ItemTypes::unit:
        storage.observeUnitObject(
            key, {Unit::Observed::name, Unit::Observed::imageInfo},
            changes([](const Unit& unit, const ReportIconAddresses& at) { return reportObjectModel(unit, at); }),
            tokens);
        break;
    case ItemTypes::unitGroup:
        storage.observeGroupObject(
            key, {Group::Observed::name, Group::Observed::imageInfo},
            changes([](const Group& group, const ReportIconAddresses& at) { return reportObjectModel(group, at); }),
            tokens);
        break;
    case ItemTypes::geofence:
        // Only the name is asked for here and for geofence groups, while units and unit groups
        // also ask for imageInfo.
        storage.observeGeofence(key, {Geofence::Observed::name},
                                changes([](const Geofence& geofence, const ReportIconAddresses& at) {
                                    return reportObjectModel(geofence, at);
                                }),
                                tokens);
        break;
    case ItemTypes::geofenceGroup:
        // The icon addresses are ignored because the model of a geofence group is made without
        // them.
        storage.observeGeofenceGroup(
            key, {GeofenceGroup::Observed::name},
            changes([](const GeofenceGroup& group, const ReportIconAddresses&) { return reportObjectModel(group); }),
            tokens);
        break;
    default:
        break;
    }
}

} // namespace fleet
