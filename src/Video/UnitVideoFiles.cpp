/*
 * Runs side-by-side playback of one event's saved camera files under a shared timeline. The
 * constructor wraps the files in shared objects, and the visible list holds the same pointers as
 * the full list, so a flag set on a file shows in both. Orders go out through `fileChanged`, while
 * the tiles' reports of length, time and end come back in and drive the timeline. A visibility
 * choice rebuilds the visible list and, with it, the timeline. `start` has to come before
 * playback, because the visible list is empty until then.
 */
#include "Video/UnitVideoFiles.hpp"

#include "Platform/DateFormatting.hpp"
#include "Platform/Localization.hpp"
#include "Video/VideoSettingsReplies.hpp"

#include <algorithm>

namespace fleet {
namespace {

std::string savedFilesLanguage(const Localization* texts)
{
    return texts && !texts->languageCode().empty() ? texts->languageCode() : "en";
}

// The first of the greatest service durations.
std::shared_ptr<SavedVideoFile> longestSavedFile(const std::vector<std::shared_ptr<SavedVideoFile>>& files)
{
    std::shared_ptr<SavedVideoFile> longest;
    for (const auto& file : files)
        if (!longest || file->file.duration > longest->file.duration)
            longest = file;
    // Null only for an empty list, because the first file is taken whatever its duration.
    return longest;
}

} // namespace

std::string savedFileCameraName(const VideoFile& file, const VideoSettings& settings, const Localization* texts)
{
    // Bit 0 of the flags must be set: flags of 3 pass, 2 do not. The first matching entry wins,
    // and one with an empty name is passed over so that the numbered default is used.
    for (const auto& entry : settings.settings)
        if ((entry.flags & 1U) != 0 && entry.channel == file.cameraNumber && !entry.name.empty())
            return entry.name;
    if (!texts)
        return "CAMERA " + std::to_string(file.cameraNumber);
    return defaultCameraName(file.cameraNumber, *texts);
}

std::string savedFilePlayerTitle(const std::string& cameraName, double startTime, const ServerZone& zone,
                                 const Localization* texts)
{
    return cameraName + ", " + dateString(zone.local(startTime), "MMM d, yyyy", savedFilesLanguage(texts));
}

UnitVideoFilesModel::UnitVideoFilesModel(UnitVideoFilesDependencies dependencies, std::int64_t unitId,
                                         const VideoSettings& settings, std::vector<VideoFile> files)
    : dependencies_(std::move(dependencies)), unitId_(unitId)
{
    for (auto& file : files) {
        auto saved = std::make_shared<SavedVideoFile>();
        // The name has to be looked up before the next line moves `file` away.
        saved->name = savedFileCameraName(file, settings, dependencies_.texts);
        saved->file = std::move(file);
        all_.push_back(std::move(saved));
    }
    // Without files there is no reference to read below, so the timeline keeps its defaults.
    if (all_.empty())
        return;
    // This file's event time is the key of the stored choices. `cameraVisibilityPressed` derives
    // its key the same way, so both address the same event.
    const auto reference = longestSavedFile(all_);
    // The camera choice the user made for this event earlier in the session.
    const auto chosen = dependencies_.visibility
                            ? dependencies_.visibility->visibleFiles(unitId_, reference->file.eventTime)
                            : std::nullopt;
    // No stored choice leaves every file visible, while a stored empty list hides them all.
    for (auto& file : all_)
        file->isVisible =
            !chosen || std::find(chosen->begin(), chosen->end(), file->file.cameraNumber) != chosen->end();
    if (dependencies_.visibility)
        mapChoice_ = dependencies_.visibility->isMapVisible(unitId_, reference->file.eventTime, false);
    // Without a choice the map starts hidden, and `messagesLoaded` settles it later.
    mapVisible_ = mapChoice_.value_or(false);
    videoDuration_ = static_cast<double>(reference->file.duration);
    // A start of 1000 and a duration of 60 give a period from 1000 to 1060 with one span covering
    // all of it.
    period_ = {reference->file.startTime,
               reference->file.startTime + videoDuration_,
               {{reference->file.startTime, reference->file.startTime + videoDuration_}}};
}

std::string UnitVideoFilesModel::headerTitle() const
{
    if (all_.empty())
        return {};
    const ServerZone zone = dependencies_.zone ? dependencies_.zone() : ServerZone{};
    return dateString(zone.local(all_.front()->file.eventTime), "MMM d, yyyy HH:mm",
                      savedFilesLanguage(dependencies_.texts));
}

void UnitVideoFilesModel::start()
{
    setVisibleFiles();
}

std::shared_ptr<SavedVideoFile> UnitVideoFilesModel::longestFile() const
{
    return longestSavedFile(visible_.empty() ? all_ : visible_);
}

// The exact comparison of doubles works because `updateDuration` copies the length from one of
// these files: with 58.9 and 60.2 the second file matches. While the length is still the
// service's, there may be no match, and the first visible file stands in.
std::shared_ptr<SavedVideoFile> UnitVideoFilesModel::referenceFile() const
{
    for (const auto& file : visible_)
        if (file->durationKnown && file->duration == videoDuration_)
            return file;
    return visible_.empty() ? nullptr : visible_.front();
}

double UnitVideoFilesModel::playedMoment() const
{
    // Unix time on every path: the map shows where the unit was at the moment played.
    return period_.startTime + playedTime_;
}

void UnitVideoFilesModel::setVisibleFiles()
{
    visible_.clear();
    for (const auto& file : all_)
        if (file->isVisible)
            visible_.push_back(file);
    // A file may have ended before it was hidden. Left set, the old flag would count it as
    // finished in the new round.
    for (const auto& file : visible_)
        file->ended = false;
    if (visibleFilesChanged)
        visibleFilesChanged();
    // With nothing visible the finish check passes at once, so playback stops, the played time
    // returns to 0 and the last state published is `stop`.
    if (visible_.empty()) {
        publish(UnitVideoFilesState::initial);
        checkPlaybackFinished();
        return;
    }
    updateDuration();
}

void UnitVideoFilesModel::updateDuration()
{
    // Stays 0 while no visible player has reported a positive length, which selects the service's
    // duration below.
    double longest = 0;
    for (const auto& file : visible_)
        if (file->durationKnown)
            longest = std::max(longest, file->duration);
    const auto reference = longestFile();
    if (!reference)
        return;
    // Until every player knows its length, the service's word for the longest file.
    videoDuration_ = longest > 0 ? longest : static_cast<double>(reference->file.duration);
    const double start = reference->file.startTime;
    period_ = {start, start + videoDuration_, {{start, start + videoDuration_}}};
    if (periodChanged)
        periodChanged();
    publish(UnitVideoFilesState::initial);
}

void UnitVideoFilesModel::durationChanged(const std::shared_ptr<SavedVideoFile>& file, double seconds)
{
    if (!file)
        return;
    // Zero, negative and NaN lengths all become 0 yet count as known, so a player without a usable
    // length does not hold up the common timeline.
    file->duration = seconds > 0 ? seconds : 0;
    file->durationKnown = true;
    // A hidden file's length is kept for when it is shown, but does not move the timeline now.
    const bool visible = std::find(visible_.begin(), visible_.end(), file) != visible_.end();
    if (visible && std::all_of(visible_.begin(), visible_.end(), [](const auto& f) { return f->durationKnown; }))
        updateDuration();
}

void UnitVideoFilesModel::playerTimeChanged(const std::shared_ptr<SavedVideoFile>& file, double seconds)
{
    if (!file)
        return;
    file->playedTime = seconds;
    // Only one tile may drive the timeline. With two players at 10.1 and 10.3 seconds, it would
    // otherwise jump back and forth.
    if (!isPlaying_ || isUserChangingTime_ || file != referenceFile())
        return;
    // A time at or beyond the end belongs to no point of the timeline.
    if (seconds >= videoDuration_)
        return;
    setPlayedTime(seconds);
}

void UnitVideoFilesModel::playerEnded(const std::shared_ptr<SavedVideoFile>& file)
{
    // Only the visible files' own players count, each once.
    if (!file || file->ended || std::find(visible_.begin(), visible_.end(), file) == visible_.end())
        return;
    file->ended = true;
    checkPlaybackFinished();
}

void UnitVideoFilesModel::checkPlaybackFinished()
{
    if (!std::all_of(visible_.begin(), visible_.end(), [](const auto& file) { return file->ended; }))
        return;
    isPlaying_ = false;
    publish(UnitVideoFilesState::stop);
    setPlayedTime(0);
    for (const auto& file : visible_) {
        file->ended = false;
        file->isPlaying = false;
        file->playedTime = 0;
        file->seekTime = 0;
        // The raised count carries the request: `seekTime` may already be 0, and then would not
        // show that a new seek is wanted.
        ++file->seeks;
        if (fileChanged)
            fileChanged(file);
    }
}

void UnitVideoFilesModel::setPlaying(bool playing)
{
    isPlaying_ = playing;
    // `fileChanged` runs while `visible_` is being walked, so a listener must not cause
    // `setVisibleFiles` to rebuild the list from there.
    for (const auto& file : visible_) {
        file->isPlaying = playing;
        if (fileChanged)
            fileChanged(file);
    }
    // `endTimeChange` resumes through here as well, so a drag during playback reports once more.
    if (playing && !visible_.empty() && dependencies_.reportWatch)
        dependencies_.reportWatch();
}

void UnitVideoFilesModel::beginTimeChange()
{
    isUserChangingTime_ = true;
}

void UnitVideoFilesModel::seekAll(double time)
{
    for (const auto& file : visible_) {
        file->playedTime = time;
        file->seekTime = time;
        ++file->seeks;
        // Cleared so that `playerEnded` accepts the next end after the seek.
        file->ended = false;
        if (fileChanged)
            fileChanged(file);
    }
}

void UnitVideoFilesModel::endTimeChange(double value)
{
    isUserChangingTime_ = false;
    // Read before pausing, which overwrites `isPlaying_`. A drag to 42 during playback pauses,
    // moves the timeline to 42, seeks every visible tile there and plays again.
    const bool wasPlaying = isPlaying_;
    if (wasPlaying)
        setPlaying(false);
    setPlayedTime(value);
    seekAll(value);
    if (wasPlaying)
        setPlaying(true);
}

void UnitVideoFilesModel::fullScreenClosed(double position, bool playing)
{
    setPlayedTime(position);
    seekAll(position);
    setPlaying(playing);
}

void UnitVideoFilesModel::cameraVisibilityPressed()
{
    setPlaying(false);
    if (dependencies_.visibility && !all_.empty()) {
        // The callback holds the model weakly, so the subscription does not keep it alive. This
        // needs a model owned by a `shared_ptr`; otherwise `lock` yields nothing and the choices
        // are dropped.
        std::weak_ptr<UnitVideoFilesModel> weak = weak_from_this();
        visibilitySubscription_ =
            dependencies_.visibility->subscribe(unitId_, longestSavedFile(all_)->file.eventTime,
                                                {[weak](const std::vector<VideoEntity>& entities) {
                                                     if (auto self = weak.lock())
                                                         self->applyVisibility(entities);
                                                 },
                                                 [] {}});
    }
    // Published after subscribing, so a choice saved as soon as the panel opens finds the callback
    // in place.
    publish(UnitVideoFilesState::filesVisibility);
}

void UnitVideoFilesModel::applyVisibility(const std::vector<VideoEntity>& entities)
{
    for (const auto& entity : entities) {
        if (const auto* map = std::get_if<videoEntity::Map>(&entity)) {
            mapChoice_ = map->visible;
            mapVisible_ = map->visible;
            if (mapVisibilityChanged)
                mapVisibilityChanged(mapVisible_);
        } else if (const auto* files = std::get_if<videoEntity::Files>(&entity)) {
            // The list replaces every flag: cameras 1 and 3 show those two and hide camera 2,
            // whatever was shown before.
            for (const auto& file : all_)
                file->isVisible = std::find(files->cameras.begin(), files->cameras.end(), file->file.cameraNumber) !=
                                  files->cameras.end();
            setVisibleFiles();
            // The tiles shown now stand where the others stood; playback stays paused.
            seekAll(playedTime_);
        }
    }
}

void UnitVideoFilesModel::messagesLoaded(bool hasMessages)
{
    // The user's choice outranks the messages: a stored `false` keeps the map hidden even when
    // messages came.
    mapVisible_ = mapChoice_.value_or(hasMessages);
    if (mapVisibilityChanged)
        mapVisibilityChanged(mapVisible_);
}

void UnitVideoFilesModel::setPlayedTime(double time)
{
    playedTime_ = time;
    if (playedTimeChanged)
        playedTimeChanged(time);
}

void UnitVideoFilesModel::publish(UnitVideoFilesState state)
{
    // Stored before the call, so a listener that reads `state()` sees the new value.
    state_ = state;
    if (stateChanged)
        stateChanged(state);
}

} // namespace fleet
