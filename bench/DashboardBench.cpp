// The dashboard with 10,000 units, each in up to three of 500 geofences, in one run so that the
// ratios hold on a loaded machine:
//   recount: one count of the fleet's snapshot with the categories built and the geofences
//     sorted, against the store's delivery of those units (their read, geofences included);
//   keystroke: the category list filtering 10,000 names on one keystroke (names folded once
//     per update), against one ICU lower-casing of the names.
// Times are wall-clock medians of rounds.
//
//   dashboard_bench [units]   (10,000 by default)

#include "BenchFolder.hpp"
#include "BenchUnitData.hpp"
#include "Dashboard/DashboardPresenter.hpp"
#include "Dashboard/DashboardUnitsListModule.hpp"
#include "Network/ItemUpdate.hpp"
#include "Platform/IcuSupport.hpp"
#include "Platform/Localization.hpp"
#include "Storage/DataStorage.hpp"

#include "BenchClock.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>

namespace fleet {
namespace {

using bench::median;

// Zone ids run from 1 to this number, since run() takes a remainder by it and adds one.
constexpr int geofenceCount = 500;

// Wall time on the steady clock, so a measured store read includes the wait for the store's own
// threads, which this thread's processor time would miss.
double millisecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The same id gives the same name: id 1 is "Van 7", id 3 is "Тягач 21". The multiplier 7 shares no
// factor with 10007, so numbers repeat only after 10,007 ids. The accented and Cyrillic words make
// folding and lower-casing go beyond ASCII.
std::string nameOf(std::int64_t id)
{
    static const char* const words[] = {"Truck", "Van", "Bus", "Тягач", "Fourgon", "Camión", "Excavator", "Kran"};
    return std::string(words[id % 8]) + " " + std::to_string(id * 7 % 10007);
}

// Keeps only the number of rows it is handed, so a keystroke's time holds the presenter's work and
// no drawing.
struct NoView final : DashboardUnitsListViewInput {
    void setupInitialState() override {}
    void setTitle(const std::string&) override {}
    void update(const std::vector<FleetUnit>& rows, std::size_t) override { shown = rows.size(); }
    std::size_t shown = 0;
};

// Returns 1 when a write to the store is not committed or the measured work yielded nothing,
// otherwise 0. A ratio above its goal is printed but does not change the result.
int run(std::int64_t count)
{
    const auto folder = bench::storeFolder("dashboard");
    auto storage = DataStorage::create(folder);
    storage->setClassCodeMap([] { return std::map<std::int64_t, ItemTypes>{{1, ItemTypes::unit}}; });
    std::vector<ItemUpdate> items;
    std::vector<std::int64_t> ids;
    std::vector<std::pair<std::int64_t, std::vector<Geofence>>> inside;
    for (std::int64_t id = 1; id <= count; ++id) {
        // The id stands in for the poll round, so last messages lie 1 to 50 seconds before the
        // 1700000050 that countUnits gets below: unit 7 reports at 1700000007.
        Json data = bench::unitPollData(id, static_cast<int>(id % 50));
        data["nm"] = nameOf(id);
        data["cls"] = 1;
        items.push_back({id, std::move(data)});
        ids.push_back(id);
        std::vector<Geofence> geofences;
        for (std::int64_t k = 0; k < id % 4; ++k) {
            // Gives unit 3 the zones 94, 261 and 428. The steps of 167 stay below 500 over three
            // zones, so a unit never gets the same zone twice.
            const std::int64_t zone = (id * 31 + k * 167) % geofenceCount + 1;
            Geofence geofence("Zone " + std::to_string(zone), zone, 1000);
            geofence.type = GeofenceType::circle;
            geofences.push_back(std::move(geofence));
        }
        // Every fourth unit is in no geofence and is still passed on, with an empty list.
        inside.emplace_back(id, std::move(geofences));
    }
    std::promise<bool> stored, linked;
    storage->applyItemUpdates(std::move(items), [&](bool committed) { stored.set_value(committed); });
    if (!stored.get_future().get())
        return 1;
    // The geofences follow only once the units they refer to are committed.
    storage->setLastGeofences(std::move(inside), [&](bool committed) { linked.set_value(committed); });
    if (!linked.get_future().get())
        return 1;

    // Turns the store's asynchronous read into a blocking one. The callback refers to the local
    // promise, which stays alive because get() waits for it.
    const auto read = [&] {
        std::promise<std::vector<Unit>> units;
        storage->getUnits(ids, [&](std::vector<Unit> found) { units.set_value(std::move(found)); });
        return units.get_future().get();
    };
    std::vector<FleetUnit> units;
    for (auto& unit : read())
        units.push_back(std::make_shared<const Unit>(std::move(unit)));
    // Taken once, outside the timing, so a recount measures only the counting and the building of
    // categories.
    const auto snapshot = FleetSnapshot::of(units);
    const Localization texts(Localization::defaultStringsFolder(), "en");

    std::vector<double> reads, recounts, keystrokes, lowerings;
    std::size_t categories = 0, memberships = 0;
    for (int round = 0; round < 7; ++round) {
        reads.push_back(millisecondsOf([&] { memberships += read().size(); }));
        // Three recounts follow each read, which gives 21 recounts to 7 reads, taken in turns so
        // that a change in the machine's load touches both.
        for (int i = 0; i < 3; ++i)
            recounts.push_back(millisecondsOf([&] {
                const auto count = countUnits(*snapshot, DashboardThresholds{600, 3600}, 1700000050);
                categories = buildCategories(count, texts).size();
            }));
    }

    auto view = std::make_shared<NoView>();
    DashboardUnitsListPresenter list(units, "Online", nullptr);
    list.view = view;
    // Lower-case pieces from inside the names, such as "uck" in "Truck" and "ón" in "Camión", so
    // matches are not confined to the start of a name.
    const char* const typed[] = {"u", "uc", "uck", "uck ", "uck 1", "т", "тя", "ón"};
    for (int round = 0; round < 5; ++round)
        for (const char* text : typed)
            keystrokes.push_back(millisecondsOf([&] { list.filterUnits(text); }));
    std::size_t lowered = 0;
    for (int round = 0; round < 9; ++round)
        lowerings.push_back(millisecondsOf([&] {
            // Each name goes to UTF-16, is lowered by the root locale's rules, which do not depend
            // on the machine's language, and comes back as UTF-8.
            for (const auto& unit : units) {
                icu::UnicodeString name = icu::UnicodeString::fromUTF8(unit->name);
                name.toLower(icu::Locale::getRoot());
                lowered += toUtf8(name).size();
            }
        }));

    const double readMs = median(reads), recountMs = median(recounts);
    const double keystrokeMs = median(keystrokes), lowerMs = median(lowerings);
    std::printf("units %lld, geofences %d, categories %zu\n", static_cast<long long>(count), geofenceCount, categories);
    std::printf("recount + categories %8.3f ms   store delivery %8.3f ms   ratio %.2f (goal <= 0.5)\n", recountMs,
                readMs, recountMs / readMs);
    std::printf("keystroke filter     %8.3f ms   ICU lower-casing %8.3f ms   ratio %.2f (goal <= 0.5)\n", keystrokeMs,
                lowerMs, keystrokeMs / lowerMs);
    std::filesystem::remove_all(folder);
    // Both sums grow only inside the timed work, so using them here also keeps that work from
    // being dropped as unused.
    return memberships > 0 && lowered > 0 ? 0 : 1;
}

} // namespace
} // namespace fleet

int main(int argc, char** argv)
{
    const std::int64_t count = argc > 1 ? std::atoll(argv[1]) : 10000;
    return fleet::run(count);
}
