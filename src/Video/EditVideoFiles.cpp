#include "Video/EditVideoFiles.hpp"

#include "Platform/DispatchQueue.hpp"
#include "Platform/Localization.hpp"
#include "Video/VideoRoutes.hpp"

#include <algorithm>
#include <set>

namespace fleet {
namespace {

constexpr int editLoadedDays = 30;

std::string editText(const Localization* texts, std::string_view key)
{
    return texts ? texts->text(key) : std::string(key);
}

} // namespace

std::vector<std::optional<std::string>> videoFileNamesToDelete(const std::vector<VideoFile>& files,
                                                               const std::vector<double>& eventTimes)
{
    std::vector<std::optional<std::string>> names;
    std::set<std::string> named;
    for (double eventTime : eventTimes)
        for (const auto& file : files) {
            // A file of two tags is listed twice; it is deleted once.
            if (file.eventTime != eventTime || !named.insert(file.url).second)
                continue;
            auto name = videoFileName(file.url);
            // A name that is no single segment would delete something else, or nothing.
            names.push_back(isVideoPathSegment(name) ? std::optional(std::move(name)) : std::nullopt);
        }
    return names;
}

EditVideoFilesModel::EditVideoFilesModel(VideoArchiveDependencies dependencies, std::int64_t unitId,
                                         std::optional<ArchiveFilter> filter, std::chrono::milliseconds deleteDeadline)
    : dependencies_(std::move(dependencies)), unitId_(unitId), filter_(std::move(filter)),
      deleteDeadline_(deleteDeadline)
{
}

ArchivePeriod EditVideoFilesModel::period() const
{
    if (filter_)
        return filter_->period;
    const double now = dependencies_.now ? dependencies_.now() : 0;
    const double start =
        dependencies_.daysBefore ? dependencies_.daysBefore(now, editLoadedDays) : now - editLoadedDays * 86400.0;
    return {start, now, true};
}

void EditVideoFilesModel::load()
{
    publish(EditVideoFilesState::loading);
    std::weak_ptr<EditVideoFilesModel> weak = weak_from_this();
    loadFiles([weak](std::vector<VideoFile> files) {
        if (auto self = weak.lock())
            self->setFiles(std::move(files));
    });
}

void EditVideoFilesModel::loadFiles(std::function<void(std::vector<VideoFile>)> then)
{
    const auto asked = period();
    std::weak_ptr<EditVideoFilesModel> weak = weak_from_this();
    auto main = dependencies_.mainQueue;
    dependencies_.client->files(
        unitId_, asked.start, asked.lastSecond(),
        [weak, main, asked, then = std::move(then)](const Result<std::vector<VideoFile>, VideoServiceError>& answer) {
            main->async([weak, asked, then, answer] {
                auto self = weak.lock();
                if (!self)
                    return;
                if (!answer.isSuccess()) {
                    self->errorText_ = videoArchiveErrorText(answer.error(), self->dependencies_.texts);
                    self->publish(EditVideoFilesState::error);
                    return;
                }
                if (answer.value().empty()) {
                    // Nothing is left to check or delete.
                    self->files_.clear();
                    self->rows_.clear();
                    self->publish(EditVideoFilesState::emptyList);
                    return;
                }
                std::vector<VideoFile> passing;
                for (const auto& file : answer.value())
                    if (self->filter_ ? self->filter_->passes(file) : asked.contains(file.eventTime))
                        passing.push_back(file);
                std::stable_sort(passing.begin(), passing.end(),
                                 [](const VideoFile& a, const VideoFile& b) { return a.eventTime < b.eventTime; });
                then(std::move(passing));
            });
        });
}

void EditVideoFilesModel::setFiles(std::vector<VideoFile> files)
{
    files_ = std::move(files);
    rows_.clear();
    for (auto& file : removeDuplicateFiles(files_))
        rows_.push_back({std::move(file), false});
    publish(rows_.empty() ? EditVideoFilesState::emptyList : EditVideoFilesState::success);
}

VideoFileRowText EditVideoFilesModel::rowText(std::size_t row) const
{
    if (row >= rows_.size())
        return {};
    return videoFileRowText(rows_[row].file, dependencies_.zone ? dependencies_.zone() : ServerZone{},
                            dependencies_.texts);
}

void EditVideoFilesModel::toggle(std::size_t row)
{
    if (state_ == EditVideoFilesState::loading || row >= rows_.size())
        return;
    rows_[row].isSelected = !rows_[row].isSelected;
    publish(EditVideoFilesState::success);
}

void EditVideoFilesModel::toggleSelectAll()
{
    if (state_ == EditVideoFilesState::loading || !actionsEnabled_)
        return;
    isSelectedAll_ = !isSelectedAll_;
    for (auto& row : rows_)
        row.isSelected = isSelectedAll_;
    publish(EditVideoFilesState::success);
}

void EditVideoFilesModel::deleteSelected()
{
    if (state_ == EditVideoFilesState::loading || deleting_ || !actionsEnabled_)
        return;
    std::vector<double> eventTimes;
    for (const auto& row : rows_)
        if (row.isSelected)
            eventTimes.push_back(row.file.eventTime);
    const auto names = videoFileNamesToDelete(files_, eventTimes);
    if (names.empty())
        return;
    deleting_ = true;
    deleteError_.reset();
    publish(EditVideoFilesState::loading);

    // Each deletion ends once: by its answer or by the deadline, whichever comes first.
    struct Batch {
        std::size_t pending = 0;
    };
    auto batch = std::make_shared<Batch>();
    batch->pending = names.size();
    std::weak_ptr<EditVideoFilesModel> weak = weak_from_this();
    auto main = dependencies_.mainQueue;
    const auto ended = [weak, batch](std::optional<std::string> error) {
        auto self = weak.lock();
        if (!self)
            return;
        if (error)
            self->deleteError_ = std::move(error); // the last failure to arrive is the one shown
        if (--batch->pending == 0)
            self->deletionsEnded();
    };
    const auto* texts = dependencies_.texts;
    for (const auto& name : names) {
        auto done = std::make_shared<bool>(false);
        const auto finish = [done, ended](std::optional<std::string> error) {
            if (std::exchange(*done, true))
                return;
            ended(std::move(error));
        };
        if (!name) {
            main->async([finish, texts] { finish(editText(texts, "ERROR") + ": a name that would change the path"); });
            continue;
        }
        dependencies_.client->deleteFile(unitId_, *name,
                                         [main, finish, texts](const Result<bool, VideoServiceError>& answer) {
                                             std::optional<std::string> error;
                                             if (!answer.isSuccess())
                                                 error = videoArchiveErrorText(answer.error(), texts);
                                             else if (!answer.value())
                                                 // The answer names the file ("not found"): it is
                                                 // not deleted.
                                                 error = editText(texts, "VIDEO_FILE_NOT_DELETED");
                                             main->async([finish, error] { finish(error); });
                                         });
        main->asyncAfter(deleteDeadline_, [finish, texts] {
            finish(editText(texts, "ERROR") + ": the video service did not answer in time");
        });
    }
}

void EditVideoFilesModel::deletionsEnded()
{
    std::weak_ptr<EditVideoFilesModel> weak = weak_from_this();
    // The failure is shown whatever the reload brings: before its rows, its error or its empty list.
    if (deleteError_) {
        errorText_ = *deleteError_;
        publish(EditVideoFilesState::error);
    }
    deleting_ = false;
    publish(EditVideoFilesState::loading);
    loadFiles([weak](std::vector<VideoFile> files) {
        if (auto self = weak.lock())
            self->setFiles(std::move(files));
    });
}

void EditVideoFilesModel::publish(EditVideoFilesState state)
{
    state_ = state;
    if (state == EditVideoFilesState::emptyList)
        actionsEnabled_ = false;
    if (stateChanged)
        stateChanged(state);
}

} // namespace fleet
