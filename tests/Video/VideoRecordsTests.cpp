#include "Video/VideoRecords.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

using Type = UnitNotification::ControlType;

TEST(VideoAnswers, StreamsNeedBothTextsOfEveryEntry)
{
    const auto read = readVideoStreams(R"({"streams":[{"stream_id":"s1","stream_link":"abc.m3u8"},
                                                     {"stream_id":"s2","stream_link":"redirect_me"}]})");
    ASSERT_TRUE(read.isSuccess());
    EXPECT_EQ(read.value(), (std::vector<VideoStream>{{"s1", "abc.m3u8"}, {"s2", "redirect_me"}}));
    EXPECT_TRUE(readVideoStreams(R"({"streams":[]})").value().empty());

    struct Case {
        std::string body;
        VideoAnswerError error;
    };
    for (const auto& [body, error] : std::initializer_list<Case>{
             {R"({"streams":[{"stream_id":"s1"}]})", VideoAnswerError::invalidResult},
             {R"({"streams":[{"stream_id":1,"stream_link":"a"}]})", VideoAnswerError::invalidResult},
             {R"({"streams":{}})", VideoAnswerError::invalidResult},
             {R"({"error":"unauthorized"})", VideoAnswerError::invalidResult},
             {"<html>502</html>", VideoAnswerError::notJson},
             {"{\"streams\":[{\"stream_id\":\"\xff\",\"stream_link\":\"a\"}]}", VideoAnswerError::notJson}}) {
        const auto failed = readVideoStreams(body);
        ASSERT_FALSE(failed.isSuccess()) << body;
        EXPECT_EQ(failed.error(), error) << body;
    }
}

TEST(VideoAnswers, FilesGiveOneRecordPerReadableTag)
{
    const auto read = readVideoFiles(R"({"files":{
        "2026-12-18":[
            {"url":"https://video.test/f/a.mp4","tags":[
                {"event_time":100,"start_time":90.5,"duration":20,"cha_n":1,"type":"alarm","name":"Door",
                 "manual":1,"size":2048,"starred":0},
                {"event_time":100,"start_time":90.5,"duration":20,"cha_n":2,"type":"no such kind"},
                {"event_time":101,"start_time":91,"duration":20,"cha_n":3,"name":7},
                {"event_time":102,"start_time":92,"duration":20},
                {"event_time":103,"start_time":93,"duration":1.5,"cha_n":1},
                "not a tag"]},
            {"tags":[{"event_time":1,"start_time":1,"duration":1,"cha_n":1}]},
            {"url":"https://video.test/f/b.mp4","tags":{}},
            {}],
        "2026-12-19":{"url":"x"}}})");
    ASSERT_TRUE(read.isSuccess());
    const auto& files = read.value();
    ASSERT_EQ(files.size(), 3u);
    for (const auto& file : files) {
        EXPECT_EQ(file.url, "https://video.test/f/a.mp4");
        EXPECT_EQ(file.dayString, "2026-12-18");
    }
    EXPECT_EQ(files[0].eventTime, 100);
    EXPECT_EQ(files[0].startTime, 90.5);
    EXPECT_EQ(files[0].duration, 20);
    EXPECT_EQ(files[0].cameraNumber, 1);
    EXPECT_EQ(files[0].tagType, Type::alarm);
    EXPECT_EQ(files[0].name, "Door");
    EXPECT_EQ(files[0].manual, 1);
    EXPECT_EQ(files[0].size, 2048);
    EXPECT_EQ(files[0].starred, 0);
    EXPECT_EQ(files[1].tagType, Type::unknown);
    EXPECT_FALSE(files[1].manual);
    EXPECT_EQ(files[2].name, std::nullopt);

    EXPECT_TRUE(readVideoFiles(R"({"files":{}})").value().empty());
    EXPECT_EQ(readVideoFiles(R"({"items":{}})").error(), VideoAnswerError::invalidResult);
    EXPECT_EQ(readVideoFiles(R"({"files":[]})").error(), VideoAnswerError::invalidResult);
    EXPECT_EQ(readVideoFiles("").error(), VideoAnswerError::notJson);
}

TEST(VideoAnswers, ADeleteSaysWhetherAnyFileIsLeft)
{
    EXPECT_TRUE(readDeleteFileAnswer(R"({"files":{}})").value());
    EXPECT_FALSE(readDeleteFileAnswer(R"({"files":{"a.mp4":1}})").value());
    EXPECT_EQ(readDeleteFileAnswer(R"({"files":[]})").error(), VideoAnswerError::invalidResult);
    EXPECT_EQ(readDeleteFileAnswer(R"([])").error(), VideoAnswerError::invalidResult);
    EXPECT_EQ(readDeleteFileAnswer("deleted").error(), VideoAnswerError::notJson);
}

TEST(VideoFiles, AClipIsItsEventAddressKindAndStartAndTheFirstOfAnEventStays)
{
    VideoFile a;
    a.url = "https://video.test/f/a.mp4";
    a.eventTime = 10;
    a.startTime = 5;
    a.tagType = Type::alarm;
    VideoFile sameClip = a;
    sameClip.cameraNumber = 4;
    sameClip.name = "Other";
    sameClip.dayString = "another day";
    EXPECT_EQ(a, sameClip);
    EXPECT_EQ(VideoFileHash{}(a), VideoFileHash{}(sameClip));
    for (auto change : std::initializer_list<void (*)(VideoFile&)>{
             [](VideoFile& f) { f.url += "x"; }, [](VideoFile& f) { f.eventTime += 1; },
             [](VideoFile& f) { f.startTime += 1; }, [](VideoFile& f) { f.tagType = Type::speed; }}) {
        VideoFile other = a;
        change(other);
        EXPECT_NE(a, other);
    }
    VideoFile zero = a, negativeZero = a;
    zero.eventTime = 0.0;
    negativeZero.eventTime = -0.0;
    EXPECT_EQ(VideoFileHash{}(zero), VideoFileHash{}(negativeZero));

    VideoFile b = a, c = a;
    b.eventTime = 20;
    b.url = "b";
    c.url = "c";
    const auto kept = removeDuplicateFiles({a, b, c});
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].url, a.url);
    EXPECT_EQ(kept[1].url, "b");
    EXPECT_TRUE(removeDuplicateFiles({}).empty());

    EXPECT_EQ(videoFileName("https://video.test/v1/files/7/front%20a.mp4?sig=1"), "front%20a.mp4");
    EXPECT_EQ(videoFileName("plain.mp4"), "plain.mp4");
}

} // namespace
} // namespace fleet
