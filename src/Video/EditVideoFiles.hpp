#pragma once

#include "Video/VideoArchive.hpp"
#include "Video/VideoRecords.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

// The names to delete for a set of checked event times: the last "/" part of the address of
// every loaded file of those events, in row order, each file once (the whole address when it
// has no "/"). A
// name that cannot stand as one path segment (empty, "." or "..") is returned as none: its
// deletion fails without a request.
std::vector<std::optional<std::string>> videoFileNamesToDelete(const std::vector<VideoFile>& files,
                                                               const std::vector<double>& eventTimes);

enum class EditVideoFilesState {
    initial,
    loading,   // a load or a deletion is running; the close button still works
    success,   // `rows()`
    error,     // `errorText()`; the rows stay
    emptyList, // nothing to list: Delete and Select all are disabled from then on
};

struct EditVideoFilesRow {
    VideoFile file;
    bool isSelected = false;
};

// The edit list of a unit's saved files: the files of the archive's filter (the last 30 days and
// every tag without one), one checkable row per event, Select all, and the deletion of every
// file of the checked events. The deletions share the client's one token fetch, run side by
// side, each ends by a deadline (a call that never answers counts as failed); then the list is
// loaded again. A failed deletion is shown (`error`) whatever the reload brings, before it.
//
// Main queue only; answers hop there first. Listeners are called there.
class EditVideoFilesModel : public std::enable_shared_from_this<EditVideoFilesModel> {
public:
    EditVideoFilesModel(VideoArchiveDependencies dependencies, std::int64_t unitId, std::optional<ArchiveFilter> filter,
                        std::chrono::milliseconds deleteDeadline = std::chrono::seconds(60));

    EditVideoFilesState state() const { return state_; }
    std::function<void(EditVideoFilesState)> stateChanged;
    const std::string& errorText() const { return errorText_; }

    // The screen is shown: `loading`, then the files.
    void load();

    const std::vector<EditVideoFilesRow>& rows() const { return rows_; }
    VideoFileRowText rowText(std::size_t row) const;
    // A row's check (a click or Space): `success` again with the new states.
    void toggle(std::size_t row);
    // Every row checked, then every row unchecked; the button reads the key of `selectAllTitleKey`.
    void toggleSelectAll();
    bool isSelectedAll() const { return isSelectedAll_; }
    const char* selectAllTitleKey() const { return isSelectedAll_ ? "DESELECT_ALL" : "SELECT_ALL"; }
    // False once the list was empty.
    bool areActionsEnabled() const { return actionsEnabled_; }

    // Deletes every file of the checked rows; nothing happens when none is checked or while
    // loading.
    void deleteSelected();

    // Every loaded file of the filter, by event time (the rows are their first per event).
    const std::vector<VideoFile>& files() const { return files_; }

private:
    void loadFiles(std::function<void(std::vector<VideoFile>)> then);
    void setFiles(std::vector<VideoFile> files);
    void deletionsEnded();
    void publish(EditVideoFilesState state);
    ArchivePeriod period() const;

    const VideoArchiveDependencies dependencies_;
    const std::int64_t unitId_;
    const std::optional<ArchiveFilter> filter_;
    const std::chrono::milliseconds deleteDeadline_;
    EditVideoFilesState state_ = EditVideoFilesState::initial;
    std::string errorText_;
    std::vector<VideoFile> files_;
    std::vector<EditVideoFilesRow> rows_;
    bool isSelectedAll_ = false;
    bool actionsEnabled_ = true;
    bool deleting_ = false;
    std::optional<std::string> deleteError_;
};

} // namespace fleet
