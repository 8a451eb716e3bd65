// One poll of the whole fleet through the store to the live fleet's observation, two ways in one
// run so that their ratio holds: the rows read again and their stored texts parsed after the
// commit (what every observation did before), against the typed values the poll's write hands
// on with its commit, the rows left unread. Both observations convert alike: each unit copied
// and brought up to date with its moving state, as the live fleet holds units. A third figure
// writes the place look-up's addresses of every unit, by key into their column.
//
//   typed_poll_bench [units]   (10,000 by default; medians of 5 polls each, alternating)

#include "BenchFolder.hpp"
#include "BenchUnitData.hpp"
#include "Monitoring/EventPollReader.hpp"
#include "Network/ItemUpdate.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/RlmUnit.hpp"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <optional>

namespace fleet {
namespace {

using Clock = std::chrono::steady_clock;
using FleetUnit = std::shared_ptr<const Unit>;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Processor time of every thread of the process, in milliseconds.
double processorMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

std::string pollReply(std::int64_t units, int round)
{
    Json events = Json::array();
    for (std::int64_t id = 1; id <= units; ++id) {
        Json data = bench::unitPollData(id, round);
        data["netconn"] = 1;
        events.push_back({{"i", id}, {"t", "u"}, {"d", std::move(data)}});
    }
    return Json{{"tm", 1700000000 + round}, {"events", std::move(events)}}.dump();
}

// A store of the units, each with its name, class and first poll's data.
std::shared_ptr<DataStorage> makeStorage(const std::filesystem::path& folder, std::int64_t units)
{
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto storage = DataStorage::create(folder);
    storage->setClassCodeMap([] { return std::map<std::int64_t, ItemTypes>{{1, ItemTypes::unit}}; });
    for (std::int64_t first = 1; first <= units; first += 1000) {
        std::vector<ItemUpdate> items;
        for (std::int64_t id = first; id <= std::min(units, first + 999); ++id) {
            Json data = bench::unitPollData(id, 0);
            data["nm"] = "Unit " + std::to_string(id);
            data["cls"] = 1;
            data["uacl"] = 880239;
            items.push_back({id, std::move(data)});
        }
        std::promise<bool> done;
        storage->applyItemUpdates(std::move(items), [&](bool committed) { done.set_value(committed); });
        if (!done.get_future().get())
            throw std::runtime_error("the units were not stored");
    }
    return storage;
}

// The live fleet's observation of every unit, by id: a unit is copied and brought up to date with
// its moving state (`RlmUnit::readMovingState`), from the values the write handed on when the
// observation takes them, else from the row read again.
struct FleetObservation {
    std::mutex mutex;
    std::condition_variable changed;
    int updates = 0;
    std::size_t changedUnits = 0;
    std::vector<FleetUnit> units;
    ObservationToken token;

    FleetObservation(DataStorage& storage, std::int64_t count, bool takesWritten)
    {
        std::vector<std::int64_t> ids;
        for (std::int64_t id = 1; id <= count; ++id)
            ids.push_back(id);
        Query query;
        query.whereIn("id", ids);
        query.sortedBy("id");
        DataStorage::resultThread()->sync([&] {
            auto store = storage.openStore();
            token = store->observeChanges(
                RlmUnit::className, std::move(query),
                [this](const CollectionChange& change) {
                    std::lock_guard lock(mutex);
                    ++updates;
                    changedUnits = change.modifications.size();
                    changed.notify_all();
                },
                [this, store = std::shared_ptr<Store>(storage.openStore())](const ObjectRead& read) {
                    std::lock_guard lock(mutex);
                    const auto at = read.unchangedDocumentAt();
                    if (!at) {
                        units.push_back(std::make_shared<const Unit>(RlmUnit::readUnit(read, *store)));
                        return;
                    }
                    auto moved = std::make_shared<Unit>(*units[*at]);
                    RlmUnit::readMovingState(*moved, read);
                    units[*at] = std::move(moved);
                },
                takesWritten);
        });
        waitFor(1);
    }
    ~FleetObservation()
    {
        DataStorage::resultThread()->sync([&] { token.reset(); });
    }
    void waitFor(int count)
    {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, std::chrono::seconds(120), [&] { return updates >= count; }))
            throw std::runtime_error("an observation was not delivered");
    }
    int count()
    {
        std::lock_guard lock(mutex);
        return updates;
    }
};

struct Figures {
    double read = 0;    // the reply's bytes into events
    double write = 0;   // from the events to the commit
    double deliver = 0; // from the commit to the observation's change
    double wall = 0;
    double processor = 0;
};

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// One poll read from its bytes, written and delivered to the observation.
Figures poll(DataStorage& storage, FleetObservation& observation, const std::string& bytes, std::int64_t units)
{
    const int expected = observation.count() + 1;
    const auto start = Clock::now();
    const double processor = processorMilliseconds();
    auto events = readEventPoll(bytes).events;
    const auto read = Clock::now();
    std::promise<std::optional<Clock::time_point>> done;
    storage.applyEventUpdates(std::move(events), [&](bool committed) {
        done.set_value(committed ? std::optional(Clock::now()) : std::nullopt);
    });
    const auto committed = done.get_future().get().value_or(Clock::time_point());
    if (committed == Clock::time_point())
        throw std::runtime_error("the poll was not committed");
    observation.waitFor(expected);
    const auto end = Clock::now();
    Figures figures{millisecondsBetween(start, read), millisecondsBetween(read, committed),
                    millisecondsBetween(committed, end), millisecondsBetween(start, end),
                    processorMilliseconds() - processor};
    std::lock_guard lock(observation.mutex);
    if (observation.changedUnits != static_cast<std::size_t>(units))
        throw std::runtime_error("the poll did not change every unit");
    return figures;
}

// The addresses of every unit, as the place look-up writes them after a poll.
Figures addresses(DataStorage& storage, FleetObservation& observation, std::int64_t units, int round)
{
    std::vector<std::int64_t> ids;
    std::vector<std::string> texts;
    for (std::int64_t id = 1; id <= units; ++id) {
        ids.push_back(id);
        texts.push_back("Street " + std::to_string(id) + ", house " + std::to_string(round));
    }
    const int expected = observation.count() + 1;
    const auto start = Clock::now();
    const double processor = processorMilliseconds();
    std::promise<std::optional<Clock::time_point>> done;
    storage.setLastAddresses(std::move(ids), std::move(texts), [&](bool committed) {
        done.set_value(committed ? std::optional(Clock::now()) : std::nullopt);
    });
    const auto committed = done.get_future().get().value_or(Clock::time_point());
    if (committed == Clock::time_point())
        throw std::runtime_error("the addresses were not committed");
    observation.waitFor(expected);
    const auto end = Clock::now();
    return {0, millisecondsBetween(start, committed), millisecondsBetween(committed, end),
            millisecondsBetween(start, end), processorMilliseconds() - processor};
}

void run(std::int64_t units)
{
    const int runs = 5;
    const bench::TemporaryFolder folder("typed-poll");
    auto jsonStorage = makeStorage(folder / "json", units);
    auto typedStorage = makeStorage(folder / "typed", units);
    FleetObservation json(*jsonStorage, units, false), typed(*typedStorage, units, true);
    std::vector<std::string> replies;
    for (int round = 1; round <= runs; ++round)
        replies.push_back(pollReply(units, round));

    std::vector<Figures> viaJson, viaTyped, viaAddresses;
    for (int round = 1; round <= runs; ++round) {
        // Alternating, so that the machine's load falls on both alike.
        viaJson.push_back(poll(*jsonStorage, json, replies[round - 1], units));
        viaTyped.push_back(poll(*typedStorage, typed, replies[round - 1], units));
        viaAddresses.push_back(addresses(*typedStorage, typed, units, round));
    }
    // Both observations hold what the store holds.
    {
        std::scoped_lock lock(json.mutex, typed.mutex);
        for (std::size_t i = 0; i < json.units.size(); ++i)
            if (json.units[i]->position != typed.units[i]->position ||
                json.units[i]->sensors != typed.units[i]->sensors)
                throw std::runtime_error("the two observations hold different units");
    }
    auto of = [](const std::vector<Figures>& figures, double Figures::*part) {
        std::vector<double> values;
        for (const auto& figure : figures)
            values.push_back(figure.*part);
        return median(values);
    };
    std::printf("one poll of %lld units, read, written and delivered; medians of %d (ms)\n",
                static_cast<long long>(units), runs);
    std::printf("                                           read    write  deliver     wall  processor\n");
    auto line = [&](const char* what, const std::vector<Figures>& figures) {
        std::printf("  %-36s %7.1f  %7.1f  %7.1f  %7.1f  %9.1f\n", what, of(figures, &Figures::read),
                    of(figures, &Figures::write), of(figures, &Figures::deliver), of(figures, &Figures::wall),
                    of(figures, &Figures::processor));
    };
    line("rows read again, texts parsed", viaJson);
    line("typed values handed on, rows unread", viaTyped);
    std::printf("  typed / read again: delivery %.3fx, wall %.2fx, processor %.2fx\n",
                of(viaTyped, &Figures::deliver) / of(viaJson, &Figures::deliver),
                of(viaTyped, &Figures::wall) / of(viaJson, &Figures::wall),
                of(viaTyped, &Figures::processor) / of(viaJson, &Figures::processor));
    line("every unit's address, by key", viaAddresses);
}

} // namespace
} // namespace fleet

int main(int argc, char** argv)
{
    const std::int64_t units = std::max<std::int64_t>(argc > 1 ? std::atoll(argv[1]) : 10000, 2);
    try {
        fleet::run(units);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "typed_poll_bench: %s\n", failure.what());
        return 1;
    }
    return 0;
}
