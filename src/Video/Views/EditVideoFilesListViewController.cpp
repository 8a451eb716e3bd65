/*
 * Lets the user check saved video events and delete them, while an EditVideoFilesModel owns the
 * rows, the checks and the state. User actions go to the model as toggle, toggleSelectAll,
 * deleteSelected and load calls, and states come back to render(), which sets the loading view,
 * the list, the empty note and the toolbar. The model is shared and may outlive the screen, so its
 * callback holds a weak reference and is cleared both in close() and in the destructor.
 */
#include "Video/Views/EditVideoFilesListViewController.hpp"

#include "Commons/ResultViewState.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/ResultBanner.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Video/Views/VideoFileListView.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace fleet {
namespace {

QPushButton* toolbarButton(QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setFont(systemFont(17));
    button->setCursor(Qt::PointingHandCursor);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, baseColor(*parent));
    // The two-argument setColor above sets the colour for every state, so the disabled one has to
    // come after it or it would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, namedQColor("dark_gray_1"));
    button->setPalette(palette);
    return button;
}

} // namespace

EditVideoFilesListViewController::EditVideoFilesListViewController(const Localization& texts,
                                                                   std::shared_ptr<EditVideoFilesModel> model,
                                                                   QString unitName)
    : texts_(texts), model_(std::move(model)), unitName_(std::move(unitName))
{
    modalTransitionStyle = ModalTransitionStyle::crossDissolve;
}

// Covers the case where the screen goes without close() being called.
EditVideoFilesListViewController::~EditVideoFilesListViewController()
{
    model_->stateChanged = nullptr;
}

void EditVideoFilesListViewController::viewDidLoad()
{
    QWidget* root = view();
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, namedQColor("light_gray_1"));
    root->setPalette(palette);
    root->setAccessibleName(unitName_);

    setupHeaderView(texts_);
    setupHeaderViewConstraints();
    headerView->titleLabel->setText(unitName_);
    // This screen is left by the cross, which arrives at didPressCrossButton, and not by going
    // back.
    headerView->backButton->hide();
    headerView->crossButton->show();

    auto* body = new QWidget(root);
    body->setObjectName("editFilesBody");
    scaffolding::placeBelow(*this, body, headerView);

    tableView = new VideoFileListView(body);
    tableView->setAccessibleName(unitName_);
    // A choice made while loading is dropped, as the rows may be about to change. A negative row
    // has to be stopped here too: cast to an unsigned index, -1 would become a huge number.
    tableView->rowChosen = [this](int row) {
        if (row >= 0 && model_->state() != EditVideoFilesState::loading)
            model_->toggle(static_cast<std::size_t>(row));
    };

    toolbar = new QWidget(body);
    auto* bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(8, 0, 8, 0);
    deleteButton = toolbarButton(toolbar);
    deleteButton->setText(text(texts_, "DELETE"));
    selectAllButton = toolbarButton(toolbar);
    selectAllButton->setText(text(texts_, model_->selectAllTitleKey()));
    bar->addWidget(deleteButton);
    bar->addStretch(1);
    bar->addWidget(selectAllButton);
    QObject::connect(deleteButton, &QPushButton::clicked, root, [this] { model_->deleteSelected(); });
    QObject::connect(selectAllButton, &QPushButton::clicked, root, [this] {
        if (model_->state() == EditVideoFilesState::loading)
            return;
        model_->toggleSelectAll();
        // The toggle can change which title applies, so it is read again at once instead of
        // waiting for a render().
        selectAllButton->setText(text(texts_, model_->selectAllTitleKey()));
    });

    auto* empty = new QWidget(body);
    empty->setAutoFillBackground(true);
    QPalette gray = empty->palette();
    gray.setColor(QPalette::Window, namedQColor("light_gray_1"));
    empty->setPalette(gray);
    auto* note = makeLabel(systemFont(15), namedQColor("dark_gray_2"), empty);
    note->setObjectName("editFilesNoData");
    note->setTextFormat(Qt::PlainText);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    note->setText(text(texts_, "PLAYBACK_REQUEST_NO_DATA_TITLE"));
    empty->hide();
    emptyBlankView = empty;

    // The loading view goes on the body and not on the root, so the header with its close button
    // stays uncovered.
    installLoadingView(*body, texts_);

    // The screen holds the model and the model holds this callback, so a strong reference here
    // would keep both alive in a circle.
    auto weak = weakAs<EditVideoFilesListViewController>();
    model_->stateChanged = [weak](EditVideoFilesState state) {
        if (auto self = weak.lock())
            self->render(state);
    };
    onResize(*body, [this] { layout(); });
    closeOnEscape();
    // The order matters: the callback is in place and the present state drawn before load()
    // starts, so a state that load() reports at once is neither missed nor painted over by an
    // older one.
    render(model_->state());
    model_->load();
    layout();
}

void EditVideoFilesListViewController::layout()
{
    auto* body = view()->findChild<QWidget*>("editFilesBody");
    if (!body)
        return;
    const int width = body->width();
    // The toolbar keeps its 49 and the list gets the rest: a body 600 high leaves 551. In a body
    // lower than the toolbar the list shrinks to nothing.
    const int listHeight = std::max(0, body->height() - toolbarHeight);
    tableView->setGeometry(0, 0, width, listHeight);
    emptyBlankView->setGeometry(0, 0, width, listHeight);
    if (auto* note = emptyBlankView->findChild<QLabel*>("editFilesNoData"))
        note->setGeometry(16, 0, std::max(0, width - 32), listHeight);
    toolbar->setGeometry(0, listHeight, width, toolbarHeight);
    // Covers list and toolbar together, unlike the empty note, which covers the list alone.
    if (loadingView)
        loadingView->setGeometry(body->rect());
}

void EditVideoFilesListViewController::render(EditVideoFilesState state)
{
    const bool loading = state == EditVideoFilesState::loading;
    // The close button stays usable while loading: only the list and the toolbar wait.
    setLoading(loading, Touches::kept, Thread::mainQueue);
    // setLoading is told to keep touches, so the list is disabled here and the buttons in
    // updateToolbar().
    tableView->setEnabled(!loading);
    switch (state) {
    case EditVideoFilesState::initial:
        emptyBlankView->hide();
        break;
    case EditVideoFilesState::loading:
        if (loadingView)
            loadingView->titleLabel->setText(text(texts_, "LOADING_WAIT"));
        break;
    case EditVideoFilesState::success:
        emptyBlankView->hide();
        showRows();
        break;
    case EditVideoFilesState::error:
        // An error only adds a banner; the rows, or the empty note, stay as the last load left
        // them.
        showResultBanner(*this, text(model_->errorText()), ResultViewState::error, std::nullopt, 3.0);
        break;
    case EditVideoFilesState::emptyList:
        // The list is refreshed under the note as well, so rows of an earlier load do not linger
        // there.
        showRows();
        emptyBlankView->show();
        emptyBlankView->raise();
        break;
    }
    // Runs after every state, since the state and the model's rows both bear on whether the
    // buttons work.
    updateToolbar();
}

// Hands the list a full new set of rows in the model's order. That order is what makes the row
// number given to rowChosen a valid index for toggle(). An event without a tag gets an empty text.
void EditVideoFilesListViewController::showRows()
{
    std::vector<VideoFileRowTexts> rows;
    rows.reserve(model_->rows().size());
    for (std::size_t i = 0; i < model_->rows().size(); ++i) {
        const auto made = model_->rowText(i);
        rows.push_back({made.name, made.date, made.tag.value_or(std::string()), model_->rows()[i].isSelected});
    }
    tableView->setRows(std::move(rows));
}

void EditVideoFilesListViewController::updateToolbar()
{
    // The model's own answer is not enough here: the loading state disables the buttons whatever
    // it says.
    const bool enabled = model_->areActionsEnabled() && model_->state() != EditVideoFilesState::loading;
    deleteButton->setEnabled(enabled);
    selectAllButton->setEnabled(enabled);
    selectAllButton->setText(text(texts_, model_->selectAllTitleKey()));
}

void EditVideoFilesListViewController::close()
{
    // Cleared before the dismissal, so a load or delete that ends during it draws nothing on the
    // closing screen.
    model_->stateChanged = nullptr;
    dismiss(true);
}

void EditVideoFilesListViewController::viewDidAppear()
{
    // Focus already on a widget inside the screen is left alone. With no focus widget at all,
    // isAncestorOf gives false and the list takes it.
    if (!view()->isAncestorOf(QApplication::focusWidget()))
        tableView->setFocus(Qt::OtherFocusReason);
}

} // namespace fleet
