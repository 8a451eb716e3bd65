/*
 * Lists the tags a clip can be saved with and passes the user's actions to a ClipSaveModel, which
 * holds the selection and the progress of the save. The buttons and Escape only call the model; it
 * answers through the state handler, and stateChanged alone decides what to show and when to
 * dismiss. Choosing a row takes a shorter way: select() on the model, then showChecks() to redraw
 * the marks from it.
 */
#include "Video/Views/ClipSaveViewController.hpp"

#include "Commons/ResultViewState.hpp"
#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/ResultBanner.hpp"
#include "Commons/Views/TextButton.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace fleet {

ClipSaveViewController::ClipSaveViewController(const Localization& texts, std::shared_ptr<ClipSaveModel> model)
    : texts_(texts), model_(std::move(model))
{
}

void ClipSaveViewController::viewDidLoad()
{
    QWidget* root = view();
    applyKitPalette(*root);
    setScreenBackground(*root, Qt::white);
    root->setAccessibleName(text(texts_, "Tags"));

    contentView = new QWidget(root);
    auto* column = new QVBoxLayout(contentView);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* title = makeLabel(systemFont(15, QFont::Medium), namedQColor("dark_gray_2"));
    title->setTextFormat(Qt::PlainText);
    title->setText(text(texts_, "Tags"));
    title->setContentsMargins(12, 16, 16, 16);
    column->addWidget(title);
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette linePalette = line->palette();
    linePalette.setColor(QPalette::Window, namedQColor("light_gray_3"));
    line->setPalette(linePalette);
    column->addWidget(line);

    tagList = new QListWidget;
    tagList->setAccessibleName(text(texts_, "Tags"));
    tagList->setFrameShape(QFrame::NoFrame);
    tagList->setFont(systemFont(15));
    tagList->setIconSize(QSize(16, 16));
    // The current row is marked lightly, so the check mark of the chosen one shows on it too.
    QPalette listPalette = tagList->palette();
    listPalette.setColor(QPalette::Highlight, namedQColor("light_gray_1"));
    listPalette.setColor(QPalette::HighlightedText, namedQColor("dark_gray_2"));
    tagList->setPalette(listPalette);
    // The row number is what select() receives and what showChecks() compares with the selected
    // index, so the list has to keep the order of clipTags(): no sorting and no extra rows.
    for (const auto& tag : clipTags())
        tagList->addItem(text(texts_, tag.titleKey));
    // Activation brings in the keyboard, the click handler below the mouse. A double click, or a
    // single one where the platform activates on it, can raise both signals, so select() may be
    // called again for the same row.
    QObject::connect(tagList, &QListWidget::itemActivated, root, [this](QListWidgetItem* item) {
        model_->select(static_cast<std::size_t>(tagList->row(item)));
        showChecks();
    });
    QObject::connect(tagList, &QListWidget::itemClicked, root, [this](QListWidgetItem* item) {
        model_->select(static_cast<std::size_t>(tagList->row(item)));
        showChecks();
    });
    column->addWidget(tagList, 1);

    auto* footer = new QWidget;
    footer->setFixedHeight(footerHeight);
    auto* buttons = new QHBoxLayout(footer);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    auto* cancel = new TextButton;
    cancel->setText(text(texts_, "CANCEL"));
    cancel->setAccessibleName(text(texts_, "CANCEL"));
    cancel->setFocusPolicy(Qt::StrongFocus);
    auto* save = new TextButton;
    save->setText(text(texts_, "Save to files"));
    save->setAccessibleName(text(texts_, "Save to files"));
    save->setFocusPolicy(Qt::StrongFocus);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(save, 1);
    column->addWidget(footer);
    cancelButton = cancel;
    saveButton = save;
    // Neither button closes the dialog itself; that happens when the model's new state reaches
    // stateChanged.
    QObject::connect(cancel, &QAbstractButton::clicked, root, [this] { model_->cancel(); });
    QObject::connect(save, &QAbstractButton::clicked, root, [this] { model_->save(); });

    loadingLabel = makeLabel(systemFont(15), namedQColor("dark_gray_2"), root);
    loadingLabel->setTextFormat(Qt::PlainText);
    loadingLabel->setAlignment(Qt::AlignCenter);
    loadingLabel->setText(text(texts_, "LOADING_WAIT"));
    loadingLabel->hide();
    // The content and the loading note share the root's whole area, and stateChanged shows one of
    // them at a time.
    fillParent(contentView);
    fillParent(loadingLabel);

    // The handler is set after the widgets are made, because stateChanged uses them as soon as a
    // state arrives.
    model_->setStateHandler([this](ClipSaveState state) { stateChanged(state); });
    showChecks();
    closeOnEscape();
}

// Redraws every row from the model, so the old mark goes without anyone remembering where it was.
void ClipSaveViewController::showChecks()
{
    const QPixmap check = HeaderView::glyph(IconFontCode::check, baseColor(*view()));
    // Rows without a mark get a clear icon of the same size, which keeps their text in line with
    // the chosen row's. A new pixmap has undefined content until it is filled.
    QPixmap none(check.size());
    none.fill(Qt::transparent);
    const auto selected = model_->selectedIndex();
    for (int row = 0; row < tagList->count(); ++row) {
        // With nothing chosen the optional is empty, and the && keeps it from being read.
        const bool chosen = selected && static_cast<int>(*selected) == row;
        tagList->item(row)->setIcon(QIcon(chosen ? check : none));
        // The check mark is only a picture, so the choice is also put into words for screen
        // readers; the empty string takes them off a row that lost it.
        tagList->item(row)->setData(Qt::AccessibleDescriptionRole, chosen ? text(texts_, "A11Y_CHOSEN") : QString());
    }
}

void ClipSaveViewController::stateChanged(ClipSaveState state)
{
    const bool loading = state == ClipSaveState::loading;
    // Every state except loading brings the content back, which is how a failed save returns to
    // the list with its marks intact.
    contentView->setVisible(!loading);
    loadingLabel->setVisible(loading);
    switch (state) {
    case ClipSaveState::success: {
        // The completion works on a copy of onSaved and does not capture this, since the
        // controller may be gone by the time the dismissal ends.
        auto saved = onSaved;
        dismiss(false, [saved] {
            if (saved)
                saved();
        });
        break;
    }
    case ClipSaveState::error: {
        const auto& error = model_->error();
        // Only a transport error adds its description; any other error, or a missing one, shows
        // the general word alone.
        const QString message = error && error->transport
                                    ? text(texts_, "ERROR") + ": " + QString::fromStdString(error->logDescription())
                                    : text(texts_, "ERROR");
        showResultBanner(*this, message, ResultViewState::error, std::nullopt, 3.0);
        break;
    }
    case ClipSaveState::cancel:
        dismiss(true);
        break;
    case ClipSaveState::initial:
    case ClipSaveState::loading:
        break;
    }
}

// Takes the same path as the Cancel button, so the model learns of the cancel before the dialog
// goes.
void ClipSaveViewController::cancelFromKeyboard()
{
    model_->cancel();
}

void ClipSaveViewController::viewDidAppear()
{
    tagList->setFocus(Qt::OtherFocusReason);
    // The arrow keys need a row to start from. Making row 0 current chooses no tag: that takes an
    // activation or a click.
    if (tagList->currentRow() < 0)
        tagList->setCurrentRow(0);
}

} // namespace fleet
