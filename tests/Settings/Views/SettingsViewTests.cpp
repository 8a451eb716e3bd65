/*
 * Tests the settings screen as a user meets it: separator lines, keyboard, switches and the
 * closing of a notice. The fixture shows a table of three sections in a real view controller, with
 * a recording output in the presenter's place. The tests send keys and clicks to the views and
 * then compare two sides: what the output heard, and what the controller's own table holds.
 */
#include "../../AppTexts.hpp"
#include "Commons/Views/ViewsTestSupport.hpp"

#include "Commons/Views/TableView.hpp"
#include "Settings/Views/SettingsViewController.hpp"
#include "Settings/Views/SwitchTableViewCell.hpp"

#include <QTest>

#include <gtest/gtest.h>

namespace fleet {
namespace {

// The presenter as the screen meets it: every call it hears, switches allowed or refused.
class RecordingSettingsOutput final : public SettingsViewOutput {
public:
    void viewDidLoad() override {}
    void viewWillAppear() override {}
    // Keeps a copy of the rows handed over on leaving, so that their final values can be compared.
    void viewDidDisappear(const SettingsTable& shown) override { left.push_back(shown); }
    void didSelectRow(const SettingsViewModel& row) override { selected.push_back(row.key); }
    void didCloseAccountInfo(const SettingsViewModel& row) override { closed.push_back(row.key); }
    bool shouldChangeSwitch(const SettingsViewModel&) override { return allowsSwitch; }
    void didChangeSwitch(const SettingsViewModel& row) override { switched.push_back(row); }
    std::optional<std::string> headerTitle(int) const override { return std::nullopt; }
    std::optional<std::string> footerText(int) const override { return std::nullopt; }
    SettingsSectionKind sectionKind(int) const override { return SettingsSectionKind::maps; }

    bool allowsSwitch = true;
    std::vector<std::string> selected;
    std::vector<std::string> closed;
    std::vector<SettingsViewModel> switched;
    std::vector<SettingsTable> left;
};

SettingsViewModel row(std::string key, SettingsCellType type, std::string value = "", bool enabled = true)
{
    SettingsViewModel made;
    // The title is copied before the key is moved from. The other way round it would be taken from
    // a moved-from string.
    made.title = key;
    made.key = std::move(key);
    made.type = type;
    made.currentValue = std::move(value);
    made.isEnabled = enabled;
    return made;
}

class SettingsViewTest : public ::testing::Test {
protected:
    SettingsViewTest() : texts(test::appTexts())
    {
        test::setUpViews();
        screen = std::make_shared<SettingsViewController>(texts);
        output = std::make_shared<RecordingSettingsOutput>();
        screen->setOutput(output);
        screen->view()->resize(480, 900);
        screen->view()->show();
        // The tests address rows by these positions: {0, 0} stands alone, {1, 1} is disabled, {1,
        // 2} is a switch that is off, and {2, 0} is the notice.
        screen->showTable({{row("alone", SettingsCellType::push)},
                           {row("one", SettingsCellType::push), row("off", SettingsCellType::push, "", false),
                            row("m_ui", SettingsCellType::switch_, "0")},
                           {row("notice", SettingsCellType::accountInfo)}});
        // Lets pending layout work run first, since lines() reads the positions and heights of the
        // cells.
        QApplication::processEvents();
    }
    // The left edges of a cell's lines at its top and at its bottom.
    std::pair<std::vector<int>, std::vector<int>> lines(IndexPath path) const
    {
        // A visible line counts as top or bottom by the half of the cell it lies in. Hidden lines
        // are skipped, and a path without a cell gives two empty lists.
        std::vector<int> top, bottom;
        auto* cell = screen->tableView()->cellForRow(path);
        if (!cell)
            return {};
        for (auto* line : cell->findChildren<SeparatorLine*>()) {
            if (line->isHidden())
                continue;
            (line->y() < cell->height() / 2 ? top : bottom).push_back(line->x());
        }
        return {top, bottom};
    }
    // The key goes to the table and not to a cell, so the table needs the focus and a current row
    // before it.
    void choose(IndexPath path, Qt::Key key)
    {
        screen->tableView()->setFocus();
        screen->tableView()->setCurrentRow(path);
        QTest::keyClick(screen->tableView(), key);
    }

    Localization texts;
    std::shared_ptr<SettingsViewController> screen;
    std::shared_ptr<RecordingSettingsOutput> output;
};

TEST_F(SettingsViewTest, ASectionsFirstRowHasATopLineAndTheLastOfSeveralAFullBottomLine)
{
    struct Case {
        IndexPath path;
        std::vector<int> top;
        std::vector<int> bottom;
    };
    // A line at 0 starts at the cell's left edge, one at 16 is inset. Rows {1, 1} and {1, 2} have
    // no top line of their own: the inset bottom line of the row above divides them.
    const std::vector<Case> cases{
        {{0, 0}, {0}, {16}}, // a section of one row
        {{1, 0}, {0}, {16}},
        {{1, 1}, {}, {16}},
        {{1, 2}, {}, {0}},
    };
    for (const auto& each : cases) {
        const auto [top, bottom] = lines(each.path);
        EXPECT_EQ(top, each.top) << each.path.section << "/" << each.path.row;
        EXPECT_EQ(bottom, each.bottom) << each.path.section << "/" << each.path.row;
    }
}

TEST_F(SettingsViewTest, EnterOpensAnEnabledRowOnlyAndSpaceMovesASwitchThroughThePresenter)
{
    choose({0, 0}, Qt::Key_Return);
    choose({1, 1}, Qt::Key_Return);
    choose({2, 0}, Qt::Key_Return);
    EXPECT_EQ(output->selected, std::vector<std::string>{"alone"}) << "a disabled row and the notice go nowhere";

    // The same press is tried twice. With the answer false the output hears of no change and the
    // row stays "0"; with true the row turns to "1" and is reported once.
    output->allowsSwitch = false;
    choose({1, 2}, Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_TRUE(output->switched.empty());
    EXPECT_EQ(screen->table()[1][2].currentValue, "0") << "a refused switch keeps its value";
    output->allowsSwitch = true;
    choose({1, 2}, Qt::Key_Space);
    ASSERT_EQ(output->switched.size(), 1u);
    EXPECT_EQ(output->switched[0].currentValue, "1");
    EXPECT_EQ(screen->table()[1][2].currentValue, "1") << "stored before the presenter hears of it";

    // Leaving hands the rows over as they stand.
    screen->viewDidDisappear();
    // The indexes are the leaving, the section and the row, so [0][1][2] is the switch as it stood
    // on the first leaving.
    ASSERT_EQ(output->left.size(), 1u);
    EXPECT_EQ(output->left[0][1][2].currentValue, "1");
}

TEST_F(SettingsViewTest, TheNoticesCloseButtonTakesItOutAndTellsThePresenter)
{
    // The cast gives null unless section 2 really shows a notice cell, and the test then stops
    // before using its button.
    auto* notice = dynamic_cast<AccountInfoTableViewCell*>(screen->tableView()->cellForRow({2, 0}));
    ASSERT_TRUE(notice);
    QTest::mouseClick(notice->closeButton, Qt::LeftButton);
    EXPECT_EQ(output->closed, std::vector<std::string>{"notice"});
    // The recording output does nothing but note the key, so it is the controller itself that took
    // the row out of its table.
    EXPECT_FALSE(findSettingsRow(screen->table(), "notice"));
}

} // namespace
} // namespace fleet
