#pragma once

#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Units/EditUnit/EditUnitModule.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <memory>

namespace fleet {

class Localization;

// The rename screen: the header with back and save, one row with "NAME" and the field, and
// under it the information or error line and the counter ("12/50", shown while editing).
// Return saves (when save is enabled), Escape goes back. A failed rename shows its reason in
// the line under the field and keeps what was typed.
//
// Opened with `asDialog` set, in a window of a desktop's width, it is a small dialog instead of
// a page: the title over the same row and lines, and Cancel and Save at its end in their
// natural size, Save the default button.
class EditUnitViewController final : public ViewController,
                                     public ViewLoaderContainer,
                                     public EditUnitViewInput,
                                     public HeaderViewDelegate {
public:
    static constexpr int inset = 16;
    static constexpr int nameRowHeight = 52;
    static constexpr int infoRowHeight = 15;

    // `texts` outlives the screen.
    explicit EditUnitViewController(const Localization& texts);

    std::shared_ptr<EditUnitViewOutput> output;

    QPointer<HeaderView> headerView;
    QPointer<QLabel> nameLabel;
    QPointer<QLineEdit> nameTextField;
    QPointer<QLabel> infoLabel;
    QPointer<QLabel> countLabel;
    // The dialog form's title and buttons; null in the page form.
    QPointer<QLabel> dialogTitleLabel;
    QPointer<QAbstractButton> cancelButton;
    QPointer<QAbstractButton> saveButton;
    bool asDialog = false;
    bool isSaveEnabled() const { return isSaveEnabled_; }

    // EditUnitViewInput
    void setupInitialState() override;
    void configure(const std::string& title, std::shared_ptr<EditUnitNameTableCellModel> model) override;
    void setSaveEnabled(bool isEnabled) override;
    void updateInfo() override;
    void showLoading() override { ViewLoaderContainer::showLoading(); }
    void hideLoading() override { ViewLoaderContainer::hideLoading(); }
    void showError(const std::string& text) override;

    void didPressBackButton(HeaderView&) override;
    void didPressSaveButton(HeaderView&) override;
    void cancelFromKeyboard() override;
    void viewWillAppear() override;
    void viewDidAppear() override;
    std::optional<QSize> dialogSize() override;
    bool takesFocusWhenPresented() const override { return false; }

protected:
    void viewDidLoad() override;

private:
    void layout();
    void makeDialogForm();
    void updateEditingStyle(bool isEditing);

    std::shared_ptr<EditUnitNameTableCellModel> model_;
    bool isSaveEnabled_ = true;
    const Localization& texts_;
};

} // namespace fleet
