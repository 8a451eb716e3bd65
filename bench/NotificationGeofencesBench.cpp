// The geofence step of a rule at an account's size: one keystroke's rows (the search, checked rows
// first) over 5,000 geofences against a bare scan of the same folded names for the typed text,
// which any search must do. The names are folded once per load; the rows are worked out once
// per keystroke and the table reads them by position, so scrolling works out nothing. A
// keystroke must cost at most 1.5 times the bare scan. Times are the thread's processor time,
// medians of rounds, in one run so the ratio holds on a loaded machine.
//
//   notification_geofences_bench [geofences]   (5,000 by default)

#include "Notifications/NotificationGeofencesModule.hpp"
#include "Platform/Localization.hpp"
#include "Storage/StoredItemQueries.hpp"

#include "BenchClock.hpp"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace fleet {
namespace {

using bench::median;
using bench::threadMilliseconds;

class CountingStep final : public NotificationGeofencesViewInput {
public:
    void setupView() override {}
    void showRows(const std::vector<std::size_t>& rows, bool) override { shown = rows.size(); }
    void showSegment(int) override {}
    void setSaveButtonHidden(bool) override {}
    void showLoading() override {}
    void hideLoading() override {}
    void showNamePrompt(const std::string&, const std::string&, const std::string&,
                        std::function<void(std::optional<std::string>)>) override
    {
    }
    void showQuestion(const std::string&, const std::string&, const std::string&, const std::string&,
                      std::function<void(bool)>) override
    {
    }
    void showError(const std::string&) override {}
    std::size_t shown = 0;
};

class NoRouter final : public NotificationGeofencesRouterInput {
public:
    void close() override {}
    void closeToNotificationSettings() override {}
};

std::vector<Geofence> makeGeofences(int count)
{
    static const char* kinds[] = {"Depot", "Customer", "Yard", "Gate", "Parking", "Zóna", "Almacén"};
    std::mt19937 random(7);
    std::uniform_int_distribution<int> kind(0, 6);
    std::uniform_int_distribution<int> number(1, 99999);
    std::vector<Geofence> geofences;
    for (int i = 0; i < count; ++i)
        geofences.emplace_back(std::string(kinds[kind(random)]) + " " + std::to_string(number(random)), i + 1,
                               1000 + i % 3);
    return geofences;
}

} // namespace
} // namespace fleet

int main(int argc, char** argv)
{
    using namespace fleet;
    const int count = argc > 1 ? std::atoi(argv[1]) : 5000;
    const auto geofences = makeGeofences(count);
    const Localization texts(Localization::defaultStringsFolder(), "en");

    // A rule with a tenth of them checked.
    std::string keys;
    for (int i = 0; i < count; i += 10)
        keys += (keys.empty() ? "" : ",") + geofenceRuleKey(geofences[static_cast<std::size_t>(i)]);
    NotificationGeofencesDependencies dependencies;
    std::function<void(std::optional<std::vector<NotificationGeofenceRow>>, std::optional<NetworkServiceError>)> reply;
    dependencies.loadGeofences = [&](auto done) { reply = std::move(done); };
    dependencies.texts = &texts;
    auto screen = std::make_shared<CountingStep>();
    auto step = std::make_shared<NotificationGeofencesPresenter>(
        std::move(dependencies), std::make_shared<NoRouter>(), Json{{"geozone_ids", keys}}, [](const Json&) {},
        nullptr);
    step->setView(screen);
    // A load: the rows prepared (sorted, names folded) on the work queue, then taken in on the
    // main queue (the rule's checks, the first rows), which must stay well under a frame.
    std::vector<double> prepares;
    std::vector<double> loads;
    for (int load = 0; load < 5; ++load) {
        step->viewDidLoad();
        double start = threadMilliseconds();
        auto rows = NotificationGeofencesPresenter::prepareRows(geofences);
        prepares.push_back(threadMilliseconds() - start);
        start = threadMilliseconds();
        reply(std::move(rows), std::nullopt);
        loads.push_back(threadMilliseconds() - start);
    }

    // The bare scan's names, folded once as the step folds them.
    std::vector<std::string> folded;
    for (const auto& geofence : geofences)
        folded.push_back(NameSearchTerm::folded(geofence.name));

    constexpr int rounds = 15;
    constexpr int keystrokesPerRound = 40;
    const char* keystrokes[] = {"d", "de", "dep", "depo", "depot", "depot 1", "depot 12", "y", "ya", "zo", "zón"};
    std::vector<double> scans;
    std::vector<double> steps;
    std::size_t found = 0;
    for (int round = 0; round < rounds; ++round) {
        double start = threadMilliseconds();
        for (int k = 0; k < keystrokesPerRound; ++k) {
            const std::string term = NameSearchTerm::folded(keystrokes[k % std::size(keystrokes)]);
            std::vector<std::size_t> matches;
            for (std::size_t i = 0; i < folded.size(); ++i)
                if (folded[i].find(term) != std::string::npos)
                    matches.push_back(i);
            found += matches.size();
        }
        scans.push_back((threadMilliseconds() - start) / keystrokesPerRound);
        start = threadMilliseconds();
        for (int k = 0; k < keystrokesPerRound; ++k)
            step->searchTextDidChange(keystrokes[k % std::size(keystrokes)]);
        steps.push_back((threadMilliseconds() - start) / keystrokesPerRound);
    }
    const double scan = median(scans);
    const double keystroke = median(steps);
    std::printf("geofence step search (processor time per keystroke, medians of %d rounds of %d)\n", rounds,
                keystrokesPerRound);
    std::printf("  bare scan of %d folded names: %.4f ms (%zu found in all)\n", count, scan, found);
    std::printf("  the step's rows, checked first (%zu shown last): %.4f ms\n", screen->shown, keystroke);
    std::printf("  ratio: %.3f (goal <= 1.5)\n", keystroke / scan);
    std::printf("  a load of them, medians of %zu: rows prepared on the work queue %.2f ms, taken in on the main "
                "queue %.2f ms\n",
                loads.size(), median(prepares), median(loads));
    return 0;
}
