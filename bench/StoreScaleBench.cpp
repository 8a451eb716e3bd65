// The store at fleet scale, every figure measured in one run so that their ratios hold:
// a poll applied against the raw upsert of the same rows, decoding and parsing the poll
// against the bare JSON parse of its bytes, observation delivery against the write that
// caused it, the processor time of a poll from its bytes to the store against the raw
// upsert's, and the peak resident memory with two collection observations, after polls of
// 1,000 units and after a first poll that changes every unit.
//
//   store_scale_bench [units]   (10,000 by default; medians of 5)
//   store_scale_bench units --first-poll-peak   that peak alone, in this process (for a heap profiler)
//   store_scale_bench units --polls N   N polls from their bytes to the store, their replies written
//                                       first and the setup's end printed (for a processor profiler)

#include "BenchClock.hpp"
#include "BenchFolder.hpp"
#include "Monitoring/EventPollReader.hpp"
#include "Network/ItemUpdate.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/RlmUnit.hpp"
#include "Storage/StoreFile.hpp"
#include "StorePolls.hpp"

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>

namespace fleet {
namespace {

using bench::applyEvents;
using bench::fullUnit;
using bench::makeStorage;
using bench::median;
using bench::parsedPoll;
using bench::pollReply;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// The same rows written by hand: one prepared upsert of each unit's whole document, one
// transaction, WAL, with the settings of the store's file and writing connection: the same
// page size, synchronous level and page cache, and the log copied back into the file after
// the timed transaction rather than inside its commit, as the store copies it back off the
// writer's thread.
// `processor` (when given) is the processor time of the transaction and of the copy back,
// the same work the store's poll does on its threads.
double rawUpsert(const std::filesystem::path& file, const std::vector<std::string>& bodies, double* processor = nullptr)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(file.c_str(), &db), db);
    const std::string settings =
        "PRAGMA page_size = " + std::to_string(StoreFile::pageBytes) +
        "; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA wal_autocheckpoint = 0;"
        "PRAGMA cache_size = -" +
        std::to_string(Store::writeCacheKibibytes) + ";";
    check(
        sqlite3_exec(
            db,
            (settings +
             "CREATE TABLE IF NOT EXISTS units (oid INTEGER PRIMARY KEY AUTOINCREMENT, pk UNIQUE, body TEXT NOT NULL)")
                .c_str(),
            nullptr, nullptr, nullptr),
        db);
    sqlite3_stmt* upsert = nullptr;
    check(sqlite3_prepare_v2(
              db, "INSERT INTO units (pk, body) VALUES (?, ?) ON CONFLICT(pk) DO UPDATE SET body = excluded.body", -1,
              &upsert, nullptr),
          db);
    const double processorStart = bench::processMilliseconds();
    auto start = Clock::now();
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    for (size_t i = 0; i < bodies.size(); ++i) {
        sqlite3_bind_int64(upsert, 1, static_cast<std::int64_t>(i + 1));
        sqlite3_bind_text(upsert, 2, bodies[i].data(), static_cast<int>(bodies[i].size()), SQLITE_STATIC);
        check(sqlite3_step(upsert), db);
        sqlite3_reset(upsert);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    double elapsed = millisecondsSince(start);
    sqlite3_finalize(upsert);
    check(sqlite3_exec(db, "PRAGMA wal_checkpoint(PASSIVE)", nullptr, nullptr, nullptr), db);
    if (processor)
        *processor = bench::processMilliseconds() - processorStart;
    sqlite3_close(db);
    return elapsed;
}

// Every unit's whole document after a round of the poll.
std::vector<std::string> unitBodies(std::int64_t units, int round)
{
    std::vector<std::string> bodies;
    bodies.reserve(static_cast<size_t>(units));
    for (std::int64_t id = 1; id <= units; ++id) {
        Json body = fullUnit(id);
        body.update(bench::storedUnitData(id, round));
        bodies.push_back(body.dump());
    }
    return bodies;
}

// Counts a collection observation's updates and when the last one arrived.
struct Watch {
    std::mutex mutex;
    std::condition_variable changed;
    int updates = 0;
    size_t size = 0;
    Clock::time_point last;
    DataStorageUpdateToken token;

    void observe(DataStorage& storage, Query query)
    {
        std::promise<void> registered;
        storage.observeCollection<Unit>(
            RlmUnit::className, std::move(query), RlmUnit::readUnit, RlmUnit::readMovingState,
            [this](const QueryCollectionChange<Unit>& change) {
                std::lock_guard lock(mutex);
                ++updates;
                size = change.values.size();
                last = Clock::now();
                changed.notify_all();
            },
            [&](DataStorageUpdateToken given) {
                token = std::move(given);
                registered.set_value();
            });
        registered.get_future().get();
        waitFor(1);
    }
    void waitFor(int count)
    {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, std::chrono::seconds(60), [&] { return updates >= count; }))
            throw std::runtime_error("an observation was not delivered");
    }
    int count()
    {
        std::lock_guard lock(mutex);
        return updates;
    }
};

// When the later of two observations had its update: a commit reaches the screens once both have it.
Clock::time_point lastOf(Watch& first, Watch& second)
{
    std::scoped_lock lock(first.mutex, second.mutex);
    return std::max(first.last, second.last);
}

long peakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

void run(std::int64_t units)
{
    const int runs = 5;
    const bench::TemporaryFolder folder("scale");
    auto storage = makeStorage(folder / "store", units);
    // The units are stored on both sides before any timed round, so that every round updates.
    std::filesystem::create_directories(folder / "raw");
    rawUpsert(folder / "raw" / "units.sqlite", unitBodies(units, 0));

    std::vector<double> raw, rawProcessor, apply, bareParse, decodeParse, pipeline, pipelineProcessor;
    for (int round = 1; round <= runs; ++round) {
        const std::string bytes = pollReply(units, round);

        double processor = 0;
        raw.push_back(rawUpsert(folder / "raw" / "units.sqlite", unitBodies(units, round), &processor));
        rawProcessor.push_back(processor);

        auto start = Clock::now();
        Json bare = Json::parse(bytes);
        bareParse.push_back(millisecondsSince(start));
        bare = Json();

        start = Clock::now();
        auto events = parsedPoll(bytes);
        decodeParse.push_back(millisecondsSince(start));

        start = Clock::now();
        if (!applyEvents(*storage, std::move(events)))
            throw std::runtime_error("the poll was not committed");
        apply.push_back(millisecondsSince(start));
    }
    std::vector<double> queuedRead;
    for (int round = runs + 1; round <= 2 * runs; ++round) {
        const auto poll = bench::timeFullPoll(*storage, units, round);
        pipeline.push_back(poll.milliseconds);
        queuedRead.push_back(poll.queuedReadMilliseconds);
        pipelineProcessor.push_back(poll.processorMilliseconds);
    }

    // Two collection observations of every unit, as the map and the unit list hold them.
    Watch byName, byId;
    byName.observe(*storage, Query().sortedBy("name"));
    byId.observe(*storage, Query());
    std::vector<double> writeThousand, deliverThousand, writeOne, deliverOne;
    for (int round = 2 * runs + 1; round <= 3 * runs; ++round) {
        const std::int64_t changed = std::min<std::int64_t>(1000, units);
        auto events = parsedPoll(pollReply(changed, round, (round * 997) % (units - changed + 1) + 1));
        int expected = byName.count() + 1, expectedById = byId.count() + 1;
        auto start = Clock::now();
        if (!applyEvents(*storage, std::move(events)))
            throw std::runtime_error("the poll was not committed");
        writeThousand.push_back(millisecondsSince(start));
        byName.waitFor(expected);
        byId.waitFor(expectedById);
        // From the commit's start: the deliveries may end before this thread hears of the commit.
        deliverThousand.push_back(std::chrono::duration<double, std::milli>(lastOf(byName, byId) - start).count());

        events = parsedPoll(pollReply(1, round, round % units + 1));
        expected = byName.count() + 1;
        expectedById = byId.count() + 1;
        start = Clock::now();
        if (!applyEvents(*storage, std::move(events)))
            throw std::runtime_error("the poll was not committed");
        writeOne.push_back(millisecondsSince(start));
        byName.waitFor(expected);
        byId.waitFor(expectedById);
        deliverOne.push_back(std::chrono::duration<double, std::milli>(lastOf(byName, byId) - start).count());
    }
    DataStorage::resultThread()->sync([&] {
        byName.token.reset();
        byId.token.reset();
    });

    const double rawMs = median(raw), applyMs = median(apply), bareMs = median(bareParse),
                 parseMs = median(decodeParse), pipelineMs = median(pipeline);
    std::printf("store at %lld units, medians of %d (ms)\n", static_cast<long long>(units), runs);
    std::printf("  raw prepared upsert of the same rows   %9.1f\n", rawMs);
    std::printf("  applyEventUpdates                      %9.1f   rate vs raw %.3fx (goal >= 0.5x)\n", applyMs,
                rawMs / applyMs);
    std::printf("  bare JSON parse of the poll            %9.1f\n", bareMs);
    std::printf("  the poll's bytes read into events      %9.1f   %.2fx the bare parse\n", parseMs, parseMs / bareMs);
    std::printf("  read + apply                           %9.1f   %.2fx the bare parse (goal <= 3x)\n", pipelineMs,
                pipelineMs / bareMs);
    std::printf("  a read queued as that poll commits     %9.1f\n", median(queuedRead));
    std::printf("  processor: raw upsert %.1f, read + apply %.1f   %.2fx the raw upsert (goal <= 3x)\n",
                median(rawProcessor), median(pipelineProcessor), median(pipelineProcessor) / median(rawProcessor));
    std::printf("  write of 1,000 changed units           %9.1f\n", median(writeThousand));
    std::printf("  ... delivered to both observations     %9.1f   %.2fx its write (goal <= 2x: the delivery\n"
                "      after the commit takes no longer than the write; both from the commit's start)\n",
                median(deliverThousand), median(deliverThousand) / median(writeThousand));
    std::printf("  write of 1 changed unit                %9.2f\n", median(writeOne));
    std::printf("  ... delivered to both observations     %9.2f   %.4fx the whole write (goal < 0.01x)\n",
                median(deliverOne), median(deliverOne) / applyMs);
}

// In a process of its own: the store, two collection observations of every unit and a few
// polls of 1,000 units, nothing else.
// With `firstPollOfAll`, one poll that changes every unit instead, as the first poll after
// the sign-in does.
long memoryPeak(std::int64_t units, bool firstPollOfAll)
{
    const bench::TemporaryFolder folder("memory");
    auto storage = makeStorage(folder.path(), units);
    Watch byName, byId;
    byName.observe(*storage, Query().sortedBy("name"));
    byId.observe(*storage, Query());
    if (firstPollOfAll) {
        int expected = byName.count() + 1;
        // As the app's poll hands over its events: the reply's bytes are gone once read.
        auto events = parsedPoll(pollReply(units, 1));
        if (!applyEvents(*storage, std::move(events)))
            throw std::runtime_error("the poll was not committed");
        byName.waitFor(expected);
    }
    for (int round = 1; round <= (firstPollOfAll ? 0 : 5); ++round) {
        const std::int64_t changed = std::min<std::int64_t>(1000, units);
        int expected = byName.count() + 1;
        auto events = parsedPoll(pollReply(changed, round, (round * 997) % (units - changed + 1) + 1));
        if (!applyEvents(*storage, std::move(events)))
            throw std::runtime_error("the poll was not committed");
        byName.waitFor(expected);
    }
    DataStorage::resultThread()->sync([&] {
        byName.token.reset();
        byId.token.reset();
    });
    return peakResidentMegabytes();
}

// The modelled poll alone, as the timed rounds of `run` do it, with everything else done before
// it: a profiler that starts recording at the printed moment sees the poll's work only.
void pollsOnly(std::int64_t units, int polls)
{
    const bench::TemporaryFolder folder("polls");
    auto storage = makeStorage(folder.path(), units);
    std::vector<std::string> replies;
    for (int round = 1; round <= polls; ++round)
        replies.push_back(pollReply(units, round));
    std::printf("set up after %.0f ms of processor time\n", bench::processMilliseconds());
    std::fflush(stdout);
    std::vector<double> processor;
    for (auto& bytes : replies) {
        const double start = bench::processMilliseconds();
        if (!applyEvents(*storage, parsedPoll(bytes)))
            throw std::runtime_error("the poll was not committed");
        std::promise<void> read;
        storage->read<int>([](const Store&) { return 0; }, [&](int) { read.set_value(); });
        read.get_future().get();
        processor.push_back(bench::processMilliseconds() - start);
        std::string().swap(bytes);
    }
    std::printf("processor time per poll, median of %d: %.1f ms\n", polls, median(processor));
}

} // namespace
} // namespace fleet

int main(int argc, char** argv)
{
    const std::int64_t units = std::max<std::int64_t>(argc > 1 ? std::atoll(argv[1]) : 10000, 2);
    try {
        if (argc > 2 && std::string_view(argv[2]) == "--first-poll-peak") {
            std::printf("%ld MB\n", fleet::memoryPeak(units, true));
            return 0;
        }
        if (argc > 3 && std::string_view(argv[2]) == "--polls") {
            fleet::pollsOnly(units, std::max(1, std::atoi(argv[3])));
            return 0;
        }
        // Each in a process of its own, forked before any thread starts.
        auto peakOf = [units](bool firstPollOfAll) {
            int channel[2];
            if (pipe(channel) != 0)
                throw std::runtime_error("no pipe");
            pid_t child = fork();
            if (child == 0) {
                close(channel[0]);
                long peak = -1;
                try {
                    peak = fleet::memoryPeak(units, firstPollOfAll);
                } catch (const std::exception& failure) {
                    std::fprintf(stderr, "store_scale_bench: %s\n", failure.what());
                }
                [[maybe_unused]] auto written = write(channel[1], &peak, sizeof peak);
                _exit(0);
            }
            close(channel[1]);
            long peak = -1;
            if (read(channel[0], &peak, sizeof peak) != static_cast<ssize_t>(sizeof peak))
                peak = -1;
            close(channel[0]);
            waitpid(child, nullptr, 0);
            return peak;
        };
        const long peak = peakOf(false), firstPollPeak = peakOf(true);
        fleet::run(units);
        std::printf("  peak resident memory, store and two observations %ld MB (goal <= 150 MB)\n", peak);
        std::printf("  ... with a first poll that changes every unit   %ld MB (goal <= 150 MB)\n", firstPollPeak);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "store_scale_bench: %s\n", failure.what());
        return 1;
    }
    return 0;
}
