#include "Maps/MainMapScreenInteractor.hpp"

#include "Monitoring/MonitoredListsProvider.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/StoredItemQueries.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <unordered_map>

namespace fleet {

namespace {
std::vector<std::int64_t> idsOf(const std::vector<Unit>& units)
{
    std::vector<std::int64_t> ids;
    ids.reserve(units.size());
    for (const auto& unit : units)
        ids.push_back(unit.id);
    return ids;
}

std::string listText(const std::vector<std::int64_t>& ids)
{
    std::string text = "[";
    for (std::size_t i = 0; i < ids.size(); ++i)
        text += (i ? ", " : "") + std::to_string(ids[i]);
    return text + "]";
}

std::string lowercased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
} // namespace

std::shared_ptr<MainMapScreenInteractor> MainMapScreenInteractor::make(std::shared_ptr<MonitoredListsProvider> lists,
                                                                       std::weak_ptr<const DataStorage> storage,
                                                                       std::shared_ptr<DispatchQueue> mainQueue,
                                                                       MarkerDiffers differs)
{
    return std::shared_ptr<MainMapScreenInteractor>(
        new MainMapScreenInteractor(std::move(lists), std::move(storage), std::move(mainQueue), std::move(differs)));
}

MainMapScreenInteractor::MainMapScreenInteractor(std::shared_ptr<MonitoredListsProvider> lists,
                                                 std::weak_ptr<const DataStorage> storage,
                                                 std::shared_ptr<DispatchQueue> mainQueue, MarkerDiffers differs)
    : lists_(std::move(lists)), storage_(std::move(storage)), mainQueue_(std::move(mainQueue)),
      differs_(std::move(differs))
{
}

MainMapScreenInteractor::~MainMapScreenInteractor() = default;

void MainMapScreenInteractor::onMain(std::function<void(MainMapScreenInteractorOutput&)> effect) const
{
    auto run = [output = output_, effect = std::move(effect)] {
        if (auto presenter = output.lock())
            effect(*presenter);
    };
    if (mainQueue_->isCurrent())
        run();
    else
        mainQueue_->async(std::move(run));
}

void MainMapScreenInteractor::startObservingUnits()
{
    if (!lists_)
        return;
    std::weak_ptr<MainMapScreenInteractor> weak = weak_from_this();
    listToken_ = lists_->observeUnitsList([weak](const std::vector<std::int64_t>& ids) {
        if (auto self = weak.lock())
            self->startMonitoring(ids);
    });
    stopToken_ = lists_->observeStopMonitoring([weak] {
        if (auto self = weak.lock())
            self->stopMonitoring();
    });
    // An announcement may land between reading the current list and observing it; the list
    // it brings is the newer one, so the read one is then dropped.
    std::uint64_t readAt = 0;
    {
        std::lock_guard lock(mutex_);
        readAt = announcements_;
    }
    const auto ids = lists_->monitoredUnitIds();
    observe(std::vector<std::int64_t>(ids.begin(), ids.end()), readAt);
}

void MainMapScreenInteractor::startMonitoring(const std::vector<std::int64_t>& ids)
{
    observe(ids, std::nullopt);
}

void MainMapScreenInteractor::observe(const std::vector<std::int64_t>& ids, std::optional<std::uint64_t> readAt)
{
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        if (readAt && *readAt != announcements_)
            return;
        if (!readAt)
            ++announcements_;
        if (idsOf(units_) == ids && unitsToken_)
            return;
        generation = ++generation_;
        ++observations_;
    }
    spdlog::debug("Start monitoring ids {} in MainMapScreenInteractor", listText(ids));
    std::weak_ptr<MainMapScreenInteractor> weak = weak_from_this();
    // The search term never narrows the observation: the map shows every monitored unit.
    observeUnitsOnStorageQueue(
        storage_, ids, std::nullopt,
        [weak, generation](const QueryCollectionChange<Unit>& change) {
            if (auto self = weak.lock())
                self->unitsDidChange(generation, change);
        },
        [weak, generation](DataStorageUpdateToken token) {
            auto self = weak.lock();
            if (!self)
                return;
            DataStorageUpdateToken old;
            std::lock_guard lock(self->mutex_);
            if (generation == self->generation_)
                old = std::exchange(self->unitsToken_, std::move(token));
            else
                old = std::move(token); // a newer observation took its place
        });
}

void MainMapScreenInteractor::stopMonitoring()
{
    DataStorageUpdateToken old;
    std::lock_guard lock(mutex_);
    ++generation_;
    ++announcements_;
    old = std::exchange(unitsToken_, {});
}

void MainMapScreenInteractor::unitsDidChange(std::uint64_t generation, const QueryCollectionChange<Unit>& change)
{
    using Kind = QueryCollectionChange<Unit>::Kind;
    std::unique_lock lock(mutex_);
    if (generation != generation_)
        return;
    if (change.kind == Kind::error) {
        DataStorageUpdateToken old = std::exchange(unitsToken_, {});
        ++generation_;
        lock.unlock();
        return;
    }
    std::unordered_map<std::int64_t, const Unit*> held;
    held.reserve(units_.size());
    for (const auto& unit : units_)
        held.emplace(unit.id, &unit);
    std::vector<Unit> changed;
    bool wholeList = false;
    if (change.kind == Kind::initial) {
        auto before = idsOf(units_), now = idsOf(change.values);
        std::sort(before.begin(), before.end());
        std::sort(now.begin(), now.end());
        if (before != now) {
            wholeList = true;
        } else {
            // The same units, perhaps renamed or moved since they were held.
            for (const auto& unit : change.values) {
                const Unit* old = held[unit.id];
                if (old && (unit.name != old->name || !differs_ || differs_(unit, *old)))
                    changed.push_back(unit);
            }
        }
    } else {
        // Units added to or deleted from the store change the list itself.
        wholeList = !change.insertions.empty() || !change.deletions.empty();
        if (!wholeList)
            for (int index : change.modifications) {
                if (index < 0 || std::size_t(index) >= change.values.size())
                    continue;
                const Unit& unit = change.values[std::size_t(index)];
                auto at = held.find(unit.id);
                if (at != held.end() && (unit.name != at->second->name || !differs_ || differs_(unit, *at->second)))
                    changed.push_back(unit);
            }
    }
    held.clear();
    units_ = change.values;
    sortUnitsByName(units_);
    std::vector<Unit> whole;
    if (wholeList)
        whole = units_;
    lock.unlock();
    if (wholeList)
        onMain([units = std::move(whole)](MainMapScreenInteractorOutput& output) mutable {
            output.didUpdate(std::move(units));
        });
    else if (!changed.empty())
        onMain([changed = std::move(changed)](MainMapScreenInteractorOutput& output) mutable {
            output.didUpdateChanged(std::move(changed));
        });
}

void MainMapScreenInteractor::selectUnit(std::int64_t id)
{
    std::optional<Unit> found;
    {
        std::lock_guard lock(mutex_);
        auto at = std::find_if(units_.begin(), units_.end(), [id](const Unit& unit) { return unit.id == id; });
        if (at != units_.end())
            found = *at;
    }
    if (found)
        onMain([unit = std::move(*found)](MainMapScreenInteractorOutput& output) { output.didSelect(unit); });
}

void MainMapScreenInteractor::search(const std::string& term)
{
    std::vector<Unit> found;
    {
        std::lock_guard lock(mutex_);
        currentTerm_ = term;
        const std::string needle = lowercased(term);
        if (!needle.empty())
            for (const auto& unit : units_)
                if (lowercased(unit.name).find(needle) != std::string::npos)
                    found.push_back(unit);
    }
    onMain([found = std::move(found)](MainMapScreenInteractorOutput& output) mutable {
        output.showSearchResults(std::move(found));
    });
}

void MainMapScreenInteractor::clearSearch()
{
    std::lock_guard lock(mutex_);
    currentTerm_.clear();
}

std::vector<Unit> MainMapScreenInteractor::units() const
{
    std::lock_guard lock(mutex_);
    return units_;
}

std::string MainMapScreenInteractor::currentTerm() const
{
    std::lock_guard lock(mutex_);
    return currentTerm_;
}

std::uint64_t MainMapScreenInteractor::observationCount() const
{
    std::lock_guard lock(mutex_);
    return observations_;
}

} // namespace fleet
