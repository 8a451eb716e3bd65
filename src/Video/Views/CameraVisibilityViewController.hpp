#pragma once

#include "Commons/Views/ViewController.hpp"
#include "Video/CameraVisibilityStore.hpp"
#include "Video/LiveCameras.hpp"
#include "Video/UnitVideoFiles.hpp"

#include <QPointer>

#include <memory>
#include <vector>

class QAbstractButton;
class QScrollArea;

namespace fleet {

class CustomSwitch;
class Localization;

// The choice of what a unit's video grid shows: a map row (where the grid has a map) and a row
// per camera (told apart by camera number), each with a switch, in a panel rising from the bottom over a dimmed screen.
// Done saves the map and the cameras; a click on the dimmed area (or Escape) saves the map
// only, the cameras keeping the choices they had. The store then tells its subscriber what
// changed.
class CameraVisibilityViewController final : public ViewController {
public:
    static constexpr int rowHeight = 50;
    static constexpr int topHeight = 48;
    static constexpr int bottomHeight = 64;

    CameraVisibilityViewController(const Localization& texts, std::int64_t unitId,
                                   std::shared_ptr<CameraVisibilityStore> store,
                                   std::shared_ptr<LiveCamerasModel> cameras, bool offersMap);
    // The same choice for the cameras of one saved event, side by side (and its map strip, where
    // the screen has one): Done saves them as the files of the event's time.
    CameraVisibilityViewController(const Localization& texts, std::int64_t unitId,
                                   std::shared_ptr<CameraVisibilityStore> store,
                                   std::shared_ptr<UnitVideoFilesModel> files, bool offersMap = false);

    struct Row {
        std::int64_t cameraNumber = 0; // unused for the map row
        QPointer<QWidget> view;
        QPointer<CustomSwitch> switchView;
    };
    // The map row; without a view when the grid offers no map.
    const Row& mapRow() const { return mapRow_; }
    const std::vector<Row>& cameraRows() const { return cameraRows_; }
    QPointer<QWidget> blankView;
    QPointer<QWidget> contentView;
    QPointer<QAbstractButton> doneButton;

    // The panel closed (Done, outside, Escape): the screen under it takes the keyboard back.
    std::function<void()> onClosed;

    // The entities saved for the choices; `withCameras` false keeps the cameras' old flags.
    std::vector<VideoEntity> makeEntities(bool withCameras) const;
    void didSelectDone();
    void didSelectBlank();
    void cancelFromKeyboard() override { didSelectBlank(); }
    void viewDidAppear() override;

protected:
    void viewDidLoad() override;

private:
    struct Camera {
        std::int64_t number = 0;
        std::string name;
        bool visible = false;
    };
    // The cameras offered, of the live grid or of the saved event.
    std::vector<Camera> cameras() const;
    void setCameraVisible(std::int64_t number, bool visible);
    bool isMapVisible() const;
    void layout();
    void close();

    const Localization& texts_;
    const std::int64_t unitId_;
    const std::shared_ptr<CameraVisibilityStore> store_;
    const std::shared_ptr<LiveCamerasModel> cameras_;
    const std::shared_ptr<UnitVideoFilesModel> files_;
    const bool offersMap_;
    Row mapRow_;
    std::vector<Row> cameraRows_;
    QPointer<QScrollArea> list_;
    bool closed_ = false;
};

} // namespace fleet
