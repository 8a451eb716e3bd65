#pragma once

#include "Commons/Views/ViewController.hpp"
#include "Video/CameraVisibilityStore.hpp"
#include "Video/LiveCameras.hpp"

#include <QPointer>

#include <memory>
#include <vector>

class QAbstractButton;
class QScrollArea;

namespace fleet {

class CustomSwitch;
class Localization;

// The choice of what a unit's live grid shows: a map row (where the grid has a map) and a row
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

    // The entities saved for the choices; `withCameras` false keeps the cameras' old flags.
    std::vector<VideoEntity> makeEntities(bool withCameras) const;
    void didSelectDone();
    void didSelectBlank();
    void cancelFromKeyboard() override { didSelectBlank(); }
    void viewDidAppear() override;

protected:
    void viewDidLoad() override;

private:
    void layout();
    void close();

    const Localization& texts_;
    const std::int64_t unitId_;
    const std::shared_ptr<CameraVisibilityStore> store_;
    const std::shared_ptr<LiveCamerasModel> cameras_;
    const bool offersMap_;
    Row mapRow_;
    std::vector<Row> cameraRows_;
    QPointer<QScrollArea> list_;
    bool closed_ = false;
};

} // namespace fleet
