#include "Commands/Views/CommandParameterCells.hpp"

#include "Commands/Views/CommandCheckboxRows.hpp"
#include "Commons/Views/Gestures.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextDocument>

namespace fleet {
namespace {

constexpr int inset = 16;
constexpr int titleTop = 12;
constexpr int titleHeight = 18;
constexpr int fieldTop = titleTop + titleHeight + 6;
constexpr int fieldHeight = 40;
constexpr int hintHeight = 16;
constexpr int minimumAreaHeight = 64;

QLabel* plainLabel(const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = makeLabel(font, color, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The value area's look: white, with a hairline shadow along its top.
View* valueArea(QWidget* parent)
{
    auto* area = new View(parent);
    area->setBackgroundColor(Qt::white);
    addShadow(*area, namedQColor("light_gray_4"), QPointF(0, -0.5), 1, 0);
    return area;
}

// The next control of the window that Tab would reach.
void focusNext(QWidget& widget)
{
    for (QWidget* next = widget.nextInFocusChain(); next && next != &widget; next = next->nextInFocusChain())
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled()) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
}

// The controls take the field's colours from the kit, not from the desktop's theme.
void styleEditor(QWidget& editor)
{
    editor.setFont(systemFont(15));
    QPalette palette = editor.palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, namedQColor("dark_gray_5"));
    editor.setPalette(palette);
}

} // namespace

CommandTextCell::CommandTextCell(const Localization& texts, const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent), texts_(texts)
{
    setSelectionStyle(SelectionStyle::none);
    titleLabel = plainLabel(systemFont(13), namedQColor("dark_gray_2"), contentView());
    hintLabel = plainLabel(systemFont(12), namedQColor("red_1"), contentView());
    hintLabel->hide();
}

void CommandTextCell::takeRow(const CommandTableCellController& row)
{
    row_ = row;
    titleLabel->setText(text(row.item().label).toUpper());
    showHint();
}

bool CommandTextCell::letIn(const QString& candidate)
{
    const std::string value = candidate.toStdString();
    if (row_ && !row_->accepts(value))
        return false;
    if (row_)
        row_->currentValue = value;
    showHint();
    if (onChange)
        onChange(value);
    return true;
}

void CommandTextCell::showHint()
{
    QString hint;
    if (row_ && !row_->currentValue.empty() && !row_->isValid() && row_->item().validate) {
        if (*row_->item().validate == CommandValidationType::integer)
            hint = text(texts_, "COMMAND_VALUE_INTEGER");
        else if (*row_->item().validate == CommandValidationType::float_)
            hint = text(texts_, "COMMAND_VALUE_DECIMAL");
    }
    hintLabel->setText(hint);
    hintLabel->setVisible(!hint.isEmpty());
}

CommandTextFieldTableViewCell::CommandTextFieldTableViewCell(const Localization& texts, QWidget* parent)
    : CommandTextCell(texts, QString::fromLatin1(identifier), parent)
{
    contentTextFieldView = valueArea(contentView());
    textField = new QLineEdit(contentTextFieldView);
    textField->setFrame(false);
    styleEditor(*textField);
    QObject::connect(textField, &QLineEdit::textEdited, this, [this](const QString& edited) {
        if (letIn(edited)) {
            accepted_ = edited;
            return;
        }
        // Refused whole: the field goes back to what it held, cursor included.
        const int cursor = std::min<int>(textField->cursorPosition(), static_cast<int>(accepted_.size()));
        textField->setText(accepted_);
        textField->setCursorPosition(cursor);
    });
    QObject::connect(textField, &QLineEdit::returnPressed, this, [this] { focusNext(*textField); });
}

void CommandTextFieldTableViewCell::configure(const CommandTableCellController& row)
{
    takeRow(row);
    accepted_ = text(row.currentValue);
    textField->setText(accepted_);
    textField->setAccessibleName(titleLabel->text());
    titleLabel->setBuddy(textField);
}

void CommandTextFieldTableViewCell::resizeEvent(QResizeEvent* event)
{
    CommandTextCell::resizeEvent(event);
    const int w = width();
    titleLabel->setGeometry(inset, titleTop, std::max(0, w - 2 * inset), titleHeight);
    contentTextFieldView->setGeometry(0, fieldTop, w, fieldHeight);
    textField->setGeometry(inset, 0, std::max(0, w - 2 * inset), fieldHeight);
    hintLabel->setGeometry(inset, fieldTop + fieldHeight + 2, std::max(0, w - 2 * inset), hintHeight);
}

CommandTextAreaTableViewCell::CommandTextAreaTableViewCell(const Localization& texts, QWidget* parent)
    : CommandTextCell(texts, QString::fromLatin1(identifier), parent)
{
    contentTextView = valueArea(contentView());
    textView = new QPlainTextEdit(contentTextView);
    textView->setFrameShape(QFrame::NoFrame);
    textView->setTabChangesFocus(true);
    textView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    styleEditor(*textView);
    pasteButton = new TextButton(contentView());
    pasteButton->setText(text(texts_, "PASTE FROM CLIPBOARD"));
    pasteButton->setAccessibleName(pasteButton->text());
    pasteButton->setFont(systemFont(13, QFont::Medium));
    pasteButton->setFocusPolicy(Qt::StrongFocus);
    pasteButton->hide();
    QObject::connect(pasteButton, &QAbstractButton::clicked, this, [this] { pasteButtonPressed(); });
    // Return ends editing: the next control takes the focus and no line feed is typed.
    installEventHandler(*textView, [this](QEvent& event) {
        if (event.type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent&>(event).key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        focusNext(*textView);
        return true;
    });
    QObject::connect(textView, &QPlainTextEdit::textChanged, this, [this] {
        if (settingText_)
            return;
        const QString typed = textView->toPlainText();
        if (letIn(typed)) {
            accepted_ = typed;
        } else {
            const int cursor = std::min<int>(textView->textCursor().position(), static_cast<int>(accepted_.size()));
            settingText_ = true;
            textView->setPlainText(accepted_);
            settingText_ = false;
            QTextCursor restored = textView->textCursor();
            restored.setPosition(cursor);
            textView->setTextCursor(restored);
        }
        if (preferredHeight() != lastHeight_) {
            lastHeight_ = preferredHeight();
            if (onHeightChange)
                onHeightChange();
        }
    });
}

void CommandTextAreaTableViewCell::configure(const CommandTableCellController& row)
{
    takeRow(row);
    accepted_ = text(row.currentValue);
    settingText_ = true;
    textView->setPlainText(accepted_);
    settingText_ = false;
    textView->setAccessibleName(titleLabel->text());
    pasteButton->setVisible(row.showsPasteButton());
    lastHeight_ = preferredHeight();
}

int CommandTextAreaTableViewCell::textHeight() const
{
    const QFontMetrics metrics(textView->font());
    int lines = 0;
    const int width = std::max(1, textView->viewport()->width());
    for (QTextBlock block = textView->document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, (metrics.horizontalAdvance(block.text()) + width - 1) / width);
    return std::max(minimumAreaHeight, lines * metrics.lineSpacing() + 16);
}

int CommandTextAreaTableViewCell::preferredHeight() const
{
    // Up to half the window, then the text scrolls.
    const int area = std::min(textHeight(), std::max(minimumAreaHeight, mainScreenSize().height() / 2 - 44));
    const int paste = pasteButton && !pasteButton->isHidden() ? 36 : 0;
    return fieldTop + area + hintHeight + paste + 8;
}

void CommandTextAreaTableViewCell::pasteButtonPressed()
{
    const QString pasted = QApplication::clipboard()->text();
    if (pasted.isEmpty())
        return;
    textView->setFocus();
    QTextCursor cursor = textView->textCursor();
    QString candidate = accepted_;
    const int at = std::min<int>(cursor.selectionStart(), static_cast<int>(candidate.size()));
    candidate.insert(at, pasted);
    // As typing: a paste past the length is refused whole.
    if (!row_ || !row_->accepts(candidate.toStdString()))
        return;
    cursor.setPosition(at);
    cursor.insertText(pasted);
    textView->setTextCursor(cursor);
    textView->ensureCursorVisible();
}

void CommandTextAreaTableViewCell::resizeEvent(QResizeEvent* event)
{
    CommandTextCell::resizeEvent(event);
    const int w = width();
    titleLabel->setGeometry(inset, titleTop, std::max(0, w - 2 * inset), titleHeight);
    const int paste = pasteButton->isHidden() ? 0 : 36;
    const int areaHeight = std::max(minimumAreaHeight, height() - fieldTop - hintHeight - paste - 8);
    contentTextView->setGeometry(0, fieldTop, w, areaHeight);
    textView->setGeometry(inset - 4, 0, std::max(0, w - 2 * inset + 8), areaHeight);
    hintLabel->setGeometry(inset, fieldTop + areaHeight + 2, std::max(0, w - 2 * inset), hintHeight);
    if (!pasteButton->isHidden())
        pasteButton->setGeometry(inset, fieldTop + areaHeight + hintHeight + 4, std::max(0, w - 2 * inset), 30);
}

CommandPushTableViewCell::CommandPushTableViewCell(QWidget* parent)
    : TableViewCell(QString::fromLatin1(identifier), parent)
{
    setSelectionStyle(SelectionStyle::none);
    headerTitleLabel = plainLabel(systemFont(13), namedQColor("dark_gray_2"), contentView());
    contentPushView = valueArea(contentView());
    titleLabel = plainLabel(systemFont(15), namedQColor("dark_gray_5"), contentPushView);
    iconImageView = new ImageView(contentPushView);
    iconImageView->setContentMode(ImageView::ContentMode::center);
    setFocusPolicy(Qt::StrongFocus);
    new TapGesture(*this, [this] {
        if (onTap)
            onTap();
    });
}

void CommandPushTableViewCell::configure(const QString& header, const QString& title, const QImage& icon)
{
    headerTitleLabel->setText(header);
    titleLabel->setText(title);
    iconImageView->setImage(icon);
    setAccessibleName(header);
    setAccessibleDescription(title);
}

void CommandPushTableViewCell::resizeEvent(QResizeEvent* event)
{
    TableViewCell::resizeEvent(event);
    const int w = width();
    headerTitleLabel->setGeometry(inset, titleTop, std::max(0, w - 2 * inset), titleHeight);
    contentPushView->setGeometry(0, fieldTop, w, 44);
    iconImageView->setGeometry(w - inset - 24, 10, 24, 24);
    titleLabel->setGeometry(inset, 0, std::max(0, w - 3 * inset - 24), 44);
}

void configureCheckboxRow(CheckboxTableViewCell& cell, const CommandTableCellController& row)
{
    configure(cell, row.item());
    // The server's label and choices are plain text.
    cell.titleLabel->setTextFormat(Qt::PlainText);
    if (!cell.checkboxViews)
        return;
    bool ticked = false;
    for (const auto& box : *cell.checkboxViews) {
        if (!box)
            continue;
        box->titleLabel->setTextFormat(Qt::PlainText);
        if (!ticked && box->titleLabel->text().toStdString() == row.currentValue) {
            box->isChecked = true;
            box->updateImage();
            ticked = true;
        }
    }
}

} // namespace fleet
