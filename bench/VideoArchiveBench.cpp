// The saved-files list's filter over 10,000 loaded files (two cameras an event, 35 days, six
// kinds of tag): a tag change and a day change (the period, one row per event, the rows copied)
// against one plain copy of the loaded list (TagChange and DayChange over CopyList, at most 3).
#include "Video/VideoArchive.hpp"

#include <benchmark/benchmark.h>

namespace fleet {
namespace {

constexpr int loadedFiles = 10000;
constexpr double firstEvent = 1800000000;
constexpr double eventSpacing = 35 * 86400.0 / (loadedFiles / 2);

const std::vector<VideoFile>& loaded()
{
    static const std::vector<VideoFile> files = [] {
        using Type = UnitNotification::ControlType;
        const Type kinds[] = {Type::alarm,     Type::speed,        Type::geozone,
                              Type::msg_param, Type::sensor_value, Type::unknown};
        std::vector<VideoFile> list;
        for (int k = 0; k < loadedFiles; ++k) {
            VideoFile file;
            const int event = k / 2;
            file.dayString = "2027-01-15";
            file.url =
                "https://video.test/v1/files/7/clip-7-" + std::to_string(event) + "-" + std::to_string(k % 2) + ".mp4";
            file.eventTime = firstEvent + event * eventSpacing;
            file.startTime = file.eventTime - 10;
            file.duration = 20;
            file.tagType = kinds[event % 6];
            file.cameraNumber = k % 2 + 1;
            if (event % 4 != 0)
                file.name = "Event " + std::to_string(event);
            file.size = 1048576;
            list.push_back(std::move(file));
        }
        return list;
    }();
    return files;
}

const ArchivePeriod everything{firstEvent, firstEvent + 35 * 86400.0, true};

void CopyList(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<VideoFile> copy = loaded();
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(CopyList)->Unit(benchmark::kMicrosecond);

void TagChange(benchmark::State& state)
{
    const auto tags = archiveTags(nullptr);
    // Every tag, then "speed", then "alarm": the changes a user makes in the menu.
    const ArchiveFilter filters[] = {{tags[0], everything}, {tags[1], everything}, {tags[3], everything}};
    std::size_t rows = 0;
    int k = 0;
    for (auto _ : state) {
        auto shown = filterArchiveFiles(loaded(), filters[k++ % 3]);
        rows = shown.size();
        benchmark::DoNotOptimize(shown.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(TagChange)->Unit(benchmark::kMicrosecond);

void DayChange(benchmark::State& state)
{
    const auto tags = archiveTags(nullptr);
    std::size_t rows = 0;
    int k = 0;
    for (auto _ : state) {
        const double day = firstEvent + (k++ % 35) * 86400.0;
        auto shown = filterArchiveFiles(loaded(), {tags[0], {day, day + 86400, false}});
        rows = shown.size();
        benchmark::DoNotOptimize(shown.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(DayChange)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace fleet
