#include "AppEndToEndFixture.hpp"

#include "App/Views/UnitCardScreens.hpp"
#include "Storage/DataStorage.hpp"
#include "Units/Views/EditUnitViewController.hpp"
#include "Units/Views/ItemActionListViewController.hpp"
#include "Units/Views/UnitInfoContainerViewController.hpp"
#include "Units/Views/UnitInfoDetailsViewController.hpp"

namespace fleet::test {
namespace {

class UnitCardEndToEndTest : public AppEndToEndTest {
protected:
    // A monitored unit of the simulated fleet that is on a trip, so every poll moves it.
    std::optional<Unit> storedUnitWithPosition()
    {
        std::optional<Unit> found;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (std::int64_t id = 3001; id < 3051 && !found; ++id)
                    if (auto unit = services->dataStorage()->getUnitSync(id); unit && unit->position &&
                                                                              unit->position->time && unit->trip &&
                                                                              unit->trip->state == TripState::trip)
                        found = unit;
                return found.has_value();
            },
            20000));
        return found;
    }
    std::shared_ptr<UnitInfoContainerViewController> card() const
    {
        return std::dynamic_pointer_cast<UnitInfoContainerViewController>(top());
    }
    std::shared_ptr<UnitInfoDetailsViewController> infoTab() const
    {
        auto screen = card();
        if (!screen)
            return nullptr;
        for (const auto& child : screen->children())
            if (auto info = std::dynamic_pointer_cast<UnitInfoDetailsViewController>(child))
                return info;
        return nullptr;
    }
};

TEST_F(UnitCardEndToEndTest, OpenAUnitWatchItFollowThePollAndRenameIt)
{
    services->userDefaults().remove("lastInfoTabIndex");
    services->userDefaults().remove("lastInfoTabState");
    signIn();
    const auto unit = storedUnitWithPosition();
    ASSERT_TRUE(unit);

    // Opened as the map tab and the lists open it.
    controller->unitCards().openUnitCard(*unit);
    settle();
    auto screen = card();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->headerView->titleLabel->text().toStdString(), unit->name);
    ASSERT_TRUE(screen->unitDetailsView);
    EXPECT_EQ(screen->unitDetailsView->nameLabel->text().toStdString(), unit->name);
    EXPECT_EQ(screen->currentUnitDetailsViewState(), DraggableViewState::midl) << "a first card opens at the middle";
    EXPECT_NEAR(screen->panelTop(), screen->view()->height() * 0.42, 1);

    // The information tab subscribes the unit and shows its sections.
    ASSERT_TRUE(QTest::qWaitFor([&] { return infoTab() && !infoTab()->sections().empty(); }, 20000));
    EXPECT_TRUE(infoTab()->sections().back()->titleKey.empty()) << "the general section comes last";
    shoot("unit-card-info.png", {1280, 800});

    // The next polls move the unit on: the small card follows.
    const QString before = screen->unitDetailsView->accessibleDescription();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->unitDetailsView->accessibleDescription() != before; }, 30000))
        << before.toStdString();
    shoot("unit-card-after-poll.png", {1280, 800});

    // The keyboard moves the panel: up to the top, then to the bottom; the place is kept.
    QTest::keyClick(window.get(), Qt::Key_Up, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(screen->panelTop() - screen->topYCoordinate()) < 1; }, 3000));
    EXPECT_FALSE(screen->unitDetailsView->expendedUpButton->isEnabled());
    shoot("unit-card-top.png", {1280, 800});
    QTest::keyClick(window.get(), Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(window.get(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(screen->panelTop() - screen->bottomYCoordinate()) < 1; }, 3000));
    EXPECT_EQ(services->userDefaults().integer("lastInfoTabState"), 0);
    shoot("unit-card-bottom.png", {1280, 800});
    QTest::keyClick(window.get(), Qt::Key_Up, Qt::AltModifier);

    // The events tab (an empty page for now) is remembered, then the information tab again.
    screen->customSegmentedControl(*screen->segmentedControl, 1);
    EXPECT_EQ(services->userDefaults().integer("lastInfoTabIndex"), 1);
    screen->customSegmentedControl(*screen->segmentedControl, 0);
    EXPECT_EQ(services->userDefaults().integer("lastInfoTabIndex"), 0);

    // Rename from the more button's menu, which hangs under the button.
    QTest::mouseClick(screen->headerView->moreButton, Qt::LeftButton);
    std::shared_ptr<ItemActionListViewController> sheet;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            sheet = std::dynamic_pointer_cast<ItemActionListViewController>(top()->presentedViewController());
            return sheet && sheet->menu() && sheet->menu()->isVisible();
        },
        5000));
    QWidget* more = screen->headerView->moreButton;
    EXPECT_EQ(sheet->menu()->geometry().top(), more->mapToGlobal(QPoint(0, more->height())).y());
    shoot("unit-card-more-menu.png", {1280, 800});
    const auto& rows = sheet->rows();
    auto edit =
        std::find_if(rows.begin(), rows.end(), [](const auto& row) { return row.type == ItemActionListType::edit; });
    ASSERT_NE(edit, rows.end());
    QAction* editRow = sheet->menu()->rowActions()[std::size_t(edit - rows.begin())];
    QTest::mouseClick(sheet->menu(), Qt::LeftButton, {}, sheet->menu()->actionGeometry(editRow).center());
    sheet.reset();
    std::shared_ptr<EditUnitViewController> rename;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (rename = std::dynamic_pointer_cast<EditUnitViewController>(top())) != nullptr; }, 5000));
    settle();
    EXPECT_FALSE(rename->isSaveEnabled());
    ASSERT_TRUE(rename->nameTextField->isEnabled());

    // The simulated server refuses a name that starts with a blank: the screen stays.
    rename->nameTextField->setFocus();
    rename->nameTextField->selectAll();
    QTest::keyClicks(rename->nameTextField, " Renamed by card");
    EXPECT_TRUE(rename->isSaveEnabled());
    EXPECT_EQ(rename->countLabel->text(), "16/50");
    QTest::keyClick(rename->nameTextField, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rename->isSaveEnabled(); }, 10000)) << "the failed rename leaves save on";
    EXPECT_EQ(top(), rename) << "a failed rename keeps the screen open";
    shoot("unit-rename-failed.png", {1280, 800});

    rename->nameTextField->selectAll();
    QTest::keyClicks(rename->nameTextField, "Renamed by card");
    shoot("unit-rename.png", {1280, 800});
    QTest::keyClick(rename->nameTextField, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() == screen; }, 10000));
    settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->headerView->titleLabel->text() == "Renamed by card"; }, 15000));
    EXPECT_EQ(services->dataStorage()->getUnitSync(unit->id)->name, "Renamed by card");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return screen->unitDetailsView->nameLabel->text() == "Renamed by card"; }, 15000));
    shoot("unit-card-renamed.png", {1280, 800});

    // Escape goes back to the tabs.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() == mainTabs(); }, 5000));
}

} // namespace
} // namespace fleet::test
