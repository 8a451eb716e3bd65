#include "ViewsTestSupport.hpp"

#include "Commons/Views/CompactItemCell.hpp"
#include "Commons/Views/DatePickerView.hpp"
#include "Commons/Views/FromToTableViewCell.hpp"
#include "Commons/Views/ScreenLayout.hpp"
#include "Commons/Views/TextViewAlertController.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Platform/Qt/Screenshot.hpp"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace fleet {
namespace {

// The desktop switched to its dark theme for the time of a test.
class DarkDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::setUpViews();
        saved_ = QApplication::palette();
        QApplication::setPalette(darkDesktopPalette());
    }
    void TearDown() override { QApplication::setPalette(saved_); }

private:
    QPalette saved_;
};

// Dark ink and light paper as drawn: text that is readable on its background has both. Text
// in the system's light colour on the kit's white, or the kit's dark text on the system's dark
// surface, leaves one of them out.
struct Ink {
    int dark = 0;
    int light = 0;
};

Ink inkOf(QWidget& widget)
{
    const QImage image = widget.grab().toImage();
    Ink ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int lightness = image.pixelColor(x, y).lightness();
            if (lightness < 150)
                ++ink.dark;
            else if (lightness > 220)
                ++ink.light;
        }
    return ink;
}

void expectReadable(QWidget& widget, const char* what)
{
    const Ink ink = inkOf(widget);
    EXPECT_GT(ink.dark, 15) << what << ": no dark text drawn";
    EXPECT_GT(ink.light, ink.dark) << what << ": no light background under the text";
}

TEST(KitPalette, EveryRoleOfEveryGroupIsTheKitsOwn)
{
    test::setUpViews();
    const QPalette palette = kitPalette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (int role = 0; role < QPalette::NColorRoles; ++role)
            if (role != QPalette::NoRole) {
                EXPECT_TRUE(palette.isBrushSet(group, static_cast<QPalette::ColorRole>(role)))
                    << "group " << group << " role " << role;
            }
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Text), namedQColor("dark_gray_5"));
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Highlight), baseColor());
    EXPECT_NE(palette.color(QPalette::Disabled, QPalette::Text), palette.color(QPalette::Active, QPalette::Text))
        << "a disabled text looks disabled";

    // A widget's own roles stay; the kit fills the rest.
    QWidget widget;
    QPalette own = widget.palette();
    own.setColor(QPalette::WindowText, Qt::red);
    widget.setPalette(own);
    applyKitPalette(widget);
    EXPECT_EQ(widget.palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(widget.palette().color(QPalette::Text), namedQColor("dark_gray_5"));
}

// The surfaces that turned unreadable under a dark desktop theme, on one screen.
class PaletteScreen final : public ViewController {
public:
    const Localization texts = test::appTexts();
    DatePickerView* panel = nullptr;
    CompactItemCell* item = nullptr;
    FromToTableViewCell* fromTo = nullptr;

protected:
    void viewDidLoad() override
    {
        auto* content = new QWidget(view());
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        panel = new DatePickerView(texts);
        panel->setFixedHeight(260);
        panel->titleLabel->setText(QStringLiteral("Start"));
        panel->setDate(QDateTime(QDate(2024, 1, 5), QTime(10, 0), QTimeZone::utc()));
        panel->state = DatePickerViewState::startDate;
        panel->updatePickerMode();
        column->addWidget(panel);
        item = new CompactItemCell(QStringLiteral("item"));
        item->setFixedHeight(56);
        item->titleLabel->setText(QStringLiteral("Truck 7"));
        column->addWidget(item);
        fromTo = new FromToTableViewCell(texts, QStringLiteral("range"));
        fromTo->setFixedHeight(150);
        fromTo->setup(QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("km/h"), QStringLiteral("SPEED"),
                      std::nullopt);
        fromTo->setPlaceholders(QStringLiteral("10"), QStringLiteral("90"));
        column->addWidget(fromTo);
        column->addStretch();
        fillParent(content);
    }
};

TEST_F(DarkDesktop, TheKitStaysReadableUnderADarkSystemPalette)
{
    test::TestWindow host;
    auto screen = std::make_shared<PaletteScreen>();
    host.window.setRootViewController(screen);
    host.root = screen;
    test::spin(100);

    // The weekday numbers of the date panel: the calendar colours its days by the Text role.
    QCalendarWidget* calendar = screen->panel->datePicker->calendar();
    auto* days = calendar->findChild<QTableView*>();
    ASSERT_NE(days, nullptr);
    EXPECT_EQ(days->palette().color(QPalette::Text), namedQColor("dark_gray_5"));
    EXPECT_EQ(days->palette().color(QPalette::Base), QColor(Qt::white));
    const QModelIndex monday = days->model()->index(3, 1);
    EXPECT_EQ(monday.data(Qt::ForegroundRole).value<QBrush>().color(), namedQColor("dark_gray_5"));
    expectReadable(*days, "the date panel's days");

    // A compact item's title and the cell behind it.
    EXPECT_EQ(screen->item->titleLabel->palette().color(QPalette::WindowText), namedQColor("dark_gray_5"));
    EXPECT_EQ(screen->item->palette().color(QPalette::Window), QColor(Qt::white));
    expectReadable(*screen->item->titleLabel, "a compact item's title");

    // A from/to value as the user types it.
    screen->fromTo->fromContentViewPressed();
    QLineEdit* field = screen->fromTo->fromTextField;
    ASSERT_TRUE(test::waitFor([field] { return field->hasFocus(); }));
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("42"));
    EXPECT_EQ(field->palette().color(QPalette::Text), namedQColor("dark_gray_5"));
    EXPECT_EQ(field->palette().color(QPalette::Base), QColor(Qt::white));
    expectReadable(*field, "the from field");
    expectReadable(*screen->fromTo->toPlaceholderLabel, "the to value");
    ASSERT_TRUE(saveScreenshot(host.window, test::screenshotPath(QStringLiteral("views-dark-desktop"))));

    // The typed text of the text-view alert.
    auto alert = std::make_shared<TextViewAlertController>(QStringLiteral("Tell us more"), QStringLiteral("Send"),
                                                           QStringLiteral("Cancel"), nullptr);
    host.present(alert, false);
    QPlainTextEdit* text = alert->textView();
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral("Map is slow"));
    EXPECT_EQ(text->palette().color(QPalette::Text), namedQColor("dark_gray_5"));
    expectReadable(*text->viewport(), "the alert's typed text");
    expectReadable(*alert->alertController->alertView(), "the alert's card");
    ASSERT_TRUE(saveScreenshot(host.window, test::screenshotPath(QStringLiteral("views-dark-desktop-alert"))));
}

} // namespace
} // namespace fleet
