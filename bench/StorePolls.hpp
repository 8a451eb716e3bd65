// The modelled polls of the store benchmarks: a store of whole units, polls that change every
// unit, and the timing of one such poll from its bytes until the store is done with it.
#pragma once

#include "BenchClock.hpp"
#include "BenchUnitData.hpp"
#include "Monitoring/EventPollReader.hpp"
#include "Network/ItemUpdate.hpp"
#include "Storage/DataStorage.hpp"

#include <chrono>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

namespace fleet::bench {

// A unit's data as the poll sends it: position, last message, a dozen sensors and message
// parameters, counters and the connection state.
inline Json storedUnitData(std::int64_t id, int round)
{
    Json data = unitPollData(id, round);
    data["netconn"] = 1;
    return data;
}

inline Json fullUnit(std::int64_t id)
{
    Json data = storedUnitData(id, 0);
    data["id"] = id;
    data["nm"] = "Unit " + std::to_string(id);
    data["cls"] = 1;
    data["uacl"] = 880239;
    return data;
}

// The poll reply's bytes: one update event per unit, written an event at a time, as the
// server sends them; a tree of the whole reply would be the harness's peak, not the store's.
inline std::string pollReply(std::int64_t units, int round, std::int64_t firstId = 1)
{
    std::string bytes = "{\"events\":[";
    for (std::int64_t id = firstId; id < firstId + units; ++id) {
        if (id != firstId)
            bytes += ',';
        bytes += Json{{"d", storedUnitData(id, round)}, {"i", id}, {"t", "u"}}.dump();
    }
    bytes += "],\"tm\":" + std::to_string(1700000000 + round) + "}";
    return bytes;
}

// As the poll reads its reply: straight from the bytes.
inline std::vector<EventUpdate> parsedPoll(const std::string& bytes)
{
    return readEventPoll(bytes).events;
}

// A store in `folder` that holds units 1 to `units`, whole.
inline std::shared_ptr<DataStorage> makeStorage(const std::filesystem::path& folder, std::int64_t units)
{
    std::filesystem::create_directories(folder);
    auto storage = DataStorage::create(folder);
    storage->setClassCodeMap([] { return std::map<std::int64_t, ItemTypes>{{1, ItemTypes::unit}}; });
    // In batches, so that the harness's own documents do not count in the store's memory.
    for (std::int64_t first = 1; first <= units; first += 1000) {
        std::vector<ItemUpdate> items;
        for (std::int64_t id = first; id <= std::min(units, first + 999); ++id)
            items.push_back({id, fullUnit(id)});
        std::promise<bool> done;
        storage->applyItemUpdates(std::move(items), [&](bool committed) { done.set_value(committed); });
        if (!done.get_future().get())
            throw std::runtime_error("the units were not stored");
    }
    return storage;
}

inline bool applyEvents(DataStorage& storage, std::vector<EventUpdate> events)
{
    std::promise<bool> done;
    storage.applyEventUpdates(std::move(events), [&](bool committed) { done.set_value(committed); });
    return done.get_future().get();
}

// One poll that changes every unit of a `makeStorage` store, from its bytes until the store is
// done with it: the wall time of reading and applying it, of a read queued as it commits, and
// the process's processor time of both, the copy of the log back into the file included.
struct FullPoll {
    double milliseconds = 0;
    double queuedReadMilliseconds = 0;
    double processorMilliseconds = 0;
};
inline FullPoll timeFullPoll(DataStorage& storage, std::int64_t units, int round)
{
    using Clock = std::chrono::steady_clock;
    const auto since = [](Clock::time_point start) {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    const std::string bytes = pollReply(units, round);
    FullPoll figures;
    const double processor = processMilliseconds();
    auto start = Clock::now();
    if (!applyEvents(storage, parsedPoll(bytes)))
        throw std::runtime_error("the poll was not committed");
    figures.milliseconds = since(start);
    // Whatever the screens ask of the store right after a poll waits for what the poll's
    // operation still does once committed.
    start = Clock::now();
    std::promise<void> read;
    storage.read<int>([](const Store&) { return 0; }, [&](int) { read.set_value(); });
    read.get_future().get();
    figures.queuedReadMilliseconds = since(start);
    // The poll's processor time ends with that operation, its copy back into the file included.
    figures.processorMilliseconds = processMilliseconds() - processor;
    return figures;
}

} // namespace fleet::bench
