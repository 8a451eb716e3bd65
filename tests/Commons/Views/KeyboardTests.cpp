#include "ViewsTestSupport.hpp"

#include "Commons/Views/AlertViewController.hpp"
#include "Commons/Views/CheckboxTableViewCell.hpp"
#include "Commons/Views/CustomSwitch.hpp"
#include "Commons/Views/FromToTableViewCell.hpp"
#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/ScreenLayout.hpp"
#include "Commons/Views/ScreenScaffolding.hpp"
#include "Commons/Views/StartEndDatePicker.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QVBoxLayout>

namespace fleet {
namespace {

// A screen of a field, a from/to cell, a checkbox list and a switch under a header.
class FormScreen final : public ViewController,
                         public HeaderViewProtocol<FormScreen>,
                         public SafeAreaLayoutGuideViewProtocol<FormScreen> {
public:
    const Localization texts = test::appTexts();
    QLineEdit* before = nullptr;
    FromToTableViewCell* fromTo = nullptr;
    CheckboxTableViewCell* choices = nullptr;
    CustomSwitch* toggle = nullptr;

protected:
    void viewDidLoad() override
    {
        setupHeaderView(texts);
        setupSafeAreaLayoutGuideView();
        setupHeaderViewConstraints();
        setupSafeAreaLayoutGuideViewConstraints();
        headerView->titleLabel->setText(QStringLiteral("Notification"));
        headerView->saveButton->show();
        auto* content = new QWidget(view());
        auto* column = new QVBoxLayout(content);
        before = new QLineEdit;
        before->setAccessibleName(QStringLiteral("Name"));
        column->addWidget(before);
        fromTo = new FromToTableViewCell(texts, QStringLiteral("range"));
        fromTo->setFixedHeight(150);
        fromTo->setup(QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("km/h"), QStringLiteral("SPEED"),
                      std::nullopt);
        column->addWidget(fromTo);
        choices = new CheckboxTableViewCell(QStringLiteral("choice"));
        choices->setFixedHeight(CheckboxTableViewCell::heightForValues(2));
        choices->setup(QStringLiteral("CONTROL"), {"Inside", "Outside"});
        column->addWidget(choices);
        toggle = new CustomSwitch(texts);
        column->addWidget(toggle);
        column->addStretch();
        ScreenLayout::Placement below;
        below.below = headerView.data();
        ScreenLayout::of(*view()).place(content, below);
    }
};

struct FormFixture {
    test::TestWindow host;
    std::shared_ptr<FormScreen> screen = std::make_shared<FormScreen>();
    FormFixture()
    {
        host.window.setRootViewController(screen);
        host.root = screen;
        host.window.activateWindow();
        (void)QTest::qWaitForWindowActive(&host.window);
        test::spin(50);
    }
};

TEST(Keyboard, TabReachesTheFromAndToValuesAndShiftTabGoesBack)
{
    FormFixture f;
    FromToTableViewCell& cell = *f.screen->fromTo;
    f.screen->before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f.screen->before, Qt::Key_Tab);
    ASSERT_TRUE(test::waitFor([&] { return cell.fromTextField->hasFocus(); })) << "Tab opens the from value";
    QTest::keyClicks(cell.fromTextField, QStringLiteral("10"));
    QTest::keyClick(cell.fromTextField, Qt::Key_Tab);
    ASSERT_TRUE(test::waitFor([&] { return cell.toTextField->hasFocus(); }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    EXPECT_EQ(cell.fromPlaceholderLabel->text(), QStringLiteral("10 km/h")) << "the from value is shown as left";
    QTest::keyClicks(cell.toTextField, QStringLiteral("90"));
    QTest::keyClick(cell.toTextField, Qt::Key_Backtab);
    ASSERT_TRUE(test::waitFor([&] { return cell.fromTextField->hasFocus(); })) << "Shift+Tab goes back to from";
    QTest::keyClick(cell.fromTextField, Qt::Key_Backtab);
    EXPECT_TRUE(test::waitFor([&] { return f.screen->before->hasFocus(); })) << "and on before the cell";
    EXPECT_EQ(cell.fromTextField->accessibleName(), QStringLiteral("SPEED, From (km/h)"));
}

TEST(Keyboard, SpaceTicksAChoiceAndTurnsASwitchWithItsColour)
{
    FormFixture f;
    CheckboxView& outside = *(*f.screen->choices->checkboxViews)[1];
    outside.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&outside, Qt::Key_Space);
    EXPECT_TRUE(outside.isChecked);
    EXPECT_EQ(outside.accessibleName(), QStringLiteral("Outside"));

    CustomSwitch& toggle = *f.screen->toggle;
    toggle.setOn(false);
    toggle.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&toggle, Qt::Key_Space);
    EXPECT_TRUE(toggle.isOn());
    EXPECT_EQ(toggle.onTintColor(), baseColor(toggle)) << "a switch the user turned on looks on";
}

TEST(Keyboard, EscapeClosesTheCardAlertAndTheDateOverlay)
{
    const Localization texts = test::appTexts();
    test::TestWindow host;
    auto alert = std::make_shared<AlertViewController>(QStringLiteral("New message"), QStringLiteral("Truck 7 left"),
                                                       QStringLiteral("Message text"));
    alert->setButton(QStringLiteral("Close"));
    host.present(alert, false);
    ASSERT_TRUE(alert->view()->isAncestorOf(QApplication::focusWidget())) << "the alert takes the focus";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(test::waitFor([&] { return !host.root->presentedViewController(); }));

    auto* overlay = new StartEndDatePicker(texts, host.root->view());
    fillParent(overlay);
    overlay->show();
    overlay->showPicker(false);
    QCalendarWidget* calendar = overlay->datePicker()->datePicker->calendar();
    ASSERT_TRUE(test::waitFor([&] {
        return calendar->isAncestorOf(QApplication::focusWidget()) || calendar->hasFocus();
    })) << "the shown panel has the focus";
    const QDate before = calendar->selectedDate();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(calendar->selectedDate(), before.addDays(-1)) << "arrows pick the day";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(test::waitFor([&] { return overlay->panelOffset() == 0; })) << "Escape slides the panel away";
}

// Every control a keyboard user can reach has a name for assistive technologies.
TEST(Keyboard, EveryReachableControlHasAnAccessibleName)
{
    FormFixture f;
    for (auto* button : f.screen->headerView->findChildren<QAbstractButton*>())
        button->show(); // the icon-only buttons too
    std::vector<QString> unnamed;
    for (QWidget* widget : f.host.window.findChildren<QWidget*>()) {
        if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(&f.host.window))
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr);
        if (accessible->text(QAccessible::Name).trimmed().isEmpty())
            unnamed.push_back(QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') +
                              widget->objectName());
    }
    EXPECT_TRUE(unnamed.empty())
        << QStringList(unnamed.begin(), unnamed.end()).join(QStringLiteral("; ")).toStdString();
}

} // namespace
} // namespace fleet
