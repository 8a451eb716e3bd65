// The reports tab as a user reaches it against the simulated fleet server: a template and a
// unit chosen by keys, the report built, read in the PDF display and a copy saved; a failing
// run, an odd export and a slow run; an account without templates; and a unit's sheet that
// opens the tab with the unit chosen. Screenshots land in screenshots/.
#include "UserSteps.hpp"

#include "App/Views/ReportScreens.hpp"
#include "App/Views/UnitCardScreens.hpp"
#include "Commons/Views/ChoiceMenu.hpp"
#include "Commons/Views/ResultView.hpp"
#include "Reports/ReportFileStore.hpp"
#include "Reports/Views/ReportChoiceViewController.hpp"
#include "Reports/Views/ReportDisplayViewController.hpp"
#include "Reports/Views/ReportsViewController.hpp"

#include <QPdfDocument>

namespace fleet::test {
namespace {

class ReportsEndToEndTest : public UserStepsTest {
protected:
    std::shared_ptr<ReportsViewController> openReportsTab()
    {
        const int index = tabIndex(TabContentType::reports);
        EXPECT_GE(index, 0) << "no reports tab";
        if (index < 0)
            return nullptr;
        QTest::mouseClick(mainTabs()->tabBar()->buttons()[index], Qt::LeftButton);
        auto screen = std::dynamic_pointer_cast<ReportsViewController>(mainTabs()->selectedViewController());
        EXPECT_TRUE(screen) << "the reports tab shows no report screen";
        settle();
        return screen;
    }
    template <class Screen>
    std::shared_ptr<Screen> waitForTop(const char* what)
    {
        std::shared_ptr<Screen> screen;
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return (screen = std::dynamic_pointer_cast<Screen>(top())) != nullptr; }, 10000))
            << what << " did not open";
        settle();
        return screen;
    }
    // A row of the parameter table by the arrows and Return, from the first row.
    void chooseParameter(ReportsViewController& screen, int section, int row)
    {
        auto* table = screen.tableView.data();
        ASSERT_TRUE(table);
        table->setFocus();
        table->setCurrentRow({section, row});
        ASSERT_EQ(table->currentRow()->section, section);
        QTest::keyClick(table, Qt::Key_Return);
    }
    // In a choice: the search typed, Return to the list, Return on the row with that name.
    void chooseByKeys(ReportChoiceViewController& choice, const QString& search, const std::string& name)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !choice.rows().empty(); }, 20000)) << "the choice stayed empty";
        auto* field = choice.searchBar->textField();
        field->setFocus();
        QTest::keyClicks(field, search);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const auto& row : choice.rows())
                    if (row.name == name)
                        return true;
                return false;
            },
            10000))
            << name << " is not offered";
        QTest::keyClick(field, Qt::Key_Return);
        auto* table = choice.tableView.data();
        ASSERT_TRUE(table->hasFocus());
        int at = 0;
        while (choice.rows()[static_cast<std::size_t>(at)].name != name)
            ++at;
        for (int i = 0; i < at; ++i)
            QTest::keyClick(table, Qt::Key_Down);
        QTest::keyClick(table, Qt::Key_Return);
    }
    // The template "Trips" (from its menu) and the first unit offered, chosen by keys; the
    // unit's name.
    std::string chooseTripsAndAUnit(ReportsViewController& screen, bool shoot)
    {
        chooseParameter(screen, 0, 0);
        const QPointer<ChoiceMenu> templates = shownChoiceMenu();
        EXPECT_TRUE(templates) << "the template menu did not open";
        if (!templates)
            return {};
        if (shoot)
            this->shoot("reports-templates.png", {1100, 700});
        if (!chooseInMenu(templates, QStringLiteral("Trips"), false))
            return {};
        settle();
        EXPECT_EQ(screen.rows().templateRow.subtitle, "Trips");
        chooseParameter(screen, 0, 1);
        auto objects = waitForTop<ReportChoiceViewController>("the object choice");
        if (!objects)
            return {};
        EXPECT_TRUE(QTest::qWaitFor([&] { return objects->rows().size() >= 10; }, 20000));
        if (shoot)
            this->shoot("reports-objects.png", {1100, 700});
        // The search field is a translucent white one: it shows only on the theme's strip.
        const QImage drawn = objects->view()->grab().toImage();
        const QRect field = objects->searchBar->geometry();
        EXPECT_EQ(drawn.pixelColor(field.left() - 4, field.center().y()).rgb(), baseColor(*objects->view()).rgb())
            << "the search field sits on a white screen";
        const std::string unit = objects->rows().front().name;
        chooseByKeys(*objects, QString(), unit);
        settle();
        EXPECT_EQ(screen.rows().objectRow.subtitle, unit);
        return unit;
    }
    // Presses the execute button from the keyboard.
    void execute(ReportsViewController& screen)
    {
        auto* button = screen.executeButton();
        ASSERT_TRUE(button->isEnabled());
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
    }
    QString bannerOf(const std::shared_ptr<ViewController>& screen)
    {
        QString shown;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (auto* banner : screen->view()->findChildren<ResultView*>())
                    if (banner->isVisible())
                        shown = banner->titleLabel->text();
                return !shown.isEmpty();
            },
            20000))
            << "no banner came";
        return shown;
    }
    // Until no banner shows and the run button takes a run again.
    bool readyAgain(ReportsViewController& screen)
    {
        return QTest::qWaitFor(
            [&] {
                for (auto* banner : screen.view()->findChildren<ResultView*>())
                    if (banner->isVisible())
                        return false;
                return !services->isReportRunning() && screen.executeButton()->isEnabled();
            },
            longWait);
    }
};

TEST_F(ReportsEndToEndTest, ATripsReportChosenByKeysIsBuiltReadAndSaved)
{
    signIn();
    auto screen = openReportsTab();
    ASSERT_TRUE(screen);
    shoot("reports-tab.png", {1100, 700});
    const std::string unit = chooseTripsAndAUnit(*screen, true);
    ASSERT_FALSE(unit.empty());

    // The orientation menu: landscape.
    chooseParameter(*screen, 2, 0);
    ChoiceMenu* menu = shownChoiceMenu();
    ASSERT_TRUE(menu) << "no menu opened";
    QAction* landscape = menu->rowActions()[1];
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(landscape).center());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return screen->rows().orientationRow.subtitle == services->texts().text("LANDSCAPE_ORIENTATION"); },
        5000));
    shoot("reports-ready.png", {1100, 700});

    execute(*screen);
    std::shared_ptr<ReportDisplayViewController> display;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return (display = std::dynamic_pointer_cast<ReportDisplayViewController>(
                        top()->presentedViewController())) != nullptr;
        },
        60000))
        << "the report did not open";
    ASSERT_TRUE(QTest::qWaitFor([&] { return display->document()->status() == QPdfDocument::Status::Ready; }, 10000));
    EXPECT_EQ(display->document()->pageCount(), 1);
    const QString text = display->document()->getAllText(0).text();
    EXPECT_TRUE(text.contains(QStringLiteral("Report: Trips"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString("Object: " + unit))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Orientation: landscap"))) << text.toStdString();
    EXPECT_FALSE(screen->executeButton()->property("tag").toInt()) << "the screen stays in its first state";
    // The one report file, under the app's data folder, named after unit, template and day.
    const auto file = services->reportFiles()->lastFile();
    ASSERT_TRUE(file);
    EXPECT_EQ(display->file(), *file);
    EXPECT_EQ(file->filename().string().rfind(unit + "_Trips_", 0), 0u) << file->filename();
    EXPECT_EQ(file->parent_path().parent_path(), services->options().paths.documents);
    ASSERT_TRUE(QTest::qWaitFor([&] { return display->view()->pos().y() == 0; }, 5000)) << "the display did not arrive";
    shoot("reports-pdf.png", {1100, 800});

    // "Save a copy…" from the keyboard, where the prompt says.
    const auto copy = folder.path / "copy.pdf";
    controller->reportScreens().savePrompt = [&](const std::filesystem::path& suggested) {
        EXPECT_EQ(suggested.filename(), file->filename());
        return std::optional(copy);
    };
    display->saveButton()->setFocus();
    QTest::keyClick(display->saveButton(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(copy); }, 5000));
    std::ifstream saved(copy, std::ios::binary);
    std::string head(5, '\0');
    saved.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");

    // Escape closes the display and leaves the screen as it was.
    activate();
    display->pdfView()->setFocus();
    QTest::keyClick(display->pdfView(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !top()->presentedViewController(); }, 5000));
    EXPECT_EQ(screen->rows().objectRow.subtitle, unit);
    EXPECT_FALSE(screen->isErrorState());
}

TEST_F(ReportsEndToEndTest, ThePeriodPresetsHangUnderTheMoreAreaAndSetThePeriod)
{
    signIn();
    auto screen = openReportsTab();
    ASSERT_TRUE(screen);
    auto* period = dynamic_cast<DateTableViewCell*>(screen->tableView->cellForRow({1, 0}));
    ASSERT_TRUE(period && period->moreImageContentView);
    const auto today = screen->rows().period;
    QTest::mouseClick(period->moreImageContentView, Qt::LeftButton);
    ChoiceMenu* menu = shownChoiceMenu();
    ASSERT_TRUE(menu) << "no menu opened";
    // Right under the more area at the row's right end, not at the row's left.
    const QRect more(period->moreImageContentView->mapToGlobal(QPoint(0, 0)), period->moreImageContentView->size());
    EXPECT_EQ(menu->geometry().top(), more.bottom() + 1);
    EXPECT_EQ(menu->geometry().right(), more.right());
    // "Yesterday": the day before, from its first to its last minute.
    QAction* yesterday = menu->rowActions()[1];
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(yesterday).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rows().period.startDate != today.startDate; }, 5000));
    const auto chosen = screen->rows().period;
    EXPECT_EQ(chosen.startDate, chosen.endDate);
    EXPECT_EQ(chosen.startTime, today.startTime);
    EXPECT_EQ(chosen.endTime, today.endTime);
}

TEST_F(ReportsEndToEndTest, AFailingRunAnOddExportAndASlowRunSayWhatHappens)
{
    signIn();
    auto screen = openReportsTab();
    ASSERT_TRUE(screen);
    ASSERT_FALSE(chooseTripsAndAUnit(*screen, false).empty());

    // A server error of the run: the banner says so, the choices stay.
    ASSERT_TRUE(simControl("POST", "/sim/fault",
                           Json{{"op", "report/exec_report"}, {"kind", "error"}, {"code", 7}, {"count", 1}}));
    execute(*screen);
    EXPECT_EQ(bannerOf(screen).toStdString(),
              tolvarJsonError::localizedDescription(TolvarJsonError::accessDenied, services->texts()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !services->reportFiles()->lastFile() && screen->executeButton()->isEnabled(); }, 10000));
    shoot("reports-error.png", {1100, 700});

    // An export that is no PDF (a proxy's page): nothing is saved, and the run can go again.
    ASSERT_TRUE(
        simControl("POST", "/sim/fault", Json{{"op", "report/export_result"}, {"kind", "garbage"}, {"count", 1}}));
    ASSERT_TRUE(readyAgain(*screen)) << "the first banner leaves";
    execute(*screen);
    EXPECT_FALSE(bannerOf(screen).isEmpty());
    ASSERT_TRUE(readyAgain(*screen)) << "the second banner leaves";
    EXPECT_FALSE(services->reportFiles()->lastFile());
    EXPECT_FALSE(top()->presentedViewController());

    // A slow run shows the veil and still ends in the report.
    ASSERT_TRUE(simControl("POST", "/sim/fault",
                           Json{{"op", "report/exec_report"}, {"kind", "slow"}, {"delayMs", 1500}, {"count", 1}}));
    execute(*screen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->loadingView && screen->loadingView->isVisible(); }, 5000));
    EXPECT_TRUE(services->isReportRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return top()->presentedViewController() != nullptr; }, 60000));
    EXPECT_FALSE(services->isReportRunning());
    top()->presentedViewController()->cancelFromKeyboard();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !top()->presentedViewController(); }, 5000));
}

TEST_F(ReportsEndToEndTest, AnAccountWithoutTemplatesOffersNone)
{
    ASSERT_TRUE(simControl("POST", "/sim/report-templates", Json{{"enabled", false}}));
    signIn();
    auto screen = openReportsTab();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->executeButton()->isEnabled());
    chooseParameter(*screen, 0, 0);
    auto templates = waitForTop<ReportChoiceViewController>("the template choice");
    ASSERT_TRUE(templates);
    ASSERT_TRUE(QTest::qWaitFor([&] { return templates->emptyLabel()->isVisible(); }, 10000));
    EXPECT_EQ(templates->emptyLabel()->text().toStdString(), services->texts().text("NO_TEMPLATES"));
    shoot("reports-no-templates.png", {1100, 700});
    QTest::keyClick(templates->view(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(screen->rows().templateRow.subtitle, services->texts().text("NOT_SELECTED"));
}

TEST_F(ReportsEndToEndTest, AUnitsSheetOpensTheReportsTabWithTheUnitChosen)
{
    signIn();
    auto screen = openReportsTab();
    ASSERT_TRUE(screen);
    std::optional<Unit> unit;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (unit = services->dataStorage()->getUnitSync(3001)).has_value(); }, 20000));
    controller->unitCards().openUnitCard(*unit);
    settle();
    auto card = waitForCard();
    ASSERT_TRUE(card);
    QTest::mouseClick(card->headerView->moreButton, Qt::LeftButton);
    std::shared_ptr<ItemActionListViewController> sheet;
    int row = -1;
    // The row is enabled once the sheet has read that a binding covers the unit.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            sheet = waitForActionsMenu();
            if (!sheet)
                return false;
            for (std::size_t i = 0; i < sheet->rows().size(); ++i)
                if (sheet->rows()[i].type == ItemActionListType::performReport && sheet->rows()[i].isEnabled)
                    row = static_cast<int>(i);
            return row >= 0;
        },
        20000))
        << "no enabled report row";
    QPointer<ChoiceMenu> menu = sheet->menu();
    sheet.reset();
    QAction* action = menu->rowActions()[static_cast<std::size_t>(row)];
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return mainTabs()->selectedViewController() == screen && screen->rows().objectRow.subtitle == unit->name;
        },
        20000))
        << "the reports tab did not take the unit";
    // The first template in name order whose binding covers the unit.
    EXPECT_EQ(screen->rows().templateRow.subtitle, "Fuel");
    EXPECT_TRUE(screen->executeButton()->isEnabled());
    settle();
    shoot("reports-preselected.png", {1100, 700});
}

} // namespace
} // namespace fleet::test
