// The live grid's cost: 16 tiles of which 4 play, against the same 4 playing alone, each for
// 10 s of the process's CPU time (decoding, painting, everything). Idle tiles should cost next
// to nothing. Prints both figures and their ratio; run it offscreen:
//   QT_QPA_PLATFORM=offscreen build/default/bench/live_tiles_bench
// The media are made by gst-launch-1.0 and served over loopback HTTP.
#include "Platform/Localization.hpp"
#include "Video/Views/LiveVideoTile.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QWidget>

#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace fleet;

// Covers all threads of this process, the HTTP server's included. The media are made by child
// processes, whose time is not counted.
double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Four 1-second segments of a camera, listed three times over with discontinuities: 12 s.
bool makeMedia(const fs::path& folder)
{
    std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n"
                           "#EXT-X-PLAYLIST-TYPE:VOD\n";
    for (int second = 0; second < 4; ++second) {
        // 25 frames at 25 per second make one second. The offset is in nanoseconds, so segment 2
        // starts at 2000000000 and its timestamps follow on from segment 1.
        const std::string command =
            "cd '" + folder.string() +
            "' && timeout 120 gst-launch-1.0 -q videotestsrc is-live=false pattern=ball "
            "num-buffers=25 timestamp-offset=" +
            std::to_string(second) +
            "000000000 ! video/x-raw,width=320,height=240,framerate=25/1 ! clockoverlay ! x264enc key-int-max=25 "
            "tune=zerolatency ! h264parse ! mpegtsmux ! filesink location=seg" +
            std::to_string(second) + ".ts >/dev/null 2>&1";
        // A missing tool, a failed pipeline or the 120 s limit all give a nonzero status and end
        // the setup.
        if (std::system(command.c_str()) != 0)
            return false;
    }
    // Timestamps fall back to zero whenever the list returns to segment 0, so the second and third
    // rounds open with a discontinuity mark. The 12 s listed equal the 2 s of warm-up plus the 10
    // s main measures.
    for (int round = 0; round < 3; ++round)
        for (int second = 0; second < 4; ++second)
            playlist += std::string(round > 0 && second == 0 ? "#EXT-X-DISCONTINUITY\n" : "") + "#EXTINF:1.0,\nseg" +
                        std::to_string(second) + ".ts\n";
    playlist += "#EXT-X-ENDLIST\n";
    std::ofstream(folder / "camera.m3u8") << playlist;
    return true;
}

// The CPU seconds of `seconds` of wall time with `tiles` tiles of which `playing` play.
double run(const Localization& texts, const std::string& address, int tiles, int playing, int seconds)
{
    // Declared before the tiles, so it is destroyed after them. The other way round, the window
    // would delete its child tiles and the unique pointers would delete them again.
    QWidget window;
    window.resize(1280, 800);
    std::vector<std::unique_ptr<LiveVideoTile>> made;
    std::vector<std::shared_ptr<LiveCamera>> cameras;
    for (int i = 0; i < tiles; ++i) {
        auto camera = std::make_shared<LiveCamera>();
        camera->number = i + 1;
        camera->name = "Camera " + std::to_string(i + 1);
        auto tile = std::make_unique<LiveVideoTile>(texts, &window);
        // Two columns and rows of 100 points: tile 15 sits at 640, 700, so 16 tiles just fill the
        // window and the idle ones are on screen too.
        tile->setGeometry((i % 2) * 640, (i / 2) * 100, 638, 98);
        tile->bind(camera);
        cameras.push_back(camera);
        made.push_back(std::move(tile));
    }
    window.show();
    for (int i = 0; i < playing; ++i) {
        // The camera's state is filled in before the tile is told that its stream was answered.
        // The count of playing tiles must not exceed the count of tiles, as it indexes both lists.
        cameras[static_cast<std::size_t>(i)]->isPlaying = true;
        cameras[static_cast<std::size_t>(i)]->stream = {"st" + std::to_string(i), address};
        made[static_cast<std::size_t>(i)]->streamAnswered(true);
    }
    // The players start before the measure does.
    QElapsedTimer warm;
    warm.start();
    while (warm.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    const double before = processCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    const double spent = processCpuSeconds() - before;
    int frames = 0;
    for (int i = 0; i < playing; ++i)
        frames += made[static_cast<std::size_t>(i)]->framesShown();
    std::printf("%2d tiles, %d playing: %.2f s CPU over %d s, %d frames painted\n", tiles, playing, spent, seconds,
                frames);
    return spent;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const fs::path folder = fs::temp_directory_path() / ("fleet-tiles-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    if (!makeMedia(folder)) {
        std::fprintf(stderr, "gst-launch-1.0 with the good, bad and ugly plugins is needed\n");
        return 1;
    }
    httplib::Server server;
    server.set_mount_point("/", folder.string());
    // Binding before the thread starts makes the port known here, ready for the address.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::yield();
    const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/camera.m3u8";
    const Localization texts(Localization::defaultStringsFolder(), "en");

    // The two runs follow one another, each with its own window and tiles, so neither adds to the
    // other's figure.
    const double alone = run(texts, address, 4, 4, 10);
    const double inGrid = run(texts, address, 16, 4, 10);
    std::printf("16 tiles with 4 playing / 4 playing alone: %.2f (goal at most 1.2)\n", inGrid / alone);

    // Ends the listening call in the thread; without it the join would wait forever.
    server.stop();
    serving.join();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    // With 5.0 s alone, up to 6.0 s in the grid returns 0 and more returns 2. Status 1 is kept for
    // media that could not be made.
    return inGrid <= alone * 1.2 ? 0 : 2;
}
