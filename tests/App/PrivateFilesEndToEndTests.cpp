// What a session leaves on disk: after a sign-in and a report built, every file the app wrote
// (the server configuration with its map key, the report, the stores, the user's defaults, the
// cached images) is the user's alone.
#include "UserSteps.hpp"

#include "Reports/ReportFileStore.hpp"
#include "Reports/Views/ReportChoiceViewController.hpp"
#include "Reports/Views/ReportDisplayViewController.hpp"
#include "Reports/Views/ReportsViewController.hpp"

#include <QPdfDocument>

namespace fleet::test {
namespace {

class PrivateFilesEndToEndTest : public UserStepsTest {
protected:
    // The report screen's parameter row, clicked, and the choice it opens.
    std::weak_ptr<ReportChoiceViewController> openChoice(int row)
    {
        QPointer<TableView> table;
        if (auto screen = std::dynamic_pointer_cast<ReportsViewController>(mainTabs()->selectedViewController()))
            table = screen->tableView.data();
        if (!table || !click(table->cellForRow({0, row})))
            return {};
        return waitForTop<ReportChoiceViewController>("the choice");
    }
    // The files under the app's folders that someone other than the user may read or write.
    std::vector<std::string> openToOthers() const
    {
        namespace fs = std::filesystem;
        const auto& paths = services->options().paths;
        std::vector<std::string> found;
        for (const auto& folder : {paths.config, paths.data, paths.documents, paths.cache, paths.state}) {
            std::error_code error;
            for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::end(it);
                 it.increment(error))
                if (it->is_regular_file() &&
                    (it->status().permissions() & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none)
                    found.push_back(it->path().string());
        }
        return found;
    }
};

TEST_F(PrivateFilesEndToEndTest, ASessionThatRanAReportLeavesNoFileOthersCanRead)
{
    signIn();
    ASSERT_TRUE(click(tabButton(TabContentType::reports)));
    settle();

    // The template "Trips", then the first unit offered, each clicked in its choice.
    auto templates = openChoice(0);
    ASSERT_FALSE(templates.expired());
    const QPointer<QWidget> trips = waitForName(QStringLiteral("Trips"), longWait, templates.lock()->view());
    ASSERT_TRUE(click(trips));
    ASSERT_TRUE(QTest::qWaitFor([&] { return templates.expired() || top() != templates.lock(); }, 10000));
    settle();
    auto objects = openChoice(1);
    ASSERT_FALSE(objects.expired());
    QPointer<TableView> units;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto choice = objects.lock();
            units = choice && !choice->rows().empty() ? choice->tableView.data() : nullptr;
            return units && units->cellForRow({0, 0});
        },
        longWait));
    ASSERT_TRUE(click(units->cellForRow({0, 0})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return objects.expired() || top() != objects.lock(); }, 10000));
    settle();

    QPointer<QWidget> run;
    if (auto screen = std::dynamic_pointer_cast<ReportsViewController>(mainTabs()->selectedViewController()))
        run = screen->executeButton();
    ASSERT_TRUE(run && run->isEnabled());
    ASSERT_TRUE(click(run));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto display =
                std::dynamic_pointer_cast<ReportDisplayViewController>(top()->presentedViewController());
            return display && display->document()->status() == QPdfDocument::Status::Ready;
        },
        longWait))
        << "the report did not open";
    const auto report = services->reportFiles()->lastFile();
    ASSERT_TRUE(report && std::filesystem::exists(*report));
    ASSERT_TRUE(std::filesystem::exists(services->options().paths.config / "server-configuration.json"));

    EXPECT_EQ(openToOthers(), std::vector<std::string>{});
}

} // namespace
} // namespace fleet::test
