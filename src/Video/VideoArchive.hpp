#pragma once

#include "Commons/TagModel.hpp"
#include "Video/PlaybackRequest.hpp"
#include "Video/VideoRecords.hpp"
#include "Video/VideoServiceClient.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class DispatchQueue;
class Localization;

// What the saved-files screens need from the app.
struct VideoArchiveDependencies {
    std::shared_ptr<VideoServiceClient> client;
    // Where the models live; every answer of the client hops there first.
    std::shared_ptr<DispatchQueue> mainQueue;
    std::function<double()> now; // Unix seconds
    std::function<ServerZone()> zone;
    // `now` moved back by whole calendar days on the device's calendar (the same wall time);
    // 86,400 s a day when empty.
    std::function<double(double now, int days)> daysBefore;
    const Localization* texts = nullptr;
};

// The error text a screen shows for a failed call of the video service.
std::string videoArchiveErrorText(const VideoServiceError& error, const Localization* texts);

// A period of event times. Periods from the dates strip include their end; a day is its own
// local midnight up to the next one, which is no part of it (23 or 25 hours across a change of
// daylight saving).
struct ArchivePeriod {
    double start = 0;
    double end = 0;
    bool endIncluded = true;

    bool contains(double time) const { return time >= start && (endIncluded ? time <= end : time < end); }
    // The closed bound the video service's file list takes.
    double lastSecond() const { return endIncluded ? end : end - 1; }
    friend bool operator==(const ArchivePeriod&, const ArchivePeriod&) = default;
};

// The tags of the archive's tag menu, in its order: every kind of notification trigger but
// "speeding_gis" and "downtime" (22), "unknown" first, titled "None": that first one lets every
// tag pass.
std::vector<TagModel> archiveTags(const Localization* texts);

// The saved-files filter: the tag a file must carry (the first of `archiveTags` lets every tag
// pass) and the period its event time lies in. The archive keeps one and hands a copy to the
// edit list.
struct ArchiveFilter {
    TagModel tag;
    ArchivePeriod period;

    bool passesEveryTag() const { return tag.rawValue == "unknown"; }
    bool passes(const VideoFile& file) const;
};

// The files of a list that pass a filter, in the list's order, one per event time (the first).
std::vector<VideoFile> filterArchiveFiles(const std::vector<VideoFile>& files, const ArchiveFilter& filter);

// The three lines of a saved file's row: its name ("SAVED_MANUALLY" without one), the event's
// date "MMM d, yyyy HH:mm" in the user's zone (its own daylight-saving shift), and the tag's
// title (none for "unknown").
struct VideoFileRowText {
    std::string name;
    std::string date;
    std::optional<std::string> tag;
    friend bool operator==(const VideoFileRowText&, const VideoFileRowText&) = default;
};
VideoFileRowText videoFileRowText(const VideoFile& file, const ServerZone& zone, const Localization* texts);

// What the archive's list shows.
enum class ArchiveState {
    initial,
    loading,   // a request is running; the screen takes no input
    success,   // `rows()` hold the files
    error,     // `errorText()` says why; the former rows stay
    emptyList, // no file passes the filter, or the answer held none
};

// The saved-files segment of a unit's video screen: the unit's files of the last 30 days,
// filtered by a tag and a period or day of the dates strip, one row per event, oldest first.
// Each appearance reloads the 30 days and merges them with the days loaded before (an older day
// loaded earlier stays); a day not wholly among the periods loaded asks for that day alone and
// adds it, wherever it lies. Every answer is filtered at once: rows show, or the empty note with
// no row behind it. Only the latest request's answer changes the state (an earlier one's files
// are kept).
//
// Main queue only; the listeners are called there, during the call that changed the state or
// when an answer arrived.
class ArchiveFilesModel : public std::enable_shared_from_this<ArchiveFilesModel> {
public:
    ArchiveFilesModel(VideoArchiveDependencies dependencies, std::int64_t unitId);

    std::int64_t unitId() const { return unitId_; }
    ArchiveState state() const { return state_; }
    std::function<void(ArchiveState)> stateChanged;
    const std::string& errorText() const { return errorText_; }

    // The screen appears: the last 30 days again (`loading` until the first answer with files).
    void loadFiles();

    // The tag button: its text and whether that is the placeholder ("Tags (ALL 22)").
    const std::vector<TagModel>& tags() const { return tags_; }
    std::string tagButtonTitle() const;
    bool isTagButtonPlaceholder() const { return filter_.passesEveryTag(); }
    // The position of the chosen tag in `tags()`.
    int selectedTagIndex() const;
    void selectTag(const TagModel& tag);
    void selectTag(std::size_t index); // a position in `tags()`; others are ignored

    // The dates strip: a day (its local midnight, Unix seconds) or a period ("MONTH",
    // "LOCATOR_1WEEK"; never a request).
    void selectDay(double unixDayStart);
    void selectPeriod(double from, double to);

    const ArchiveFilter& filter() const { return filter_; }
    // The periods whose files have been loaded, apart from one another, oldest first; and the
    // span from the first to the last of them.
    const std::vector<ArchivePeriod>& loadedPeriods() const { return loaded_; }
    ArchivePeriod loadedWindow() const;
    // Whether every moment of the period lies in a loaded one.
    bool isLoaded(const ArchivePeriod& period) const;
    // Every file loaded, by event time.
    const std::vector<VideoFile>& files() const { return files_; }
    // The rows: the files passing the filter, one per event.
    const std::vector<VideoFile>& rows() const { return rows_; }
    VideoFileRowText rowText(std::size_t row) const;

    // A row chosen: every loaded file of its event (also those the tag hides), by camera, each
    // file once whatever the number of its tags.
    std::vector<VideoFile> eventFiles(std::size_t row) const;
    std::function<void(const std::vector<VideoFile>&)> openEventFiles;
    void openRow(std::size_t row);

private:
    void request(ArchivePeriod period, bool reload);
    void answered(std::uint64_t generation, ArchivePeriod period, bool reload,
                  const Result<std::vector<VideoFile>, VideoServiceError>& answer);
    void merge(const ArchivePeriod& period, std::vector<VideoFile> files);
    void addLoaded(const ArchivePeriod& period);
    void applyFilter();
    void publish(ArchiveState state);
    ArchivePeriod defaultPeriod() const;

    const VideoArchiveDependencies dependencies_;
    const std::int64_t unitId_;
    const std::vector<TagModel> tags_;
    ArchiveFilter filter_;
    bool filterIsDefault_ = true;       // the user picked no day or period: it follows the reloads
    std::vector<ArchivePeriod> loaded_; // closed periods ([start, last second])
    bool isLoaded_ = false;
    std::vector<VideoFile> files_;
    std::vector<VideoFile> rows_;
    ArchiveState state_ = ArchiveState::initial;
    std::string errorText_;
    std::uint64_t generation_ = 0;
};

} // namespace fleet
