#pragma once

#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/ViewController.hpp"
#include "History/UnitInfoHistoryDatesDisplayManager.hpp"
#include "Video/UnitVideoFiles.hpp"
#include "Video/VideoArchive.hpp"
#include "Video/Views/MainVideoScreenViewController.hpp"

#include <QPointer>

#include <functional>
#include <memory>

class QAbstractButton;
class QLabel;

namespace fleet {

class VideoFileListView;

// The dates strip of the history screens, made by the app (which knows both features) over a
// manager the archive makes for it: `makeManager` gets the strip's view and returns the
// manager the strip then shows.
using DatesStripMaker = std::function<QWidget*(
    QWidget* parent, const std::function<UnitInfoHistoryDatesDisplayManager*(DatesStripView*)>& makeManager)>;

// What the saved-files screens are made with (the app fills it once).
struct ArchiveScreenServices {
    VideoArchiveDependencies archive;
    std::shared_ptr<CameraVisibilityStore> visibility;
    // The unit's past for the event's map (its maps are the video screen's).
    PlaybackMapSources mapSources;
    std::function<void()> reportWatch; // "watch_video_files"
    DatesStripMaker makeDatesStrip;
    DatesStripClock datesClock;
};

// The saved-files segment of a unit's video screen: the tag button (its menu opens under it),
// the dates strip (the periods "MONTH" and "LOCATOR_1WEEK" and the days), and the list of the
// files passing the filter, one row per event, oldest first; an empty list shows the no-data
// note, a failed load an error banner over the rows kept. Every appearance loads the last 30
// days again. A row (click or Return) opens its event's files side by side, pushed on the
// stack; the header's checklist opens the edit list with the archive's filter. While loading,
// the screen takes no input.
class ArchiveMainViewController final : public ViewController,
                                        public VideoSegmentScreen,
                                        public ViewLoaderContainer,
                                        public UnitInfoHistoryDatesDisplayManagerDelegate {
public:
    static constexpr int tagBarHeight = 56;

    // `host`: the unit's video screen, whose stack the event's files are pushed on.
    ArchiveMainViewController(ArchiveScreenServices services, MainVideoScreenViewController& host);
    ~ArchiveMainViewController() override;

    const std::shared_ptr<ArchiveFilesModel>& model() const { return model_; }
    UnitInfoHistoryDatesDisplayManager* datesDisplayManager() const { return datesManager_.get(); }

    QPointer<QAbstractButton> tagsButton;
    QPointer<QWidget> datePickerView;
    QPointer<VideoFileListView> tableView;
    QPointer<QWidget> emptyBlankView;

    // The tag button: the kit's menu of the 22 tags under it, the chosen one checked.
    void openTags();
    void openRow(int row);
    void checklistPressed() override;

    void datesDisplayManagerDidSelectDate(double unixDayStart) override;
    void datesDisplayManagerDidSelectInterval(double from, double to) override;

    void viewWillAppear() override;

protected:
    void viewDidLoad() override;

private:
    void render(ArchiveState state);
    void layout();
    void openEventFiles(const std::vector<VideoFile>& files);

    const ArchiveScreenServices services_;
    const VideoUnit unit_;
    std::weak_ptr<ViewController> host_;
    // The video screen's maps, for the event's map.
    const VideoMapServices maps_;
    std::shared_ptr<ArchiveFilesModel> model_;
    std::unique_ptr<UnitInfoHistoryDatesDisplayManager> datesManager_;
};

} // namespace fleet
