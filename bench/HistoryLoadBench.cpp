// One day of a busy unit loaded from recorded replies to the day's view models, against the
// bare JSON parse of the same replies, both measured in one run so that their ratio holds.
// The day: 50 trips with parkings between them, fuel events, 1,000 messages of which 50 are
// notifications, 250 events in all, each one looked up (geofences and addresses).
//
//   history_load_bench [runs]   (31 by default; medians)

#include "History/EventLoadingFacade.hpp"
#include "History/HistoryReplies.hpp"
#include "History/HistoryViewModel.hpp"
#include "Models/ItemTypes.hpp"
#include "Models/Unit.hpp"
#include "Network/ActionFactory.hpp"
#include "Network/NetworkRequestPerformer.hpp"
#include "Platform/Localization.hpp"
#include "Platform/ManualQueue.hpp"
#include "Platform/SerialQueue.hpp"
#include "Storage/DataStorage.hpp"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <utility>

namespace fleet {
namespace {

using BenchClock = std::chrono::steady_clock;

// The id under which main stores the unit and reads it back, both for the load and for the store
// read in the diagnostics.
constexpr std::int64_t unitId = 7;
// A multiple of 86400, so a midnight in UTC. Generated times are offsets from it, whichever day a
// request asks for.
constexpr double dayStart = 1767225600;
constexpr int trips = 50;
constexpr int messages = 1000;
// Must divide into messages without reaching zero, since answer() turns every (messages /
// notifications)th message into a notification: 1000 / 50 makes it every 20th.
constexpr int notifications = 50;
constexpr int fuelEvents = 98;

// The process clock adds up the processor time of all threads, so parsing on the replay queue
// counts as well as work on the main thread. The result can therefore exceed the wall time of the
// same stretch.
double cpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Takes the samples by value, so the caller's order survives the sort. For an even count it
// returns the upper of the two middle values: 1, 2, 3, 4 gives 3. The list must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The index moves the point by 0.001 degrees both ways, so different indexes give different places
// to look up, while trip i and fuel event i share one place.
Json point(double t, int i)
{
    return {{"t", t}, {"x", 27.5 + i * 0.001}, {"y", 53.9 + i * 0.001}};
}

Json tripJson(double from, double to, int i)
{
    return {{"altitude", 120},
            {"avg_speed", 40},
            {"course", 90},
            {"curr_speed", 0},
            {"distance", 15000},
            {"f", 0},
            {"format", {{"avg_speed", "40 km/h"}, {"distance", "15.0 km"}}},
            {"track", std::string(400, 'k')},
            {"to", point(to, i)},
            {"from", point(from, i)},
            {"state", 1},
            {"m", 0},
            {"max_speed", 95},
            {"odometer", 100000 + i}};
}

// The platform's answers, made once per distinct request and replayed as recorded text.
class Recording {
public:
    // A short key per distinct call, so that replaying costs little beside the parse.
    static std::string keyOf(const std::string& svc, const Json& params)
    {
        // The latitude alone is enough here, because point() moves latitude and longitude
        // together. Six decimals keep steps of 0.001 apart.
        if (svc == "resource/get_zones_by_point")
            return svc + std::to_string(params["spec"]["lat"].get<double>());
        if (svc == "resource/get_zone_data")
            return svc + params["itemId"].dump() + params["col"].dump();
        // These are the parts of the request that answer() reads: the start, the expression and
        // the number of detectors. Two calls that name different detectors but equally many share
        // one reply, so a new dependency in answer() needs a matching part in this key.
        if (svc == "events/load")
            return svc + params["timeFrom"].dump() + params["selector"].value("expr", "") +
                   std::to_string(params["detectors"].size());
        return svc + params.dump();
    }
    // The recorded text stays where it is: the recording only grows.
    const std::string& replyText(const std::string& svc, const Json& params)
    {
        const auto key = keyOf(svc, params);
        // Held through the making of a new answer as well, so concurrent first calls for one key
        // produce a single text. answer() takes no lock itself. The reference returned outlives
        // the lock because map nodes do not move when others are inserted.
        std::lock_guard lock(mutex_);
        auto found = texts_.find(key);
        if (found == texts_.end())
            found = texts_.emplace(key, answer(svc, params).dump()).first;
        return found->second;
    }
    std::vector<std::string> allTexts() const
    {
        std::lock_guard lock(mutex_);
        std::vector<std::string> all;
        for (const auto& [key, text] : texts_)
            all.push_back(text);
        return all;
    }

private:
    // Depends only on its arguments and the constants above, which is what allows one text to be
    // replayed for every later call with the same key.
    static Json answer(const std::string& svc, const Json& params)
    {
        const double step = 86400.0 / trips;
        if (svc == "unit/get_report_settings")
            return {{"speedLimit", 90}, {"speedingMinDuration", 10}, {"speedingMode", 0}};
        if (svc == "events/load") {
            Json table = Json::array(), ignition = Json::array(), fuel = Json::array();
            // A request starting at dayStart + 86400 passes this limit and gets tables without
            // rows. A request for the day itself or for an earlier one gets the full set, with
            // times counted from dayStart in either case.
            const bool nextDay = params["timeFrom"].get<double>() > dayStart + 86000;
            for (int i = 0; i < trips && !nextDay; ++i) {
                // With 50 trips a step is 1728 s, a trip lasts 1036.8 s and the gap to the next is
                // 691.2 s. The last trip ends 86308.8 s into the day, so even its ignition, 30 s
                // longer, stays inside.
                const double from = dayStart + i * step + 600, to = from + step * 0.6;
                table.push_back(tripJson(from, to, i));
                ignition.push_back(
                    {{"to", point(to + 30, i)}, {"from", point(from - 30, i)}, {"hours", 0.1}, {"state", 1}});
            }
            for (int i = 0; i < fuelEvents && !nextDay; ++i) {
                // 98 events are about 881.6 s apart, the last near 85818 s, so all fall within the
                // day. Odd ones carry 20.5 filled and even ones 0, while the formatted texts are
                // the same for all.
                const double t = dayStart + i * (86400.0 / fuelEvents) + 300;
                fuel.push_back({{"f", 0},
                                {"filled", i % 2 ? 20.5 : 0},
                                {"format", {{"filled", "20.5 l"}, {"theft", "3.5 l"}, {"value", "50 l"}}},
                                {"to", point(t, i)},
                                {"from", point(t, i)},
                                {"m", 0},
                                {"timeDiff", t},
                                {"value", 50}});
            }
            // A selector without an expression asks for whole tables. Their keys 3 and 1 are the
            // ids of the two sensors that main stores for the unit.
            if (!params["selector"].contains("expr"))
                return {
                    {"selector", {{"trips", {{"0", table}}}, {"lls", {{"3", fuel}}}, {"ignition", {{"1", ignition}}}}}};
            // One interval per trip of the expression.
            Json intervals = Json::array();
            const std::string expr = params["selector"]["expr"];
            // rfind from position 0 can match only at the very start, so this is a prefix test.
            // With the prefix, only trips 0, 5, 10 and so on are returned, 10 of the 50.
            const bool speedFilter = expr.rfind("trips{", 0) == 0;
            for (int i = 0; i < trips; ++i) {
                // Wraps the single trip in an array, so an interval has the same table shape as
                // the whole day, with one row.
                Json tables = {{"trips", {{"0", Json::array({table[i]})}}}};
                // Three detectors add two tables that are present but empty, so a reader of the
                // reply finds the keys without any rows.
                if (params["detectors"].size() == 3) {
                    tables["lls"] = Json::object();
                    tables["speedings"] = Json::object();
                }
                if (speedFilter && i % 5 != 0)
                    continue;
                intervals.push_back({{"d", tables}});
            }
            return {{"selector", intervals}};
        }
        if (svc == "messages/load_interval") {
            Json list = Json::array();
            for (int i = 0; i < messages; ++i) {
                // One message every 86 s puts the last at 85914 s, still inside the day.
                Json message = {{"t", dayStart + i * 86.0},
                                {"f", 1},
                                {"tp", "ud"},
                                {"pos", {{"x", 27.5}, {"y", 53.9}, {"s", 40}}},
                                {"p", {{"pwr_ext", 12.5}, {"gsm", 4}, {"odometer", 1000 + i}}}};
                // Notifications replace the ordinary message at indexes 0, 20, 40 and so on, so
                // the total stays 1000. They carry x and y at the top level instead of inside pos.
                if (i % (messages / notifications) == 0)
                    message = {{"t", dayStart + i * 86.0},
                               {"f", 0x600},
                               {"tp", "evt"},
                               {"x", 27.5},
                               {"y", 53.9},
                               {"et", "Unit moved"},
                               {"p", {{"avl_trigger_type", "speed"}, {"ntf_name", "Moved"}}}};
                list.push_back(message);
            }
            return {{"messages", list}, {"count", messages}};
        }
        if (svc == "resource/get_zones_by_point") {
            const auto lat = params["spec"]["lat"].get<double>();
            // The latitude in thousandths decides the outcome: 53902 is even and gives zone 53902
            // % 40 = 22 of resource 50, the account main stores. An odd number gives an empty
            // object, so lookups with and without a geofence both occur.
            if (static_cast<int>(lat * 1000) % 2 == 0)
                return {{"50", {static_cast<int>(lat * 1000) % 40}}};
            return Json::object();
        }
        if (svc == "resource/get_zone_data") {
            // Only the first id of the list is answered, and its number goes into the name, so
            // different zones get different names.
            const auto zone = params["col"][0].get<std::int64_t>();
            return Json::array(
                {{{"n", "Depot " + std::to_string(zone)}, {"id", zone}, {"rid", 50}, {"t", 3}, {"w", 100}}});
        }
        if (svc == "gis_geocode") {
            Json texts = Json::array();
            // Addresses are numbered by their position in the query, not by place, so the reply
            // depends on the number of points alone.
            for (std::size_t i = 0; i < params["n"].get<std::size_t>(); ++i)
                texts.push_back("Main street " + std::to_string(i) + ", Town, Region");
            return texts;
        }
        // Any other service gets an error object, which is recorded and replayed like the rest.
        return {{"error", 2}};
    }

    mutable std::mutex mutex_;
    std::map<std::string, std::string> texts_;
};

// Answers every call from the recording, parsing the recorded text on a queue of its own as
// the transport parses a body. Each reply is copied once, as a transport receives a body, and
// shared from there with the list of sent replies.
class ReplayPerformer final : public NetworkRequestPerformerProtocol {
public:
    using Reply = std::shared_ptr<const std::string>;

    explicit ReplayPerformer(std::shared_ptr<Recording> recording) : recording_(std::move(recording)) {}
    // Picks the body by kind of request: a batch joins the recorded texts of its entries, an empty
    // service name means the geocoder, and anything else is a single call. The body is ready
    // before the queue sees it, so the queue's work is the parse and the completion handler.
    void perform(std::shared_ptr<NetworkRequestProtocol> request) override
    {
        const auto svc = request->svc().value_or("");
        Reply reply;
        if (svc == "core/batch") {
            const auto params = request->params().value_or(Json());
            // Pointers into the recording stay valid while later entries are added, so no text is
            // copied before the joined body is written.
            std::vector<const std::string*> parts;
            // Two for the brackets, then one comma per part, which is one more than needed when
            // there are parts. Texts of 10 and 20 bytes reserve 34 and use 33, so appending never
            // has to grow the string.
            std::size_t size = 2;
            for (const auto& entry : params["params"]) {
                parts.push_back(&recording_->replyText(entry["svc"], entry["params"]));
                size += parts.back()->size() + 1;
            }
            // Written once at its size, as a body of known length is received.
            std::string text;
            text.reserve(size);
            text += '[';
            for (std::size_t i = 0; i < parts.size(); ++i) {
                if (i > 0)
                    text += ',';
                text += *parts[i];
            }
            text += ']';
            reply = std::make_shared<const std::string>(std::move(text));
        } else if (svc.empty()) {
            // The geocoder: one address per point of the query.
            const auto query = request->serverSuffix();
            std::size_t points = 0;
            // %22 is an encoded double quote, so each match is the end of a quoted lat key. Three
            // matches ask the recording for three addresses.
            for (auto at = query.find("lat%22"); at != std::string::npos; at = query.find("lat%22", at + 1))
                ++points;
            reply = std::make_shared<const std::string>(recording_->replyText("gis_geocode", Json{{"n", points}}));
        } else {
            reply = std::make_shared<const std::string>(recording_->replyText(svc, request->params().value_or(Json())));
        }
        {
            // Listed before the reply is queued, so once a completion handler has run its body is
            // already in the list. The lock covers calls arriving on other threads while main
            // takes the list.
            std::lock_guard lock(mutex_);
            sent_.push_back(reply);
        }
        // The capture holds the request and a shared pointer to the body, so both live until the
        // handler returns, even if takeSent has dropped its copy. The handler runs on this queue's
        // thread, not the caller's.
        queue_.async([request, reply = std::move(reply)] {
            request->completionHandler()(NetworkResult::success(Json::parse(*reply)));
        });
    }

    // The reply bodies of the calls since the last take, as the transport received them.
    std::vector<Reply> takeSent()
    {
        std::lock_guard lock(mutex_);
        // Leaves an empty list behind, so the next take starts afresh.
        return std::exchange(sent_, {});
    }

private:
    std::shared_ptr<Recording> recording_;
    std::mutex mutex_;
    std::vector<Reply> sent_;
    SerialQueue queue_{"replay.performer"};
};

// Constant session data. The host name uses a reserved top-level domain that never resolves, and
// requests are answered by the ReplayPerformer in any case.
class FixedContext final : public RequestContext {
public:
    std::string serverUrl() const override { return "https://replay.invalid"; }
    std::optional<std::string> sessionId() const override { return "sid"; }
};

// Hands out the same values on each call, so every run loads under equal settings. The server time
// is five days after the start of the day, which makes it a finished day, and the offset is three
// hours.
class Session final : public HistorySessionSource {
public:
    HistorySessionValues current() const override
    {
        HistorySessionValues values;
        values.context.serverTime = dayStart + 5 * 86400;
        values.context.gmtOffset = 10800;
        values.context.measureUnits = MeasureUnitsType::si;
        values.notificationsInHistory = true;
        values.wsdkVersion = "2.0";
        values.geocoder = {"https://geocode.invalid", 1, std::nullopt};
        return values;
    }
};

} // namespace
} // namespace fleet

int main(int argc, char** argv)
{
    using namespace fleet;
    // Zero, a negative number or text that is not a number all end up as one run, so the lists
    // given to median have at least one sample.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
    // The process id keeps benchmarks running at the same time from sharing a store.
    const auto folder = std::filesystem::temp_directory_path() / ("history-load-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const Localization english(Localization::defaultStringsFolder(), "en");

    auto storage = DataStorage::create(folder);
    // The codes must match the cls values of the two items stored below.
    storage->setClassCodeMap([] {
        return std::map<std::int64_t, ItemTypes>{{1, ItemTypes::unit}, {2, ItemTypes::resource}};
    });
    std::promise<void> stored;
    storage->applyItemUpdates(
        {{unitId, Json{{"cls", 1},
                       {"nm", "Truck"},
                       {"sens",
                        {{"1", {{"id", 1}, {"n", "Engine"}, {"t", "engine operation"}, {"c", "{}"}}},
                         {"3", {{"id", 3}, {"n", "Tank"}, {"t", "fuel level"}, {"c", "{}"}}}}}}},
         {50, Json{{"cls", 2}, {"nm", "Account"}}}},
        [&](bool) { stored.set_value(); });
    // The update reports back through a callback. Without this wait the unit could be read before
    // it is stored, and the next line dereferences the result.
    stored.get_future().wait();
    const auto unit = *storage->getUnitSync(unitId);

    auto recording = std::make_shared<Recording>();
    auto performer = std::make_shared<ReplayPerformer>(recording);
    auto factory = std::make_shared<ActionFactory>(std::make_shared<FixedContext>(), performer);
    auto mainQueue = std::make_shared<ManualQueue>();
    auto session = std::make_shared<Session>();
    HistoryRowSettings rowSettings(english);
    rowSettings.context = session->current().context;

    std::size_t rows = 0, events = 0;
    double viewModelMs = 0, deliveredMs = 0;
    BenchClock::time_point loadStart;
    // One full load with a new facade, while the store, the recording and the performer carry over
    // between runs. The results go into the variables above. The facade and the view models are
    // destroyed when the lambda returns, so callers that time it include that cost.
    auto loadOnce = [&] {
        loadStart = BenchClock::now();
        auto facade = EventLoadingFacade::make({factory, storage, session, nullptr, mainQueue, "bench"});
        std::optional<HistoryViewModel> viewModel;
        facade->loadHistory(
            unit, true, dayStart, dayStart + 86399, [](auto, auto) {},
            [&](HistoryTransferModel day) {
                // Splits the load in two: the time until the day arrives here, and the time to
                // build its view models.
                const auto start = BenchClock::now();
                deliveredMs = std::chrono::duration<double, std::milli>(start - loadStart).count();
                events = day.events ? day.events->size() : 0;
                viewModel.emplace(day, MeasureUnitsType::si, rowSettings);
                viewModelMs = std::chrono::duration<double, std::milli>(BenchClock::now() - start).count();
            });
        // Delivery happens only while the main thread pumps this queue. The wait ends once the
        // view models exist; if none came, the row count is zero.
        mainQueue->pumpUntil([&] { return viewModel.has_value(); }, std::chrono::seconds(30));
        rows = viewModel ? viewModel->visibleEventViewModels().size() : 0;
    };
    // Run before any timing, so that building and dumping the generated answers is not charged to
    // the measured loads.
    loadOnce(); // records the replies
    const auto texts = performer->takeSent();
    std::size_t bytes = 0;
    for (const auto& text : texts)
        bytes += text->size();

    std::vector<double> parse, load, models, delivered, parseCpu, loadCpu;
    // Parse and load alternate within a round, so a slow spell of the machine tends to touch both
    // sides of the ratio.
    for (int run = 0; run < runs; ++run) {
        auto start = BenchClock::now();
        double cpu = cpuMilliseconds();
        // Summing the sizes and testing the sum afterwards keeps the parsed values in use, so the
        // parse cannot be dropped as dead work.
        std::size_t sink = 0;
        for (const auto& text : texts)
            sink += Json::parse(*text).size();
        parse.push_back(std::chrono::duration<double, std::milli>(BenchClock::now() - start).count());
        parseCpu.push_back(cpuMilliseconds() - cpu);
        if (sink == 0)
            std::puts("");
        start = BenchClock::now();
        cpu = cpuMilliseconds();
        loadOnce();
        // Drops this run's bodies so that the list does not grow from run to run. The texts taken
        // after the first load are held separately.
        performer->takeSent();
        load.push_back(std::chrono::duration<double, std::milli>(BenchClock::now() - start).count());
        loadCpu.push_back(cpuMilliseconds() - cpu);
        models.push_back(viewModelMs);
        delivered.push_back(deliveredMs);
    }
    // Diagnostics: the stages alone, on the first batch's record.
    {
        // The first body sent has to be a batch with at least two replies, since the second one is
        // decoded below as the day record.
        const auto first = Json::parse(*texts.front());
        std::vector<double> decodes, days, reads, modelsAlone;
        std::size_t dayEvents = 0;
        for (int run = 0; run < runs; ++run) {
            auto start = BenchClock::now();
            auto record =
                HistoryReplies::parseDayHistory(NetworkResult::success(first[1]), {"trips", "lls", "ignition"},
                                                static_cast<std::uint64_t>(dayStart - 86400));
            decodes.push_back(std::chrono::duration<double, std::milli>(BenchClock::now() - start).count());
            if (record.errorIf())
                break;
            auto model = record.value();
            // The record was decoded under the previous day's id, but its rows have times counted
            // from dayStart, so the id is moved to match before the day model is built.
            model.id = static_cast<std::uint64_t>(dayStart);
            start = BenchClock::now();
            auto day = EventLoadingFacade::dayModel(model, dayStart, dayStart + 86399, rowSettings.context);
            days.push_back(std::chrono::duration<double, std::milli>(BenchClock::now() - start).count());
            dayEvents = day.events ? day.events->size() : 0;
            start = BenchClock::now();
            HistoryViewModel viewModel(day, MeasureUnitsType::si, rowSettings);
            modelsAlone.push_back(std::chrono::duration<double, std::milli>(BenchClock::now() - start).count());
            start = BenchClock::now();
            auto opened = storage->getUnitSync(unitId);
            reads.push_back(std::chrono::duration<double, std::milli>(BenchClock::now() - start).count());
        }
        // A decoding error leaves the loop early. If that happened in the first round there are no
        // samples to take a median of, and the line is skipped.
        if (!days.empty())
            std::printf("  stages alone: day record decoded %.3f ms, day model %.3f ms (%zu events), its view models "
                        "%.3f ms, one store read %.3f ms\n",
                        median(decodes), median(days), dayEvents, median(modelsAlone), median(reads));
    }
    const double parseMs = median(parse), loadMs = median(load);
    std::printf("history day: %zu events, %zu visible rows, %zu recorded replies, %zu bytes\n", events, rows,
                texts.size(), bytes);
    std::printf("bare JSON parse of the replies: %.3f ms (median of %d)\n", parseMs, runs);
    std::printf("load to the day's view models:  %.3f ms (median of %d)\n", loadMs, runs);
    std::printf("  of which the day reached the main queue after %.3f ms, its view models took %.3f ms\n",
                median(delivered), median(models));
    // A ratio of two medians, not the median of the per-run ratios: 8 ms against 5 ms prints 1.60.
    // The goal is only printed and does not affect the exit code.
    std::printf("ratio load / parse, wall clock: %.2f (goal: at most 2.00)\n", loadMs / parseMs);
    std::printf("ratio load / parse, processor time of all threads: %.2f (%.3f ms against %.3f ms)\n",
                median(loadCpu) / median(parseCpu), median(loadCpu), median(parseCpu));
    // Lets go of the store before its folder is deleted. The removal reports through an error
    // code, so a failure neither throws nor changes the result.
    storage.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
