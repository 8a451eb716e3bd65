/*
 * Turns a recorded-video period into timeline stretches and trim limits, and runs the player and
 * the clip save on top of them. Both models follow one path: publish `loading`, ask the service
 * client, hop the answer to the main queue, and publish the outcome if it is still wanted. The
 * player decides that by a generation number, which moves, pauses and stops raise, together with
 * its state; the save goes by its state alone. Timeline positions count seconds from the period's
 * start, while trim and clip times are Unix seconds, so conversions add or subtract that start.
 */
#include "Video/PlaybackTimeline.hpp"

#include "Base/RawValue.hpp"
#include "Models/UnitNotification.hpp"
#include "Platform/DispatchQueue.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

namespace fleet {

namespace {

// The visible minute of the trim strip: this much on either side of the position.
constexpr double trimHalfWindow = 30;
// The longest clip the service stores.
constexpr int longestClip = 60;

} // namespace

std::vector<TimelineStretch> timelineStretches(const PlaybackPeriod& period)
{
    const double length = period.length();
    std::vector<TimelineStretch> stretches;
    for (const auto& interval : period.intervals) {
        const double s = interval.startTime - period.startTime;
        const double e = interval.endTime - period.startTime;
        // Stretches that only touch the period's edge go here: one ending exactly at its start has
        // e = 0.
        if (!(s < length && e > 0))
            continue;
        // For a period of 1000 to 1100, a recording from 990 to 1020 becomes 0 to 20. In a period
        // of length 0 both ends clamp to 0, and the check below drops it.
        const TimelineStretch stretch{std::max(s, 0.0), std::min(e, length)};
        if (stretch.start < stretch.end)
            stretches.push_back(stretch);
    }
    return stretches;
}

bool isSavingAvailable(const std::vector<TimelineStretch>& stretches, double value, double before, double after)
{
    if (stretches.empty())
        return false;
    // A position equal to a stretch's end still picks that stretch here, whereas `movePosition`
    // goes on to the next one.
    auto chosen =
        std::find_if(stretches.begin(), stretches.end(), [value](const TimelineStretch& s) { return s.end >= value; });
    if (chosen == stretches.end())
        chosen = std::prev(stretches.end());
    const double from = value - before;
    const double to = value + after;
    if (from >= to)
        return false;
    const double start = std::max(from, chosen->start);
    const double end = std::min(to, chosen->end);
    // Only the chosen stretch counts. With stretches 0–10 and 20–50, position 15 and 10 s each
    // way, the second is chosen and 20 to 25 remains: 5 s, enough. The 5 s in the first stretch
    // are not added.
    return end - start > 1;
}

double timelineStartTime(const PlaybackPeriod& period, bool trim, double value)
{
    // Near a bound the window shrinks instead of sliding: in a period of 1000 to 1100, value 10
    // shows 1000 to 1040, not a full minute.
    return trim ? std::max(period.startTime, period.startTime + value - trimHalfWindow) : period.startTime;
}

double timelineEndTime(const PlaybackPeriod& period, bool trim, double value)
{
    return trim ? std::min(period.endTime, period.startTime + value + trimHalfWindow) : period.endTime;
}

TrimRange::TrimRange(double periodStart, double periodEnd, double current)
    : periodStart_(periodStart), periodEnd_(periodEnd), current_(current)
{
    reset();
}

double TrimRange::startLimit() const
{
    // A position before the period gives 0 rather than a negative limit. In a period of 0 to 100,
    // position 90 allows 30 s before it and 10 s after.
    return std::clamp(current_ - periodStart_, 0.0, maxSeconds);
}

double TrimRange::endLimit() const
{
    return std::clamp(periodEnd_ - current_, 0.0, maxSeconds);
}

void TrimRange::reset()
{
    startOffset_ = startLimit();
    endOffset_ = endLimit();
}

void TrimRange::updateCurrentTime(double current)
{
    current_ = current;
    // Taking the minimum can only shrink an offset. With the period ending at 100, moving from 90
    // to 95 cuts the end offset from 10 to 5, and going back to 50 leaves it at 5.
    startOffset_ = std::min(startOffset_, startLimit());
    endOffset_ = std::min(endOffset_, endLimit());
}

bool TrimRange::moveStart(double offset)
{
    // The limit itself is refused, so the widest offset comes from `reset` and not from a drag.
    // With a limit of 0 every drag is refused.
    if (!(offset > 0 && offset < startLimit()))
        return false;
    startOffset_ = offset;
    return true;
}

bool TrimRange::moveEnd(double offset)
{
    if (!(offset > 0 && offset < endLimit()))
        return false;
    endOffset_ = offset;
    return true;
}

int TrimRange::duration() const
{
    // Each offset is rounded on its own, as in `clip`, so the two agree: 10.5 and 10.5 give 22,
    // where rounding the sum would give 21.
    return static_cast<int>(std::round(startOffset_) + std::round(endOffset_));
}

TimelineInterval TrimRange::clip() const
{
    return {current_ - std::round(startOffset_), current_ + std::round(endOffset_)};
}

std::shared_ptr<PlaybackModel> PlaybackModel::make(PlaybackDependencies dependencies, PlaybackPeriod period,
                                                   std::int64_t unitId, CameraModel camera)
{
    // The model has to be owned by a shared_ptr, because `requestStream` reaches it through
    // `weak_from_this`.
    return std::make_shared<PlaybackModel>(std::move(dependencies), std::move(period), unitId, std::move(camera));
}

PlaybackModel::PlaybackModel(PlaybackDependencies dependencies, PlaybackPeriod period, std::int64_t unitId,
                             CameraModel camera)
    : dependencies_(std::move(dependencies)), period_(std::move(period)), unitId_(unitId), camera_(std::move(camera))
{
}

void PlaybackModel::publish(PlaybackState state)
{
    // Stored before the handler runs, so a handler that reads `state()` sees the new value.
    state_ = state;
    if (stateHandler_)
        stateHandler_(state);
}

void PlaybackModel::movePosition(double position)
{
    // A move while a stream is awaited makes its answer stale.
    ++generation_;
    const double time = period_.startTime + position;
    // The first stretch ending strictly after the time wins, which relies on the intervals being
    // in time order. With stretches 1010–1020 and 1040–1060 in a period from 1000, position 20
    // skips the first and lands on 40.
    const auto next = std::find_if(period_.intervals.begin(), period_.intervals.end(),
                                   [time](const TimelineInterval& i) { return i.endTime > time; });
    if (next != period_.intervals.end()) {
        currentInterval_ = *next;
        position_ = std::max(position, next->startTime - period_.startTime);
        return;
    }
    // Past every stretch the position goes to the period's end, and `currentInterval_` keeps its
    // earlier value.
    position_ = period_.length();
    publish(PlaybackState::stop);
}

void PlaybackModel::requestStream(double position)
{
    streamFailed_ = false;
    publish(PlaybackState::loading);
    movePosition(position);
    const double time = playedTime();
    if (period_.intervals.empty() || !(time < period_.intervals.back().endTime)) {
        // `movePosition` has already published `stop` with the position at the end; this second
        // `stop` comes with the position rewound, ready for another play.
        position_ = period_.intervals.empty() ? 0 : period_.intervals.front().startTime - period_.startTime;
        publish(PlaybackState::stop);
        return;
    }
    // Read after `movePosition`, which raises the number; a copy taken earlier would make this
    // request's own answer stale.
    const auto generation = generation_;
    std::weak_ptr<PlaybackModel> weak = weak_from_this();
    auto main = dependencies_.mainQueue;
    dependencies_.client->playbackFromDevice(
        unitId_, static_cast<int>(camera_.id), std::round(time),
        [weak, main, generation](const Result<PlayableStream, VideoServiceError>& answer) {
            // The weak pointer is locked only once on the main queue, so the model is neither
            // touched elsewhere nor kept alive by a waiting answer.
            main->async([weak, generation, answer] {
                if (auto self = weak.lock())
                    self->handleStream(generation, answer);
            });
        });
}

void PlaybackModel::handleStream(std::uint64_t generation, const Result<PlayableStream, VideoServiceError>& answer)
{
    // Both checks matter: `movePosition` can raise the generation while the state stays `loading`.
    if (generation != generation_ || state_ != PlaybackState::loading)
        return;
    // A successful answer without a stream id or an address counts as no stream. The failure flag
    // is set before `pause` is published, so the handler can tell it from a user's pause.
    if (!answer.isSuccess() || answer.value().streamId.empty() || answer.value().address.empty()) {
        if (!answer.isSuccess())
            spdlog::info("no playback stream: {}", answer.error().logDescription());
        streamFailed_ = true;
        publish(PlaybackState::pause);
        return;
    }
    streamAddress_ = answer.value().address;
    publish(PlaybackState::play);
}

void PlaybackModel::pause()
{
    ++generation_;
    publish(PlaybackState::pause);
}

void PlaybackModel::stop()
{
    ++generation_;
    publish(PlaybackState::stop);
}

void PlaybackModel::setPlayingPosition(double position)
{
    // Neither raises the generation nor publishes, so regular progress reports leave a pending
    // request valid.
    position_ = std::clamp(position, 0.0, period_.length());
}

const std::vector<ClipTag>& clipTags()
{
    using ControlType = UnitNotification::ControlType;
    // Built once, on first use, and never changed, so a row index means the same tag in `select`
    // and in `clipSave`.
    static const std::vector<ClipTag> tags = [] {
        std::vector<ClipTag> list;
        // The two kinds the service files under others are not offered.
        for (auto type : allCases<ControlType>())
            if (type != ControlType::speeding_gis && type != ControlType::downtime)
                list.push_back({std::string(rawValue(type)), std::string(controlTypeTitleKey(type))});
        return list;
    }();
    return tags;
}

videoRoute::SavePlayback clipSave(std::int64_t unitId, std::int64_t cameraNumber, const TimelineInterval& clip,
                                  double eventTime, std::optional<std::size_t> tagIndex)
{
    const auto& tags = clipTags();
    // No choice and an index outside the list both fall back to the first row.
    const std::size_t index = tagIndex && *tagIndex < tags.size() ? *tagIndex : 0;
    const double length = std::round(clip.endTime - clip.startTime);
    videoRoute::SavePlayback save;
    save.unitId = unitId;
    save.cameraNumber = static_cast<int>(cameraNumber);
    save.eventTime = eventTime;
    save.startTime = clip.startTime;
    // Clamped before the cast, so the value always fits an int: a clip of 12.5 s is saved as 13,
    // one of 75 s as 60, and a reversed one as 0.
    save.duration = static_cast<int>(std::clamp(length, 0.0, double{longestClip}));
    save.tag = tags[index].rawValue;
    return save;
}

ClipSaveModel::ClipSaveModel(PlaybackDependencies dependencies, std::int64_t unitId, std::int64_t cameraNumber,
                             TimelineInterval clip, double eventTime)
    : dependencies_(std::move(dependencies)), unitId_(unitId), cameraNumber_(cameraNumber), clip_(clip),
      eventTime_(eventTime)
{
}

void ClipSaveModel::publish(ClipSaveState state)
{
    state_ = state;
    if (stateHandler_)
        stateHandler_(state);
}

void ClipSaveModel::select(std::size_t index)
{
    // An index outside the list is ignored and the earlier choice stays.
    if (index < clipTags().size())
        selectedIndex_ = index;
}

void ClipSaveModel::save()
{
    // After `error` or `cancel` a new save may start; after `success` the same clip is not saved
    // again.
    if (state_ == ClipSaveState::loading || state_ == ClipSaveState::success)
        return;
    publish(ClipSaveState::loading);
    // If no shared_ptr owns the model, this pointer is empty and the answer is dropped.
    std::weak_ptr<ClipSaveModel> weak = weak_from_this();
    auto main = dependencies_.mainQueue;
    dependencies_.client->savePlayback(
        clipSave(unitId_, cameraNumber_, clip_, eventTime_, selectedIndex_),
        [weak, main](const Result<std::optional<VideoStream>, VideoServiceError>& answer) {
            main->async([weak, answer] {
                auto self = weak.lock();
                // An answer that finds the state at `cancel` stops here, before `reportSaved`, so
                // it is not reported either.
                if (!self || self->state_ != ClipSaveState::loading)
                    return;
                if (self->reportSaved)
                    self->reportSaved(answer.isSuccess());
                if (answer.isSuccess()) {
                    self->error_.reset();
                    self->publish(ClipSaveState::success);
                } else {
                    // Set before publishing, so the handler can read the reason as soon as it sees
                    // `error`.
                    self->error_ = answer.error();
                    self->publish(ClipSaveState::error);
                }
            });
        });
}

void ClipSaveModel::cancel()
{
    // A save under way is left to the service; its answer then changes nothing here.
    publish(ClipSaveState::cancel);
}

} // namespace fleet
