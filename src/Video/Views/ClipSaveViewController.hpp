#pragma once

#include "Commons/Views/ViewController.hpp"
#include "Video/PlaybackTimeline.hpp"

#include <QPointer>

#include <functional>
#include <memory>

class QAbstractButton;
class QLabel;
class QListWidget;

namespace fleet {

class Localization;

// The clip save dialog over the player: "Tags" over the list of the tags a saved clip may carry
// (a check mark on the chosen one; none chosen saves "unknown"), Cancel and "Save to files".
// While the save is under way the list and buttons give way to a loading note; a failed save
// shows its error for 3 s and keeps the dialog open with its choice; a save the service took
// closes it and runs `onSaved`. Keys: the arrows and Return (or Space) choose a row, Escape
// cancels.
class ClipSaveViewController final : public ViewController {
public:
    static constexpr int footerHeight = 64;

    ClipSaveViewController(const Localization& texts, std::shared_ptr<ClipSaveModel> model);

    const std::shared_ptr<ClipSaveModel>& model() const { return model_; }
    std::function<void()> onSaved;

    std::optional<QSize> dialogSize() override { return QSize(380, 560); }
    void cancelFromKeyboard() override;
    void viewDidAppear() override;

    QPointer<QListWidget> tagList;
    QPointer<QAbstractButton> cancelButton, saveButton;
    QPointer<QWidget> contentView;
    QPointer<QLabel> loadingLabel;

protected:
    void viewDidLoad() override;

private:
    void stateChanged(ClipSaveState state);
    void showChecks();

    const Localization& texts_;
    const std::shared_ptr<ClipSaveModel> model_;
};

} // namespace fleet
