// The rules screen's geofence names: 500 geofence rules of 3 references each, resolved among
// 10,000 stored geofences, against reading those geofences from the store, which every load of
// the screen pays once anyway. Both run off the main queue; the look-up builds one keyed map and
// must stay a small share of the read (at most 0.2 of it). Times are the thread's processor
// time, medians of rounds, in one run so the ratio holds on a loaded machine.
//
//   notification_rules_bench [geofences] [rules]   (10,000 and 500 by default)

#include "Network/ItemUpdate.hpp"
#include "Notifications/NotificationSettingsInteractor.hpp"
#include "Storage/DataStorage.hpp"

#include "BenchClock.hpp"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace fleet {
namespace {

using bench::median;
using bench::threadMilliseconds;

constexpr int resources = 20;

void store(DataStorage& storage, int geofences)
{
    std::vector<ItemUpdate> updates;
    const int perResource = geofences / resources;
    for (int r = 0; r < resources; ++r) {
        Json zones = Json::object();
        for (int z = 1; z <= perResource; ++z)
            zones[std::to_string(z)] = {{"id", z}, {"n", "Zone " + std::to_string(r) + "-" + std::to_string(z)}};
        updates.push_back({2000 + r, Json{{"cls", 2}, {"nm", "Resource " + std::to_string(r)}, {"zl", zones}}});
    }
    std::mutex mutex;
    std::condition_variable done;
    bool written = false;
    storage.applyItemUpdates(std::move(updates), [&](bool) {
        std::lock_guard lock(mutex);
        written = true;
        done.notify_all();
    });
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return written; });
}

std::vector<UnitNotification> makeRules(int count, int geofences)
{
    std::mt19937 random(7);
    const int perResource = geofences / resources;
    std::uniform_int_distribution<int> resource(0, resources - 1);
    // A few references name zones that are not stored.
    std::uniform_int_distribution<int> zone(1, perResource + perResource / 20);
    std::vector<UnitNotification> rules;
    for (int i = 0; i < count; ++i) {
        UnitNotification rule(2000, UnitNotification::ControlType::geozone);
        rule.id = i + 1;
        rule.name = "Rule " + std::to_string(i);
        std::string ids;
        for (int k = 0; k < 3; ++k)
            ids += (k ? "," : "") + std::to_string(2000 + resource(random)) + "_" + std::to_string(zone(random));
        rule.controlTypeParams = {{"geozone_ids", ids}};
        rules.push_back(std::move(rule));
    }
    return rules;
}

} // namespace
} // namespace fleet

int main(int argc, char** argv)
{
    using namespace fleet;
    const int geofences = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int ruleCount = argc > 2 ? std::atoi(argv[2]) : 500;
    const auto folder = std::filesystem::temp_directory_path() / ("fleet-rules-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        const auto storage = DataStorage::create(folder);
        storage->setClassCodeMap([] { return std::map<std::int64_t, ItemTypes>{{2, ItemTypes::resource}}; });
        store(*storage, geofences);
        const auto rules = makeRules(ruleCount, geofences);

        constexpr int rounds = 15;
        std::vector<double> reads;
        std::vector<double> lookups;
        std::size_t named = 0;
        for (int round = 0; round < rounds; ++round) {
            double start = threadMilliseconds();
            const auto stored = storage->getGeofencesSync();
            reads.push_back(threadMilliseconds() - start);
            if (static_cast<int>(stored.size()) != geofences / resources * resources) {
                std::fprintf(stderr, "the store holds %zu geofences\n", stored.size());
                return 1;
            }
            auto resolved = rules;
            start = threadMilliseconds();
            resolveGeofenceNames(resolved, stored);
            lookups.push_back(threadMilliseconds() - start);
            named = 0;
            for (const auto& rule : resolved)
                named += !rule.controlTypeParams["geofence_names"].get<std::string>().empty();
        }
        const double read = median(reads);
        const double lookup = median(lookups);
        std::printf("rules screen, geofence names (processor time, medians of %d rounds)\n", rounds);
        std::printf("  %d stored geofences read: %.2f ms\n", geofences, read);
        std::printf("  %d rules x 3 references resolved (%zu named): %.2f ms\n", ruleCount, named, lookup);
        std::printf("  ratio: %.3f (goal <= 0.2)\n", lookup / read);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
