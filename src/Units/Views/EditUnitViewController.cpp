#include "Units/Views/EditUnitViewController.hpp"

#include "Commons/Views/KitText.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/View.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QCoreApplication>
#include <QEvent>

namespace fleet {
namespace {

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

void EditUnitViewController::layout()
{
    QWidget* root = view();
    const int w = root->width();
    const int top = static_cast<int>(topInset());
    headerView->setGeometry(0, top, w, HeaderView::headerHeight);
    const int rowTop = top + HeaderView::headerHeight + inset;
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

void EditUnitViewController::viewDidAppear()
{
    if (nameTextField && nameTextField->isEnabled())
        nameTextField->setFocus();
}

} // namespace fleet
