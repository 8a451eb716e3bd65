/*
 * Builds notification rows offscreen and checks how their configure calls turn a row model into
 * what the cell shows. The first test reuses one push row, disabled and then enabled, and reads a
 * pixel to see whether selection is painted. The second gives a check box row its title and values
 * from a view model and the app's texts. The last one puts both kinds of row on a gallery page and
 * expects the page to be saved. Views are set up before the first widget is made.
 */
#include "Commons/Views/GalleryPage.hpp"
#include "Commons/Views/ViewsTestSupport.hpp"

#include "Commons/Views/Theme.hpp"
#include "Notifications/Views/NotificationCheckboxRows.hpp"
#include "Notifications/Views/TitlePushTableViewCell.hpp"
#include "Platform/Colors.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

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
    // The row is selected by now, so this pixel proves that a disabled row paints no highlight
    // even when setSelected() is called on it.
    EXPECT_NE(test::pixelAt(cell, QPoint(200, 10)), namedQColor("light_gray_2"));
    cell.configure({"Trigger", std::nullopt, true});
    EXPECT_TRUE(cell.blankView->isHidden());
    EXPECT_EQ(cell.selectionStyle(), TableViewCell::SelectionStyle::defaultStyle);
    // There is no second setSelected() call: the selection made while the row was disabled is
    // kept, and enabling the row is enough to paint it.
    EXPECT_EQ(test::pixelAt(cell, QPoint(200, 10)), namedQColor("light_gray_2"));
}

TEST(NotificationCheckboxRows, TakeTheirTitleAndValuesFromTheRowModel)
{
    const Localization texts = test::appTexts();
    test::setUpViews();
    CheckboxTableViewCell cell;
    EditNotificationViewModel notification;
    notification.type = EditNotificationListType::units;
    notification.values = std::vector<std::string>{"Inside", "Outside"};
    configure(cell, notification, texts);
    EXPECT_EQ(cell.titleLabel->text(), QString::fromStdString(texts.text("UNITS_SIDE_MENU")));
    EXPECT_EQ(cell.checkboxViews->size(), 2u);

    // These types are checked through titleKey() alone, without a cell. EXPECT_STREQ compares the
    // characters, since comparing the pointers would say nothing about the text.
    for (auto [type, key] : {std::pair{EditNotificationListType::name, "NOTIFICATION_NAME"},
                             std::pair{EditNotificationListType::remove, "NOTIFICATION_DELETE"},
                             std::pair{EditNotificationListType::registerEvent, "REGISTER_EVENT_FOR_UNIT"}})
        EXPECT_STREQ(titleKey(type), key);
}

TEST(NotificationCells, OnAGalleryPage)
{
    const Localization texts = test::appTexts();
    test::setUpViews();
    const bool saved = test::saveGalleryPage(
        QStringLiteral("Notification rows"),
        [&texts](QWidget& page) {
            auto* column = test::galleryColumn(page);
            const IconImage arrow{IconFontCode::arrowRight, namedColor("dark_gray_1"), 20};
            test::galleryCell<TitlePushTableViewCell>(*column, 44)->configure({"Create notification", arrow, true});
            test::galleryCell<TitlePushTableViewCell>(*column, 44)->configure({"Create (disabled)", arrow, false});
            EditNotificationViewModel trigger;
            trigger.type = EditNotificationListType::geofenceControlType;
            trigger.values = std::vector<std::string>{"Inside", "Outside", "Both"};
            // The height is asked for three values because the trigger above has three.
            configure(*test::galleryCell<CheckboxTableViewCell>(*column, CheckboxTableViewCell::heightForValues(3)),
                      trigger, texts);
            column->addStretch();
        },
        400, QStringLiteral("notification-rows"));
    EXPECT_TRUE(saved);
}

} // namespace
} // namespace fleet
