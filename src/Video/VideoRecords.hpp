#pragma once

#include "Base/Result.hpp"
#include "Models/UnitNotification.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

// Why an answer of the video service could not be read.
enum class VideoAnswerError {
    notJson,       // the body is not JSON (or not UTF-8)
    invalidResult, // JSON, but not the shape the route answers with
};

// The answer of a stream start, a stream by id and a clip save: {"streams":[{"stream_id",
// "stream_link"}]}, every key required.
struct VideoStream {
    std::string streamId;
    std::string streamLink;
    friend bool operator==(const VideoStream&, const VideoStream&) = default;
};
Result<std::vector<VideoStream>, VideoAnswerError> readVideoStreams(std::string_view body);

// One tag of one saved file; a file with three tags gives three records with its `url` and day.
struct VideoFile {
    std::string dayString; // the day the service filed it under, as written
    std::string url;       // its last "/" part names the file for a delete
    double eventTime = 0;
    double startTime = 0;
    std::int64_t duration = 0;
    UnitNotification::ControlType tagType = UnitNotification::ControlType::unknown;
    std::int64_t cameraNumber = 0;
    std::optional<std::string> name;
    std::optional<std::int64_t> manual;
    std::optional<std::int64_t> size;
    std::optional<std::int64_t> starred;

    // The service's identity of a clip: event time, address, tag kind and start; the rest
    // (camera, name, counters) does not tell two clips apart.
    friend bool operator==(const VideoFile& a, const VideoFile& b)
    {
        return a.eventTime == b.eventTime && a.url == b.url && a.tagType == b.tagType && a.startTime == b.startTime;
    }
};

struct VideoFileHash {
    std::size_t operator()(const VideoFile& file) const;
};

// The files answer, {"files":{"<day>":[{"url","tags":[{...}]}]}}: one record per readable tag,
// in the answer's order. A day that is not a list, a file without a text "url" or a list of
// object "tags", and a tag without numeric "event_time" and "start_time" or integral
// "duration" and "cha_n" are left out. No "files" object is `invalidResult`.
Result<std::vector<VideoFile>, VideoAnswerError> readVideoFiles(std::string_view body);

// The delete answer, {"files":{...}}: true when that object is empty; its members name the files
// the service did not delete, with why ("not found").
Result<bool, VideoAnswerError> readDeleteFileAnswer(std::string_view body);

// The first file of each event time, in the order they first appear; the others are dropped.
// Linear in the files.
std::vector<VideoFile> removeDuplicateFiles(const std::vector<VideoFile>& files);

// The name of a saved file for its delete: the last "/" part of its address (the query left
// out); empty when there is none.
std::string videoFileName(const std::string& url);

struct TimelineInterval {
    double startTime = 0;
    double endTime = 0;
    friend bool operator==(const TimelineInterval&, const TimelineInterval&) = default;
};

} // namespace fleet
