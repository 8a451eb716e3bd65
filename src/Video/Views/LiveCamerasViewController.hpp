#pragma once

#include "Commons/Views/ViewController.hpp"
#include "Video/LiveCameras.hpp"
#include "Video/Views/LiveVideoTile.hpp"
#include "Video/Views/VideoUnitMapView.hpp"

#include <QPointer>

#include <memory>
#include <vector>

class QScrollArea;

namespace fleet {

class FullScreenLiveViewController;
class Localization;

// The live segment of a unit's video screen: a tile per shown camera, 2 points apart, under a
// 154-point map of the unit while the user's choice shows it (a map hidden and shown again is a
// new one). In a desktop's width the tiles are 16:9 and fill the area in as many columns as
// give the largest tiles with all of them in view (scrolled, in columns of tiles at least
// minimumTileWidth wide, when there are too many for that); in a phone's width two share a row.
// The picture is shown whole in its tile, its aspect kept. A tile of a camera that stays shown keeps its player when
// the shown cameras change; a tile whose camera went away is stopped and dropped. Leaving the screen stops every
// camera; minimising the window pauses them. A tile opened full screen hands its player to
// the full-screen player and takes it back when that closes.
class LiveCamerasViewController final : public ViewController {
public:
    static constexpr int gap = 2;
    static constexpr int minimumRowHeight = 105;
    static constexpr int minimumTileWidth = 320;

    // Without map services (or a unit) the grid shows no map.
    LiveCamerasViewController(const Localization& texts, std::shared_ptr<LiveCamerasModel> model,
                              VideoMapServices maps = {}, FleetUnit unit = nullptr);
    ~LiveCamerasViewController() override;

    const std::shared_ptr<LiveCamerasModel>& model() const { return model_; }
    // The tiles in the order shown.
    std::vector<LiveVideoTile*> tiles() const;
    // The grid's columns as laid out now.
    int columns() const { return columns_; }
    LiveVideoTile* tileOf(const LiveCamera& camera) const;
    // The full-screen player opened from this grid, while it is shown.
    std::shared_ptr<FullScreenLiveViewController> fullScreen() const;

    QPointer<QScrollArea> scrollArea;
    QPointer<QWidget> gridView;
    QPointer<QWidget> emptyLabel;

    // The map above the grid, while it is shown.
    VideoUnitMap* map() const { return map_.get(); }
    bool offersMap() const { return maps_ && unit_; }

    void openFullScreen(LiveVideoTile& tile);

    void viewDidAppear() override;
    void viewWillDisappear() override;

protected:
    void viewDidLoad() override;

private:
    void rebuildTiles();
    void updateMap();
    void layoutTiles();
    void layoutDesktopGrid();
    void layoutPhoneGrid();
    void windowStateChanged();

    const Localization& texts_;
    const std::shared_ptr<LiveCamerasModel> model_;
    const VideoMapServices maps_;
    const FleetUnit unit_;
    std::unique_ptr<VideoUnitMap> map_;
    bool appeared_ = false;
    std::vector<QPointer<LiveVideoTile>> tiles_;
    int columns_ = 0;
    QPointer<QObject> watcher_;
    QPointer<QWidget> watchedWindow_;
};

} // namespace fleet
