#include "Base/Signal.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace fleet {
namespace {

TEST(Signal, CallsObserversInOrderUntilTheirTokensGo)
{
    Signal<int, std::string> signal;
    std::vector<std::string> calls;
    auto first = signal.connect([&](int n, const std::string& s) { calls.push_back("a" + std::to_string(n) + s); });
    std::optional<ObservationToken> second =
        signal.connect([&](int n, const std::string& s) { calls.push_back("b" + std::to_string(n) + s); });
    signal.emit(1, "x");
    second.reset();
    signal.emit(2, "y");
    EXPECT_EQ(calls, (std::vector<std::string>{"a1x", "b1x", "a2y"}));
    EXPECT_EQ(signal.connectionCount(), 1u);
}

TEST(Signal, AnObserverReleasedDuringAnEmissionIsNotCalledAfterwards)
{
    Signal<> signal;
    int laterCalls = 0;
    ObservationToken later;
    auto first = signal.connect([&] { later.reset(); });
    later = signal.connect([&] { ++laterCalls; });
    signal.emit();
    EXPECT_EQ(laterCalls, 0);

    // One connected during an emission waits for the next one.
    int added = 0;
    ObservationToken addedToken;
    auto adder = signal.connect([&] {
        if (!addedToken)
            addedToken = signal.connect([&] { ++added; });
    });
    signal.emit();
    EXPECT_EQ(added, 0);
    signal.emit();
    EXPECT_EQ(added, 1);
}

TEST(Signal, ATokenMayOutliveItsSignal)
{
    ObservationToken token;
    {
        Signal<int> signal;
        token = signal.connect([](int) {});
    }
    token.reset(); // must not touch the dead signal
    SUCCEED();
}

} // namespace
} // namespace fleet
