/*
 * Checks one table cell in two ways: by the text its labels hold after configure, and by drawing
 * it with an icon on a gallery page that is saved under a name. Each test calls setUpViews before
 * it builds a widget.
 */
#include "Commons/Views/GalleryPage.hpp"
#include "Commons/Views/ViewsTestSupport.hpp"

#include "Geofences/Views/TitleSubtitleTableViewCell.hpp"
#include "Platform/Colors.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

TEST(TitleSubtitleTableViewCell, ShowsTheZoomRangeUnderItsTitle)
{
    test::setUpViews();
    TitleSubtitleTableViewCell range;
    range.configure({"Visibility", std::nullopt, "From", "To", "3", "17", "Depot"});
    // The fifth and sixth values are joined with " - ", so "3" and "17" read "3 - 17"; "From" and
    // "To" stay out of it.
    EXPECT_EQ(range.subtitleLabel->text(), QStringLiteral("3 - 17"));
    EXPECT_EQ(range.titleLabel->text(), QStringLiteral("Visibility"));
}

TEST(TitleSubtitleTableViewCell, OnAGalleryPage)
{
    test::setUpViews();
    const bool saved = test::saveGalleryPage(
        QStringLiteral("Geofence rows"),
        [](QWidget& page) {
            auto* column = test::galleryColumn(page);
            test::galleryCell<TitleSubtitleTableViewCell>(*column, 52)
                ->configure({"Visibility", IconImage{IconFontCode::editIcon, namedColor("dark_gray_1"), 12}, "", "",
                             "3", "17", "Depot"});
            column->addStretch();
        },
        240, QStringLiteral("geofence-rows"));
    EXPECT_TRUE(saved);
}

} // namespace
} // namespace fleet
