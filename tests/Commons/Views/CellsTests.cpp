/*
 * Fills table view cells with models and values, then reads back the texts, colours and images
 * they show. The list, name-value and checkbox cells are filled more than once, so anything left
 * over from earlier content would be noticed. For the checkbox cell, clicks go to its rows, and a
 * delegate keeps the values that come back in their order. Each test calls setUpViews() before it
 * builds its first widget.
 */
#include "ViewsTestSupport.hpp"

#include "Commons/Views/CheckboxTableViewCell.hpp"
#include "Commons/Views/ItemsListTableViewCell.hpp"
#include "Commons/Views/NameValueTableViewCell.hpp"
#include "Commons/Views/RightDetailTableViewCell.hpp"
#include "Commons/Views/TableView.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "WindowInput.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

TEST(CodeCells, ShowWhatTheirModelsSay)
{
    const Localization texts = test::appTexts();
    test::setUpViews();
    ItemsListTableViewCell items(texts);
    items.configure({"Units", {}, IconImage{IconFontCode::arrowRight, 0xFF9AA0A6, 20}});
    EXPECT_EQ(items.subtitleLabel->text(), QString::fromStdString(texts.text("NOT_SELECTED")));
    EXPECT_EQ(items.countLabel->text(), QStringLiteral("0"));
    EXPECT_FALSE(items.directionArrowImageView->image().isNull());
    // The same cell is filled again: without an image in the new model, the arrow set by the first
    // configure() has to go.
    items.configure({"Units", {"A", "B"}, std::nullopt});
    EXPECT_EQ(items.subtitleLabel->text(), QStringLiteral("A, B"));
    EXPECT_EQ(items.countLabel->text(), QStringLiteral("2"));
    EXPECT_TRUE(items.directionArrowImageView->image().isNull());

    NameValueTableViewCell nameValue;
    struct Case {
        NameValueViewModel model;
        QString shown;
    };
    // The third field is shown when it has text, otherwise the second, and with neither the label
    // is empty. One cell takes all three cases in turn.
    for (const Case& c : {Case{{"Description", std::nullopt, ""}, QString()},
                          Case{{"Description", "Add a description", ""}, QStringLiteral("Add a description")},
                          Case{{"Description", "Add a description", "Depot"}, QStringLiteral("Depot")}}) {
        nameValue.configure(c.model);
        EXPECT_EQ(nameValue.valueLabel->text(), c.shown);
    }

    RightDetailTableViewCell detail;
    EXPECT_EQ(detail.titleLabel->palette().color(QPalette::WindowText), namedQColor("dark_gray_5"));
    EXPECT_EQ(detail.detailLabel->palette().color(QPalette::WindowText), namedQColor("dark_gray_2"));
}

class ChoiceOwner final : public DefaultCellDelegate {
public:
    std::vector<std::string> values;
    void cell(TableViewCell&, const std::string& value) override { values.push_back(value); }
};

// A row counts as ticked only when its flag is set and its image is there, so a flag that was not
// drawn reads as false.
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

    ASSERT_TRUE(test::click((*cell.checkboxViews)[1]));
    EXPECT_EQ(ticks(cell), (std::vector<bool>{false, true, false}));
    ASSERT_TRUE(test::click((*cell.checkboxViews)[2]));
    EXPECT_EQ(ticks(cell), (std::vector<bool>{false, false, true})) << "C clears B";
    ASSERT_TRUE(test::click((*cell.checkboxViews)[2]));
    EXPECT_EQ(ticks(cell), (std::vector<bool>{false, false, true})) << "a tap never unticks";
    // The second tap on C changes no tick but is still reported, hence C twice.
    EXPECT_EQ(owner->values, (std::vector<std::string>{"B", "C", "C"}));

    // Three rows become one: the old title is cleared and the tick on C does not carry over.
    cell.setup(std::nullopt, {"X"});
    EXPECT_EQ(cell.titleLabel->text(), QString());
    EXPECT_EQ(ticks(cell), (std::vector<bool>{false}));
}

} // namespace
} // namespace fleet
