// The units step of a rule at fleet size: one keystroke's search over 10,000 unit rows against
// sorting those rows by name, which every load of the step pays anyway. The names are folded
// once per load, so a keystroke compares prepared text and must stay a small share of the sort
// (at most 0.2 of it). Times are the thread's processor time, medians of rounds, in one run so
// the ratio holds on a loaded machine.
//
//   notification_items_bench [units]   (10,000 by default)

#include "Notifications/NotificationsItemsListModule.hpp"
#include "Storage/StoredNameOrder.hpp"

#include "BenchClock.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace fleet {
namespace {

using bench::median;
using bench::threadMilliseconds;

class NoReplies final : public NotificationsItemsListInteractorInput {
public:
    void loadItems(bool, std::function<void(std::vector<NotificationItem>)> completion) override
    {
        pending = std::move(completion);
    }
    std::function<void(std::vector<NotificationItem>)> pending;
};

class NoRouter final : public NotificationsItemsListRouterInput {
public:
    void close() override {}
    void openControlTypeChoice(std::shared_ptr<AddNotificationTransferModel>) override {}
};

class CountingScreen final : public NotificationsItemsListViewInput {
public:
    void setupView(bool) override {}
    void showRows(EditRows rows, bool) override { shown = rows->size(); }
    void showSegment(int) override {}
    void setSaveButtonHidden(bool) override {}
    void showLoading() override {}
    void hideLoading() override {}
    std::size_t shown = 0;
};

std::vector<EditInfo> makeUnits(int count)
{
    static const char* kinds[] = {"Truck", "Van", "Car", "Bus", "Tractor", "Škoda", "Camión"};
    std::mt19937 random(11);
    std::uniform_int_distribution<int> kind(0, 6);
    std::uniform_int_distribution<int> number(1, 99999);
    std::vector<EditInfo> units;
    for (int i = 0; i < count; ++i)
        units.push_back({3000 + i, std::string(kinds[kind(random)]) + " " + std::to_string(number(random)), {}});
    return units;
}

} // namespace
} // namespace fleet

int main(int argc, char** argv)
{
    using namespace fleet;
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const auto units = makeUnits(count);
    std::vector<std::pair<EditInfo, std::uint64_t>> withRights;
    for (const auto& unit : units)
        withRights.emplace_back(unit, notificationItemRight);

    auto replies = std::make_shared<NoReplies>();
    auto screen = std::make_shared<CountingScreen>();
    auto presenter =
        std::make_shared<NotificationsItemsListPresenter>(replies, std::make_shared<NoRouter>(), std::nullopt, nullptr);
    presenter->setView(screen);
    presenter->viewDidLoad();
    replies->pending(NotificationsItemsListInteractor::rows(withRights));

    constexpr int rounds = 15;
    const char* keystrokes[] = {"t", "tr", "tru", "truc", "truck", "truck 1", "truck 12", "ca"};
    std::vector<double> sorts;
    std::vector<double> searches;
    for (int round = 0; round < rounds; ++round) {
        auto sorted = units;
        double start = threadMilliseconds();
        std::sort(sorted.begin(), sorted.end(),
                  [](const EditInfo& a, const EditInfo& b) { return storedNameOrder(a.name, a.id, b.name, b.id); });
        sorts.push_back(threadMilliseconds() - start);
        const char* typed = keystrokes[round % std::size(keystrokes)];
        start = threadMilliseconds();
        presenter->searchTextDidChange(typed);
        searches.push_back(threadMilliseconds() - start);
    }
    const double sort = median(sorts);
    const double search = median(searches);
    std::printf("units step search (processor time, medians of %d rounds)\n", rounds);
    std::printf("  %d units sorted by name: %.2f ms\n", count, sort);
    std::printf("  one keystroke's search over them (%zu shown last): %.2f ms\n", screen->shown, search);
    std::printf("  ratio: %.3f (goal <= 0.2)\n", search / sort);
    return 0;
}
