/*
 * Holds one unit's saved video files and derives from them the filtered rows of a list. Answers
 * from the client are passed to the main queue, merged into the held files by time, and their
 * period is noted as loaded. Changing the tag or period only filters what is held, while choosing
 * a day sends a request if that day is not yet covered. A generation count lets a late answer add
 * its files without touching the published state.
 */
#include "Video/VideoArchive.hpp"

#include "Base/RawValue.hpp"
#include "History/LocalDay.hpp"
#include "Platform/DateFormatting.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/Localization.hpp"
#include "Video/PlaybackTimeline.hpp"

#include <algorithm>
#include <unordered_set>

namespace fleet {
namespace {

constexpr int archiveLoadedDays = 30;
constexpr double archiveDaySeconds = 86400;

std::string archiveText(const Localization* texts, std::string_view key)
{
    // Without texts the key itself is shown, so an error then reads "ERROR: " and the description.
    return texts ? texts->text(key) : std::string(key);
}

std::string archiveLanguage(const Localization* texts)
{
    return texts && !texts->languageCode().empty() ? texts->languageCode() : "en";
}

void sortArchiveFiles(std::vector<VideoFile>& files)
{
    // Stable, so files of one event keep the order in which the service listed them.
    std::stable_sort(files.begin(), files.end(),
                     [](const VideoFile& a, const VideoFile& b) { return a.eventTime < b.eventTime; });
}

} // namespace

std::string videoArchiveErrorText(const VideoServiceError& error, const Localization* texts)
{
    return archiveText(texts, "ERROR") + ": " + error.logDescription();
}

std::vector<TagModel> archiveTags(const Localization* texts)
{
    std::vector<TagModel> tags;
    for (const auto& tag : clipTags())
        tags.push_back({archiveText(texts, tag.titleKey), tag.rawValue});
    return tags;
}

bool ArchiveFilter::passes(const VideoFile& file) const
{
    return period.contains(file.eventTime) && (passesEveryTag() || rawValue(file.tagType) == tag.rawValue);
}

std::vector<VideoFile> filterArchiveFiles(const std::vector<VideoFile>& files, const ArchiveFilter& filter)
{
    std::vector<VideoFile> kept;
    // Event times that already have a row. Passing files at 100, 100 and 160 leave two rows, the
    // first file of each event, in the order given.
    std::unordered_set<double> events;
    const bool everyTag = filter.passesEveryTag();
    for (const auto& file : files) {
        if (!filter.period.contains(file.eventTime))
            continue;
        // Tested before the event time is noted. An event whose first file has another tag can
        // then still get its row from a later file that matches.
        if (!everyTag && rawValue(file.tagType) != filter.tag.rawValue)
            continue;
        // One row per event: its cameras' files share the event time.
        if (events.insert(file.eventTime == 0 ? 0.0 : file.eventTime).second)
            kept.push_back(file);
    }
    return kept;
}

VideoFileRowText videoFileRowText(const VideoFile& file, const ServerZone& zone, const Localization* texts)
{
    VideoFileRowText row;
    row.name = file.name && !file.name->empty() ? *file.name : archiveText(texts, "SAVED_MANUALLY");
    row.date = dateString(zone.local(file.eventTime), "MMM d, yyyy HH:mm", archiveLanguage(texts));
    // An unknown type leaves the tag text as the row's default.
    if (file.tagType != UnitNotification::ControlType::unknown)
        row.tag = archiveText(texts, controlTypeTitleKey(file.tagType));
    return row;
}

ArchiveFilesModel::ArchiveFilesModel(VideoArchiveDependencies dependencies, std::int64_t unitId)
    : dependencies_(std::move(dependencies)), unitId_(unitId), tags_(archiveTags(dependencies_.texts))
{
    // The first tag is the starting choice, so the tag list must not be empty.
    filter_.tag = tags_.front();
    filter_.period = defaultPeriod();
}

ArchivePeriod ArchiveFilesModel::defaultPeriod() const
{
    const double now = dependencies_.now ? dependencies_.now() : 0;
    // The fallback counts 30 * 86400 = 2,592,000 seconds back, whatever the local clock did in
    // between.
    const double start = dependencies_.daysBefore ? dependencies_.daysBefore(now, archiveLoadedDays)
                                                  : now - archiveLoadedDays * archiveDaySeconds;
    return {start, now, true};
}

std::string ArchiveFilesModel::tagButtonTitle() const
{
    // A chosen tag shows its own name. Otherwise, without texts and with five tags, the title is
    // "Tags (ALL 5)".
    if (!filter_.passesEveryTag())
        return filter_.tag.displayName;
    return archiveText(dependencies_.texts, "Tags") + " (" + archiveText(dependencies_.texts, "ALL") + " " +
           std::to_string(tags_.size()) + ")";
}

int ArchiveFilesModel::selectedTagIndex() const
{
    const auto found = std::find(tags_.begin(), tags_.end(), filter_.tag);
    return found == tags_.end() ? -1 : static_cast<int>(found - tags_.begin());
}

void ArchiveFilesModel::selectTag(const TagModel& tag)
{
    // `filterIsDefault_` is left alone, so a later `loadFiles` can still move the default period
    // up to the present while the tag stays.
    filter_.tag = tag;
    applyFilter();
}

void ArchiveFilesModel::selectTag(std::size_t index)
{
    // An index past the end changes nothing and publishes nothing.
    if (index < tags_.size())
        selectTag(tags_[index]);
}

void ArchiveFilesModel::selectPeriod(double from, double to)
{
    filter_.period = {from, to, true};
    // From here on `loadFiles` refreshes the files but keeps the period the user chose.
    filterIsDefault_ = false;
    applyFilter();
}

void ArchiveFilesModel::selectDay(double unixDayStart)
{
    const ServerZone zone = dependencies_.zone ? dependencies_.zone() : ServerZone{};
    // A day runs to the next local midnight: 23 or 25 hours when daylight saving changes.
    const auto day = LocalDay::containing(unixDayStart, zone.gmtOffset, zone.dst.get());
    filter_.period = {unixDayStart, day.end, false};
    filterIsDefault_ = false;
    // A covered day is shown from the held files at once, without passing through `loading`.
    if (isLoaded(filter_.period)) {
        applyFilter();
        return;
    }
    request(filter_.period, false);
}

ArchivePeriod ArchiveFilesModel::loadedWindow() const
{
    if (loaded_.empty())
        return {};
    // Spans from the earliest start to the latest end, gaps included. Whether a given period is
    // covered is for `isLoaded` to say.
    return {loaded_.front().start, loaded_.back().end, true};
}

bool ArchiveFilesModel::isLoaded(const ArchivePeriod& period) const
{
    // The loaded periods stand apart, so one of them holds the whole period or none does.
    return std::any_of(loaded_.begin(), loaded_.end(), [&](const ArchivePeriod& loaded) {
        // With 0 to 100 loaded, 20 to 80 is covered, but 80 to 120 is not and has to be requested
        // whole.
        return loaded.start <= period.start && period.lastSecond() <= loaded.end;
    });
}

void ArchiveFilesModel::addLoaded(const ArchivePeriod& period)
{
    loaded_.push_back({period.start, period.lastSecond(), true});
    std::sort(loaded_.begin(), loaded_.end(),
              [](const ArchivePeriod& a, const ArchivePeriod& b) { return a.start < b.start; });
    // Periods that overlap or follow on to the second become one.
    std::vector<ArchivePeriod> joined;
    // Sorted by start, each period needs comparing only with the last joined one.
    for (const auto& next : loaded_) {
        // After an end of 86399, a start of 86400 joins and one of 86401 stays apart. Taking the
        // larger end keeps 0 to 100 whole when 20 to 50 lies inside it.
        if (!joined.empty() && next.start <= joined.back().end + 1)
            joined.back().end = std::max(joined.back().end, next.end);
        else
            joined.push_back(next);
    }
    loaded_ = std::move(joined);
}

void ArchiveFilesModel::loadFiles()
{
    const auto period = defaultPeriod();
    if (filterIsDefault_)
        filter_.period = period;
    // Asks for the default period even under a user's own filter; the answer is then shown through
    // that filter.
    request(period, true);
}

void ArchiveFilesModel::request(ArchivePeriod period, bool reload)
{
    // A reload over files already loaded leaves the current rows up instead of replacing them with
    // `loading`.
    if (!reload || !isLoaded_)
        publish(ArchiveState::loading);
    const auto generation = ++generation_;
    std::weak_ptr<ArchiveFilesModel> weak = weak_from_this();
    auto main = dependencies_.mainQueue;
    dependencies_.client->files(
        unitId_, period.start, period.lastSecond(),
        [weak, main, generation, period, reload](const Result<std::vector<VideoFile>, VideoServiceError>& answer) {
            // The members are touched only in the queued task, whichever thread the client answers
            // on. The model is locked there too, so an answer for a model that is gone does
            // nothing.
            main->async([weak, generation, period, reload, answer] {
                if (auto self = weak.lock())
                    self->answered(generation, period, reload, answer);
            });
        });
}

void ArchiveFilesModel::answered(std::uint64_t generation, ArchivePeriod period, bool reload,
                                 const Result<std::vector<VideoFile>, VideoServiceError>& answer)
{
    // With requests 1 and 2 under way, a success of 1 still adds its files but leaves the display
    // to 2, and a failure of 1 is dropped.
    const bool latest = generation == generation_;
    if (!answer.isSuccess()) {
        if (!latest)
            return;
        // A failure leaves the files and loaded periods as they were, so the period can be
        // requested again.
        errorText_ = videoArchiveErrorText(answer.error(), dependencies_.texts);
        publish(ArchiveState::error);
        return;
    }
    merge(period, answer.value());
    // Noted even when the answer was empty, so choosing that day again sends no second request.
    addLoaded(period);
    // An empty reload does not count, so the next one shows `loading` again.
    if (reload && !answer.value().empty())
        isLoaded_ = true;
    if (latest)
        applyFilter();
}

void ArchiveFilesModel::merge(const ArchivePeriod& period, std::vector<VideoFile> files)
{
    // The answer is the whole truth about its period: files deleted since leave, older days
    // loaded before stay.
    std::erase_if(files_, [&](const VideoFile& file) { return period.contains(file.eventTime); });
    // Held files outside the period were not removed above, so letting such files in from the
    // answer could list them twice.
    std::erase_if(files, [&](const VideoFile& file) { return !period.contains(file.eventTime); });
    // The merge below needs both lists in time order; `files_` has it from earlier merges.
    sortArchiveFiles(files);
    std::vector<VideoFile> merged;
    merged.reserve(files_.size() + files.size());
    // At equal times the held files come first. The elements are moved out of both lists, hence
    // the separate target.
    std::merge(std::make_move_iterator(files_.begin()), std::make_move_iterator(files_.end()),
               std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()), std::back_inserter(merged),
               [](const VideoFile& a, const VideoFile& b) { return a.eventTime < b.eventTime; });
    files_ = std::move(merged);
}

void ArchiveFilesModel::applyFilter()
{
    // The rows are replaced before publishing, so a listener reads rows that fit the new state.
    rows_ = filterArchiveFiles(files_, filter_);
    publish(rows_.empty() ? ArchiveState::emptyList : ArchiveState::success);
}

VideoFileRowText ArchiveFilesModel::rowText(std::size_t row) const
{
    if (row >= rows_.size())
        return {};
    return videoFileRowText(rows_[row], dependencies_.zone ? dependencies_.zone() : ServerZone{}, dependencies_.texts);
}

std::vector<VideoFile> ArchiveFilesModel::eventFiles(std::size_t row) const
{
    if (row >= rows_.size())
        return {};
    const double eventTime = rows_[row].eventTime;
    std::vector<VideoFile> event;
    // Every file of the event, also those the tag filter hides: they are its other cameras. A
    // file with several tags is listed once a tag, and plays once.
    for (const auto& file : files_)
        if (file.eventTime == eventTime &&
            std::none_of(event.begin(), event.end(), [&](const VideoFile& had) { return had.url == file.url; }))
            event.push_back(file);
    // Ordered by camera number; files with the same number keep their held order.
    std::stable_sort(event.begin(), event.end(),
                     [](const VideoFile& a, const VideoFile& b) { return a.cameraNumber < b.cameraNumber; });
    return event;
}

void ArchiveFilesModel::openRow(std::size_t row)
{
    auto event = eventFiles(row);
    // The list is empty for a row out of range, for example after the rows shrank, and then
    // nothing opens.
    if (!event.empty() && openEventFiles)
        openEventFiles(event);
}

void ArchiveFilesModel::publish(ArchiveState state)
{
    state_ = state;
    if (stateChanged)
        stateChanged(state);
}

} // namespace fleet
