// The media stack the video screens stand on: Qt Multimedia on GStreamer plays a live HLS
// playlist of 1-second H.264 segments and an MP4 file over HTTP, offscreen into a video sink,
// and seeks in the file. The media are made by gst-launch-1.0 as the simulated video service
// makes its own.
#include "MediaFixtures.hpp"

#include <QCoreApplication>
#include <QMediaPlayer>
#include <QTest>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <gtest/gtest.h>

#include <fstream>

namespace fleet {
namespace {

using namespace media;

struct Playing {
    Playing()
    {
        player.setVideoSink(&sink);
        QObject::connect(&sink, &QVideoSink::videoFrameChanged, [this](const QVideoFrame& frame) {
            if (frame.isValid()) {
                ++frames;
                size = frame.size();
            }
        });
        QObject::connect(&player, &QMediaPlayer::errorOccurred,
                         [this](QMediaPlayer::Error, const QString& text) { error = text; });
    }
    // Waits for `count` more frames; a generous deadline, for slow machines.
    bool framesCome(int count)
    {
        const int wanted = frames + count;
        return QTest::qWaitFor([&] { return frames >= wanted || !error.isEmpty(); }, 60'000) && error.isEmpty();
    }

    QMediaPlayer player;
    QVideoSink sink;
    int frames = 0;
    QSize size;
    QString error;
};

TEST(VideoPlayback, AnHlsPlaylistAndAnMp4PlayOffscreenAndTheFileSeeks)
{
    MediaFolder media;
    // A live playlist of 1-second segments, each encoded on its own (the HLS sink of this
    // GStreamer can stall at the end of its stream).
    std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n";
    for (int second = 0; second < 4; ++second) {
        const std::string segment = "seg" + std::to_string(second) + ".ts";
        ASSERT_TRUE(media.make(camera(second) + "! mpegtsmux ! filesink location=" + segment))
            << "gst-launch-1.0 with the good, bad and ugly plugins is needed (tools/install-deps.sh)";
        playlist += "#EXTINF:1.0,\n" + segment + "\n";
    }
    std::ofstream(media.path() / "live.m3u8") << playlist;
    ASSERT_TRUE(media.make(camera(0, 200) + "! mp4mux ! filesink location=clip.mp4"));
    MediaServer server(media.path());

    Playing live;
    live.player.setSource(server.url("live.m3u8"));
    live.player.play();
    ASSERT_TRUE(live.framesCome(25)) << live.error.toStdString();
    EXPECT_EQ(live.size, QSize(320, 240));

    Playing file;
    file.player.setSource(server.url("clip.mp4"));
    file.player.play();
    ASSERT_TRUE(file.framesCome(10)) << file.error.toStdString();
    // The server answers byte ranges; the player says so once it has read the file's head.
    EXPECT_TRUE(QTest::qWaitFor([&] { return file.player.isSeekable(); }, 60'000));
    file.player.setPosition(6000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return file.player.position() >= 6000 || !file.error.isEmpty(); }, 60'000));
    EXPECT_TRUE(file.framesCome(5)) << file.error.toStdString();
    EXPECT_GE(file.player.position(), 6000);
}

} // namespace
} // namespace fleet
