/*
 * Builds the list of units with cameras and drives the screen that shows it. A load passes through
 * loadCandidates, askTemplates, askSettings and finish, carrying one shared Load record; two
 * batches of calls fill its slots by index, and the batch completions hop to the main queue before
 * the next stage reads them. Each load takes a new generation number, and a load whose number is
 * no longer the latest is dropped. The presenter turns the resulting units into rows, remembers
 * the unit opened, and keeps at most one unit live at a time, released when the list returns or is
 * left.
 */
#include "Video/VideoUnitsList.hpp"

#include "Commands/CommandFacade.hpp"
#include "Monitoring/MonitoringManager.hpp"
#include "Monitoring/MonitoringRequests.hpp"
#include "Network/ActionFactory.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/Localization.hpp"
#include "Platform/TextHelpers.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/StoredItemQueries.hpp"
#include "Video/VideoSettingsReplies.hpp"
#include "Video/VideoUnitsSelection.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace fleet {

std::vector<std::int64_t> VideoUnit::enabledChannels() const
{
    return enabledVideoChannels(settings);
}

std::shared_ptr<NetworkRequestAction>
videoSettingsRequest(const ActionFactory& factory, std::int64_t unitId,
                     std::function<void(std::optional<std::vector<VideoSettings::Settings>>)> completion)
{
    return factory.makeAction("unit/get_video_settings", Json{{"itemId", unitId}},
                              [completion = std::move(completion), unitId](const NetworkResult& result) {
                                  auto read = readVideoSettingsReply(result);
                                  // A failed call is not an error for the caller: it is logged and
                                  // arrives as nullopt, from which videoSettingsFor makes default
                                  // settings.
                                  if (!read.isSuccess())
                                      spdlog::debug("no video settings for unit {}", unitId);
                                  if (completion)
                                      completion(read.isSuccess() ? std::optional(read.value()) : std::nullopt);
                              });
}

std::function<void(std::int64_t unitId, bool opened)> keepOpenedUnitLive(std::shared_ptr<const ActionFactory> actions,
                                                                         std::weak_ptr<MonitoringManager> monitoring)
{
    // The returned function owns the action factory but holds the manager weakly, so a call made
    // after the manager is gone sends nothing.
    return [actions = std::move(actions), monitoring = std::move(monitoring)](std::int64_t unitId, bool opened) {
        auto manager = monitoring.lock();
        if (!manager)
            return;
        const auto mode = opened ? UpdateDataFlagsRequestMode::add : UpdateDataFlagsRequestMode::redefine;
        std::vector<std::shared_ptr<NetworkRequestAction>> calls{
            manager->updateDataFlags(UpdateDataFlagsRequestInfo::col({unitId}), mode,
                                     opened ? openedVideoUnitFlags : listedUnitFlags, std::nullopt, {}),
            opened ? updateUnits(*actions, {unitId}) : updateUnitsRemoving(*actions, {unitId})};
        actions->makeBatchAction(std::move(calls), BatchRequest::BatchRequestFlag::executeAll, {})->execute();
    };
}

// One load: the candidates in list order, then what each stage learnt of them.
struct VideoUnitsListInteractor::Load {
    // Compared with the interactor's generation_ after each wait; a difference means that a newer
    // load has begun.
    std::uint64_t generation = 0;
    // Tells finish that the list is narrowed by a search and must not replace the full one.
    bool withTerm = false;
    std::vector<FleetUnit> candidates;
    // Written by the batches' completions, one after the other on the performer's queue, and
    // read on the main queue only after the batch completed.
    std::vector<char> hasVideoCommand;
    // The candidates whose flag is set, in the same order; settings[i] belongs to withCommand[i],
    // not to candidates[i].
    std::vector<FleetUnit> withCommand;
    std::vector<std::optional<std::vector<VideoSettings::Settings>>> settings;
    // The first template call that failed.
    std::optional<NetworkServiceError> failure;
    UnitsCompletion completion;
    FailureCompletion failed;
};

std::shared_ptr<VideoUnitsListInteractor> VideoUnitsListInteractor::make(VideoUnitsListDependencies dependencies)
{
    return std::make_shared<VideoUnitsListInteractor>(std::move(dependencies));
}

VideoUnitsListInteractor::VideoUnitsListInteractor(VideoUnitsListDependencies dependencies)
    : dependencies_(std::move(dependencies))
{
}

void VideoUnitsListInteractor::loadUnits(UnitsCompletion completion, FailureCompletion failed)
{
    // The number is taken before the search starts, so the order of the calls decides, not the
    // order in which searches end. If loads 1 and 2 are started and search 1 ends last,
    // loadCandidates sees 1 against 2 and stops.
    const auto generation = ++generation_;
    auto weak = weak_from_this();
    // The search wrote its units to the store before it ended; the fleet hears of that write on
    // the store's result thread and publishes on the main queue, so a hop through both reads the
    // fleet with the search's units in it.
    auto proceed = [weak, generation, completion = std::move(completion), failed = std::move(failed),
                    main = dependencies_.mainQueue]() mutable {
        DataStorage::resultThread()->async([weak, generation, main, completion = std::move(completion),
                                            failed = std::move(failed)]() mutable {
            main->async([weak, generation, completion = std::move(completion), failed = std::move(failed)]() mutable {
                if (auto self = weak.lock())
                    self->loadCandidates(generation, std::move(completion), std::move(failed));
            });
        });
    };
    // Without a search, proceed still takes both queue hops, so loadUnits returns before the
    // candidates are gathered.
    if (dependencies_.searchVideoUnits)
        dependencies_.searchVideoUnits(std::move(proceed));
    else
        proceed();
}

void VideoUnitsListInteractor::loadCandidates(std::uint64_t generation, UnitsCompletion completion,
                                              FailureCompletion failed)
{
    // An overtaken load ends silently: neither its completion nor its failure callback runs.
    if (generation != generation_)
        return;
    auto load = std::make_shared<Load>();
    load->generation = generation;
    load->completion = std::move(completion);
    load->failed = std::move(failed);
    // The term is read here, after the search ended, so text typed while the search was running
    // already narrows this load.
    load->withTerm = currentTerm_ && !currentTerm_->empty();
    const NameSearchTerm term(currentTerm_.value_or(""));
    // The fleet's name order is the list's.
    for (const auto& unit : dependencies_.fleet->snapshot()->units())
        if (isVideoCandidate(*unit) && (term.isEmpty() || term.matches(unit->name)))
            load->candidates.push_back(unit);
    askTemplates(std::move(load));
}

void VideoUnitsListInteractor::askTemplates(std::shared_ptr<Load> load)
{
    // With no candidates hasVideoCommand stays empty, so askSettings finds nothing to keep and
    // finish still delivers an empty list. The caller gets its answer without any batch being
    // sent.
    if (load->candidates.empty()) {
        askSettings(std::move(load));
        return;
    }
    const auto languages =
        dependencies_.preferredLanguages ? dependencies_.preferredLanguages() : std::vector<std::string>{};
    const auto lang = commandLanguage(languages);
    // The slots are sized before any call is sent, so a completion writes only its own element and
    // the vector never grows under it. A slot left at 0 drops its unit from the list.
    load->hasVideoCommand.assign(load->candidates.size(), 0);
    std::vector<std::shared_ptr<NetworkRequestAction>> calls;
    for (std::size_t i = 0; i < load->candidates.size(); ++i)
        calls.push_back(hardwareCommandsRequest(
            *dependencies_.actions, 0, load->candidates[i]->id, true, lang,
            [load, i](const Result<std::vector<CommandTemplateModel>, NetworkServiceError>& read) {
                // A failed call leaves its unit's slot at 0 and the other units go on; only the
                // first error is kept for finish to report.
                if (const auto* templates = read.valueIf())
                    load->hasVideoCommand[i] = hasVideoCommand(*templates);
                else if (!load->failure)
                    load->failure = read.error();
            },
            dependencies_.storage));
    dependencies_.actions
        ->makeBatchAction(std::move(calls), BatchRequest::BatchRequestFlag::executeAll,
                          [weak = weak_from_this(), load, main = dependencies_.mainQueue](const auto&) {
                              // The state behind askSettings belongs to the main queue. The load
                              // is held by the closures, while the interactor may be gone by then,
                              // and the load ends there.
                              main->async([weak, load] {
                                  if (auto self = weak.lock())
                                      self->askSettings(load);
                              });
                          })
        ->execute();
}

void VideoUnitsListInteractor::askSettings(std::shared_ptr<Load> load)
{
    // Checked before the second batch is built, so an overtaken load costs no further calls.
    if (load->generation != generation_)
        return;
    // Flags 1, 0, 1 for units A, B, C leave A and C in withCommand, at indexes 0 and 1.
    for (std::size_t i = 0; i < load->hasVideoCommand.size(); ++i)
        if (load->hasVideoCommand[i])
            load->withCommand.push_back(load->candidates[i]);
    if (load->withCommand.empty()) {
        finish(std::move(load));
        return;
    }
    // Each slot starts as nullopt, the same value a failed call delivers, so finish treats both
    // alike.
    load->settings.assign(load->withCommand.size(), std::nullopt);
    std::vector<std::shared_ptr<NetworkRequestAction>> calls;
    for (std::size_t i = 0; i < load->withCommand.size(); ++i)
        calls.push_back(videoSettingsRequest(*dependencies_.actions, load->withCommand[i]->id,
                                             [load, i](std::optional<std::vector<VideoSettings::Settings>> settings) {
                                                 load->settings[i] = std::move(settings);
                                             }));
    dependencies_.actions
        ->makeBatchAction(std::move(calls), BatchRequest::BatchRequestFlag::executeAll,
                          [weak = weak_from_this(), load, main = dependencies_.mainQueue](const auto&) {
                              main->async([weak, load] {
                                  if (auto self = weak.lock())
                                      self->finish(load);
                              });
                          })
        ->execute();
}

void VideoUnitsListInteractor::finish(std::shared_ptr<Load> load)
{
    // A newer load began meanwhile: its list is the one to show.
    if (load->generation != generation_)
        return;
    std::vector<VideoUnit> units;
    for (std::size_t i = 0; i < load->withCommand.size(); ++i) {
        const auto& unit = load->withCommand[i];
        // The settings go into the VideoUnit beside the shared unit, which is not changed.
        VideoUnit listed{unit, videoSettingsFor(*unit, load->settings[i], *dependencies_.texts)};
        // Judged by the settings just built, not by those the unit itself may carry.
        if (isListableVideoUnit(*unit, listed.settings))
            units.push_back(std::move(listed));
    }
    // A narrowed list is not stored: later searches filter allUnitsWithVideo_, and units outside
    // the old term could not be found again.
    if (!load->withTerm)
        allUnitsWithVideo_ = units;
    // Failure comes before completion because the presenter's show reads the text its failure
    // callback stored. Both run when some template calls failed and others succeeded, so a partial
    // list is still delivered.
    if (load->failure && load->failed)
        load->failed(*load->failure);
    if (load->completion)
        load->completion(std::move(units));
}

std::vector<VideoUnit> VideoUnitsListInteractor::filteredUnits(const std::vector<VideoUnit>& units,
                                                               const std::string& term)
{
    // Stored even when empty, which clears the term for a load that has yet to gather its
    // candidates.
    currentTerm_ = term;
    const NameSearchTerm search(term);
    if (search.isEmpty())
        return units;
    std::vector<VideoUnit> found;
    for (const auto& unit : units)
        if (search.matches(unit.unit->name))
            found.push_back(unit);
    return found;
}

void VideoUnitsListInteractor::reloadVideoSettings(FleetUnit unit, std::function<void(const VideoSettings&)> done)
{
    // Copied first, because the call below moves the unit into its closure and the order in which
    // arguments are evaluated is not fixed.
    const auto unitId = unit->id;
    videoSettingsRequest(
        *dependencies_.actions, unitId,
        [weak = weak_from_this(), unit = std::move(unit), done = std::move(done),
         main = dependencies_.mainQueue](std::optional<std::vector<VideoSettings::Settings>> settings) mutable {
            main->async([weak, unit = std::move(unit), settings = std::move(settings), done = std::move(done)] {
                auto self = weak.lock();
                if (!self)
                    return;
                const auto read = videoSettingsFor(*unit, settings, *self->dependencies_.texts);
                // A unit absent from the full list changes nothing here, yet `done` still gets the
                // settings.
                for (auto& listed : self->allUnitsWithVideo_)
                    if (listed.unit->id == unit->id)
                        listed.settings = read;
                if (done)
                    done(read);
            });
        })
        ->execute();
}

FleetSubscription VideoUnitsListInteractor::observeMonitoredLists(std::function<void()> changed)
{
    return dependencies_.fleet->subscribe(
        [changed = std::move(changed)](const std::shared_ptr<const FleetSnapshot>&, const FleetChange& change) {
            if (change.monitoredListsChanged && changed)
                changed();
        });
}

bool VideoUnitsListInteractor::isMonitored(std::int64_t unitId) const
{
    const auto& monitored = dependencies_.fleet->snapshot()->monitoredUnitIds();
    // Binary search needs the monitored ids in ascending order.
    return std::binary_search(monitored.begin(), monitored.end(), unitId);
}

void VideoUnitsListInteractor::subscribe(std::int64_t unitId)
{
    if (dependencies_.keepLive)
        dependencies_.keepLive(unitId, true);
}

void VideoUnitsListInteractor::unsubscribe(std::int64_t unitId)
{
    if (dependencies_.keepLive)
        dependencies_.keepLive(unitId, false);
}

VideoUnitsListPresenter::VideoUnitsListPresenter(std::shared_ptr<VideoUnitsListInteractor> interactor,
                                                 std::shared_ptr<VideoUnitsListRouterInput> router,
                                                 VideoUnitsListPresenterDependencies dependencies)
    : interactor_(std::move(interactor)), router_(std::move(router)), dependencies_(std::move(dependencies))
{
}

VideoUnitsListPresenter::~VideoUnitsListPresenter()
{
    // The members still exist while the destructor's body runs, so the interactor can send the
    // last release.
    releaseKept();
}

void VideoUnitsListPresenter::keepLive(std::int64_t unitId)
{
    // With unit 5 kept, keepLive(7) releases 5 first, while keepLive(5) just subscribes again.
    // That repeat is what restores the flags after the monitored lists change.
    if (kept_ && *kept_ != unitId)
        releaseKept();
    interactor_->subscribe(unitId);
    kept_ = unitId;
}

void VideoUnitsListPresenter::releaseKept()
{
    if (!kept_)
        return;
    // A unit that became monitored meanwhile is left alone, since unsubscribing would redefine its
    // flags to the list's smaller set.
    if (!interactor_->isMonitored(*kept_))
        interactor_->unsubscribe(*kept_);
    // Forgotten in either case, so a second call sends nothing.
    kept_.reset();
}

void VideoUnitsListPresenter::viewIsReady()
{
    if (auto current = view.lock())
        current->setupInitialState();
}

void VideoUnitsListPresenter::viewWillAppear()
{
    if (dependencies_.analytics)
        dependencies_.analytics->log(AnalyticsPathEvent::path_video);
    // Later appearances refresh behind the rows already shown.
    if (!isLoaded_)
        if (auto current = view.lock())
            current->showLoading();
    opening_ = false;
    // Observation ends before the release; otherwise a change of the monitored lists could make
    // the unit live again after it was reduced.
    monitoredLists_.reset();
    releaseKept();
    load();
}

void VideoUnitsListPresenter::load()
{
    loadFailure_.reset();
    // The text last typed is handed over again, so a refresh keeps the search in force.
    interactor_->setCurrentTerm(lastTerm_);
    interactor_->loadUnits(
        [weak = weak_from_this()](std::vector<VideoUnit> units) {
            if (auto self = weak.lock())
                self->show(std::move(units));
        },
        [weak = weak_from_this()](const NetworkServiceError& error) {
            // Only stores the text; the completion that follows calls show, which passes it to the
            // view.
            if (auto self = weak.lock(); self && self->dependencies_.texts)
                self->loadFailure_ = self->dependencies_.texts->text("VIDEO_UNITS_NOT_LOADED") + "\n" +
                                     error.localizedDescription(*self->dependencies_.texts);
        });
}

void VideoUnitsListPresenter::didTapRetry()
{
    if (auto current = view.lock()) {
        current->showLoadFailure(std::nullopt);
        current->showLoading();
    }
    // show hides the loading state only while this is false, so it must be reset along with
    // showLoading.
    isLoaded_ = false;
    load();
}

void VideoUnitsListPresenter::viewWillDisappear()
{
    // The list is being covered by the opened unit's own screen, which still needs the unit live
    // and selected.
    if (opening_)
        return;
    // Another tab: no screen of the unit opened last is open any more.
    monitoredLists_.reset();
    releaseKept();
    selected_.reset();
}

void VideoUnitsListPresenter::didChangeSearchText(const std::string& text)
{
    lastTerm_ = text;
    // Filters the full list rather than shown_, so shortening the text brings units back.
    show(interactor_->filteredUnits(interactor_->allUnitsWithVideo(), text));
}

void VideoUnitsListPresenter::show(std::vector<VideoUnit> units)
{
    // Replaced together with the rows built from it, because didSelectRow uses the row number as
    // an index into it.
    shown_ = std::move(units);
    std::vector<VideoUnitRow> rows;
    rows.reserve(shown_.size());
    for (const auto& listed : shown_)
        rows.push_back({listed.unit->id, listed.unit->name,
                        dependencies_.iconAddress ? dependencies_.iconAddress(*listed.unit) : std::string(),
                        listed.enabledChannels().size()});
    const auto& texts = *dependencies_.texts;
    const auto placeholder =
        withCount(texts.text("SEARCH_THROUGH_OBJECTS"), static_cast<std::int64_t>(shown_.size()), texts.languageCode());
    auto current = view.lock();
    if (!current)
        return;
    current->show(rows, placeholder);
    // Which units have cameras is not known: the list says so, not that it is empty.
    current->showLoadFailure(loadFailure_);
    if (!isLoaded_) {
        current->hideLoading();
        isLoaded_ = true;
    }
}

void VideoUnitsListPresenter::didSelectRow(std::size_t row)
{
    // Guards against a row number from a longer list than the one now held.
    if (row >= shown_.size())
        return;
    // A copy, since shown_ may be replaced before the switch answers.
    const VideoUnit unit = shown_[row];
    selected_ = unit.unit;
    // Must be set before the screen opens, as viewWillDisappear reads it to tell opening from
    // leaving.
    opening_ = true;
    if (!interactor_->isMonitored(unit.unit->id))
        keepLive(unit.unit->id);
    else
        releaseKept();
    // Assigning replaces the subscription made for a unit opened earlier.
    monitoredLists_ = interactor_->observeMonitoredLists([weak = weak_from_this()] {
        // A new monitored list takes an unmonitored unit's live flags away: it is kept again.
        auto self = weak.lock();
        if (self && self->selected_ && !self->interactor_->isMonitored(self->selected_->id))
            self->keepLive(self->selected_->id);
    });
    if (!dependencies_.camerasSettingsSwitch) {
        open(unit, false);
        return;
    }
    dependencies_.camerasSettingsSwitch([weak = weak_from_this(), unit, main = dependencies_.mainQueue](bool on) {
        main->async([weak, unit, on] {
            if (auto self = weak.lock())
                self->open(unit, on);
        });
    });
}

void VideoUnitsListPresenter::open(const VideoUnit& unit, bool camerasSettings)
{
    // Editing needs both the switch and the user's right on this unit; either one missing opens
    // the screen without it.
    if (router_)
        router_->openVideoScreen(unit, camerasSettings && (unit.unit->uacl & videoSettingsRight) != 0);
}

void VideoUnitsListPresenter::didChangeVideoSettings()
{
    if (!selected_)
        return;
    // The id is captured now, so the answer updates the right row even if another unit is selected
    // meanwhile.
    interactor_->reloadVideoSettings(selected_,
                                     [weak = weak_from_this(), id = selected_->id](const VideoSettings& read) {
                                         auto self = weak.lock();
                                         if (!self)
                                             return;
                                         // shown_ holds its own copies, apart from the
                                         // interactor's full list, so both need the new settings.
                                         for (auto& shown : self->shown_)
                                             if (shown.unit->id == id)
                                                 shown.settings = read;
                                         if (self->didUpdateVideoSettings)
                                             self->didUpdateVideoSettings(read);
                                     });
}

} // namespace fleet
