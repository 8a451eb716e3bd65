/*
 * Tests the table cells of the settings screen: rows with an arrow, with a count and with a
 * switch. The tests configure cells from settings rows and check labels, dimming and hidden parts,
 * going through a real table where reuse matters. The switch tests click the control and watch
 * both the cell and a recording delegate, running the event loop so that a refused toggle can move
 * back. The views are set up before a cell or table is made. The last test puts the three cell
 * kinds on one gallery page.
 */
#include "Commons/Views/GalleryPage.hpp"
#include "Commons/Views/ViewsTestSupport.hpp"

#include "Commons/Views/TableView.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Settings/SettingsViewModel.hpp"
#include "Settings/Views/CountablePushTableViewCell.hpp"
#include "Settings/Views/PushTableViewCell.hpp"
#include "Settings/Views/SwitchTableViewCell.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace test {

// A settings row of a title and a current value.
inline SettingsViewModel settingsRow(std::string title, std::string value, bool enabled = true)
{
    SettingsViewModel row;
    row.title = std::move(title);
    row.currentValue = std::move(value);
    row.isEnabled = enabled;
    return row;
}

} // namespace test

namespace {

// The settings list: rows of counts, the second one without.
class CountsSource final : public TableViewDataSource {
public:
    // Open to the tests, which swap the rows and then call reloadData to have the cells configured
    // again.
    std::vector<SettingsViewModel> rows;
    int numberOfRows(TableView&, int) override { return static_cast<int>(rows.size()); }
    TableViewCell& cellForRow(TableView& table, IndexPath indexPath) override
    {
        auto& cell = table.dequeue<CountablePushTableViewCell>(
            QString::fromLatin1(CountablePushTableViewCell::identifier), indexPath);
        // A dequeued cell may still hold another row's texts and counter, so configuring has to
        // set or clear them, also for an empty value.
        cell.configure(rows[indexPath.row]);
        return cell;
    }
};

TEST(CountablePushTableViewCell, AReusedCellNeverShowsAnotherRowsCount)
{
    test::setUpViews();
    TableView table;
    // The cell class is registered under the identifier the source dequeues by, before the first
    // reload asks for a cell.
    table.registerCell<CountablePushTableViewCell>(QString::fromLatin1(CountablePushTableViewCell::identifier));
    auto source = std::make_shared<CountsSource>();
    source->rows = {test::settingsRow("Unread messages", "12")};
    table.setDataSource(source);
    table.resize(390, 44);
    table.show();
    table.reloadData();
    auto* first = static_cast<CountablePushTableViewCell*>(table.cellForRow({0, 0}));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->rightDetailLabel->text(), QStringLiteral("12"));
    EXPECT_FALSE(first->counterView->isHidden());
    EXPECT_EQ(first->counterView->layer().backgroundColor, baseColor(*first));
    EXPECT_EQ(first->counterView->layer().cornerRadius, 12);

    source->rows = {test::settingsRow("Reports", "")};
    table.reloadData(); // the same cell, handed out again for a row without a count
    auto* again = static_cast<CountablePushTableViewCell*>(table.cellForRow({0, 0}));
    // The same pointer proves that the cell was reused. A newly made one would have no old count
    // to hide, and the checks below would prove nothing.
    ASSERT_EQ(again, first);
    EXPECT_TRUE(again->counterView->isHidden());
    EXPECT_EQ(again->rightDetailLabel->text(), QString());
    EXPECT_EQ(again->titleLabel->text(), QStringLiteral("Reports"));
}

TEST(SettingsCells, ADisabledRowDimsOnlyItsTitle)
{
    test::setUpViews();
    PushTableViewCell cell;
    cell.configure(test::settingsRow("Map layer", "OpenStreetMap", false));
    EXPECT_EQ(cell.titleLabel->text(), QStringLiteral("Map layer"));
    EXPECT_EQ(cell.rightDetailLabel->text(), QStringLiteral("OpenStreetMap"));
    EXPECT_EQ(alpha(*cell.titleLabel), 0.5);
    EXPECT_EQ(alpha(*cell.rightDetailLabel), 1);
    EXPECT_FALSE(cell.arrowRightImageView->image().isNull());
    // Enabling the row on the same cell must bring the title back from 0.5 to 1. Configuring
    // therefore has to set the opacity for enabled rows too, or a reused cell would stay dimmed.
    cell.configure(test::settingsRow("Map layer", "OpenStreetMap", true));
    EXPECT_EQ(alpha(*cell.titleLabel), 1);
}

// Answers the cell's question with accepts and keeps the rows handed over: asked holds the row as
// it was before the toggle, changed the row with the new value.
class SwitchOwner final : public SwitchTableViewCellDelegate {
public:
    bool accepts = true;
    std::vector<SettingsViewModel> asked;
    std::vector<SettingsViewModel> changed;
    void switchCellDidChangeValue(SwitchTableViewCell&, const SettingsViewModel& model) override
    {
        changed.push_back(model);
    }
    bool switchCellShouldChangeValue(SwitchTableViewCell&, const SettingsViewModel& model) override
    {
        asked.push_back(model);
        return accepts;
    }
};

TEST(SwitchTableViewCell, ShowsTheRowsStateAsANumber)
{
    const Localization texts = test::appTexts();
    test::setUpViews();
    SwitchTableViewCell cell(texts);
    // The value is read as a number: 7 counts as on just like 1, while the word "true" is no
    // number and counts as off.
    for (auto [value, on] :
         {std::pair{"0", false}, std::pair{"1", true}, std::pair{"7", true}, std::pair{"true", false}}) {
        cell.configure(test::settingsRow("Sound", value));
        EXPECT_EQ(cell.switch_->isOn(), on) << value;
    }
    cell.configure(test::settingsRow("Sound", "1", false));
    EXPECT_FALSE(cell.blankView->isHidden());
    EXPECT_EQ(cell.switch_->onTintColor(), baseColor(cell));
}

TEST(SwitchTableViewCell, AnAcceptedToggleIsReportedAndARefusedOneFlipsBack)
{
    const Localization texts = test::appTexts();
    test::setUpViews();
    SwitchTableViewCell cell(texts);
    cell.resize(390, 52);
    cell.show();
    auto owner = std::make_shared<SwitchOwner>();
    cell.delegate = owner;
    // The cell is not configured again after this, so its stored row stays at "0" while the switch
    // itself moves.
    cell.configure(test::settingsRow("Sound", "0"));

    QTest::mouseClick(cell.switch_, Qt::LeftButton);
    ASSERT_EQ(owner->changed.size(), 1u);
    EXPECT_EQ(owner->changed[0].currentValue, "1");
    EXPECT_EQ(owner->asked[0].currentValue, "0") << "asked with the stored row";
    EXPECT_EQ(cell.viewModel->currentValue, "0") << "the stored row changes only by configuring";
    EXPECT_TRUE(cell.switch_->isOn());

    // The switch is on by now. A refused click first turns it off, and the event loop then turns
    // it on again, so the state is checked both before and after the spin.
    owner->accepts = false;
    QTest::mouseClick(cell.switch_, Qt::LeftButton);
    EXPECT_FALSE(cell.switch_->isOn()) << "the user sees the switch move";
    test::spin(20);
    EXPECT_TRUE(cell.switch_->isOn()) << "and move back";
    // Still one entry: a refused toggle is asked about but not reported.
    EXPECT_EQ(owner->changed.size(), 1u);

    owner.reset(); // no delegate refuses too
    QTest::mouseClick(cell.switch_, Qt::LeftButton);
    test::spin(20);
    EXPECT_TRUE(cell.switch_->isOn());

    SwitchTableViewCell fresh(texts); // never configured: the toggle stays and nobody is told
    auto told = std::make_shared<SwitchOwner>();
    fresh.delegate = told;
    fresh.show();
    QTest::mouseClick(fresh.switch_, Qt::LeftButton);
    test::spin(20);
    EXPECT_TRUE(fresh.switch_->isOn());
    EXPECT_TRUE(told->asked.empty());
}

TEST(SettingsCells, OnAGalleryPage)
{
    const Localization texts = test::appTexts();
    test::setUpViews();
    // The rows come in pairs, a plain one and a disabled or empty one of the same cell kind. The
    // result tells that the page was saved; its look is not compared here.
    const bool saved = test::saveGalleryPage(
        QStringLiteral("Settings rows"),
        [&texts](QWidget& page) {
            auto* column = test::galleryColumn(page);
            test::galleryCell<PushTableViewCell>(*column, 44)
                ->configure(test::settingsRow("Map layer", "OpenStreetMap"));
            test::galleryCell<PushTableViewCell>(*column, 44)
                ->configure(test::settingsRow("Traffic (disabled)", "Off", false));
            test::galleryCell<CountablePushTableViewCell>(*column, 44)
                ->configure(test::settingsRow("Received messages", "12"));
            test::galleryCell<CountablePushTableViewCell>(*column, 44)
                ->configure(test::settingsRow("Reports (no count)", ""));
            test::galleryCell<SwitchTableViewCell>(*column, 52, texts)
                ->configure(test::settingsRow("Notification sound", "1"));
            test::galleryCell<SwitchTableViewCell>(*column, 52, texts)
                ->configure(test::settingsRow("Auto-lock (disabled)", "0", false));
            // The stretch takes the height left over, so the layout does not spread the cells
            // apart.
            column->addStretch();
        },
        420, QStringLiteral("settings-rows"));
    EXPECT_TRUE(saved);
}

} // namespace
} // namespace fleet
