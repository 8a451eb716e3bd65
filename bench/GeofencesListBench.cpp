// The geofences list with 5,000 stored geofences, on the main queue, in one run so that the
// ratios hold on a loaded machine:
//   delivery: the store reports a renamed geofence and the list takes it (completeness, sort,
//     search, the rows on screen), against a stable natural-order sort of the names on keys
//     folded beforehand;
//   keystroke: a search typed one letter at a time (no re-sort), against a bare scan of the
//     lower-cased names for the lower-cased text.
// Times are the main thread's processor time, medians of rounds.
//
//   geofences_list_bench [geofences]   (5,000 by default)

#include "Geofences/GeofenceRequests.hpp"
#include "Geofences/GeofenceVisibility.hpp"
#include "Geofences/GeofencesInteractor.hpp"
#include "Geofences/GeofencesPresenter.hpp"
#include "Network/ActionFactory.hpp"
#include "Network/ItemUpdate.hpp"
#include "Network/NetworkRequestPerformer.hpp"
#include "Network/RequestContext.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/CurlHttpClient.hpp"
#include "Platform/Localization.hpp"
#include "Platform/ManualQueue.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/StoredNameOrder.hpp"

#include "BenchClock.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <thread>

namespace fleet {
namespace {

using bench::median;
using bench::threadMilliseconds;

constexpr std::int64_t resourceId = 1000;
// The most rows a reload builds, however long the list is.
constexpr std::size_t rowsOnScreen = 16;

// Has no session id, so requests made through it belong to no signed-in user.
class NoServer final : public RequestContext {
public:
    std::string serverUrl() const override { return "http://127.0.0.1:9"; }
    std::optional<std::string> sessionId() const override { return std::nullopt; }
};

// The list's screen: it builds the rows a table of the panel's height shows.
class OnScreenRows final : public GeofencesViewInput {
public:
    // Builds the view models of the first rows only, and sums their name lengths so that the
    // building has a visible result. The row count and the number of reloads are what run()
    // watches to know that the list, or a later change to it, has arrived.
    void reload(GeofenceRows rows, std::optional<std::size_t>) override
    {
        for (std::size_t i = 0; i < std::min(rows.size(), rowsOnScreen); ++i)
            drawn += rows.viewModel(i).geofence.name.size();
        shown = rows.size();
        ++reloads;
    }
    void selectRow(std::size_t, bool) override {}
    void showEmpty(bool) override {}
    void setBottomInset(double, bool) override {}
    void showError(const std::string&) override {}
    void showLoading() override {}
    void hideLoading() override {}

    std::size_t drawn = 0;
    std::size_t shown = 0;
    int reloads = 0;
};

// Names as fleets give them: words in either case and numbers, in no order.
std::string nameOf(int i)
{
    // The unsigned product wraps at 32 bits, which is well defined and scatters neighbouring
    // indices. Index 0 gives "Depot 0 North" and index 1 gives "site 30 south", the same on every
    // run.
    static const char* const words[] = {"Depot", "site", "Warehouse", "yard", "Customer", "gate", "Port", "zone"};
    const unsigned scrambled = static_cast<unsigned>(i) * 2654435761U;
    return std::string(words[scrambled % 8]) + " " + std::to_string(scrambled % 997) + " " +
           (scrambled % 3 == 0   ? "North"
            : scrambled % 3 == 1 ? "south"
                                 : "East");
}

// A zone as a resource's "zl" carries it, measured and boxed.
Json zoneOf(int i)
{
    // Every third zone is a circle with a single point; the others have eight points that zigzag
    // between two heights inside the zone's box.
    const bool circle = i % 3 == 0;
    // Lays the zones out in rows of 100, 0.01 apart: index 250 lands at x 10.5, y 50.02. The boxes
    // are 0.005 wide and high, so neighbours do not overlap.
    const double x = 10 + (i % 100) * 0.01, y = 50 + (i / 100) * 0.01;
    Json points = Json::array();
    for (int p = 0; p < (circle ? 1 : 8); ++p)
        points.push_back({{"x", x + p * 0.0005}, {"y", y + (p % 2) * 0.005}, {"r", 100}});
    return {{"id", i + 1},
            {"n", nameOf(i)},
            {"t", circle ? 3 : 2},
            {"c", 2154477814U},
            {"min", 0},
            {"max", 19},
            {"ar", 1000.0 + i},
            {"pr", 100.0 + i},
            {"b",
             {{"min_x", x},
              {"min_y", y},
              {"max_x", x + 0.005},
              {"max_y", y + 0.005},
              {"cen_x", x + 0.0025},
              {"cen_y", y + 0.0025}}},
            {"p", points}};
}

// Medians in milliseconds, compared in pairs: delivery with sort, and keystroke with scan.
struct Figures {
    double delivery = 0;
    double sort = 0;
    double keystroke = 0;
    double scan = 0;
};

// Returns 1 when the store does not give back every geofence or the first list does not come
// within a minute, otherwise 0, whatever the ratios turn out to be.
int run(int count)
{
    // The process id keeps the stores of runs going on at the same time apart.
    const auto folder =
        std::filesystem::temp_directory_path() / ("fleet-geofences-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    auto storage = DataStorage::create(folder);
    storage->setClassCodeMap([] { return std::map<std::int64_t, ItemTypes>{{3, ItemTypes::resource}}; });
    Json zones = Json::object();
    for (int i = 0; i < count; ++i)
        zones[std::to_string(i + 1)] = zoneOf(i);
    // Set from the store's callback while this thread polls it, hence atomic. The callback ignores
    // whether the write was committed; the count of geofences read back below is what shows a
    // failure.
    std::atomic<bool> saved = false;
    storage->applyItemUpdates(
        {ItemUpdate{resourceId, Json{{"nm", "Account"}, {"cls", 3}, {"uacl", -1}, {"zl", zones}}}},
        [&](bool) { saved = true; });
    while (!saved)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Kept in index order. The keys and lowered names made from it later share its indices, which
    // the comparison relies on.
    std::vector<Geofence> all;
    for (int i = 0; i < count; ++i)
        if (auto geofence = storage->getGeofenceSync(resourceId, i + 1))
            all.push_back(*geofence);
    if (all.size() != static_cast<std::size_t>(count)) {
        std::fprintf(stderr, "stored %zu of %d geofences\n", all.size(), count);
        return 1;
    }

    auto main = std::make_shared<ManualQueue>();
    // Nothing is sent: every stored geofence is complete and nobody is signed in.
    auto analytics = std::make_shared<AnalyticsProviderImpl>(std::make_shared<LogAnalyticsClient>("bench"),
                                                             std::make_shared<LogAnalyticsClient>("bench"), "");
    auto performer =
        NetworkRequestPerformer::make(std::make_shared<CurlHttpClient>(), analytics, folder / "output.txt");
    auto actions = std::make_shared<ActionFactory>(std::make_shared<NoServer>(), performer);
    GeofenceVisibilityDependencies visibility;
    visibility.actions = actions;
    visibility.storage = storage;
    visibility.mainQueue = main;
    visibility.sessionUser = [] { return std::optional<User>(); };
    Localization texts(Localization::defaultStringsFolder(), "en");
    GeofencesListDependencies lists;
    lists.storage = storage;
    lists.requests = std::make_shared<GeofenceRequests>(actions, main);
    lists.visibility = GeofenceVisibility::make(std::move(visibility));
    lists.sessionUser = [] { return std::optional<User>(); };
    // Passed by address, so the texts have to outlive the interactor made from these dependencies;
    // they are declared before it and therefore destroyed after it.
    lists.texts = &texts;
    auto interactor = GeofencesInteractor::make(std::move(lists));
    auto presenter =
        std::make_shared<GeofencesPresenter>(interactor, GeofencesRoutes{}, GeofenceImageAddress{}, nullptr);
    auto screen = std::make_shared<OnScreenRows>();
    // The interactor's output and the presenter's view are both connected before viewIsReady, so
    // the first list has a way through to the screen.
    interactor->setOutput(presenter);
    presenter->view = screen;
    presenter->viewIsReady();
    // The main queue runs only when pumped, so the first delivery is carried to the screen on this
    // thread, before any timing begins.
    if (!main->pumpUntil([&] { return screen->shown == static_cast<std::size_t>(count); }, std::chrono::seconds(60))) {
        std::fprintf(stderr, "the list did not come\n");
        return 1;
    }

    // The baseline's keys, folded beforehand.
    std::vector<FoldedName> keys;
    std::vector<std::string> lowered;
    for (const auto& geofence : all) {
        keys.push_back(foldName(geofence.name));
        std::string lower = geofence.name;
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values, which a plain char may hold. It works byte by byte, which is enough for these
        // ASCII names.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        lowered.push_back(std::move(lower));
    }
    std::vector<double> deliveries, sorts, orderedSorts, keystrokes, scans;
    const std::vector<std::string> typed{"w",         "wa",         "war",         "ware",
                                         "wareh",     "wareho",     "warehou",     "warehous",
                                         "warehouse", "warehouse ", "warehouse 1", "warehouse 12"};
    std::size_t sink = 0;
    // Gives 30 deliveries and sorts, and 360 keystrokes and scans from the twelve texts. These
    // counts are even, so the median is the upper of the two middle values.
    for (int round = 0; round < 30; ++round) {
        // A rename elsewhere: the store reports it and the main queue takes the report.
        Geofence renamed = all[static_cast<std::size_t>(round * 37 % count)];
        // Changes a copy, so the baseline's names and keys stay as they were. Indices from count
        // upwards were not used for the stored zones; with 5,000 geofences, round 2 gives the one
        // at index 74 the name of index 5002.
        renamed.name = nameOf(count + round);
        // Read before the save, so that the loop below ends at the first reload that follows it.
        const int reloads = screen->reloads;
        storage->saveGeofences({renamed});
        double spent = 0;
        // Adds up only the pumps that ran something. Empty pumps and the sleeps between them are
        // left out, and the clock counts this thread alone, so the store's work on other threads
        // does not enter the figure.
        while (screen->reloads == reloads) {
            const double start = threadMilliseconds();
            const auto ran = main->pump();
            if (ran > 0)
                spent += threadMilliseconds() - start;
            else
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        deliveries.push_back(spent);

        // Compares the folded names first and settles equal ones by id, so the order is fully
        // determined.
        const auto byName = [&](std::uint32_t a, std::uint32_t b) {
            if (int result = compareFoldedNames(keys[a], keys[b]))
                return result < 0;
            return all[a].id < all[b].id;
        };
        double start = threadMilliseconds();
        // Sorts indices rather than the geofences themselves. Making and filling the list of
        // indices is part of the measured time.
        std::vector<std::uint32_t> order(keys.size());
        std::iota(order.begin(), order.end(), 0U);
        std::stable_sort(order.begin(), order.end(), byName);
        sorts.push_back(threadMilliseconds() - start);
        sink += order[0];
        // The same sort of names already in order, as the store delivers them.
        start = threadMilliseconds();
        // The order left by the first sort is the input here. The figure is printed for
        // information and enters neither ratio.
        std::stable_sort(order.begin(), order.end(), byName);
        orderedSorts.push_back(threadMilliseconds() - start);
        sink += order[1];

        // Each text extends the one before by a letter, so the matches can only become fewer, as
        // when somebody types.
        for (const auto& text : typed) {
            start = threadMilliseconds();
            interactor->filterGeofences(text);
            keystrokes.push_back(threadMilliseconds() - start);

            start = threadMilliseconds();
            // Lowering the typed text and collecting the matching indices are timed as well, so
            // the baseline yields a result list and not just a pass over the names.
            std::string term = text;
            std::transform(term.begin(), term.end(), term.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            std::vector<std::uint32_t> found;
            for (std::size_t i = 0; i < lowered.size(); ++i)
                if (lowered[i].find(term) != std::string::npos)
                    found.push_back(static_cast<std::uint32_t>(i));
            scans.push_back(threadMilliseconds() - start);
            sink += found.size();
        }
        interactor->filterGeofences("");
    }

    Figures figures{median(deliveries), median(sorts), median(keystrokes), median(scans)};
    // The remainder is taken before the sum, so drawing adds 0 or 1. Printing the total makes the
    // results of the sorts, scans and row building count as used.
    std::printf("geofences: %d (rows on screen %zu; ignore %zu)\n", count, rowsOnScreen, sink + screen->drawn % 2);
    std::printf("store delivery        %8.3f ms   stable sort on folded keys %8.3f ms   ratio %.2f (goal <= 2)\n",
                figures.delivery, figures.sort, figures.delivery / figures.sort);
    std::printf("  (the sort of names already in order, as the store delivers them: %.3f ms)\n", median(orderedSorts));
    std::printf("keystroke             %8.3f ms   lower-cased substring scan %8.3f ms   ratio %.2f (goal <= 1.5)\n",
                figures.keystroke, figures.scan, figures.keystroke / figures.scan);

    // The presenter and the interactor are let go before the store they were built on, and the
    // folder is removed last. A failed removal is ignored and does not change the result.
    presenter.reset();
    interactor.reset();
    storage.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}

} // namespace
} // namespace fleet

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 5000;
    // std::atoi gives 0 for text that is no number, so "abc", 0 and -3 all run with 5,000. This
    // also keeps zero out of the remainder by count in run().
    return fleet::run(count > 0 ? count : 5000);
}
