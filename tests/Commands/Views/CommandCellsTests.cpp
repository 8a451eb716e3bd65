/*
 * Checks that configure refills one checkbox cell from a command parameter, with the label in
 * capitals as its title and one row for each value.
 */
#include "Commons/Views/ViewsTestSupport.hpp"

#include "Commands/Views/CommandCheckboxRows.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

TEST(CommandCheckboxRows, TakeTheLabelAndTheValuesOfTheParameter)
{
    test::setUpViews();
    CheckboxTableViewCell cell;
    cell.setup(QStringLiteral("Units"), {"Inside", "Outside"}); // the rows of an earlier set-up go

    CommandTemplateModel::CommandProp mode;
    mode.label = "Mode";
    configure(cell, mode);
    EXPECT_EQ(cell.titleLabel->text(), QStringLiteral("MODE"));
    EXPECT_TRUE(cell.checkboxViews->empty());
    mode.value = std::vector<CommandTemplateModel::Value>{{"Eco", "1"}, {"Sport", "2"}};
    configure(cell, mode);
    ASSERT_EQ(cell.checkboxViews->size(), 2u);
    // Rows keep the order of the values and show the first string of each pair.
    EXPECT_EQ((*cell.checkboxViews)[1]->titleLabel->text(), QStringLiteral("Sport"));
}

} // namespace
} // namespace fleet
