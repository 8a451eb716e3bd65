// A 30-day answer of the video service's file list (3,000 files of three tags each) read into
// records with the duplicates of an event removed, against the bare JSON parse of the same
// body (VideoFilesRead over BareParse, at most 2).
#include "Base/Json.hpp"
#include "Video/VideoRecords.hpp"

#include <benchmark/benchmark.h>

namespace fleet {
namespace {

constexpr int days = 30;
constexpr int filesPerDay = 100;

std::string filesAnswer()
{
    Json byDay = Json::object();
    const double start = 1800000000;
    for (int day = 0; day < days; ++day) {
        Json files = Json::array();
        for (int f = 0; f < filesPerDay; ++f) {
            const double eventTime = start + day * 86400 + f * 600 + 0.5;
            Json tags = Json::array();
            // Three cameras of one event: one clip shown once the duplicates are gone.
            for (int camera = 1; camera <= 3; ++camera)
                tags.push_back({{"event_time", eventTime},
                                {"start_time", eventTime - 10},
                                {"duration", 30},
                                {"cha_n", camera},
                                {"type", f % 2 ? "alarm" : "speed"},
                                {"name", "Clip " + std::to_string(f)},
                                {"manual", 0},
                                {"size", 1048576 + f},
                                {"starred", 0}});
            files.push_back({{"url", "https://video.test/v1/files/7/clip-" + std::to_string(day) + "-" +
                                         std::to_string(f) + ".mp4"},
                             {"tags", tags}});
        }
        byDay["2027-01-" + std::to_string(day + 1)] = files;
    }
    return Json{{"files", byDay}}.dump();
}

const std::string& body()
{
    static const std::string answer = filesAnswer();
    return answer;
}

void BareParse(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(json::parse(body()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body().size()));
}
BENCHMARK(BareParse)->Unit(benchmark::kMillisecond);

void VideoFilesRead(benchmark::State& state)
{
    std::size_t shown = 0;
    for (auto _ : state) {
        auto files = readVideoFiles(body());
        shown = removeDuplicateFiles(files.value()).size();
        benchmark::DoNotOptimize(shown);
    }
    state.counters["shown"] = static_cast<double>(shown);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body().size()));
}
BENCHMARK(VideoFilesRead)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace fleet
