/*
 * Reads the JSON bodies the video service answers with into streams, file records or a delete
 * verdict, and offers hashing, thinning and naming for the records. A reader parses the body first
 * and then looks for its one top-level member, so `notJson` is settled before `invalidResult`. The
 * streams reader refuses a whole answer over one bad entry, while the files reader drops what it
 * cannot read and keeps the rest.
 */
#include "Video/VideoRecords.hpp"

#include "Base/Json.hpp"
#include "Base/RawValue.hpp"

#include <functional>
#include <unordered_set>

namespace fleet {
namespace {

template <class T>
using AnswerRead = Result<T, VideoAnswerError>;

// The body as JSON; the reader refuses text that is not UTF-8 as well.
std::optional<Json> document(std::string_view body)
{
    return json::parse(body);
}

// A missing "files" and one that is no object both give null, which the two callers turn into
// `invalidResult`. The pointer leads into `answer`, so that document must outlive its use.
const Json* filesObject(const Json& answer)
{
    const Json* files = json::member(answer, "files");
    return files && files->is_object() ? files : nullptr;
}

// None drops this one tag; the file's other tags still give records. `day` and `url` come from the
// enclosing levels of the answer and are copied into each record.
std::optional<VideoFile> fileOfTag(const Json& tag, const std::string& day, const std::string& url)
{
    if (!tag.is_object())
        return std::nullopt;
    const auto number = [&](std::string_view key) -> std::optional<double> {
        const Json* value = json::member(tag, key);
        return value ? json::number(*value) : std::nullopt;
    };
    const auto integer = [&](std::string_view key) -> std::optional<std::int64_t> {
        const Json* value = json::member(tag, key);
        return value ? json::int64(*value) : std::nullopt;
    };
    const auto eventTime = number("event_time");
    const auto startTime = number("start_time");
    const auto duration = integer("duration");
    const auto camera = integer("cha_n");
    // Presence counts here, not the value: an "event_time" of 0 is kept, a missing one is not.
    if (!eventTime || !startTime || !duration || !camera)
        return std::nullopt;
    VideoFile file;
    file.dayString = day;
    file.url = url;
    file.eventTime = *eventTime;
    file.startTime = *startTime;
    file.duration = *duration;
    file.cameraNumber = *camera;
    // A kind the enumeration does not know becomes `unknown`, and a missing or non-text "type"
    // leaves the member's default, the same value; neither costs the record.
    if (const Json* type = json::member(tag, "type"); type && type->is_string())
        file.tagType = fromRawValue<UnitNotification::ControlType>(type->get_ref<const std::string&>())
                           .value_or(UnitNotification::ControlType::unknown);
    if (const Json* name = json::member(tag, "name"))
        file.name = json::text(*name);
    file.manual = integer("manual");
    file.size = integer("size");
    file.starred = integer("starred");
    return file;
}

} // namespace

Result<std::vector<VideoStream>, VideoAnswerError> readVideoStreams(std::string_view body)
{
    const auto answer = document(body);
    if (!answer)
        return AnswerRead<std::vector<VideoStream>>::failure(VideoAnswerError::notJson);
    const Json* list = json::member(*answer, "streams");
    if (!list || !list->is_array())
        return AnswerRead<std::vector<VideoStream>>::failure(VideoAnswerError::invalidResult);
    std::vector<VideoStream> streams;
    for (const Json& entry : *list) {
        const Json* id = json::member(entry, "stream_id");
        const Json* link = json::member(entry, "stream_link");
        if (!id || !id->is_string() || !link || !link->is_string())
            return AnswerRead<std::vector<VideoStream>>::failure(VideoAnswerError::invalidResult);
        streams.push_back({id->get<std::string>(), link->get<std::string>()});
    }
    return AnswerRead<std::vector<VideoStream>>::success(std::move(streams));
}

Result<std::vector<VideoFile>, VideoAnswerError> readVideoFiles(std::string_view body)
{
    const auto answer = document(body);
    if (!answer)
        return AnswerRead<std::vector<VideoFile>>::failure(VideoAnswerError::notJson);
    const Json* days = filesObject(*answer);
    if (!days)
        return AnswerRead<std::vector<VideoFile>>::failure(VideoAnswerError::invalidResult);
    std::vector<VideoFile> files;
    for (const auto& [day, dayFiles] : days->items()) {
        if (!dayFiles.is_array())
            continue;
        for (const Json& entry : dayFiles) {
            const Json* url = json::member(entry, "url");
            const Json* tags = json::member(entry, "tags");
            if (!url || !url->is_string() || !tags || !tags->is_array())
                continue;
            for (const Json& tag : *tags)
                if (auto file = fileOfTag(tag, day, url->get_ref<const std::string&>()))
                    files.push_back(std::move(*file));
        }
    }
    return AnswerRead<std::vector<VideoFile>>::success(std::move(files));
}

Result<bool, VideoAnswerError> readDeleteFileAnswer(std::string_view body)
{
    const auto answer = document(body);
    if (!answer)
        return AnswerRead<bool>::failure(VideoAnswerError::notJson);
    const Json* files = filesObject(*answer);
    if (!files)
        return AnswerRead<bool>::failure(VideoAnswerError::invalidResult);
    // A file left undeleted is a success holding false, so callers can tell it from an answer that
    // could not be read.
    return AnswerRead<bool>::success(files->empty());
}

// Covers the same four fields as `operator==`. A field hashed here but not compared there would
// give equal files different hashes and break unordered containers.
std::size_t VideoFileHash::operator()(const VideoFile& file) const
{
    // 0.0 and -0.0 compare equal, so they must hash alike.
    const auto time = [](double t) { return std::hash<double>{}(t == 0 ? 0.0 : t); };
    std::size_t hash = time(file.eventTime);
    for (std::size_t part :
         {std::hash<std::string>{}(file.url), static_cast<std::size_t>(file.tagType), time(file.startTime)})
        hash ^= part + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    return hash;
}

std::vector<VideoFile> removeDuplicateFiles(const std::vector<VideoFile>& files)
{
    std::vector<VideoFile> kept;
    std::unordered_set<double> seen;
    seen.reserve(files.size());
    // `insert` reports whether the time is new: times 5, 7, 5 keep the first and second file.
    // Camera, tag and address play no part, so the records of one event collapse into its first.
    for (const auto& file : files)
        if (seen.insert(file.eventTime == 0 ? 0.0 : file.eventTime).second)
            kept.push_back(file);
    return kept;
}

std::string videoFileName(const std::string& url)
{
    // The query is cut first, since a "/" inside it would be taken for the last one:
    // "a/b.mp4?p=c/d" gives "b.mp4", not "d". An address ending in "/" gives an empty name.
    const std::string path = url.substr(0, url.find_first_of("?#"));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace fleet
