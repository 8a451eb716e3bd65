#include "ViewsTestSupport.hpp"

#include "Commons/Views/CompactItemCell.hpp"
#include "Commons/Views/CustomButton.hpp"
#include "Commons/Views/CustomSegmentedControl.hpp"
#include "Commons/Views/DatePickerView.hpp"
#include "Commons/Views/FromToTableViewCell.hpp"
#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/ImageView.hpp"
#include "Commons/Views/MainWindow.hpp"
#include "Commons/Views/ScreenLayout.hpp"
#include "Commons/Views/TextViewAlertController.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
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

// Two themes unlike each other and unlike any system palette's highlight.
const Theme greenTheme{QColor(0x12, 0x80, 0x40), QColor(0xFF, 0xE0, 0x80)};
const Theme plumTheme{QColor(0x80, 0x20, 0x60), QColor(0x20, 0xF0, 0xF0)};

TEST(KitPalette, EveryRoleOfEveryGroupIsTheKitsOwn)
{
    test::setUpViews();
    const QPalette palette = kitPalette(greenTheme);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (int role = 0; role < QPalette::NColorRoles; ++role)
            if (role != QPalette::NoRole) {
                EXPECT_TRUE(palette.isBrushSet(group, static_cast<QPalette::ColorRole>(role)))
                    << "group " << group << " role " << role;
            }
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Text), namedQColor("dark_gray_5"));
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Highlight), greenTheme.base);
    EXPECT_EQ(baseColor(palette), greenTheme.base);
    EXPECT_EQ(activeColor(palette), greenTheme.active);
    EXPECT_NE(palette.color(QPalette::Disabled, QPalette::Text), palette.color(QPalette::Active, QPalette::Text))
        << "a disabled text looks disabled";

    // A widget's own roles stay; the kit fills the rest but leaves the theme to the window.
    QWidget widget;
    QPalette own = widget.palette();
    own.setColor(QPalette::WindowText, Qt::red);
    widget.setPalette(own);
    applyKitPalette(widget);
    EXPECT_EQ(widget.palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(widget.palette().color(QPalette::Text), namedQColor("dark_gray_5"));
    EXPECT_FALSE(widget.palette().isBrushSet(QPalette::Active, QPalette::Highlight));
    EXPECT_FALSE(widget.palette().isBrushSet(QPalette::Active, QPalette::HighlightedText));
}

// A screen whose parts take the theme in each of the ways the kit has: a layer and icons
// made again (the header), a look kept per segment, a colour read as it paints (the button)
// and a row of a table.
class ThemedScreen final : public ViewController {
public:
    const Localization texts = test::appTexts();
    HeaderView* header = nullptr;
    CustomSegmentedControl* segments = nullptr;
    CustomButton* button = nullptr;
    CompactItemCell* item = nullptr;

protected:
    void viewDidLoad() override
    {
        auto* content = new QWidget(view());
        auto* column = new QVBoxLayout(content);
        header = new HeaderView(texts);
        header->titleLabel->setText(QStringLiteral("Units"));
        column->addWidget(header);
        segments = new CustomSegmentedControl;
        segments->setFixedHeight(32);
        segments->setButtonTitles({QStringLiteral("Units"), QStringLiteral("Groups")});
        segments->selectSegment(1);
        column->addWidget(segments);
        button = new CustomButton;
        button->setText(QStringLiteral("Save"));
        button->setEnabled(true);
        button->setFixedHeight(44);
        column->addWidget(button);
        item = new CompactItemCell(QStringLiteral("item"));
        item->setFixedHeight(56);
        item->setSelected(true, false);
        column->addWidget(item);
        column->addStretch();
        fillParent(content);
    }
};

// The desktop's dark palette is what a screen starts with while it is in no window; the
// theme it shows is the one of the window it is placed in, and it changes with the window.
TEST_F(DarkDesktop, AScreenShowsTheThemeOfTheWindowItIsIn)
{
    auto screen = std::make_shared<ThemedScreen>();
    screen->view();
    std::vector<std::unique_ptr<MainWindow>> windows;
    for (const Theme& theme : {greenTheme, plumTheme}) {
        SCOPED_TRACE(theme.base.name().toStdString());
        if (!windows.empty())
            windows.back()->setRootViewController(nullptr);
        windows.push_back(std::make_unique<MainWindow>(theme));
        MainWindow& window = *windows.back();
        window.setRootViewController(screen);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        test::spin(50);

        EXPECT_EQ(screen->header->layer().backgroundColor, theme.base);
        EXPECT_EQ(screen->header->titleLabel->palette().color(QPalette::WindowText), theme.active);
        EXPECT_EQ(screen->header->backButton->image().toImage(),
                  HeaderView::glyph(IconFontCode::arrowLeft, theme.active).toImage());
        EXPECT_EQ(screen->segments->buttons()[1]->layer.backgroundColor, theme.base);
        EXPECT_EQ(screen->segments->buttons()[0]->layer.backgroundColor, Qt::transparent);
        EXPECT_EQ(screen->button->backgroundColor(), theme.base);
        EXPECT_EQ(screen->item->selectionMark->layer().backgroundColor, theme.base);
        // As drawn: the header band and the button in the theme's base colour.
        EXPECT_EQ(test::pixelAt(*screen->header, QPoint(200, 2)), theme.base);
        EXPECT_EQ(test::pixelAt(*screen->button, QPoint(4, 4)), theme.base);
    }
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
