#pragma once

#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/ScreenScaffolding.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Video/EditVideoFiles.hpp"

#include <QPointer>

#include <memory>

class QPushButton;

namespace fleet {

class Localization;
class VideoFileListView;

// The edit list of a unit's saved files, over the video screen: the header (the unit's name,
// close), a checkable row per event (a click or Space checks it), and the toolbar (49 points)
// with Delete and Select all, whose title turns to "DESELECT_ALL" while every row is checked.
// Delete removes every file of the checked events and the list loads again. An empty list
// shows the no-data note and disables both buttons. While loading the list and the toolbar
// take no input, but the close button and Escape always work.
class EditVideoFilesListViewController final : public ViewController,
                                               public HeaderViewDelegate,
                                               public ViewLoaderContainer,
                                               public HeaderViewProtocol<EditVideoFilesListViewController> {
public:
    static constexpr int toolbarHeight = 49;

    EditVideoFilesListViewController(const Localization& texts, std::shared_ptr<EditVideoFilesModel> model,
                                     QString unitName);
    ~EditVideoFilesListViewController() override;

    const std::shared_ptr<EditVideoFilesModel>& model() const { return model_; }

    QPointer<VideoFileListView> tableView;
    QPointer<QWidget> toolbar;
    QPointer<QPushButton> deleteButton, selectAllButton;
    QPointer<QWidget> emptyBlankView;

    void close();
    void didPressCrossButton(HeaderView&) override { close(); }
    void cancelFromKeyboard() override { close(); }
    void viewDidAppear() override;

protected:
    void viewDidLoad() override;

private:
    void render(EditVideoFilesState state);
    void showRows();
    void updateToolbar();
    void layout();

    const Localization& texts_;
    const std::shared_ptr<EditVideoFilesModel> model_;
    const QString unitName_;
    bool loaded_ = false;
};

} // namespace fleet
