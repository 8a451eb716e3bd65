// The rule editor's screen with its real presenter over a recording interactor: a new geofence
// rule asks for its name at once, ticks the inside/outside choice it was given and creates the
// rule after the registration question, all by mouse and keys.
#include "Commons/Views/ViewsTestSupport.hpp"

#include "Commons/Views/KitInput.hpp"

#include "Commons/Views/AlertController.hpp"
#include "Commons/Views/CheckboxTableViewCell.hpp"
#include "Commons/Views/TextInputAlertController.hpp"
#include "Notifications/Views/EditNotificationCells.hpp"
#include "Notifications/Views/EditNotificationViewController.hpp"
#include "Platform/Localization.hpp"

#include <QTest>

#include <gtest/gtest.h>

namespace fleet {
namespace {

class RecordingInteractor final : public EditNotificationInteractorInput {
public:
    // Answers inside the call and finds every id as a unit: 3001 becomes "Truck 3001". Groups are
    // left as they are by default.
    void loadItems(std::vector<std::int64_t> ids, std::function<void(NotificationRuleItems)> completion) override
    {
        NotificationRuleItems items;
        for (auto id : ids)
            items.units.push_back({id, "Truck " + std::to_string(id), std::nullopt});
        completion(std::move(items));
    }
    // Keeps the parameters and the registration flag at the same index and reports nothing back. A
    // rule created twice would show as two entries.
    void createNotification(std::int64_t, Json params, const AnalyticsParameters&, bool registerEvent) override
    {
        created.push_back(params);
        registered.push_back(registerEvent);
    }
    void updateNotification(std::int64_t, std::int64_t, Json, bool) override {}
    void deleteNotification(std::int64_t, std::int64_t) override {}
    std::vector<Json> created;
    std::vector<bool> registered;
};

// Closing and the other steps go nowhere, so the screen under test stays in place.
class NoRouter final : public EditNotificationRouterInput {
public:
    void close() override {}
    void openUnitsStep(const std::vector<std::int64_t>&, const std::vector<EditInfo>&) override {}
    void openSettingsStep(UnitNotification::ControlType, const Json&, const std::vector<std::int64_t>&) override {}
};

class NoAnalytics final : public AnalyticsProvider {
public:
    void log(AnalyticsPathEvent) override {}
    void logEvent(const std::string&, const AnalyticsParameters&) override {}
    void setUserProperty(const std::string&, const std::string&) override {}
    void startSession(const std::string&) override {}
    void logMessage(const std::string&) override {}
};

TEST(EditNotificationScreen, ANewGeofenceRuleIsNamedChosenAndCreatedAfterTheQuestion)
{
    test::TestWindow host;
    // Declared before the presenter and the screen and so destroyed after them. That order
    // matters, because the dependencies carry only its address.
    const Localization texts(Localization::defaultStringsFolder(), "en");
    auto interactor = std::make_shared<RecordingInteractor>();
    EditNotificationPresenterDependencies dependencies;
    dependencies.interactor = interactor;
    dependencies.router = std::make_shared<NoRouter>();
    dependencies.analytics = std::make_shared<NoAnalytics>();
    dependencies.texts = &texts;
    dependencies.offersEventRegistration = [] { return true; };
    dependencies.owner = [] { return NotificationRuleOwner{}; };
    UnitNotification rule(12, UnitNotification::ControlType::geozone);
    rule.unitIdentifiers = {3001};
    auto presenter = std::make_shared<EditNotificationPresenter>(
        rule, EditNotificationMode{EditNotificationMode::Kind::createGeofence, Geofence("Yard", 34, 12), std::nullopt},
        std::move(dependencies));
    auto screen = std::make_shared<EditNotificationViewController>(texts);
    screen->output = presenter;
    // Both directions are joined before the screen is presented, because presenting it already
    // brings up the prompt for the name.
    presenter->setView(screen->weakAs<EditNotificationViewInput>());
    host.present(screen, false);

    // The name first; the prompt's confirm waits for more than blanks. The prompt is the
    // screen's: the test finds its field by the prompt's title and holds nothing of it.
    const QString title = QString::fromStdString(texts.text("NOTIFICATION_INPUT_NAME"));
    const auto promptShows = [&] { return test::findByName(title) != nullptr; };
    ASSERT_TRUE(test::waitForPrompt(title));
    EXPECT_FALSE(screen->headerView->saveButton->isVisibleTo(screen->headerView)) << "no name yet";
    // Two blanks are text but not a name, so confirm stays off. They remain in the field and come
    // back as the start of the saved name.
    ASSERT_TRUE(test::typeInto(test::waitForPrompt(title), QStringLiteral("  ")));
    // The search is limited to the prompt's parent widget, as the header of the screen has a save
    // button of its own.
    auto* save =
        test::findButton(QString::fromStdString(texts.text("SAVE")), test::waitForPrompt(title)->parentWidget());
    ASSERT_TRUE(save);
    EXPECT_FALSE(save->isEnabled());
    test::press(Qt::Key_Return);
    EXPECT_TRUE(promptShows()) << "Return does nothing while confirm is off";
    // With false as the last argument the text joins the two blanks already typed, giving "
    // Yard". Blanks alone are refused, but the name is not trimmed when it is taken.
    ASSERT_TRUE(test::typeInto(test::waitForPrompt(title), QStringLiteral("Yard"), false));
    test::press(Qt::Key_Return);
    // Waits for both signs of the closing, no presented controller and no field with the title,
    // before the checks below read the screen.
    ASSERT_TRUE(test::waitFor([&] { return !screen->presentedViewController() && !promptShows(); }, 10000));
    EXPECT_EQ(presenter->notification().name, "  Yard");
    EXPECT_TRUE(screen->headerView->saveButton->isVisibleTo(screen->headerView));

    // Name, units, then the choice under a header of no height, nothing ticked.
    ASSERT_EQ(screen->tableView->numberOfSections(), 3);
    EXPECT_EQ(screen->tableView->rectForHeader(2).height(), 0);
    EXPECT_EQ(screen->tableView->rectForRow({2, 0}).height(), EditNotificationViewController::checkboxRowHeight);
    // A cell of another class gives null here, and the ASSERT stops the test before its labels are
    // read.
    auto* units = dynamic_cast<PushNotificationTableViewCell*>(screen->cell({1, 0}));
    ASSERT_TRUE(units);
    EXPECT_EQ(units->subtitleLabel->text(), "Truck 3001");
    EXPECT_EQ(units->rightDetailLabel->text(), "");
    // Fetches the cell anew at each call, because drawing the table again may replace it. A
    // missing cell or one without boxes gives an empty list, which equals neither expected value;
    // a box already destroyed reads as not ticked.
    const auto ticked = [&] {
        std::vector<bool> found;
        auto* choice = dynamic_cast<CheckboxTableViewCell*>(screen->cell({2, 0}));
        for (const auto& box : choice ? choice->checkboxViews.value_or(std::vector<QPointer<CheckboxView>>{})
                                      : std::vector<QPointer<CheckboxView>>{})
            found.push_back(box && box->isChecked);
        return found;
    };
    EXPECT_EQ(ticked(), (std::vector<bool>{false, false}));
    auto* choice = dynamic_cast<CheckboxTableViewCell*>(screen->cell({2, 0}));
    ASSERT_TRUE(choice);
    // The click may draw the table again, so choice is not used after it; later reads go through
    // ticked().
    test::click((*choice->checkboxViews)[1]);
    ASSERT_TRUE(test::waitFor(
        [&] {
            return ticked() == std::vector<bool>{false, true};
        },
        10000))
        << "the choice stays ticked when the table is drawn again";

    // Save asks about event registration; Yes creates the rule with it.
    test::click(screen->headerView->saveButton);
    const QString question = QString::fromStdString(texts.text("ENABLE_REGISTRATION_OF_EVENTS"));
    ASSERT_TRUE(test::waitForText(question, 10000));
    // Nothing may be created while the question is still open, since its answer decides the
    // registration flag.
    EXPECT_TRUE(interactor->created.empty());
    ASSERT_TRUE(test::answerAlert(question, QString::fromStdString(texts.text("YES"))));
    ASSERT_TRUE(test::waitFor([&] { return !interactor->created.empty(); }, 10000));
    ASSERT_EQ(interactor->created.size(), 1u);
    EXPECT_TRUE(interactor->registered[0]);
    // The second box, index 1, was ticked, and 1 is the type sent.
    EXPECT_EQ(interactor->created[0]["trg"]["p"]["type"], 1);
    // The geofence was given 34 and then 12, but the text sent starts with 12. Joining the numbers
    // in the constructor's order would give "34_12" and fail here.
    EXPECT_EQ(interactor->created[0]["trg"]["p"]["geozone_ids"], "12_34");
    EXPECT_EQ(interactor->created[0]["n"], "  Yard");
}

} // namespace
} // namespace fleet
