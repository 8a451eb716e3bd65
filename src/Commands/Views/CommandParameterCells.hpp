#pragma once

#include "Commands/CommandCells.hpp"
#include "Commons/Views/CheckboxTableViewCell.hpp"
#include "Commons/Views/ImageView.hpp"
#include "Commons/Views/TableViewCell.hpp"
#include "Commons/Views/TextButton.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>

namespace fleet {

class Localization;

// What the text rows share: the row they show (for its limits) and the line under the field that
// says why its value cannot be sent.
class CommandTextCell : public TableViewCell {
    Q_OBJECT
public:
    CommandTextCell(const Localization& texts, const QString& reuseIdentifier, QWidget* parent);

    QPointer<QLabel> titleLabel;
    QPointer<QLabel> hintLabel;
    // The new text of the control, after it was let in.
    std::function<void(const std::string&)> onChange;

protected:
    // Takes the row: the title (the label in capitals) and the hint for its current value.
    void takeRow(const CommandTableCellController& row);
    // Whether the text may replace the control's; a refused text leaves the control as it was.
    bool letIn(const QString& text);
    void showHint();

    std::optional<CommandTableCellController> row_;
    const Localization& texts_;
};

// A one-line text parameter. Typing or pasting past the parameter's length is refused whole;
// Return moves on to the next control.
class CommandTextFieldTableViewCell final : public CommandTextCell {
    Q_OBJECT
public:
    static constexpr const char* identifier = "CommandTextFieldTableViewCell";
    static constexpr int cellHeight = 96;

    explicit CommandTextFieldTableViewCell(const Localization& texts, QWidget* parent = nullptr);

    QPointer<View> contentTextFieldView;
    QPointer<QLineEdit> textField;

    void configure(const CommandTableCellController& row);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString accepted_;
};

// A text area (a `textarea` or `file` parameter) that grows with its text up to half the window,
// then scrolls. Return ends editing and moves on, so no line feed is typed. A "path" parameter
// has the button that pastes the clipboard's text where the cursor is, within the length.
class CommandTextAreaTableViewCell final : public CommandTextCell {
    Q_OBJECT
public:
    static constexpr const char* identifier = "CommandTextAreaTableViewCell";

    explicit CommandTextAreaTableViewCell(const Localization& texts, QWidget* parent = nullptr);

    QPointer<View> contentTextView;
    QPointer<QPlainTextEdit> textView;
    QPointer<TextButton> pasteButton;
    // The cell's height changed with its text.
    std::function<void()> onHeightChange;

    void configure(const CommandTableCellController& row);
    int preferredHeight() const;
    void pasteButtonPressed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int textHeight() const;
    QString accepted_;
    bool settingText_ = false;
    int lastHeight_ = 0;
};

// A list parameter with many choices: its header, the chosen name (or "NO_DATA") and the arrow.
// A click, Return or Space opens the value picker.
class CommandPushTableViewCell final : public TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* identifier = "CommandPushTableViewCell";
    static constexpr int cellHeight = 88;

    explicit CommandPushTableViewCell(QWidget* parent = nullptr);

    QPointer<QLabel> headerTitleLabel;
    QPointer<View> contentPushView;
    QPointer<QLabel> titleLabel;
    QPointer<ImageView> iconImageView;
    std::function<void()> onTap;

    void configure(const QString& header, const QString& title, const QImage& icon);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// The kit's checkbox list as a list parameter's row: the label over the choices, the current
// one ticked.
void configureCheckboxRow(CheckboxTableViewCell& cell, const CommandTableCellController& row);

} // namespace fleet
