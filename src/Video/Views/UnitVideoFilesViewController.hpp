#pragma once

#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/ScreenScaffolding.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Video/PlaybackRequest.hpp"
#include "Video/UnitVideoFiles.hpp"
#include "Video/Views/VideoUnitMapView.hpp"

#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAbstractButton;
class QScrollArea;

namespace fleet {

class FullScreenVideoFileViewController;
class Localization;
class PlaybackTimelineView;
class VideoFileTile;

// Every camera's saved file of one event, side by side: the header (the event's date, back,
// the camera visibility button), a tile per shown camera, two per row, 105 points high, 2
// apart, and the play bar with its timeline over the bottom of the grid (142 points). The
// tiles change by difference: those that stay keep their players, those that go are stopped.
// Every tile reports its player's length, position and end to the model; the model says what
// each tile plays and where it seeks. A double click, Return or Enter on a tile opens it full
// screen on its own player, which comes back when that closes; Space plays and pauses. No
// shown camera dims the bar to 0.4 and it takes no input. Hiding or minimising the screen
// pauses every tile. Back and Escape leave.
//
// Where the screen is given a map, a 154-point strip under the header shows the unit where it
// was at the moment played (the grid then starts 2 under it), while the model shows it: the
// user's choice in the camera panel (which then has a map row), else whether the unit's
// messages of the event's period came with any. The full-screen player gets a floating map.
class UnitVideoFilesViewController final : public ViewController,
                                           public HeaderViewDelegate,
                                           public ViewLoaderContainer,
                                           public HeaderViewProtocol<UnitVideoFilesViewController> {
public:
    static constexpr int rowHeight = 105;
    static constexpr int gap = 2;
    static constexpr int barHeight = 142;
    static constexpr double dimmedBarOpacity = 0.4;

    UnitVideoFilesViewController(const Localization& texts, std::shared_ptr<UnitVideoFilesModel> model,
                                 std::shared_ptr<CameraVisibilityStore> visibility, std::function<ServerZone()> zone,
                                 RecordedMapServices map = {});
    ~UnitVideoFilesViewController() override;

    const std::shared_ptr<UnitVideoFilesModel>& model() const { return model_; }
    // The tiles in the order shown.
    std::vector<VideoFileTile*> tiles() const;
    VideoFileTile* tileOf(const SavedVideoFile& file) const;
    std::shared_ptr<FullScreenVideoFileViewController> fullScreen() const;
    PlaybackTimelineView* timeline() const;
    // 1, or 0.4 while no camera is shown.
    double barOpacity() const;
    // The map strip while it is shown, and what keeps it on the moment played.
    VideoUnitMap* map() const { return map_.get(); }
    const std::shared_ptr<PlaybackMapFollower>& mapFollower() const { return follower_; }

    QPointer<QScrollArea> scrollArea;
    QPointer<QWidget> gridView;
    QPointer<QWidget> bottomBar;
    QPointer<QAbstractButton> playButton;

    void playTapped();
    void openFullScreen(VideoFileTile& tile);

    void didPressBackButton(HeaderView&) override;
    void cancelFromKeyboard() override;
    void viewDidAppear() override;
    void viewWillDisappear() override;

protected:
    void viewDidLoad() override;

private:
    struct Tile {
        std::shared_ptr<SavedVideoFile> file;
        QPointer<VideoFileTile> view;
        std::uint64_t seeks = 0;
    };
    void rebuildTiles();
    void layout();
    void makeTimeline();
    void fileChanged(const std::shared_ptr<SavedVideoFile>& file);
    void stateChanged(UnitVideoFilesState state);
    void updatePlayButton();
    void windowStateChanged();
    void pauseAll();
    void updateMap();
    void followPlayedMoment();
    // The keyboard to the first tile (the back button without one).
    void focusContent();

    const Localization& texts_;
    const std::shared_ptr<UnitVideoFilesModel> model_;
    const std::shared_ptr<CameraVisibilityStore> visibility_;
    const std::function<ServerZone()> zone_;
    std::vector<Tile> tiles_;
    QPointer<PlaybackTimelineView> timeline_;
    QPointer<QObject> watcher_;
    QPointer<QWidget> watchedWindow_;
    const RecordedMapServices mapServices_;
    std::shared_ptr<PlaybackMapFollower> follower_;
    std::unique_ptr<VideoUnitMap> map_;
    bool appeared_ = false;
};

} // namespace fleet
