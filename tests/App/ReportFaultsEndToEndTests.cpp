// A report that cannot be exported, shown or opened, against the simulated fleet server, driven
// through the window as a user would: each says so, and what can be tried again can be.
#include "AppEndToEndFixture.hpp"
#include "WindowInput.hpp"

#include "App/Views/ReportScreens.hpp"
#include "Commons/Views/CustomButton.hpp"
#include "Commons/Views/ResultView.hpp"
#include "Commons/Views/TableView.hpp"
#include "Reports/ReportFileStore.hpp"
#include "Reports/Views/ReportChoiceViewController.hpp"
#include "Reports/Views/ReportDisplayViewController.hpp"
#include "Reports/Views/ReportsViewController.hpp"

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

namespace fleet::test {
namespace {

class ReportFaultsEndToEndTest : public AppEndToEndTest {
protected:
    // The reports tab by its button, its template "Trips" and the first unit offered chosen by
    // clicks on their rows.
    std::weak_ptr<ReportsViewController> openTripsOfAUnit()
    {
        const int index = tabIndex(TabContentType::reports);
        EXPECT_GE(index, 0) << "no reports tab";
        if (index < 0)
            return {};
        EXPECT_TRUE(click(mainTabs()->tabBar()->buttons()[static_cast<std::size_t>(index)]));
        std::weak_ptr<ReportsViewController> reports =
            std::dynamic_pointer_cast<ReportsViewController>(mainTabs()->selectedViewController());
        EXPECT_TRUE(reports.lock());
        if (!reports.lock())
            return {};
        settle();
        for (const auto& [row, pick] : std::vector<std::pair<int, std::string>>{{0, "Trips"}, {1, ""}}) {
            auto* cell = reports.lock()->tableView->cellForRow({0, row});
            EXPECT_TRUE(cell && click(cell)) << "parameter row " << row;
            std::weak_ptr<ReportChoiceViewController> choice;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    auto shown = std::dynamic_pointer_cast<ReportChoiceViewController>(top());
                    choice = shown;
                    return shown && !shown->rows().empty();
                },
                longWait))
                << "the choice of row " << row << " did not open";
            settle();
            if (!choice.lock())
                return {};
            const QString name = QString::fromStdString(pick.empty() ? choice.lock()->rows().front().name : pick);
            QPointer<QWidget> offered = waitForName(name, 10000, choice.lock()->view());
            EXPECT_TRUE(offered) << name.toStdString() << " is not offered";
            if (!offered)
                return {};
            EXPECT_TRUE(click(offered));
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return !std::dynamic_pointer_cast<ReportChoiceViewController>(top()); }, 10000));
            settle();
        }
        return reports;
    }
    // The text of the banner the screen shows, once it has one.
    static QString bannerOf(const QWidget& screen)
    {
        QString shown;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (auto* banner : screen.findChildren<ResultView*>())
                    if (banner->isVisible())
                        shown = banner->titleLabel->text();
                return !shown.isEmpty();
            },
            longWait))
            << "no banner came";
        return shown;
    }
    // The display of the report, once it shows.
    std::weak_ptr<ReportDisplayViewController> waitForDisplay()
    {
        std::weak_ptr<ReportDisplayViewController> display;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                auto shown =
                    top() ? std::dynamic_pointer_cast<ReportDisplayViewController>(top()->presentedViewController())
                          : nullptr;
                display = shown;
                // Once it has slid in: a click while it moves lands where the button has left.
                return shown && shown->view()->isVisible() && shown->view()->pos() == QPoint(0, 0);
            },
            longWait))
            << "the report did not show";
        return display;
    }
};

TEST_F(ReportFaultsEndToEndTest, AnExportWithoutAReportSaysSoAndTheRunGoesAgain)
{
    signIn();
    auto reports = openTripsOfAUnit();
    ASSERT_TRUE(reports.lock());
    // The export answers JSON that is no report, then a page of a proxy.
    for (const char* body : {"{}", "<html><body>Gateway</body></html>"}) {
        ASSERT_TRUE(
            simControl("POST", "/sim/fault",
                       Json{{"op", "report/export_result"}, {"kind", "garbage"}, {"body", body}, {"count", 1}}));
        QPointer<CustomButton> run = reports.lock()->executeButton();
        ASSERT_TRUE(QTest::qWaitFor([&] { return run && run->isEnabled(); }, longWait));
        ASSERT_TRUE(click(run));
        EXPECT_EQ(bannerOf(*reports.lock()->view()).toStdString(), services->texts().text("REPORT_NOT_EXPORTED"))
            << body;
        EXPECT_FALSE(top()->presentedViewController());
        EXPECT_FALSE(services->reportFiles()->lastFile());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return reports.lock()->view()->findChildren<ResultView*>().isEmpty() && !services->isReportRunning();
            },
            longWait));
    }
    shoot("report-not-exported-1280x800.png", {1280, 800});
}

TEST_F(ReportFaultsEndToEndTest, AReportThatDoesNotReadOrOpenSaysSo)
{
    signIn();
    auto reports = openTripsOfAUnit();
    ASSERT_TRUE(reports.lock());
    // A file that begins as a PDF and is none.
    ASSERT_TRUE(simControl("POST", "/sim/fault",
                           Json{{"op", "report/export_result"},
                                {"kind", "garbage"},
                                {"body", "%PDF-1.7\nthis is no document"},
                                {"count", 1}}));
    // And no viewer on the desktop takes it, until one does.
    bool viewerThere = false;
    std::vector<std::filesystem::path> opened;
    controller->reportScreens().openFile = [&](const std::filesystem::path& file) {
        opened.push_back(file);
        return viewerThere;
    };
    // The file is a file, not a reply that failed to decode: the log does not say otherwise.
    auto lines = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(1000);
    spdlog::default_logger()->sinks().push_back(lines);
    const auto level = spdlog::get_level();
    spdlog::set_level(spdlog::level::debug);
    ASSERT_TRUE(click(reports.lock()->executeButton()));
    auto display = waitForDisplay();
    auto& sinks = spdlog::default_logger()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), lines), sinks.end());
    spdlog::set_level(level);
    for (const auto& line : lines->last_formatted())
        EXPECT_EQ(line.find("Json decoding error"), std::string::npos) << line;
    ASSERT_TRUE(display.lock());
    settle();
    QPointer<QLabel> failure = display.lock()->failureLabel();
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->isVisible()) << "the damaged file shows an empty view";
    EXPECT_EQ(failure->text().toStdString(), services->texts().text("REPORT_NOT_SHOWN"));
    EXPECT_FALSE(display.lock()->pdfView()->isVisible());

    QPointer<QPushButton> open = display.lock()->openButton();
    ASSERT_TRUE(click(open));
    EXPECT_EQ(bannerOf(*display.lock()->view()).toStdString(), services->texts().text("REPORT_NOT_OPENED"));
    shoot("report-not-shown-1280x800.png", {1280, 800});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return display.lock()->view()->findChildren<ResultView*>().isEmpty(); }, longWait));
    // Tried again with a viewer there: it takes the file and nothing more is said.
    viewerThere = true;
    ASSERT_TRUE(click(open));
    QTest::qWait(300);
    EXPECT_TRUE(display.lock()->view()->findChildren<ResultView*>().isEmpty());
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], display.lock()->file());
}

} // namespace
} // namespace fleet::test
