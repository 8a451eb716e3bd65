#include "Units/Views/EditUnitViewController.hpp"

#include "Commons/Views/CustomButton.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/TextButton.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/View.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QCoreApplication>
#include <QEvent>

namespace fleet {
namespace {

constexpr int dialogWidth = 420;
constexpr int dialogTitleHeight = 24;
constexpr int dialogButtonHeight = 32;

} // namespace

EditUnitViewController::EditUnitViewController(const Localization& texts) : texts_(texts) {}

void EditUnitViewController::viewDidLoad()
{
    if (output)
        output->viewIsReady();
}

void EditUnitViewController::setupInitialState()
{
    QWidget* root = view();
    applyKitPalette(*root);
    headerView = new HeaderView(texts_, root);
    headerView->delegate = weakAs<HeaderViewDelegate>();
    headerView->saveButton->show();
    headerView->saveButton->setAccessibleName(text(texts_, "A11Y_SAVE"));

    nameLabel = makeLabel(systemFont(15), namedQColor("dark_gray_5"), root);
    nameLabel->setText(text(texts_, "NAME"));
    nameTextField = new QLineEdit(root);
    nameTextField->setFont(systemFont(15));
    nameTextField->setFrame(false);
    nameTextField->setAccessibleName(text(texts_, "A11Y_UNIT_NAME"));
    nameLabel->setBuddy(nameTextField);
    infoLabel = makeLabel(systemFont(13), namedQColor("light_gray_4"), root);
    countLabel = makeLabel(systemFont(13), namedQColor("light_gray_4"), root);
    countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    QObject::connect(nameTextField, &QLineEdit::textEdited, root, [this](const QString& typed) {
        if (output)
            output->didChangeName(typed.toStdString());
    });
    QObject::connect(nameTextField, &QLineEdit::returnPressed, root, [this] {
        // In the dialog Return reaches its default button, Save.
        if (saveButton)
            return;
        if (isSaveEnabled_ && output)
            output->save();
    });
    installEventHandler(*nameTextField, [this](QEvent& event) {
        if (event.type() == QEvent::FocusIn)
            updateEditingStyle(true);
        else if (event.type() == QEvent::FocusOut)
            updateEditingStyle(false);
        return false;
    });
    onResize(*root, [this] { layout(); });
    closeOnEscape();
    installLoadingView(*root, texts_);
    layout();
}

void EditUnitViewController::makeDialogForm()
{
    QWidget* root = view();
    headerView->hide();
    dialogTitleLabel = makeLabel(systemFont(17, QFont::DemiBold), namedQColor("dark_gray_5"), root);
    dialogTitleLabel->setText(headerView->titleLabel->text());
    auto* cancel = new TextButton(root);
    cancel->setText(text(texts_, "CANCEL"));
    cancel->setAccessibleName(cancel->text());
    cancel->setFont(systemFont(15));
    cancel->setContentInsets(QMargins(16, 0, 16, 0));
    cancel->layer().borderColor = namedQColor("light_gray_3");
    cancel->layer().borderWidth = 1;
    cancel->layer().cornerRadius = 4;
    cancel->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(cancel, &QAbstractButton::clicked, root, [this] { cancelFromKeyboard(); });
    cancelButton = cancel;
    auto* save = new CustomButton(root);
    save->setText(text(texts_, "SAVE"));
    save->setAccessibleName(text(texts_, "A11Y_SAVE"));
    save->setFont(systemFont(15, QFont::DemiBold));
    save->setCornerRadius(4);
    save->setDefault(true);
    save->setEnabled(isSaveEnabled_);
    QObject::connect(save, &QPushButton::clicked, root, [this] {
        if (isSaveEnabled_ && output)
            output->save();
    });
    saveButton = save;
    nameTextField->setFrame(true);
    QWidget::setTabOrder(nameTextField, cancel);
    QWidget::setTabOrder(cancel, save);
    for (QWidget* widget :
         {static_cast<QWidget*>(dialogTitleLabel), static_cast<QWidget*>(cancel), static_cast<QWidget*>(save)})
        widget->show();
    layout();
}

std::optional<QSize> EditUnitViewController::dialogSize()
{
    if (!asDialog)
        return std::nullopt;
    return QSize(dialogWidth, inset + dialogTitleHeight + inset / 2 + nameRowHeight + 4 + infoRowHeight + inset +
                                  dialogButtonHeight + inset);
}

void EditUnitViewController::layout()
{
    QWidget* root = view();
    const int w = root->width();
    int top = 0;
    if (dialogTitleLabel) {
        dialogTitleLabel->setGeometry(inset, inset, std::max(0, w - 2 * inset), dialogTitleHeight);
        top = inset + dialogTitleHeight + inset / 2 - inset;
        const int buttonTop = root->height() - inset - dialogButtonHeight;
        const int saveWidth = std::max(88, saveButton->sizeHint().width() + 2 * inset);
        const int cancelWidth = std::max(88, cancelButton->sizeHint().width());
        saveButton->setGeometry(w - inset - saveWidth, buttonTop, saveWidth, dialogButtonHeight);
        cancelButton->setGeometry(w - inset - saveWidth - 8 - cancelWidth, buttonTop, cancelWidth, dialogButtonHeight);
    } else {
        top = static_cast<int>(topInset());
        headerView->setGeometry(0, top, w, HeaderView::headerHeight);
        top += HeaderView::headerHeight;
    }
    const int rowTop = top + inset;
    const int labelWidth = nameLabel->sizeHint().width();
    nameLabel->setGeometry(inset, rowTop, labelWidth, nameRowHeight);
    nameTextField->setGeometry(inset * 2 + labelWidth, rowTop, std::max(0, w - inset * 3 - labelWidth), nameRowHeight);
    const int infoTop = rowTop + nameRowHeight + 4;
    countLabel->setGeometry(w - inset - 60, infoTop, 60, infoRowHeight);
    infoLabel->setGeometry(inset, infoTop, std::max(0, w - inset * 3 - 60), infoRowHeight);
}

void EditUnitViewController::configure(const std::string& title, std::shared_ptr<EditUnitNameTableCellModel> model)
{
    model_ = std::move(model);
    headerView->titleLabel->setText(QString::fromStdString(title));
    if (dialogTitleLabel)
        dialogTitleLabel->setText(headerView->titleLabel->text());
    QEvent relayout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(headerView->titleStackView, &relayout);
    nameTextField->setText(QString::fromStdString(model_->unitName.value_or("")));
    nameTextField->setEnabled(model_->isAllowsEditing);
    nameLabel->setEnabled(model_->isAllowsEditing);
    updateEditingStyle(false);
    updateInfo();
}

void EditUnitViewController::updateEditingStyle(bool isEditing)
{
    setTextColor(*nameTextField, namedQColor(isEditing ? "dark_gray_5" : "dark_gray_2"));
    nameTextField->setAlignment(isEditing ? Qt::AlignLeft : Qt::AlignRight);
    countLabel->setVisible(isEditing);
}

void EditUnitViewController::updateInfo()
{
    if (!model_)
        return;
    const auto& info = model_->info;
    infoLabel->setText(info ? QString::fromStdString(info->text) : QString());
    setTextColor(*infoLabel, namedQColor(info && info->isError ? "red_1" : "light_gray_4"));
    countLabel->setText(QString::fromStdString(model_->counterText()));
    nameTextField->setAccessibleDescription(infoLabel->text());
}

void EditUnitViewController::setSaveEnabled(bool isEnabled)
{
    isSaveEnabled_ = isEnabled;
    if (headerView)
        headerView->saveButton->setEnabled(isEnabled);
    if (auto* save = qobject_cast<CustomButton*>(saveButton.data()))
        save->setEnabled(isEnabled);
}

void EditUnitViewController::showError(const std::string& message)
{
    // In the line under the field, in the error colour, until the name is edited again.
    infoLabel->setText(QString::fromStdString(message));
    setTextColor(*infoLabel, namedQColor("red_1"));
    infoLabel->setAccessibleName(infoLabel->text());
    nameTextField->setAccessibleDescription(infoLabel->text());
}

void EditUnitViewController::didPressBackButton(HeaderView&)
{
    if (output)
        output->back();
}

void EditUnitViewController::didPressSaveButton(HeaderView&)
{
    if (isSaveEnabled_ && output)
        output->save();
}

void EditUnitViewController::cancelFromKeyboard()
{
    if (output)
        output->back();
}

void EditUnitViewController::viewWillAppear()
{
    if (isPresentedAsDialog() && !dialogTitleLabel)
        makeDialogForm();
}

void EditUnitViewController::viewDidAppear()
{
    if (nameTextField && nameTextField->isEnabled())
        nameTextField->setFocus();
}

} // namespace fleet
