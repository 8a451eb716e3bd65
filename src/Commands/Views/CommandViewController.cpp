#include "Commands/Views/CommandViewController.hpp"

#include "Commands/Views/CommandAlerts.hpp"
#include "Commands/Views/CommandParameterCells.hpp"
#include "Commons/Views/CheckboxTableViewCell.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/ResultBanner.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QApplication>
#include <QScrollBar>

namespace fleet {

CommandViewController::CommandViewController(const Localization& texts) : texts_(texts) {}

CommandViewController::~CommandViewController() = default;

void CommandViewController::viewDidLoad()
{
    if (output)
        output->viewIsReady();
}

void CommandViewController::setupViews()
{
    QWidget* root = view();
    applyKitPalette(*root);
    setupHeaderView(texts_);
    setupSafeAreaLayoutGuideView();
    setupHeaderViewConstraints();
    setupSafeAreaLayoutGuideViewConstraints();
    headerView->backButton->show();
    addShadow(*headerView, namedQColor("light_gray_4"), QPointF(0, 3), 1, 9);

    scrollView = new QScrollArea(root);
    scrollView->setFrameShape(QFrame::NoFrame);
    scrollView->setWidgetResizable(true);
    scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* backdrop = new View;
    backdrop->setBackgroundColor(namedQColor("light_gray_1"));
    rowsView = backdrop;
    auto* column = new QVBoxLayout(rowsView);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addStretch();
    scrollView->setWidget(rowsView);
    scrollView->viewport()->setAutoFillBackground(false);

    sendButton = new CustomButton(root);
    sendButton->setText(text(texts_, "SEND_COMMAND"));
    sendButton->setAccessibleName(sendButton->text());
    sendButton->setFont(systemFont(16));
    sendButton->setCornerRadius(4);
    sendButton->setEnabled(true);
    sendButton->setFocusPolicy(Qt::StrongFocus);
    sendButton->setDefault(false);
    QObject::connect(sendButton, &QPushButton::clicked, root, [this] {
        if (output && sendEnabled_ && !sending_)
            output->sendCommand();
    });

    headerView->raise();
    safeAreaLayoutGuideView->raise();
    closeOnEscape();
    onResize(*root, [this] { layout(); });
    layout();
}

void CommandViewController::layout()
{
    QWidget* root = view();
    const int w = root->width();
    const int h = root->height();
    const int top = headerView ? headerView->geometry().bottom() + 1 : 0;
    const int buttonTop = h - sendButtonBottom - sendButtonHeight;
    sendButton->setGeometry(sendButtonInset, buttonTop, std::max(0, w - 2 * sendButtonInset), sendButtonHeight);
    scrollView->setGeometry(0, top, w, std::max(0, buttonTop - sendButtonInset - top));
}

void CommandViewController::setTitle(const std::string& title)
{
    headerView->titleLabel->setText(text(title));
    view()->setAccessibleName(text(title));
    if (scrollView)
        scrollView->setAccessibleName(text(title));
}

void CommandViewController::setRows(const std::vector<CommandTableCellController>& rows)
{
    for (auto& cell : cells_)
        if (cell)
            cell->deleteLater();
    cells_.clear();
    rows_ = rows;
    auto* column = static_cast<QVBoxLayout*>(rowsView->layout());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        auto* cell = makeCell(i, rows_[i]);
        column->insertWidget(static_cast<int>(i), cell);
        cells_.push_back(cell);
        fill(i);
    }
    sizeRows();
    // Tab order: the rows in order, then the send button.
    QWidget* previous = headerView->backButton;
    for (auto& cell : cells_) {
        if (!cell)
            continue;
        QWidget* first = cell;
        if (auto* field = qobject_cast<CommandTextFieldTableViewCell*>(cell.data()))
            first = field->textField;
        else if (auto* area = qobject_cast<CommandTextAreaTableViewCell*>(cell.data()))
            first = area->textView;
        else if (auto* checks = qobject_cast<CheckboxTableViewCell*>(cell.data());
                 checks && checks->checkboxViews && !checks->checkboxViews->empty())
            first = checks->checkboxViews->front();
        QWidget::setTabOrder(previous, first);
        previous = first;
        if (auto* area = qobject_cast<CommandTextAreaTableViewCell*>(cell.data());
            area && !area->pasteButton->isHidden()) {
            QWidget::setTabOrder(previous, area->pasteButton);
            previous = area->pasteButton;
        } else if (auto* checks = qobject_cast<CheckboxTableViewCell*>(cell.data()); checks && checks->checkboxViews) {
            for (const auto& box : *checks->checkboxViews)
                if (box && box != first) {
                    QWidget::setTabOrder(previous, box);
                    previous = box;
                }
        }
    }
    QWidget::setTabOrder(previous, sendButton);
}

TableViewCell* CommandViewController::makeCell(std::size_t index, const CommandTableCellController& row)
{
    switch (row.kind()) {
    case CommandCellKind::textField: {
        auto* cell = new CommandTextFieldTableViewCell(texts_, rowsView);
        cell->onChange = [this, index](const std::string& value) {
            if (index < rows_.size())
                rows_[index].currentValue = value;
            if (output)
                output->didChangeValue(index, value);
        };
        return cell;
    }
    case CommandCellKind::textArea: {
        auto* cell = new CommandTextAreaTableViewCell(texts_, rowsView);
        cell->onChange = [this, index](const std::string& value) {
            if (index < rows_.size())
                rows_[index].currentValue = value;
            if (output)
                output->didChangeValue(index, value);
        };
        cell->onHeightChange = [this] { sizeRows(); };
        return cell;
    }
    case CommandCellKind::checkbox: {
        auto* cell = new CheckboxTableViewCell(QString::fromLatin1(CheckboxTableViewCell::identifier), rowsView);
        cell->delegate = weakAs<DefaultCellDelegate>();
        return cell;
    }
    case CommandCellKind::push: {
        auto* cell = new CommandPushTableViewCell(rowsView);
        cell->onTap = [this, index] {
            if (output && !sending_)
                output->openValuePicker(index);
        };
        return cell;
    }
    }
    return nullptr;
}

void CommandViewController::fill(std::size_t index)
{
    if (index >= cells_.size() || !cells_[index])
        return;
    const auto& row = rows_[index];
    TableViewCell* cell = cells_[index];
    if (auto* field = qobject_cast<CommandTextFieldTableViewCell*>(cell)) {
        field->configure(row);
    } else if (auto* area = qobject_cast<CommandTextAreaTableViewCell*>(cell)) {
        area->configure(row);
    } else if (auto* checks = qobject_cast<CheckboxTableViewCell*>(cell)) {
        configureCheckboxRow(*checks, row);
    } else if (auto* push = qobject_cast<CommandPushTableViewCell*>(cell)) {
        const QString title = row.currentValue.empty() ? text(texts_, "NO_DATA") : text(row.currentValue);
        const QImage arrow =
            IconFontLoader().image(IconFontCode::arrowRight, baseColor(*push), std::nullopt, std::nullopt, 24);
        push->configure(text(row.labelWithoutColons()).toUpper(), title, arrow);
    }
}

void CommandViewController::sizeRows()
{
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        TableViewCell* cell = cells_[i];
        if (!cell)
            continue;
        int height = CommandPushTableViewCell::cellHeight;
        if (qobject_cast<CommandTextFieldTableViewCell*>(cell))
            height = CommandTextFieldTableViewCell::cellHeight;
        else if (auto* area = qobject_cast<CommandTextAreaTableViewCell*>(cell))
            height = area->preferredHeight();
        else if (auto* checks = qobject_cast<CheckboxTableViewCell*>(cell))
            height = CheckboxTableViewCell::heightForValues(checks->checkboxViews ? checks->checkboxViews->size() : 0);
        cell->setFixedHeight(height);
    }
}

std::size_t CommandViewController::indexOf(const QWidget& cell) const
{
    for (std::size_t i = 0; i < cells_.size(); ++i)
        if (cells_[i] == &cell)
            return i;
    return cells_.size();
}

void CommandViewController::updateRow(std::size_t index, const CommandTableCellController& row)
{
    if (index >= rows_.size())
        return;
    rows_[index] = row;
    fill(index);
}

void CommandViewController::cell(TableViewCell& cell, const std::string& value)
{
    const std::size_t index = indexOf(cell);
    if (index >= rows_.size())
        return;
    rows_[index].currentValue = value;
    if (output)
        output->didChangeValue(index, value);
}

void CommandViewController::setSendEnabled(bool enabled)
{
    sendEnabled_ = enabled;
    if (sendButton)
        sendButton->setEnabled(enabled && !sending_);
}

void CommandViewController::setSending(bool sending)
{
    sending_ = sending;
    if (rowsView)
        rowsView->setEnabled(!sending);
    if (sendButton)
        sendButton->setEnabled(sendEnabled_ && !sending);
}

void CommandViewController::showCommandSent(const std::string& message, std::function<void()> closed)
{
    showResultBanner(*this, text(message), ResultViewState::success, std::nullopt, bannerSeconds, {},
                     std::move(closed));
}

void CommandViewController::showSendError(const std::string& message)
{
    std::weak_ptr<ViewController> weak = weak_from_this();
    showResultBanner(*this, text(message), ResultViewState::info, std::nullopt, bannerSeconds, [weak, this] {
        if (weak.lock())
            setSending(false);
    });
}

void CommandViewController::confirmSend(const commandSending::Confirmation& confirmation, std::function<void()> send)
{
    present(makeSendConfirmation(confirmation, std::move(send)));
}

void CommandViewController::didPressBackButton(HeaderView&)
{
    if (output)
        output->didTapBack();
}

void CommandViewController::cancelFromKeyboard()
{
    if (output)
        output->didTapBack();
}

void CommandViewController::viewWillDisappear()
{
    if (QWidget* focused = QApplication::focusWidget(); focused && view()->isAncestorOf(focused))
        focusBeforeLeaving_ = focused;
}

void CommandViewController::viewDidAppear()
{
    // Back from the value picker: where the user was; else the first row's control, or the send
    // button when there is none.
    if (focusBeforeLeaving_) {
        focusBeforeLeaving_->setFocus();
        return;
    }
    for (auto& cell : cells_) {
        if (auto* field = qobject_cast<CommandTextFieldTableViewCell*>(cell.data()))
            return field->textField->setFocus();
        if (auto* area = qobject_cast<CommandTextAreaTableViewCell*>(cell.data()))
            return area->textView->setFocus();
        if (auto* checks = qobject_cast<CheckboxTableViewCell*>(cell.data());
            checks && checks->checkboxViews && !checks->checkboxViews->empty())
            return checks->checkboxViews->front()->setFocus();
        if (cell)
            return cell->setFocus();
    }
    if (sendButton)
        sendButton->setFocus();
}

} // namespace fleet
