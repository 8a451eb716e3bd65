// The editor's own rows and prompt: the colour row's choice rules and the name prompt's check.
#include "Commons/Views/TextInputAlertController.hpp"
#include "Commons/Views/ViewsTestSupport.hpp"
#include "Geofences/Views/ColorsTableViewCell.hpp"
#include "Platform/Localization.hpp"

#include <QTest>

#include <gtest/gtest.h>

namespace fleet {
namespace {

TEST(ColorsTableViewCell, AStoredColourRingsNoCircleAndTheChosenOneSendsNothingAgain)
{
    test::setUpViews();
    const Localization texts(Localization::defaultStringsFolder(), "en");
    ColorsTableViewCell row(texts);
    row.resize(375, 64);
    std::vector<std::uint32_t> picked;
    row.colorPicked = [&](std::uint32_t color) { picked.push_back(color); };
    const std::vector<std::uint32_t> palette(geofencePalette.begin(), geofencePalette.end());

    // A geofence's stored colour (alpha 0x80) is none of the six.
    row.configure({palette, 0x80F05A57});
    ASSERT_EQ(row.circles().size(), 6u);
    // The stored 0x80F05A57 and the fifth circle's 0xFFF05A57 differ only in alpha, so the match
    // is made on the whole value. With no match the index is -1.
    EXPECT_EQ(row.selectedIndex(), -1);
    for (auto* circle : row.circles())
        EXPECT_FALSE(circle->isChecked());
    QTest::mouseClick(row.circles()[4], Qt::LeftButton);
    // The colour sent is the palette's opaque one; the alpha of the stored colour is not carried
    // over.
    EXPECT_EQ(picked, (std::vector<std::uint32_t>{0xFFF05A57}));
    EXPECT_EQ(row.selectedIndex(), 4);
    QTest::mouseClick(row.circles()[4], Qt::LeftButton);
    EXPECT_EQ(picked.size(), 1u) << "the chosen circle again sends nothing";
    EXPECT_TRUE(row.circles()[4]->isChecked());

    // By keys: Right moves along the row, Space chooses; only one circle stays ringed.
    row.circles()[4]->setFocus();
    QTest::keyClick(row.circles()[4], Qt::Key_Right);
    // The row is never shown, so hasFocus() would be false for its circles. focusWidget() still
    // names the child that was last given the focus.
    EXPECT_EQ(row.focusWidget(), row.circles()[5]);
    QTest::keyClick(row.circles()[5], Qt::Key_Space);
    EXPECT_EQ(picked.back(), 0xFFA1887F);
    // begin and end come from two separate calls, so this needs circles() to hand out the same
    // container each time.
    EXPECT_EQ(std::count_if(row.circles().begin(), row.circles().end(), [](auto* c) { return c->isChecked(); }), 1);
    // The spoken number counts from one: index 5 is "Colour 6".
    EXPECT_EQ(row.circles()[5]->accessibleName(), QStringLiteral("Colour 6"));

    // Reused for another row: only its circles.
    row.configure({{0xFF6AB8F6, 0xFF9778CE}, 0xFF9778CE});
    // Six circles become two, and the index follows the new colour, the second of the pair, rather
    // than the 5 chosen before.
    EXPECT_EQ(row.circles().size(), 2u);
    EXPECT_EQ(row.selectedIndex(), 1);
}

TEST(TextInputAlertController, ConfirmFollowsTheCheckAndHandsTheTextOnce)
{
    test::setUpViews();
    std::vector<std::optional<QString>> answers;
    auto prompt = std::make_shared<TextInputAlertController>(
        QStringLiteral("Name"), QStringLiteral("Gate"), QStringLiteral("Save"), QStringLiteral("Cancel"),
        [](const QString& text) { return !text.trimmed().isEmpty(); },
        [&](const std::optional<QString>& text) { answers.push_back(text); });
    prompt->view()->resize(600, 400);
    EXPECT_EQ(prompt->textField()->text(), QStringLiteral("Gate"));
    EXPECT_TRUE(prompt->confirmAction()->isEnabled());
    // The spaces must replace "Gate"; typed behind it they would leave a text that still passes
    // the check.
    prompt->textField()->selectAll();
    QTest::keyClicks(prompt->textField(), QStringLiteral("   "));
    EXPECT_FALSE(prompt->confirmAction()->isEnabled());
    QTest::keyClick(prompt->textField(), Qt::Key_Return);
    EXPECT_TRUE(answers.empty()) << "Return does nothing while confirm is off";
    QTest::keyClicks(prompt->textField(), QStringLiteral("a"));
    QTest::keyClick(prompt->textField(), Qt::Key_Return);
    ASSERT_EQ(answers.size(), 1u);
    // The check trims only for itself: the answer keeps its three leading spaces.
    EXPECT_EQ(answers[0], QStringLiteral("   a"));
    // The prompt has already answered, so this cancel must not reach the callback.
    prompt->cancelFromKeyboard();
    EXPECT_EQ(answers.size(), 1u) << "one answer a prompt";
}

} // namespace
} // namespace fleet
