// Steady polls of a large live fleet, replayed through the app's monitoring, against the store's
// cost per unit of a full poll, both measured in one run so that their ratio holds.
//
// The simulated fleet server runs as a process of its own (so that its work is not counted),
// over HTTPS as the demo serves it, on a manual clock. A second session of it, subscribed to the
// same units, captures the event poll's reply of each 10 s of server time. The app's services
// (the monitoring service, the store on its threads, the live fleet, the place look-ups) are
// wired as the app wires them; their session subscribes the whole fleet, then each captured
// reply is handed to its poll in place of the server's, and everything the poll sets off runs
// as in the app: the poll's write, the live fleet's new snapshot, the trip and ignition check,
// the place look-ups of the moved units (live, against the server) and their write. The
// process's processor time from the tick until all of that is done, per unit the poll changed,
// is set against the processor time per unit of a full poll of store_scale_bench (a store of
// as many whole units, every unit changed, read and applied).
//
//   poll_replay_bench [units] [polls]   (20,000 units and 10 steady polls by default)
//   poll_replay_bench units polls --replay-only   the replayed polls alone, the moment they start
//                                                 printed (for a processor profiler)

#include "BenchClock.hpp"
#include "BenchFolder.hpp"
#include "BenchSession.hpp"
#include "BuildPaths.hpp"
#include "FleetModel.hpp"
#include "StorePolls.hpp"

#include "Monitoring/LiveFleet.hpp"
#include "Monitoring/MonitoringManager.hpp"
#include "Monitoring/UnitPlaceLookup.hpp"
#include "Network/NetworkRequest.hpp"
#include "Platform/CurlHttpClient.hpp"
#include "Platform/SerialQueue.hpp"
#include "Platform/WorkerPool.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>

extern char** environ;

namespace fleet {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint64_t monitoredFlags = 0x200633;

// The simulated server as a child process, which ends with this one: it stops when its
// standard input, held here, closes.
class ServerProcess {
public:
    ServerProcess(const std::filesystem::path& folder, int units)
    {
        const auto program = build::binaryFolder() / "bin" / "fleet-sim-server";
        const auto portFile = folder / "port", certificate = folder / "server.pem";
        const std::string unitCount = std::to_string(units);
        std::vector<std::string> arguments{
            program.string(),   "--units", unitCount,    "--monitored",        "0",           "--manual-clock",
            "--control",        "--tls",   "--cert-out", certificate.string(), "--port-file", portFile.string(),
            "--stop-with-stdin"};
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        int input[2];
        if (::pipe(input) != 0)
            throw std::runtime_error("no pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, input[1]);
        const int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        stdin_ = input[1];
        ::fcntl(stdin_, F_SETFD, FD_CLOEXEC);
        if (failed != 0)
            throw std::runtime_error("cannot start " + program.string());
        for (int i = 0; i < 600 && port_ == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::ifstream(portFile) >> port_;
        }
        if (port_ == 0)
            throw std::runtime_error("the simulated server did not start");
        certificate_ = certificate;
    }
    ~ServerProcess()
    {
        ::close(stdin_);
        ::waitpid(pid_, nullptr, 0);
    }
    std::string baseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }
    const std::filesystem::path& certificate() const { return certificate_; }

private:
    pid_t pid_ = 0;
    int stdin_ = -1;
    int port_ = 0;
    std::filesystem::path certificate_;
};

// The app's HTTP client, except that an event poll is answered with the bytes given for it, as
// if the server had sent them. Counts the calls that went to the server and those still out.
class ReplayingHttpClient final : public HttpClient {
public:
    explicit ReplayingHttpClient(std::shared_ptr<HttpClient> network) : network_(std::move(network)) {}

    void answerNextPollWith(std::string bytes)
    {
        std::lock_guard lock(mutex_);
        poll_ = std::move(bytes);
    }
    HttpCall send(HttpRequest request, std::function<void(HttpResult)> completion) override
    {
        std::unique_lock lock(mutex_);
        ++outstanding_;
        if (request.url.find(NetworkRequest::eventsSuffix) != std::string::npos && poll_) {
            HttpResponse response;
            response.status = 200;
            response.headers = {{"Content-Type", "application/json"}};
            response.body = std::move(*poll_);
            poll_.reset();
            lock.unlock();
            answers_.async([this, response = std::move(response), completion = std::move(completion)]() mutable {
                completion(HttpResult::success(std::move(response)));
                done();
            });
            return {};
        }
        ++sent_;
        lock.unlock();
        return network_->send(std::move(request), [this, completion = std::move(completion)](HttpResult result) {
            completion(std::move(result));
            done();
        });
    }
    std::size_t sent() const
    {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    // Until no call is out; false when one still is after a minute.
    bool waitIdle()
    {
        std::unique_lock lock(mutex_);
        return idle_.wait_for(lock, std::chrono::seconds(60), [this] { return outstanding_ == 0; });
    }

private:
    void done()
    {
        std::lock_guard lock(mutex_);
        if (--outstanding_ == 0)
            idle_.notify_all();
    }

    std::shared_ptr<HttpClient> network_;
    SerialQueue answers_{"replayed poll"};
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::optional<std::string> poll_;
    std::size_t outstanding_ = 0, sent_ = 0;
};

// The place look-up of the app, counting the look-ups asked for and those ended.
class CountedLookup final : public MovedUnitsLookup {
public:
    explicit CountedLookup(std::shared_ptr<UnitPlaceLookup> lookup) : lookup_(std::move(lookup)) {}
    void lookUp(std::vector<Unit> units) override
    {
        {
            std::lock_guard lock(mutex_);
            ++asked_;
        }
        lookup_->lookUp(std::move(units), [this] {
            std::lock_guard lock(mutex_);
            ++ended_;
            changed_.notify_all();
        });
    }
    std::uint64_t asked() const
    {
        std::lock_guard lock(mutex_);
        return asked_;
    }
    bool waitIdle()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(120), [this] { return ended_ == asked_; });
    }
    void close() { lookup_->close(); }

private:
    std::shared_ptr<UnitPlaceLookup> lookup_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t asked_ = 0, ended_ = 0;
};

HttpResponse sendAndWait(HttpClient& client, HttpRequest request)
{
    std::promise<HttpResult> done;
    client.send(std::move(request), [&](HttpResult result) { done.set_value(std::move(result)); });
    auto result = done.get_future().get();
    if (!result.valueIf())
        throw std::runtime_error("a call to the simulated server failed: " + result.error().message);
    return std::move(result.value());
}

// A second session of the server, subscribed to the same units, that keeps the bytes of each poll.
class PollRecorder {
public:
    PollRecorder(const std::string& server, std::shared_ptr<HttpClient> http, const std::vector<std::int64_t>& ids,
                 const std::filesystem::path& folder)
        : server_(server), http_(http),
          actions_(bench::signedIn(server,
                                   NetworkRequestPerformer::make(http, bench::noAnalytics(), folder / "recorder.txt")))
    {
        std::promise<std::size_t> subscribed;
        actions_
            ->makeAction(
                "core/update_data_flags",
                Json{{"spec", Json::array({{{"type", "col"}, {"data", ids}, {"flags", monitoredFlags}, {"mode", 0}}})}},
                [&](const NetworkResult& result) {
                    subscribed.set_value(result.valueIf() ? result.value().size() : 0);
                })
            ->execute();
        if (subscribed.get_future().get() != ids.size())
            throw std::runtime_error("the recording session did not subscribe every unit");
    }
    // The server's clock moved on by `seconds`, the poll's reply then.
    std::string pollAfter(double seconds)
    {
        HttpRequest clock;
        clock.method = "POST";
        clock.url = server_ + "/sim/clock";
        clock.headers = {{"Content-Type", "application/json"}};
        clock.body = Json{{"advance", seconds}}.dump();
        sendAndWait(*http_, std::move(clock));
        HttpRequest poll;
        poll.url =
            server_ + NetworkRequest::eventsSuffix + "sid=" + *actions_->makeRequest({}, std::nullopt, {})->sid();
        poll.maxResponseBytes = 256 * 1024 * 1024;
        return sendAndWait(*http_, std::move(poll)).body;
    }

private:
    std::string server_;
    std::shared_ptr<HttpClient> http_;
    std::shared_ptr<ActionFactory> actions_;
};

std::size_t unitEvents(const std::string& bytes)
{
    std::size_t units = 0;
    for (const auto& event : readEventPoll(bytes).events)
        units += event.type == EventUpdateType::update || event.type == EventUpdateType::message;
    return units;
}

// What the app's poll works with, wired as the app wires it.
struct AppPoll {
    AppPoll(const ServerProcess& server, const std::filesystem::path& folder, std::shared_ptr<HttpClient> network)
        : http(std::make_shared<ReplayingHttpClient>(std::move(network)))
    {
        performer = NetworkRequestPerformer::make(http, bench::noAnalytics(), folder / "output.txt", {}, background);
        actions = bench::signedIn(server.baseUrl(), performer);
        std::filesystem::create_directories(folder / "store");
        storage = DataStorage::create(folder / "store", StoreThreads{io, background});
        storage->setClassCodeMap([] {
            return std::map<std::int64_t, ItemTypes>{
                {1, ItemTypes::user}, {2, ItemTypes::unit}, {3, ItemTypes::resource}, {17, ItemTypes::unitGroup}};
        });
        std::promise<bool> stored;
        storage->applyItemUpdates({{sim::FleetModel::resourceId, Json{{"nm", "Demo account"}, {"cls", 3}}}},
                                  [&](bool committed) { stored.set_value(committed); });
        if (!stored.get_future().get())
            throw std::runtime_error("the account was not stored");

        UnitPlaceLookupDependencies places;
        places.actions = actions;
        places.storage = storage;
        places.geocoder = [base = server.baseUrl()] {
            return GeocoderSettings{base + "/gis", sim::FleetModel::userId, std::nullopt};
        };
        places.background = background;
        lookup = std::make_shared<CountedLookup>(UnitPlaceLookup::make(std::move(places)));

        MonitoringDependencies monitoring;
        monitoring.actions = actions;
        monitoring.storage = storage;
        monitoring.setServerTime = [this](double) { ++polled; };
        monitoring.timerQueue = std::make_shared<SerialQueue>("monitoring.timer");
        monitoring.background = background;
        monitoring.preferredLanguages = [] { return std::vector<std::string>{"en"}; };
        monitoring.timeZoneValue = [] { return std::int64_t(0); };
        monitoring.storeMessageEvents = [this](std::vector<EventUpdate> events) { notifications += events.size(); };
        monitoring.movedUnitsLookup = lookup;
        monitoring.renderZonesLayer = [](const User&) {};
        manager = MonitoringManager::make(std::move(monitoring));
        fleet = LiveFleet::make({manager, storage, main, std::make_shared<SerialQueue>("fleet.release")});
        main->sync([this] {
            subscription =
                fleet->subscribe([this](const std::shared_ptr<const FleetSnapshot>& snapshot, const FleetChange&) {
                    std::lock_guard lock(mutex);
                    ++published;
                    shown = snapshot->unitCount();
                    changed.notify_all();
                });
        });
    }
    ~AppPoll()
    {
        lookup->close();
        manager->stopMonitoring();
        main->sync([this] { subscription.reset(); });
    }

    void monitor(const std::vector<std::int64_t>& ids)
    {
        std::promise<void> done;
        manager->setMonitoredItems(std::nullopt, {}, std::nullopt, std::set<std::int64_t>(ids.begin(), ids.end()),
                                   [&](const auto&) { done.set_value(); });
        done.get_future().wait();
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, std::chrono::seconds(120), [&] { return shown == ids.size(); }))
            throw std::runtime_error("the live fleet did not take every unit");
    }
    // Until everything a poll set off is done: no call out, no look-up running, and a tenth of
    // a second after a round of the queues it works on in which nothing more was set off.
    void settle()
    {
        for (;;) {
            if (!http->waitIdle() || !lookup->waitIdle())
                throw std::runtime_error("a poll did not end");
            const auto state = [this] {
                std::lock_guard lock(mutex);
                return std::tuple(http->sent(), lookup->asked(), published, polled.load());
            };
            const auto before = state();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::promise<void> read;
            storage->read<int>([](const Store&) { return 0; }, [&](int) { read.set_value(); });
            read.get_future().wait();
            DataStorage::resultThread()->sync([] {});
            manager->workQueue()->sync([] {});
            main->sync([] {});
            if (state() == before)
                return;
        }
    }
    // A poll: its reply handled, then everything it set off done. A tick that comes while the
    // cycle before still ends (its trip check's write may take a while) sends nothing and is
    // given again.
    void poll()
    {
        const auto before = polled.load();
        for (int attempt = 0; attempt < 600 && polled == before; ++attempt) {
            manager->tick();
            for (int i = 0; i < 100 && polled == before; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (polled == before)
            throw std::runtime_error("the poll's reply was not handled");
        settle();
    }

    std::shared_ptr<WorkerPool> io = std::make_shared<WorkerPool>("store.io", 1, WorkerPool::keepsItsThreads);
    std::shared_ptr<WorkerPool> background = std::make_shared<WorkerPool>("background", 3);
    std::shared_ptr<SerialQueue> main = std::make_shared<SerialQueue>("main");
    std::shared_ptr<ReplayingHttpClient> http;
    std::shared_ptr<NetworkRequestPerformer> performer;
    std::shared_ptr<ActionFactory> actions;
    std::shared_ptr<DataStorage> storage;
    std::shared_ptr<CountedLookup> lookup;
    std::shared_ptr<MonitoringManager> manager;
    std::shared_ptr<LiveFleet> fleet;
    FleetSubscription subscription;
    std::size_t notifications = 0;
    std::atomic<std::uint64_t> polled{0};
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t published = 0;
    std::size_t shown = 0;
};

// Watches the store's file and its log every few milliseconds for the longest the log grew
// against the file (the file as it was then, at least its own first page).
class LogWatch {
public:
    explicit LogWatch(std::filesystem::path file)
        : file_(std::move(file)), log_(file_.string() + "-wal"), thread_([this](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  std::error_code ignored;
                  const auto fileBytes = std::filesystem::file_size(file_, ignored);
                  const auto logBytes = std::filesystem::file_size(log_, ignored);
                  if (fileBytes > 0 && logBytes != static_cast<std::uintmax_t>(-1)) {
                      std::lock_guard lock(mutex_);
                      if (logBytes > longest_.first * fileBytes / std::max<std::uintmax_t>(longest_.second, 1))
                          longest_ = {logBytes, fileBytes};
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          })
    {
    }
    // The log's and the file's bytes when the log was longest against the file.
    std::pair<std::uintmax_t, std::uintmax_t> longest()
    {
        std::lock_guard lock(mutex_);
        return longest_;
    }

private:
    std::filesystem::path file_, log_;
    std::mutex mutex_;
    std::pair<std::uintmax_t, std::uintmax_t> longest_{0, 1};
    std::jthread thread_;
};

// The processor time per unit of full polls of store_scale_bench's store of `units` whole units.
std::vector<double> fullPollPerUnit(const std::filesystem::path& folder, std::int64_t units, int rounds)
{
    auto storage = bench::makeStorage(folder, units);
    std::vector<double> perUnit;
    // The first rounds, as store_scale_bench's, only bring the store to its steady state.
    for (int round = 1; round <= 2 * rounds; ++round) {
        const auto poll = bench::timeFullPoll(*storage, units, round);
        if (round > rounds)
            perUnit.push_back(poll.processorMilliseconds * 1000 / static_cast<double>(units));
    }
    return perUnit;
}

int run(int units, int polls, bool replayOnly)
{
    const bench::TemporaryFolder folder("poll-replay");
    ServerProcess server(folder.path(), units);
    CurlHttpClientConfig config;
    config.caFile = server.certificate();
    auto network = std::make_shared<CurlHttpClient>(config);

    std::vector<std::int64_t> ids;
    for (int i = 0; i < units; ++i)
        ids.push_back(sim::FleetModel::firstUnitId + i);
    AppPoll app(server, folder.path(), network);
    // From the sign-in: the first write of the fleet is one commit far longer than the file.
    LogWatch fromSignIn(folder / "store" / DataStorage::storeFileName);
    const double signedIn = bench::processMilliseconds();
    app.monitor(ids);
    app.settle();
    std::printf("%d units monitored, stored and looked up in %.0f ms of processor time\n", units,
                bench::processMilliseconds() - signedIn);

    // Two polls more than measured: the first after the subscription is the store's first of the
    // fleet and its trip check the first of every unit, and the next meets the copy of the
    // subscription's log back into the file.
    PollRecorder recorder(server.baseUrl(), network, ids, folder.path());
    LogWatch fromStored(folder / "store" / DataStorage::storeFileName);
    std::vector<std::string> replies;
    constexpr int warmUp = 2;
    for (int poll = 0; poll < polls + warmUp; ++poll)
        replies.push_back(recorder.pollAfter(10));

    const auto before = replayOnly ? std::vector<double>{1} : fullPollPerUnit(folder / "full-before", units, 3);

    std::size_t replyBytes = 0;
    for (int poll = warmUp; poll < polls + warmUp; ++poll)
        replyBytes += replies[poll].size();
    std::vector<double> processor, perUnit, requests;
    double allProcessor = 0;
    std::size_t allChanged = 0;
    double largestLogOverFile = 0;
    for (int poll = 0; poll < polls + warmUp; ++poll) {
        const std::size_t changed = unitEvents(replies[poll]);
        const auto sent = app.http->sent();
        app.http->answerNextPollWith(std::move(replies[poll]));
        const double start = bench::processMilliseconds();
        app.poll();
        const double used = bench::processMilliseconds() - start;
        const auto file = folder / "store" / DataStorage::storeFileName;
        std::error_code ignored;
        const auto fileBytes = std::filesystem::file_size(file, ignored);
        const auto logBytes = std::filesystem::file_size(file.string() + "-wal", ignored);
        std::printf(
            "  poll %2d: %5zu units changed, %4zu calls, %7.1f ms of processor time, file %.1f MB, log %.1f MB\n", poll,
            changed, app.http->sent() - sent, used, fileBytes / 1e6, logBytes / 1e6);
        if (fileBytes > 0)
            largestLogOverFile =
                std::max(largestLogOverFile, static_cast<double>(logBytes) / static_cast<double>(fileBytes));
        if (poll < warmUp) {
            if (replayOnly && poll + 1 == warmUp) {
                std::printf("replaying\n");
                std::fflush(stdout);
            }
            continue;
        }
        processor.push_back(used);
        perUnit.push_back(used * 1000 / static_cast<double>(std::max<std::size_t>(changed, 1)));
        requests.push_back(static_cast<double>(app.http->sent() - sent));
        allProcessor += used;
        allChanged += changed;
    }
    const auto after = replayOnly ? std::vector<double>{} : fullPollPerUnit(folder / "full-after", units, 3);
    std::vector<double> full = before;
    full.insert(full.end(), after.begin(), after.end());

    const double fullPerUnit = bench::median(full);
    const double steadyPerUnit = allProcessor * 1000 / static_cast<double>(std::max<std::size_t>(allChanged, 1));
    std::printf("steady polls of %d live units replayed, %d polls (processor time of this process; medians)\n", units,
                polls);
    std::printf("  units a poll changed                     %9.0f\n",
                static_cast<double>(allChanged) / static_cast<double>(polls));
    std::printf("  bytes of a poll's reply                  %9.0f\n",
                static_cast<double>(replyBytes) / static_cast<double>(polls));
    std::printf("  calls to the server a poll set off       %9.0f   (the place look-ups', the trip check)\n",
                bench::median(requests));
    std::printf("  processor time of a poll                 %9.1f ms\n", bench::median(processor));
    std::printf("  ... per changed unit                     %9.1f us   (all polls: %.1f us)\n", bench::median(perUnit),
                steadyPerUnit);
    std::printf("  a full poll's read and apply, per unit   %9.1f us   (store_scale_bench's, %d units)\n", fullPerUnit,
                units);
    std::printf("  steady poll per changed unit             %9.2fx the full poll's per unit (goal <= 2x)\n",
                steadyPerUnit / fullPerUnit);
    std::printf("  the store's log after a poll, longest    %9.2fx the file\n", largestLogOverFile);
    const auto printLongest = [](const char* when, LogWatch& watch) {
        const auto [logBytes, fileBytes] = watch.longest();
        std::printf("  ... %-36s %9.2fx the file (%.1f MB beside %.1f MB)\n", when,
                    static_cast<double>(logBytes) / static_cast<double>(fileBytes), logBytes / 1e6, fileBytes / 1e6);
    };
    printLongest("at any time once the fleet was stored", fromStored);
    printLongest("at any time since the sign-in", fromSignIn);
    if (app.notifications != 0)
        std::printf("  (%zu events went to the received messages)\n", app.notifications);
    return 0;
}

} // namespace
} // namespace fleet

int main(int argc, char** argv)
{
    const int units = std::clamp(argc > 1 ? std::atoi(argv[1]) : 20000, 1, fleet::sim::FleetModel::maxUnits);
    const int polls = std::max(1, argc > 2 ? std::atoi(argv[2]) : 10);
    try {
        return fleet::run(units, polls, argc > 3 && std::string_view(argv[3]) == "--replay-only");
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "poll_replay_bench: %s\n", failure.what());
        return 1;
    }
}
