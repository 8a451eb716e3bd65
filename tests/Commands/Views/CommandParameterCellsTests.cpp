/*
 * Drives the text field, text area and choice rows of a command form with key events and the
 * clipboard, and checks what they show and report. The rows come from JSON:
 * CommandTemplateModel::fromJson reads the parameters and makeCellControllers turns them into row
 * controllers. A cell is configured from its controller, and edits come back through onChange.
 */
#include "Commons/Views/ViewsTestSupport.hpp"

#include "AppTexts.hpp"
#include "Commands/Views/CommandParameterCells.hpp"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

namespace fleet {
namespace {

// Builds the one row controller for a text parameter. extra is pasted as it is behind the label,
// so it has to begin with a comma and hold complete JSON members.
CommandTableCellController textRow(const char* type, const char* extra = "")
{
    const std::string json =
        std::string(R"([{"id": "path", "type": ")") + type + R"(", "label": "Name:")" + extra + "}]";
    return makeCellControllers(*CommandTemplateModel::fromJson(Json{{"props", Json::parse(json)}}).props).at(0);
}

// Typed, pasted or set by the clipboard button, a text past the length is refused whole and the
// field keeps what it had; Return adds no line to a text area.
TEST(CommandParameterCells, TextPastTheLengthIsRefusedWholeHoweverItComes)
{
    test::setUpViews();
    const auto texts = test::appTexts();
    std::vector<std::string> reported;

    CommandTextFieldTableViewCell field(texts);
    field.resize(400, CommandTextFieldTableViewCell::cellHeight);
    field.onChange = [&](const std::string& value) { reported.push_back(value); };
    field.configure(textRow("text", R"(, "maxLength": 5)"));
    EXPECT_EQ(field.titleLabel->text().toStdString(), "NAME:");
    field.show();
    field.textField->setFocus();
    // The keys arrive one at a time, so a to e go in and just the f, the sixth character, is
    // refused.
    QTest::keyClicks(field.textField, "abcdef");
    EXPECT_EQ(field.textField->text().toStdString(), "abcde");
    QTest::keyClick(field.textField, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field.textField, Qt::Key_Backspace);
    QTest::keyClicks(field.textField, "ab");
    // 2 + 4 = 6 is over the limit of 5. A field that cut the paste to fit would show ab123.
    QApplication::clipboard()->setText(QStringLiteral("1234"));
    field.textField->paste();
    EXPECT_EQ(field.textField->text().toStdString(), "ab");
    EXPECT_EQ(reported.back(), "ab");

    CommandTextAreaTableViewCell area(texts);
    area.resize(400, 200);
    reported.clear();
    area.onChange = [&](const std::string& value) { reported.push_back(value); };
    area.configure(textRow("textarea", R"(, "maxLength": 6)"));
    // isHidden reads the button's own flag and so answers before the area is shown, when isVisible
    // would still be false.
    ASSERT_FALSE(area.pasteButton->isHidden());
    area.show();
    area.textView->setFocus();
    QTest::keyClicks(area.textView, "ab");
    QTest::keyClick(area.textView, Qt::Key_Return);
    EXPECT_EQ(area.textView->toPlainText().toStdString(), "ab");
    // 2 + 5 = 7 is over the limit of 6, so nothing goes in; the next try, 2 + 4 = 6, fills the
    // area exactly.
    QApplication::clipboard()->setText(QStringLiteral("12345"));
    area.pasteButtonPressed();
    EXPECT_EQ(area.textView->toPlainText().toStdString(), "ab");
    QApplication::clipboard()->setText(QStringLiteral("1234"));
    area.pasteButtonPressed();
    EXPECT_EQ(area.textView->toPlainText().toStdString(), "ab1234");
    EXPECT_EQ(reported.back(), "ab1234");
    EXPECT_TRUE(CommandTextAreaTableViewCell(texts).pasteButton->isHidden());
}

TEST(CommandParameterCells, ANumberFieldSaysWhyItsValueCannotBeSent)
{
    test::setUpViews();
    const auto texts = test::appTexts();
    CommandTextFieldTableViewCell field(texts);
    field.resize(400, CommandTextFieldTableViewCell::cellHeight);
    field.configure(textRow("text", R"(, "validate": "integer", "default": 60)"));
    field.show();
    EXPECT_TRUE(field.hintLabel->isHidden());
    field.textField->setFocus();
    // The x is let into the field although it makes the value no integer: the check explains
    // itself in the hint and does not block typing.
    QTest::keyClicks(field.textField, "x");
    EXPECT_FALSE(field.hintLabel->isHidden());
    EXPECT_EQ(field.hintLabel->text().toStdString(), texts.text("COMMAND_VALUE_INTEGER"));
    QTest::keyClick(field.textField, Qt::Key_Backspace);
    EXPECT_TRUE(field.hintLabel->isHidden());
}

TEST(CommandParameterCells, AChoiceRowTicksTheCurrentValue)
{
    test::setUpViews();
    CheckboxTableViewCell cell;
    auto row = makeCellControllers(*CommandTemplateModel::fromJson(Json::parse(R"({"props": [
        {"id": "s", "type": "radios", "label": "State", "default": "0",
         "value": [{"n": "On", "v": "1"}, {"n": "<b>Off</b>", "v": "0"}]}]})"))
                                        .props)
                   .at(0);
    configureCheckboxRow(cell, row);
    ASSERT_EQ(cell.checkboxViews->size(), 2u);
    // The default is matched with the v of a pair, not with its position: 0 ticks the second row,
    // Off, and not the row at index 0.
    EXPECT_FALSE((*cell.checkboxViews)[0]->isChecked);
    EXPECT_TRUE((*cell.checkboxViews)[1]->isChecked);
    // As plain text the bold tags in the second name show as characters and are not rendered.
    EXPECT_EQ((*cell.checkboxViews)[1]->titleLabel->textFormat(), Qt::PlainText);
}

} // namespace
} // namespace fleet
