#pragma once

#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/ScreenScaffolding.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Models/VideoSettings.hpp"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class QScrollArea;

namespace fleet {

class CustomSwitch;
class Localization;

// The camera settings of one unit: a row that opens the camera selection, then per camera
// its name and its automatic saving. Nothing is saved while the user edits; back (or Escape)
// hands `save` the edited list when it differs from the unit's settings, and closes at once.
class CameraSettingsViewController final : public ViewController,
                                           public HeaderViewDelegate,
                                           public HeaderViewProtocol<CameraSettingsViewController> {
public:
    static constexpr int setCamerasRowHeight = 52;
    static constexpr int cameraRowHeight = 152;

    CameraSettingsViewController(const Localization& texts, VideoSettings settings);

    std::function<void(std::vector<VideoSettings::Settings>)> save;
    std::function<void()> openSelection;
    std::function<void()> onClose;

    // The unit's settings were read again: the rows show them, and the edits made so far go.
    void settingsUpdated(const VideoSettings& settings);

    struct CameraRow {
        std::int64_t channel = 0;
        QPointer<QWidget> view;
        QPointer<QLineEdit> nameField;
        QPointer<CustomSwitch> autoSaveSwitch;
    };
    const std::vector<CameraRow>& cameraRows() const { return rows_; }
    QPointer<QAbstractButton> setCamerasButton;
    // The edits as they stand.
    std::vector<CameraModel> editedCameras() const;

    void didPressBackButton(HeaderView&) override;
    void cancelFromKeyboard() override;
    void viewDidAppear() override;

protected:
    void viewDidLoad() override;

private:
    void rebuild();
    void layout();

    const Localization& texts_;
    VideoSettings settings_;
    std::vector<CameraModel> cameras_;
    std::vector<CameraRow> rows_;
    QPointer<QScrollArea> list_;
    bool closed_ = false;
};

// Which of a unit's sixteen channels are cameras: a row with a switch per channel. Back (or
// Escape) hands `save` the channel mask and the settings list when the switched-on channels
// differ from the unit's cameras, and closes at once.
class CameraSelectionViewController final : public ViewController,
                                            public HeaderViewDelegate,
                                            public HeaderViewProtocol<CameraSelectionViewController> {
public:
    static constexpr int rowHeight = 52;

    CameraSelectionViewController(const Localization& texts, VideoSettings settings);

    std::function<void(std::string mask, std::vector<VideoSettings::Settings>)> save;
    std::function<void()> onClose;

    const std::vector<QPointer<CustomSwitch>>& switches() const { return switches_; }
    std::vector<bool> switchedOn() const;

    void didPressBackButton(HeaderView&) override;
    void cancelFromKeyboard() override;
    void viewDidAppear() override;

protected:
    void viewDidLoad() override;

private:
    void layout();

    const Localization& texts_;
    const VideoSettings settings_;
    std::vector<QPointer<CustomSwitch>> switches_;
    std::vector<QPointer<QWidget>> rows_;
    QPointer<QScrollArea> list_;
    bool closed_ = false;
};

} // namespace fleet
