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
    std::shared_ptr<ReportsViewController> reports() const
    {
        return tabAs<ReportsViewController>(TabContentType::reports);
    }
    std::shared_ptr<ReportChoiceViewController> choice() const { return topAs<ReportChoiceViewController>(); }
    bool openReportsTab()
    {
        const bool shown = openTab(TabContentType::reports) && reports();
        EXPECT_TRUE(shown) << "no reports tab with its report screen";
        settle();
        return shown;
    }
    bool waitForChoice(const char* what)
    {
        const bool shown = QTest::qWaitFor([&] { return choice() != nullptr; }, 10000);
        EXPECT_TRUE(shown) << what << " did not open";
        settle();
        return shown;
    }
    // A row of the parameter table by Tab, the arrows and Return.
    void chooseParameter(int section, int row)
    {
        auto* table = reports()->tableView.data();
        ASSERT_TRUE(table);
        ASSERT_TRUE(keyToRow(*table, {section, row}));
        press(Qt::Key_Return);
    }
    // In a choice: the search typed, Return to the list, Return on the row with that name.
    void chooseByKeys(const QString& search, const std::string& name)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return choice() && !choice()->rows().empty(); }, 20000))
            << "the choice stayed empty";
        ASSERT_TRUE(typeInto(choice()->searchBar->textField(), search, false));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const auto& row : choice()->rows())
                    if (row.name == name)
                        return true;
                return false;
            },
            10000))
            << name << " is not offered";
        press(Qt::Key_Return);
        ASSERT_TRUE(choice()->tableView->hasFocus());
        int at = 0;
        while (choice()->rows()[static_cast<std::size_t>(at)].name != name)
            ++at;
        for (int i = 0; i < at; ++i)
            press(Qt::Key_Down);
        press(Qt::Key_Return);
    }
    // The template "Trips" (from its menu) and the first unit offered, chosen by keys; the
    // unit's name.
    std::string chooseTripsAndAUnit(bool shoot)
    {
        chooseParameter(0, 0);
        const QPointer<ChoiceMenu> templates = shownChoiceMenu();
        EXPECT_TRUE(templates) << "the template menu did not open";
        if (!templates)
            return {};
        if (shoot)
            this->shoot("reports-templates.png", {1100, 700});
        if (!chooseInMenu(templates, QStringLiteral("Trips"), false))
            return {};
        settle();
        EXPECT_EQ(reports()->rows().templateRow.subtitle, "Trips");
        chooseParameter(0, 1);
        if (!waitForChoice("the object choice"))
            return {};
        EXPECT_TRUE(QTest::qWaitFor([&] { return choice()->rows().size() >= 10; }, 20000));
        if (shoot)
            this->shoot("reports-objects.png", {1100, 700});
        // The search field is a translucent white one: it shows only on the theme's strip.
        const QImage drawn = choice()->view()->grab().toImage();
        const QRect field = choice()->searchBar->geometry();
        EXPECT_EQ(drawn.pixelColor(field.left() - 4, field.center().y()).rgb(), baseColor(*choice()->view()).rgb())
            << "the search field sits on a white screen";
        const std::string unit = choice()->rows().front().name;
        chooseByKeys(QString(), unit);
        settle();
        EXPECT_EQ(reports()->rows().objectRow.subtitle, unit);
        return unit;
    }
    // Presses the execute button from the keyboard.
    void execute()
    {
        auto* button = reports()->executeButton();
        ASSERT_TRUE(button->isEnabled());
        ASSERT_TRUE(tabTo(button));
        press(Qt::Key_Space);
    }
    QString banner()
    {
        QString shown;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (auto* banner : reports()->view()->findChildren<ResultView*>())
                    if (banner->isVisible())
                        shown = banner->titleLabel->text();
                return !shown.isEmpty();
            },
            20000))
            << "no banner came";
        return shown;
    }
    // Until no banner shows and the run button takes a run again.
    bool readyAgain()
    {
        return QTest::qWaitFor(
            [&] {
                for (auto* banner : reports()->view()->findChildren<ResultView*>())
                    if (banner->isVisible())
                        return false;
                return !services->isReportRunning() && reports()->executeButton()->isEnabled();
            },
            longWait);
    }
};

TEST_F(ReportsEndToEndTest, ATripsReportChosenByKeysIsBuiltReadAndSaved)
{
    signIn();
    ASSERT_TRUE(openReportsTab());
    shoot("reports-tab.png", {1100, 700});
    const std::string unit = chooseTripsAndAUnit(true);
    ASSERT_FALSE(unit.empty());

    // The orientation menu: landscape.
    chooseParameter(2, 0);
    ChoiceMenu* menu = shownChoiceMenu();
    ASSERT_TRUE(menu) << "no menu opened";
    ASSERT_TRUE(chooseMenuItem(textOf("LANDSCAPE_ORIENTATION")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return reports()->rows().orientationRow.subtitle == services->texts().text("LANDSCAPE_ORIENTATION"); },
        5000));
    shoot("reports-ready.png", {1100, 700});

    execute();
    const auto display = [&] {
        return std::dynamic_pointer_cast<ReportDisplayViewController>(top()->presentedViewController());
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return display() != nullptr; }, 60000)) << "the report did not open";
    ASSERT_TRUE(QTest::qWaitFor([&] { return display()->document()->status() == QPdfDocument::Status::Ready; }, 10000));
    EXPECT_EQ(display()->document()->pageCount(), 1);
    const QString text = display()->document()->getAllText(0).text();
    EXPECT_TRUE(text.contains(QStringLiteral("Report: Trips"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString("Object: " + unit))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Orientation: landscap"))) << text.toStdString();
    EXPECT_FALSE(reports()->executeButton()->property("tag").toInt()) << "the screen stays in its first state";
    // The one report file, under the app's data folder, named after unit, template and day.
    const auto file = services->reportFiles()->lastFile();
    ASSERT_TRUE(file);
    EXPECT_EQ(display()->file(), *file);
    EXPECT_EQ(file->filename().string().rfind(unit + "_Trips_", 0), 0u) << file->filename();
    EXPECT_EQ(file->parent_path().parent_path(), services->options().paths.documents);
    ASSERT_TRUE(QTest::qWaitFor([&] { return display()->view()->pos().y() == 0; }, 5000))
        << "the display did not arrive";
    shoot("reports-pdf.png", {1100, 800});

    // "Save a copy…" from the keyboard, where the prompt says.
    const auto copy = folder.path / "copy.pdf";
    controller->reportScreens().savePrompt = [&](const std::filesystem::path& suggested) {
        EXPECT_EQ(suggested.filename(), file->filename());
        return std::optional(copy);
    };
    ASSERT_TRUE(tabTo(display()->saveButton()));
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(copy); }, 5000));
    std::ifstream saved(copy, std::ios::binary);
    std::string head(5, '\0');
    saved.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");

    // Escape closes the display and leaves the screen as it was.
    activate();
    ASSERT_TRUE(click(display()->pdfView()));
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !top()->presentedViewController(); }, 5000));
    EXPECT_EQ(reports()->rows().objectRow.subtitle, unit);
    EXPECT_FALSE(reports()->isErrorState());
}

TEST_F(ReportsEndToEndTest, ThePeriodPresetsHangUnderTheMoreAreaAndSetThePeriod)
{
    signIn();
    ASSERT_TRUE(openReportsTab());
    auto* period = dynamic_cast<DateTableViewCell*>(reports()->tableView->cellForRow({1, 0}));
    ASSERT_TRUE(period && period->moreImageContentView);
    const auto today = reports()->rows().period;
    ASSERT_TRUE(click(period->moreImageContentView));
    ChoiceMenu* menu = shownChoiceMenu();
    ASSERT_TRUE(menu) << "no menu opened";
    // Right under the more area at the row's right end, not at the row's left.
    const QRect more(period->moreImageContentView->mapToGlobal(QPoint(0, 0)), period->moreImageContentView->size());
    EXPECT_EQ(menu->geometry().top(), more.bottom() + 1);
    EXPECT_EQ(menu->geometry().right(), more.right());
    // "Yesterday": the day before, from its first to its last minute.
    ASSERT_EQ(menuItems().at(1), textOf("YESTERDAY"));
    ASSERT_TRUE(chooseMenuItem(textOf("YESTERDAY")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports()->rows().period.startDate != today.startDate; }, 5000));
    const auto chosen = reports()->rows().period;
    EXPECT_EQ(chosen.startDate, chosen.endDate);
    EXPECT_EQ(chosen.startTime, today.startTime);
    EXPECT_EQ(chosen.endTime, today.endTime);
}

TEST_F(ReportsEndToEndTest, AFailingRunAnOddExportAndASlowRunSayWhatHappens)
{
    signIn();
    ASSERT_TRUE(openReportsTab());
    ASSERT_FALSE(chooseTripsAndAUnit(false).empty());

    // A server error of the run: the banner says so, the choices stay.
    ASSERT_TRUE(simControl("POST", "/sim/fault",
                           Json{{"op", "report/exec_report"}, {"kind", "error"}, {"code", 7}, {"count", 1}}));
    execute();
    EXPECT_EQ(banner().toStdString(),
              tolvarJsonError::localizedDescription(TolvarJsonError::accessDenied, services->texts()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !services->reportFiles()->lastFile() && reports()->executeButton()->isEnabled(); }, 10000));
    shoot("reports-error.png", {1100, 700});

    // An export that is no PDF (a proxy's page): nothing is saved, and the run can go again.
    ASSERT_TRUE(
        simControl("POST", "/sim/fault", Json{{"op", "report/export_result"}, {"kind", "garbage"}, {"count", 1}}));
    ASSERT_TRUE(readyAgain()) << "the first banner leaves";
    execute();
    EXPECT_FALSE(banner().isEmpty());
    ASSERT_TRUE(readyAgain()) << "the second banner leaves";
    EXPECT_FALSE(services->reportFiles()->lastFile());
    EXPECT_FALSE(top()->presentedViewController());

    // A slow run shows the veil and still ends in the report.
    ASSERT_TRUE(simControl("POST", "/sim/fault",
                           Json{{"op", "report/exec_report"}, {"kind", "slow"}, {"delayMs", 1500}, {"count", 1}}));
    execute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports()->loadingView && reports()->loadingView->isVisible(); }, 5000));
    EXPECT_TRUE(services->isReportRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return top()->presentedViewController() != nullptr; }, 60000));
    EXPECT_FALSE(services->isReportRunning());
    // The report takes the keyboard as it comes in, not once it has slid in: keys meanwhile
    // would go to the run button under it.
    const auto inReport = [&] {
        auto shown = top()->presentedViewController();
        return shown && shown->view()->isAncestorOf(focused());
    };
    EXPECT_TRUE(inReport()) << "the keyboard is on " << (focused() ? accessibleName(*focused()).toStdString() : "");
    activate();
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !top()->presentedViewController(); }, 5000));
}

TEST_F(ReportsEndToEndTest, AnAccountWithoutTemplatesOffersNone)
{
    ASSERT_TRUE(simControl("POST", "/sim/report-templates", Json{{"enabled", false}}));
    signIn();
    ASSERT_TRUE(openReportsTab());
    EXPECT_FALSE(reports()->executeButton()->isEnabled());
    chooseParameter(0, 0);
    ASSERT_TRUE(waitForChoice("the template choice"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return choice()->emptyLabel()->isVisible(); }, 10000));
    EXPECT_EQ(choice()->emptyLabel()->text().toStdString(), services->texts().text("NO_TEMPLATES"));
    shoot("reports-no-templates.png", {1100, 700});
    press(Qt::Key_Escape);
    settle();
    EXPECT_EQ(reports()->rows().templateRow.subtitle, services->texts().text("NOT_SELECTED"));
}

TEST_F(ReportsEndToEndTest, AUnitsSheetOpensTheReportsTabWithTheUnitChosen)
{
    signIn();
    ASSERT_TRUE(openReportsTab());
    std::optional<Unit> unit;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (unit = services->dataStorage()->getUnitSync(3001)).has_value(); }, 20000));
    ASSERT_TRUE(openUnitCard(unit->name));
    settle();
    ASSERT_TRUE(click(card()->headerView->moreButton));
    // The row is enabled once the sheet has read that a binding covers the unit.
    const QString report = actionTitle(ItemActionListType::performReport);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return false;
            for (QAction* action : menu->actions())
                if (action->isEnabled() && action->text() == menuText(report))
                    return true;
            return false;
        },
        20000))
        << "no enabled report row";
    ASSERT_TRUE(chooseMenuItem(report));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return mainTabs()->selectedViewController() == reports() &&
                   reports()->rows().objectRow.subtitle == unit->name;
        },
        20000))
        << "the reports tab did not take the unit";
    // The first template in name order whose binding covers the unit.
    EXPECT_EQ(reports()->rows().templateRow.subtitle, "Fuel");
    EXPECT_TRUE(reports()->executeButton()->isEnabled());
    settle();
    shoot("reports-preselected.png", {1100, 700});
}

} // namespace
} // namespace fleet::test
