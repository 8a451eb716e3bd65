// The new rule's wizard as a user meets it at a desktop's size, against the simulated fleet
// server: a dialog over the rules screen with its steps listed, Back, Cancel and Next (Finish on
// the last step). A speed rule made by keys alone (Enter is Next) and one by the mouse going
// back and forth (each step keeps what was entered); Escape closes at once while nothing was
// entered, and otherwise asks first, keeping everything when the user keeps.
#include "UserSteps.hpp"

#include "Commons/Views/AlertController.hpp"
#include "Commons/Views/FromToTableViewCell.hpp"
#include "Commons/Views/TextInputAlertController.hpp"
#include "Commons/Views/WizardViewController.hpp"
#include "Notifications/Views/NotificationSettingsViewController.hpp"
#include "Notifications/Views/NotificationsItemsListViewController.hpp"
#include "Notifications/Views/NotificationsViewController.hpp"
#include "Notifications/Views/ParameterMessageSettingsViewController.hpp"
#include "Notifications/Views/SingleSelectionListViewController.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace fleet::test {
namespace {

class RuleWizardEndToEndTest : public UserStepsTest {
protected:
    std::shared_ptr<NotificationSettingsViewController> rulesScreen() const
    {
        return std::dynamic_pointer_cast<NotificationSettingsViewController>(top());
    }
    // The rules screen, reached by the tab's button and its header's rules button, its rules
    // loaded, at the size of `window` (the wizard takes its size from the window it opens over).
    bool openRules(QSize size = {1280, 800})
    {
        window->resize(size);
        activate();
        if (!click(tabButton(TabContentType::notifications)))
            return false;
        QPointer<QWidget> rulesButton;
        if (!QTest::qWaitFor(
                [&] {
                    auto tab =
                        std::dynamic_pointer_cast<NotificationsViewController>(mainTabs()->selectedViewController());
                    rulesButton = tab ? static_cast<QWidget*>(tab->headerView->notificationSettingsButton) : nullptr;
                    return rulesButton && reachable(rulesButton);
                },
                longWait))
            return false;
        click(rulesButton);
        return QTest::qWaitFor(
            [&] {
                auto rules = rulesScreen();
                return rules && rules->notifications().size() == 3 && !rules->loadingView->isVisible() &&
                       rules->headerView->addNotificationButton->isVisible();
            },
            longWait);
    }
    // A screenshot of the window with the wizard over it; the keyboard back in its topmost dialog.
    void shootWizard(const std::string& name)
    {
        shoot(name, {1280, 800});
        auto open = wizard().lock();
        ASSERT_TRUE(open);
        // The topmost of its dialogs: a question over it or over its step, else the wizard's.
        std::shared_ptr<ViewController> over = open->presentedViewController();
        if (!over && open->currentStep())
            over = open->currentStep()->presentedViewController();
        QWidget* dialog = (over ? over : std::shared_ptr<ViewController>(open))->view()->window();
        over.reset();
        open.reset();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, longWait));
    }
    std::weak_ptr<WizardViewController> wizard() const
    {
        auto rules = rulesScreen();
        return rules ? std::dynamic_pointer_cast<WizardViewController>(rules->presentedViewController()) : nullptr;
    }
    // The wizard's current step once it is of that kind and `ready` holds, weakly held.
    template <class Step>
    std::weak_ptr<Step> waitForStep(const std::function<bool(Step&)>& ready = {})
    {
        std::weak_ptr<Step> found;
        const bool shown = QTest::qWaitFor(
            [&] {
                auto shownIn = wizard().lock();
                auto step = shownIn ? std::dynamic_pointer_cast<Step>(shownIn->currentStep()) : nullptr;
                found = step;
                return step && step->view()->isVisible() && (!ready || ready(*step));
            },
            longWait);
        EXPECT_TRUE(shown) << typeid(Step).name() << " is not the wizard's step";
        return found;
    }
    std::weak_ptr<NotificationsItemsListViewController> waitForUnits()
    {
        return waitForStep<NotificationsItemsListViewController>(
            [](auto& step) { return step.rows()->size() > 3 && !step.loadingView->isVisible(); });
    }
    std::weak_ptr<SingleSelectionListViewController> waitForKinds()
    {
        return waitForStep<SingleSelectionListViewController>([](auto& step) {
            return step.values().size() == 4 && step.tableView->cellForRow({0, 0});
        });
    }
    std::weak_ptr<ParameterMessageSettingsViewController> waitForLimits()
    {
        return waitForStep<ParameterMessageSettingsViewController>([](auto& step) {
            return step.rows() && step.rows()->cellControllers().size() == 2 &&
                   dynamic_cast<FromToTableViewCell*>(step.cell(1));
        });
    }
    static QPointer<FromToTableViewCell> limitFields(const std::weak_ptr<ParameterMessageSettingsViewController>& step)
    {
        auto shown = step.lock();
        return shown ? dynamic_cast<FromToTableViewCell*>(shown->cell(1)) : nullptr;
    }
    // The wizard's buttons and its heading, as shown now.
    QPointer<QPushButton> nextButton() const
    {
        auto shown = wizard().lock();
        return shown ? static_cast<QPushButton*>(shown->nextButton.data()) : nullptr;
    }
    QPointer<QPushButton> backButton() const
    {
        auto shown = wizard().lock();
        return shown ? shown->backButton.data() : nullptr;
    }
    QString heading() const
    {
        auto shown = wizard().lock();
        return shown && shown->titleLabel ? shown->titleLabel->text() : QString();
    }
    std::vector<QString> listedSteps() const
    {
        auto shown = wizard().lock();
        return shown ? shown->shownSteps() : std::vector<QString>{};
    }
    // The alert over the wizard or over its current step with this title.
    QPointer<QWidget> alertTitled(const QString& title) const
    {
        auto shown = wizard().lock();
        if (!shown)
            return nullptr;
        for (auto over : {shown->presentedViewController(),
                          shown->currentStep() ? shown->currentStep()->presentedViewController() : nullptr})
            if (auto alert = std::dynamic_pointer_cast<AlertController>(over); alert && alert->title() == title)
                return alert->view();
        return nullptr;
    }
    // The name prompt of the last step, its name typed and confirmed by `confirm`, then the
    // question whether to register events answered Yes by a click.
    void nameAndRegister(const QString& name, const std::function<void(QWidget& prompt)>& confirm)
    {
        QPointer<QLineEdit> field;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                auto shown = wizard().lock();
                auto step = shown ? shown->currentStep() : nullptr;
                auto prompt = step
                                  ? std::dynamic_pointer_cast<TextInputAlertController>(step->presentedViewController())
                                  : nullptr;
                field = prompt ? prompt->textField() : nullptr;
                return field && field->hasFocus();
            },
            longWait))
            << "the name prompt with the keyboard in it";
        type(name);
        confirm(*field->window());
        QPointer<QWidget> question;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (question = alertTitled(QStringLiteral("Register events?"))) != nullptr; }, longWait));
        ASSERT_TRUE(click(findByText(QStringLiteral("Yes"), question)));
    }
    // The question's button of that title, clicked once a pointer can reach it (a dialog of its
    // own shows a moment before the window system lets one).
    static void answer(const QString& title, const QWidget* question)
    {
        QPointer<QWidget> button = findByText(title, question);
        ASSERT_TRUE(button) << "no " << title.toStdString() << " in the question";
        ASSERT_TRUE(QTest::qWaitFor([&] { return reachable(button); }, longWait));
        ASSERT_TRUE(click(button));
    }
    // The create calls the server received.
    std::vector<Json> created()
    {
        std::vector<Json> found;
        const auto logged = simControl("GET", "/sim/requests?op=resource/update_notification");
        if (logged && logged->contains("requests"))
            for (const auto& params : (*logged)["requests"])
                if (params.value("callMode", "") == "create")
                    found.push_back(params);
        return found;
    }
    bool rulesListed(const std::string& name)
    {
        return QTest::qWaitFor(
            [&] {
                auto rules = rulesScreen();
                if (!rules || rules->presentedViewController())
                    return false;
                const auto& shown = rules->notifications();
                return std::any_of(shown.begin(), shown.end(), [&](const auto& rule) { return rule.name == name; });
            },
            longWait);
    }
};

// By keys alone: Ctrl+N; Enter chooses a unit and Enter again is Next; Enter marks the speed
// kind and Enter again goes on; the limits typed, Enter (Finish); the name and Enter; Yes. The
// steps list shows the speed rule's three steps and Next reads Finish on the last.
TEST_F(RuleWizardEndToEndTest, ASpeedRuleByKeysWithEnterAsNext)
{
    signIn();
    if (tabIndex(TabContentType::notifications) < 0)
        GTEST_SKIP() << "this configuration has no notifications tab";
    ASSERT_TRUE(openRules());
    press(Qt::Key_N, Qt::ControlModifier);
    auto units = waitForUnits();
    ASSERT_FALSE(units.expired());
    EXPECT_TRUE(units.lock()->view()->window()->isWindow());
    EXPECT_NE(units.lock()->view()->window(), window.get()) << "the wizard is a dialog of its own";
    EXPECT_EQ(heading(), QStringLiteral("Select units"));
    EXPECT_EQ(listedSteps(), (std::vector<QString>{QStringLiteral("Select units"), QStringLiteral("Trigger type"),
                                                   QStringLiteral("Trigger settings")}));
    EXPECT_FALSE(backButton()->isEnabled());
    EXPECT_FALSE(nextButton()->isEnabled()) << "no unit chosen yet";
    // The keyboard starts on the rows (Escape there is the wizard's), not in the search.
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == units.lock()->tableView.data(); }, 5000))
        << (focused() ? focused()->metaObject()->className() : "none");
    // Enter with nothing chosen is the list's: it chooses the row; once one is, it is Next.
    press(Qt::Key_Home);
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return nextButton()->isEnabled(); }, 5000));
    EXPECT_EQ(heading(), QStringLiteral("Select units"));
    EXPECT_TRUE((*units.lock()->rows())[0].isSelected);
    const auto unit = (*units.lock()->rows())[0].item.id;
    press(Qt::Key_Return);

    auto kinds = waitForKinds();
    ASSERT_FALSE(kinds.expired());
    EXPECT_EQ(heading(), QStringLiteral("Trigger type"));
    EXPECT_TRUE(backButton()->isEnabled());
    EXPECT_FALSE(nextButton()->isEnabled());
    press(Qt::Key_Home);
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return nextButton()->isEnabled(); }, 5000)) << "Enter marks the kind";
    EXPECT_EQ(heading(), QStringLiteral("Trigger type")) << "marking a kind does not go on";
    press(Qt::Key_Return);

    auto limits = waitForLimits();
    ASSERT_FALSE(limits.expired());
    EXPECT_EQ(heading(), QStringLiteral("Speed"));
    EXPECT_EQ(nextButton()->text(), QStringLiteral("Finish"));
    EXPECT_FALSE(nextButton()->isEnabled());
    auto fields = limitFields(limits);
    ASSERT_TRUE(fields);
    ASSERT_TRUE(click(fields->fromContentView));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fields->fromTextField->hasFocus(); }, 5000));
    type(QStringLiteral("30"));
    press(Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fields->toTextField->hasFocus(); }, 5000));
    type(QStringLiteral("70"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return nextButton()->isEnabled(); }, 5000));
    shootWizard("rule-wizard-limits-1280x800.png");
    // Escape in a limit's field asks before the limits go; kept, they stay as typed.
    press(Qt::Key_Escape);
    const QString question = QStringLiteral("Close without creating the notification?");
    QPointer<QWidget> asked;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (asked = alertTitled(question)) != nullptr; }, 5000));
    answer(QStringLiteral("Keep editing"), asked);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alertTitled(question); }, 5000));
    ASSERT_FALSE(limits.expired());
    EXPECT_EQ(fields->fromTextField->text(), QStringLiteral("30"));
    EXPECT_EQ(fields->toTextField->text(), QStringLiteral("70"));
    // The offscreen platform leaves the wizard's window inactive when the question closes.
    limits.lock()->view()->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() && limits.lock()->view()->isAncestorOf(focused()); }, 5000))
        << "the keyboard back in the step: " << (focused() ? focused()->metaObject()->className() : "none");
    press(Qt::Key_Return);
    nameAndRegister(QStringLiteral("Slow zone"), [](QWidget&) { press(Qt::Key_Return); });

    ASSERT_TRUE(rulesListed("Slow zone"));
    EXPECT_TRUE(wizard().expired());
    const auto sent = created();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["n"], "Slow zone");
    EXPECT_EQ(sent[0]["un"], Json::array({unit}));
    EXPECT_EQ(sent[0]["trg"]["t"], "speed");
    EXPECT_EQ(sent[0]["trg"]["p"]["min_speed"], "30.0");
    EXPECT_EQ(sent[0]["trg"]["p"]["max_speed"], "70.0");
}

// By the mouse, going back and forth: two units, Next, the speed kind, Next, the limits typed;
// Back twice finds the kind still marked and both units still chosen; Next twice shows the same
// limits again. A third unit chosen on the way goes into the rule; Finish saves.
TEST_F(RuleWizardEndToEndTest, BackKeepsWhatWasEnteredAndFinishSavesIt)
{
    signIn();
    if (tabIndex(TabContentType::notifications) < 0)
        GTEST_SKIP() << "this configuration has no notifications tab";
    ASSERT_TRUE(openRules());
    {
        auto rules = rulesScreen();
        QPointer<QWidget> add = rules->headerView->addNotificationButton;
        rules.reset();
        ASSERT_TRUE(click(add));
    }
    auto units = waitForUnits();
    ASSERT_FALSE(units.expired());
    std::vector<std::int64_t> chosen;
    for (int row = 0; row < 2; ++row) {
        chosen.push_back((*units.lock()->rows())[static_cast<std::size_t>(row)].item.id);
        ASSERT_TRUE(click(units.lock()->tableView->cellForRow({0, row})));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !units.expired() && (*units.lock()->rows())[static_cast<std::size_t>(row)].isSelected; },
            5000));
    }
    shootWizard("rule-wizard-units-1280x800.png");
    ASSERT_TRUE(click(nextButton()));

    auto kinds = waitForKinds();
    ASSERT_FALSE(kinds.expired());
    ASSERT_TRUE(click(kinds.lock()->tableView->cellForRow({0, 0})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return nextButton()->isEnabled(); }, 5000));
    shootWizard("rule-wizard-kind-1280x800.png");
    ASSERT_TRUE(click(nextButton()));

    auto limits = waitForLimits();
    ASSERT_FALSE(limits.expired());
    {
        auto fields = limitFields(limits);
        ASSERT_TRUE(click(fields->fromContentView));
        ASSERT_TRUE(QTest::qWaitFor([&] { return fields->fromTextField->hasFocus(); }, 5000));
        type(QStringLiteral("15"));
        ASSERT_TRUE(click(fields->toContentView));
        ASSERT_TRUE(QTest::qWaitFor([&] { return fields->toTextField->hasFocus(); }, 5000));
        type(QStringLiteral("95"));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return nextButton()->isEnabled(); }, 5000));

    // Back, Back: the kind is still marked, the units still chosen.
    ASSERT_TRUE(click(backButton()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return heading() == QStringLiteral("Trigger type"); }, 5000));
    EXPECT_EQ(wizard().lock()->currentStep(), kinds.lock()) << "the same step, as it was left";
    EXPECT_EQ(kinds.lock()->chosenKind(), UnitNotification::ControlType::speed);
    EXPECT_TRUE(nextButton()->isEnabled());
    ASSERT_TRUE(click(backButton()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return heading() == QStringLiteral("Select units"); }, 5000));
    ASSERT_FALSE(units.expired());
    EXPECT_TRUE((*units.lock()->rows())[0].isSelected && (*units.lock()->rows())[1].isSelected);
    EXPECT_FALSE(backButton()->isEnabled());
    // A third unit, then on again: the kind and the limits are those entered.
    chosen.push_back((*units.lock()->rows())[2].item.id);
    ASSERT_TRUE(click(units.lock()->tableView->cellForRow({0, 2})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return (*units.lock()->rows())[2].isSelected; }, 5000));
    ASSERT_TRUE(click(nextButton()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return heading() == QStringLiteral("Trigger type"); }, 5000));
    EXPECT_EQ(wizard().lock()->currentStep(), kinds.lock());
    ASSERT_TRUE(click(nextButton()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return heading() == QStringLiteral("Speed"); }, 5000));
    EXPECT_EQ(wizard().lock()->currentStep(), limits.lock()) << "the limits step as it was left";
    {
        auto fields = limitFields(limits);
        ASSERT_TRUE(fields);
        EXPECT_EQ(fields->fromTextField->text(), QStringLiteral("15"));
        EXPECT_EQ(fields->toTextField->text(), QStringLiteral("95"));
    }
    ASSERT_TRUE(nextButton()->isEnabled());
    EXPECT_EQ(nextButton()->text(), QStringLiteral("Finish"));
    ASSERT_TRUE(click(nextButton()));
    nameAndRegister(QStringLiteral("Town speed"), [](QWidget& prompt) {
        ASSERT_TRUE(click(findByText(QStringLiteral("New notification"), &prompt)));
    });

    ASSERT_TRUE(rulesListed("Town speed"));
    const auto sent = created();
    ASSERT_EQ(sent.size(), 1u);
    std::sort(chosen.begin(), chosen.end());
    auto sentUnits = sent[0]["un"].get<std::vector<std::int64_t>>();
    std::sort(sentUnits.begin(), sentUnits.end());
    EXPECT_EQ(sentUnits, chosen);
    EXPECT_EQ(sent[0]["trg"]["t"], "speed");
    EXPECT_EQ(sent[0]["trg"]["p"]["min_speed"], "15.0");
    EXPECT_EQ(sent[0]["trg"]["p"]["max_speed"], "95.0");
}

// Escape: with nothing entered the wizard closes at once; with a unit chosen it asks, "Keep
// editing" keeps the wizard and the choice, and asked again "Discard" drops the rule unsent.
TEST_F(RuleWizardEndToEndTest, EscapeAsksBeforeDroppingWhatWasEntered)
{
    signIn();
    if (tabIndex(TabContentType::notifications) < 0)
        GTEST_SKIP() << "this configuration has no notifications tab";
    ASSERT_TRUE(openRules());
    const QString question = QStringLiteral("Close without creating the notification?");

    press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_FALSE(waitForUnits().expired());
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wizard().expired(); }, 5000)) << "nothing entered: closed at once";
    EXPECT_FALSE(alertTitled(question));

    press(Qt::Key_N, Qt::ControlModifier);
    auto units = waitForUnits();
    ASSERT_FALSE(units.expired());
    ASSERT_TRUE(click(units.lock()->tableView->cellForRow({0, 1})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return nextButton()->isEnabled(); }, 5000));
    press(Qt::Key_Escape);
    QPointer<QWidget> asked;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (asked = alertTitled(question)) != nullptr; }, 5000));
    shootWizard("rule-wizard-discard-question-1280x800.png");
    answer(QStringLiteral("Keep editing"), asked);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alertTitled(question); }, 5000)) << describeShowing();
    ASSERT_FALSE(wizard().expired()) << "kept";
    EXPECT_TRUE((*units.lock()->rows())[1].isSelected);

    // The same by the Cancel button, answered Discard.
    {
        auto shown = wizard().lock();
        QPointer<QPushButton> cancel = shown->cancelButton.data();
        shown.reset();
        ASSERT_TRUE(click(cancel));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return (asked = alertTitled(question)) != nullptr; }, 5000));
    answer(QStringLiteral("Discard"), asked);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wizard().expired(); }, 5000));
    EXPECT_TRUE(rulesScreen());
    EXPECT_TRUE(created().empty());
}

} // namespace
} // namespace fleet::test
