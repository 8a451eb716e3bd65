// The playback's position at a tick of its clock, over a day of 1-Hz messages: the messages
// service's binary search (Lookup) against a scan that applies the same rule from the start
// (Scan): the message at the time, else the last before it, else the first. At most 1/50.
#include "Monitoring/UnitDataMessagesService.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace fleet {
namespace {

constexpr double dayStart = 1800000000;
constexpr int dayOfMessages = 86400;
// The ticks of a playback: every 50 ms of a recording, spread over the day.
constexpr int ticks = 4096;

const std::vector<MessageApiResponse>& day()
{
    static const std::vector<MessageApiResponse> messages = [] {
        std::vector<MessageApiResponse> list(dayOfMessages);
        for (int k = 0; k < dayOfMessages; ++k) {
            list[k].time = dayStart + k;
            list[k].position = {24.0 + k * 1e-5, 56.0 + k * 1e-5};
        }
        return list;
    }();
    return messages;
}

const std::vector<double>& tickTimes()
{
    static const std::vector<double> times = [] {
        std::vector<double> list(ticks);
        // A recording somewhere in the day each 64 ticks, played at 20 ticks a second.
        for (int k = 0; k < ticks; ++k)
            list[k] = dayStart + ((k / 64) * 1327 % dayOfMessages) + (k % 64) * 0.05;
        return list;
    }();
    return times;
}

const MessageApiResponse* scanAt(const std::vector<MessageApiResponse>& sorted, double time)
{
    if (sorted.empty())
        return nullptr;
    const MessageApiResponse* before = nullptr;
    for (const auto& message : sorted) {
        if (message.time == time)
            return &message;
        if (message.time > time)
            break;
        before = &message;
    }
    return before ? before : &sorted.front();
}

void Lookup(benchmark::State& state)
{
    const auto& messages = day();
    const auto& times = tickTimes();
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(messageAt(messages, times[k++ % ticks]));
    }
}
BENCHMARK(Lookup);

void Scan(benchmark::State& state)
{
    const auto& messages = day();
    const auto& times = tickTimes();
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scanAt(messages, times[k++ % ticks]));
    }
}
BENCHMARK(Scan);

// Both ways choose the same message at every tick.
[[maybe_unused]] const bool agree = [] {
    for (double t : tickTimes())
        if (messageAt(day(), t) != scanAt(day(), t))
            std::abort();
    return true;
}();

} // namespace
} // namespace fleet
