#include "Units/UnitsList/UnitsListInteractor.hpp"

#include "Monitoring/MonitoredListsProvider.hpp"
#include "Storage/StoredItemQueries.hpp"

#include <spdlog/fmt/ranges.h>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace fleet {

std::shared_ptr<UnitsListInteractor> UnitsListInteractor::make(std::shared_ptr<MonitoredListsProvider> lists,
                                                               std::weak_ptr<const DataStorage> storage,
                                                               Options options)
{
    std::shared_ptr<UnitsListInteractor> interactor(
        new UnitsListInteractor(std::move(lists), std::move(storage), options));
    interactor->connect();
    return interactor;
}

UnitsListInteractor::UnitsListInteractor(std::shared_ptr<MonitoredListsProvider> lists,
                                         std::weak_ptr<const DataStorage> storage, Options options)
    : lists_(std::move(lists)), storage_(std::move(storage)), options_(options),
      workQueue_(std::make_shared<SerialQueue>("UnitsListInteractor.workQueue"))
{
}

UnitsListInteractor::~UnitsListInteractor() = default;

void UnitsListInteractor::connect()
{
    std::weak_ptr<UnitsListInteractor> weak = weak_from_this();
    unitsListToken_ = lists_->observeUnitsList([weak](const std::vector<std::int64_t>& ids) {
        if (auto self = weak.lock())
            self->workQueue_->async([weak, ids] {
                if (auto self = weak.lock())
                    self->observeUnits(ids, self->currentTerm_);
            });
    });
    stopToken_ = lists_->observeStopMonitoring([weak] {
        if (auto self = weak.lock())
            self->workQueue_->async([weak] {
                if (auto self = weak.lock())
                    self->stopObserving();
            });
    });
}

void UnitsListInteractor::loadUnits(std::string term)
{
    const bool keepsGroups = !options_.isUnitsOnly && lists_->type() == MonitoringListType::groups;
    std::weak_ptr<UnitsListInteractor> weak = weak_from_this();
    lists_->switchListType(keepsGroups ? MonitoringListType::groups : MonitoringListType::units, [weak, term] {
        if (auto self = weak.lock())
            self->workQueue_->async([weak, term] {
                if (auto self = weak.lock())
                    self->fetchUnits(term);
            });
    });
}

void UnitsListInteractor::fetchUnits(const std::string& term)
{
    if (!term.empty() || options_.isEmptyFitsAny) {
        observeUnits(arrayFromIdSet(lists_->monitoredUnitIds()), term);
        return;
    }
    currentTerm_ = term;
    if (auto out = output.lock())
        out->didLoad({});
}

void UnitsListInteractor::observeUnits(std::vector<std::int64_t> ids, std::optional<std::string> term)
{
    std::vector<std::int64_t> asked = ids;
    std::sort(asked.begin(), asked.end());
    std::vector<std::int64_t> delivered;
    delivered.reserve(units_.size());
    for (const auto& unit : units_)
        delivered.push_back(unit.id);
    std::sort(delivered.begin(), delivered.end());
    if (term == currentTerm_ && asked == delivered) {
        if (auto out = output.lock())
            out->unitsDidNotChange();
        return;
    }
    spdlog::debug("Start monitoring ids [{}] in UnitsListInteractor", fmt::join(ids, ", "));
    currentTerm_ = term;
    const std::uint64_t generation = ++generation_;
    std::weak_ptr<UnitsListInteractor> weak = weak_from_this();
    observeUnitsOnStorageQueue(
        storage_, std::move(ids), std::move(term),
        [weak, generation](const QueryCollectionChange<Unit>& change) {
            if (auto self = weak.lock())
                self->workQueue_->async([weak, generation, change] {
                    if (auto self = weak.lock())
                        self->handleUnitsChange(generation, change);
                });
        },
        [weak, generation](DataStorageUpdateToken token) {
            auto held = std::make_shared<DataStorageUpdateToken>(std::move(token));
            auto self = weak.lock();
            if (!self)
                return;
            self->workQueue_->async([weak, generation, held] {
                auto self = weak.lock();
                if (!self || generation != self->generation_)
                    return; // a newer observation replaced this one; `held` ends it
                self->unitsToken_ = std::move(*held);
            });
        });
}

void UnitsListInteractor::handleUnitsChange(std::uint64_t generation, QueryCollectionChange<Unit> change)
{
    if (generation != generation_)
        return;
    auto out = output.lock();
    switch (change.kind) {
    case QueryCollectionChange<Unit>::Kind::initial:
    case QueryCollectionChange<Unit>::Kind::update:
        sortUnitsByName(change.values);
        units_ = std::move(change.values);
        if (out) {
            out->didLoad(units_);
            if (change.kind == QueryCollectionChange<Unit>::Kind::update)
                out->didUpdateUnitsCount(units_.size());
        }
        break;
    case QueryCollectionChange<Unit>::Kind::error:
        spdlog::error("The units list observation failed: {}", change.error);
        stopObserving();
        break;
    }
}

void UnitsListInteractor::stopObserving()
{
    // Deliveries still on their way belong to no observation now.
    ++generation_;
    unitsToken_.reset();
}

} // namespace fleet
