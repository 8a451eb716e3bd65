#include "ViewsTestSupport.hpp"

#include "Platform/Localization.hpp"
#include "Commons/Views/CheckboxTableViewCell.hpp"
#include "Commons/Views/CountablePushTableViewCell.hpp"
#include "Commons/Views/ItemsListTableViewCell.hpp"
#include "Commons/Views/NameValueTableViewCell.hpp"
#include "Commons/Views/PushTableViewCell.hpp"
#include "Commons/Views/RightDetailTableViewCell.hpp"
#include "Commons/Views/SwitchTableViewCell.hpp"
#include "Commons/Views/TableView.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/TitlePushTableViewCell.hpp"
#include "Commons/Views/TitleSubtitleTableViewCell.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

// The settings list: rows of counts, the second one without.
class CountsSource final : public TableViewDataSource {
public:
    std::vector<SettingsViewModel> rows;
    int numberOfRows(TableView&, int) override { return static_cast<int>(rows.size()); }
    TableViewCell& cellForRow(TableView& table, IndexPath indexPath) override
    {
        auto& cell = table.dequeue<CountablePushTableViewCell>(QString::fromLatin1(CountablePushTableViewCell::identifier),
                                                               indexPath);
        cell.configure(rows[indexPath.row]);
        return cell;
    }
};

TEST(CountablePushTableViewCell, AReusedCellNeverShowsAnotherRowsCount)
{
    test::setUpViews();
    TableView table;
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
    EXPECT_EQ(first->counterView->layer().backgroundColor, baseColor());
    EXPECT_EQ(first->counterView->layer().cornerRadius, 12);

    source->rows = {test::settingsRow("Reports", "")};
    table.reloadData(); // the same cell, handed out again for a row without a count
    auto* again = static_cast<CountablePushTableViewCell*>(table.cellForRow({0, 0}));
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
    cell.configure(test::settingsRow("Map layer", "OpenStreetMap", true));
    EXPECT_EQ(alpha(*cell.titleLabel), 1);

    RightDetailTableViewCell detail;
    EXPECT_EQ(detail.titleLabel->palette().color(QPalette::WindowText), namedQColor("dark_gray_5"));
    EXPECT_EQ(detail.detailLabel->palette().color(QPalette::WindowText), namedQColor("dark_gray_2"));
}

TEST(CodeCells, ShowWhatTheirModelsSay)
{
    test::setUpViews();
    ItemsListTableViewCell items;
    items.configure({"Units", {}, IconImage{IconFontCode::arrowRight, 0xFF9AA0A6, 20}});
    EXPECT_EQ(items.subtitleLabel->text(), QString::fromStdString(localized("NOT_SELECTED")));
    EXPECT_EQ(items.countLabel->text(), QStringLiteral("0"));
    EXPECT_FALSE(items.directionArrowImageView->image().isNull());
    items.configure({"Units", {"A", "B"}, std::nullopt});
    EXPECT_EQ(items.subtitleLabel->text(), QStringLiteral("A, B"));
    EXPECT_EQ(items.countLabel->text(), QStringLiteral("2"));
    EXPECT_TRUE(items.directionArrowImageView->image().isNull());

    NameValueTableViewCell nameValue;
    struct Case {
        NameValueViewModel model;
        QString shown;
    };
    for (const Case& c : {Case{{"Description", std::nullopt, ""}, QString()},
                          Case{{"Description", "Add a description", ""}, QStringLiteral("Add a description")},
                          Case{{"Description", "Add a description", "Depot"}, QStringLiteral("Depot")}}) {
        nameValue.configure(c.model);
        EXPECT_EQ(nameValue.valueLabel->text(), c.shown);
    }

    TitleSubtitleTableViewCell range;
    range.configure({"Visibility", std::nullopt, "From", "To", "3", "17", "Depot"});
    EXPECT_EQ(range.subtitleLabel->text(), QStringLiteral("3 - 17"));
    EXPECT_EQ(range.titleLabel->text(), QStringLiteral("Visibility"));
}

TEST(TitlePushTableViewCell, ADisabledRowIsCoveredAndDoesNotHighlight)
{
    test::setUpViews();
    TitlePushTableViewCell cell;
    cell.resize(390, 52);
    cell.show();
    cell.configure({"Trigger", std::nullopt, false});
    EXPECT_FALSE(cell.blankView->isHidden());
    EXPECT_EQ(cell.blankView->geometry(), cell.rect());
    EXPECT_EQ(cell.selectionStyle(), TableViewCell::SelectionStyle::none);
    cell.setSelected(true);
    EXPECT_NE(test::pixelAt(cell, QPoint(200, 10)), namedQColor("light_gray_2"));
    cell.configure({"Trigger", std::nullopt, true});
    EXPECT_TRUE(cell.blankView->isHidden());
    EXPECT_EQ(cell.selectionStyle(), TableViewCell::SelectionStyle::defaultStyle);
    EXPECT_EQ(test::pixelAt(cell, QPoint(200, 10)), namedQColor("light_gray_2"));
}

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
    test::setUpViews();
    SwitchTableViewCell cell;
    for (auto [value, on] : {std::pair{"0", false}, std::pair{"1", true}, std::pair{"7", true}, std::pair{"true", false}}) {
        cell.configure(test::settingsRow("Sound", value));
        EXPECT_EQ(cell.switch_->isOn(), on) << value;
    }
    cell.configure(test::settingsRow("Sound", "1", false));
    EXPECT_FALSE(cell.blankView->isHidden());
    EXPECT_EQ(cell.switch_->onTintColor(), baseColor());
}

TEST(SwitchTableViewCell, AnAcceptedToggleIsReportedAndARefusedOneFlipsBack)
{
    test::setUpViews();
    SwitchTableViewCell cell;
    cell.resize(390, 52);
    cell.show();
    auto owner = std::make_shared<SwitchOwner>();
    cell.delegate = owner;
    cell.configure(test::settingsRow("Sound", "0"));

    QTest::mouseClick(cell.switch_, Qt::LeftButton);
    ASSERT_EQ(owner->changed.size(), 1u);
    EXPECT_EQ(owner->changed[0].currentValue, "1");
    EXPECT_EQ(owner->asked[0].currentValue, "0") << "asked with the stored row";
    EXPECT_EQ(cell.viewModel->currentValue, "0") << "the stored row changes only by configuring";
    EXPECT_TRUE(cell.switch_->isOn());

    owner->accepts = false;
    QTest::mouseClick(cell.switch_, Qt::LeftButton);
    EXPECT_FALSE(cell.switch_->isOn()) << "the user sees the switch move";
    test::spin(20);
    EXPECT_TRUE(cell.switch_->isOn()) << "and move back";
    EXPECT_EQ(owner->changed.size(), 1u);

    owner.reset(); // no delegate refuses too
    QTest::mouseClick(cell.switch_, Qt::LeftButton);
    test::spin(20);
    EXPECT_TRUE(cell.switch_->isOn());

    SwitchTableViewCell fresh; // never configured: the toggle stays and nobody is told
    auto told = std::make_shared<SwitchOwner>();
    fresh.delegate = told;
    fresh.show();
    QTest::mouseClick(fresh.switch_, Qt::LeftButton);
    test::spin(20);
    EXPECT_TRUE(fresh.switch_->isOn());
    EXPECT_TRUE(told->asked.empty());
}

class ChoiceOwner final : public DefaultCellDelegate {
public:
    std::vector<std::string> values;
    void cell(TableViewCell&, const std::string& value) override { values.push_back(value); }
};

std::vector<bool> ticks(const CheckboxTableViewCell& cell)
{
    std::vector<bool> result;
    for (const auto& row : *cell.checkboxViews)
        result.push_back(row->isChecked && !row->checkboxImageView->image().isNull());
    return result;
}

TEST(CheckboxTableViewCell, OneValueIsTickedAtATime)
{
    test::setUpViews();
    CheckboxTableViewCell cell;
    cell.resize(390, CheckboxTableViewCell::heightForValues(3));
    auto owner = std::make_shared<ChoiceOwner>();
    cell.delegate = owner;
    cell.setup(QStringLiteral("Trigger"), {"A", "B", "C"});
    cell.show();
    QApplication::processEvents();
    ASSERT_EQ(cell.checkboxViews->size(), 3u);
    EXPECT_EQ(ticks(cell), (std::vector<bool>{false, false, false}));
    EXPECT_EQ((*cell.checkboxViews)[0]->height(), 52);

    QTest::mouseClick((*cell.checkboxViews)[1], Qt::LeftButton);
    EXPECT_EQ(ticks(cell), (std::vector<bool>{false, true, false}));
    QTest::mouseClick((*cell.checkboxViews)[2], Qt::LeftButton);
    EXPECT_EQ(ticks(cell), (std::vector<bool>{false, false, true})) << "C clears B";
    QTest::mouseClick((*cell.checkboxViews)[2], Qt::LeftButton);
    EXPECT_EQ(ticks(cell), (std::vector<bool>{false, false, true})) << "a tap never unticks";
    EXPECT_EQ(owner->values, (std::vector<std::string>{"B", "C", "C"}));

    cell.setup(std::nullopt, {"X"});
    EXPECT_EQ(cell.titleLabel->text(), QString());
    EXPECT_EQ(ticks(cell), (std::vector<bool>{false}));
}

TEST(CheckboxTableViewCell, TakesItsTitleAndValuesFromTheRowModels)
{
    test::setUpViews();
    CheckboxTableViewCell cell;
    EditNotificationViewModel notification;
    notification.type = EditNotificationListType::units;
    notification.values = std::vector<std::string>{"Inside", "Outside"};
    cell.configure(notification);
    EXPECT_EQ(cell.titleLabel->text(), QString::fromStdString(localized("UNITS_SIDE_MENU")));
    EXPECT_EQ(cell.checkboxViews->size(), 2u);

    CommandTemplateModel::CommandProp mode;
    mode.label = "Mode";
    cell.configure(mode);
    EXPECT_EQ(cell.titleLabel->text(), QStringLiteral("MODE"));
    EXPECT_TRUE(cell.checkboxViews->empty());
    mode.value = std::vector<CommandTemplateModel::Value>{{"Eco", "1"}, {"Sport", "2"}};
    cell.configure(mode);
    ASSERT_EQ(cell.checkboxViews->size(), 2u);
    EXPECT_EQ((*cell.checkboxViews)[1]->titleLabel->text(), QStringLiteral("Sport"));

    for (auto [type, key] : {std::pair{EditNotificationListType::name, "NOTIFICATION_NAME"},
                             std::pair{EditNotificationListType::remove, "NOTIFICATION_DELETE"},
                             std::pair{EditNotificationListType::registerEvent, "REGISTER_EVENT_FOR_UNIT"}})
        EXPECT_STREQ(titleKey(type), key);
}

} // namespace
} // namespace fleet
