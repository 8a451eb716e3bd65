#include "Commons/Views/ViewsTestSupport.hpp"

#include "Geofences/Views/TitleSubtitleTableViewCell.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

TEST(TitleSubtitleTableViewCell, ShowsTheZoomRangeUnderItsTitle)
{
    test::setUpViews();
    TitleSubtitleTableViewCell range;
    range.configure({"Visibility", std::nullopt, "From", "To", "3", "17", "Depot"});
    EXPECT_EQ(range.subtitleLabel->text(), QStringLiteral("3 - 17"));
    EXPECT_EQ(range.titleLabel->text(), QStringLiteral("Visibility"));
}

} // namespace
} // namespace fleet
