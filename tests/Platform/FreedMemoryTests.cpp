#include "Platform/FreedMemory.hpp"
#include "Platform/SteppedQueue.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace fleet;
using namespace std::chrono_literals;

namespace {

// Counts the give-backs at the time of the queue they run on.
class RecordingFreePages final : public FreePages {
public:
    explicit RecordingFreePages(std::function<void()> onGiveBack) : onGiveBack_(std::move(onGiveBack)) {}
    void giveBack() override { onGiveBack_(); }

private:
    std::function<void()> onGiveBack_;
};

struct AskCase {
    std::string name;
    std::vector<int> asksAtMs;
    std::vector<int> giveBacksAtMs;
};

} // namespace

// A give-back waits for a second without asks after the last one, and asks that come while one
// waits do not add another: a user going through the tabs, the sign-in's replies followed by
// the tabs' first showing, each give one. An ask after a give-back has started is not lost.
TEST(FreedMemoryGiveBack, RunsOnceAQuietSecondFollowsTheAsks)
{
    const std::vector<AskCase> cases{
        {"one ask", {0}, {1000}},
        {"asks within the second", {0, 500, 900}, {2000}},
        {"asks that keep coming", {0, 700, 1400, 2100, 2800}, {4000}},
        {"an ask after the give-back", {0, 1500}, {1000, 2500}},
        {"an ask while the next one waits", {0, 1200, 1900}, {1000, 3200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto queue = std::make_shared<test::SteppedQueue>();
        std::vector<int> givenBackAt;
        auto pages = std::make_shared<RecordingFreePages>([&] {
            givenBackAt.push_back(
                static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(queue->elapsed()).count()));
        });
        FreedMemoryGiveBack giveBack(pages, queue, 1s);
        std::size_t next = 0;
        for (int at = 0; at <= 6000; at += 100) {
            for (; next < c.asksAtMs.size() && c.asksAtMs[next] == at; ++next)
                giveBack.ask();
            queue->pumpFor(100ms);
        }
        EXPECT_EQ(givenBackAt, c.giveBacksAtMs);
    }
}
