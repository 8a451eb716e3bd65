// The kit's gallery as a reviewer looks at it: every page in the light and a forced dark
// desktop palette, in English and Russian, at twice the pixel density (so screenshots show
// whether icons and lines are drawn sharp); its accessibility tree; a walk by keys alone.

#include "../Commons/Views/ViewsTestSupport.hpp"

#include "App/Views/KitGallery.hpp"
#include "App/Views/NavigationColumn.hpp"
#include "Commons/Views/ActionSheetViewController.hpp"
#include "Commons/Views/CheckboxView.hpp"
#include "Commons/Views/CustomButton.hpp"
#include "Commons/Views/CustomSegmentedControl.hpp"
#include "Commons/Views/CustomSwitch.hpp"
#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/ImageView.hpp"
#include "Commons/Views/NavigationController.hpp"
#include "Commons/Views/ResultView.hpp"
#include "Commons/Views/StartEndDatePicker.hpp"
#include "Commons/Views/TableView.hpp"
#include "Commons/Views/Theme.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/Screenshot.hpp"

#include "AppTexts.hpp"
#include "WindowInput.hpp"

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QScrollArea>

#include <map>
#include <set>

namespace fleet {
namespace {

// Set before the test program makes its application: every window of these tests has a
// device pixel ratio of 2.
const bool highDensity = [] {
    // Qt reads this variable when the application object is constructed, so setting it inside a
    // test would be too late. The initializer of a namespace-scope constant runs early enough; the
    // value true merely gives the lambda something to initialise. The environment belongs to the
    // whole process, so the scale is not limited to one test.
    qputenv("QT_SCALE_FACTOR", "2");
    return true;
}();

const char* pageName(KitGalleryPage page)
{
    switch (page) {
    case KitGalleryPage::components:
        return "components";
    case KitGalleryPage::cells:
        return "cells";
    case KitGalleryPage::pickers:
        return "pickers";
    case KitGalleryPage::dialogs:
        return "dialogs";
    case KitGalleryPage::window:
        return "window";
    }
    // Reached only by a value outside the enumerators. With no default label in the switch, a
    // compiler can warn when a new page has no name here.
    return "";
}

// The desktop palette for the time of a test.
class GalleryLook {
public:
    // The palette is copied in the initializer list, before the body can change it.
    explicit GalleryLook(bool dark) : saved_(QApplication::palette())
    {
        test::setUpViews();
        if (dark)
            QApplication::setPalette(darkDesktopPalette());
    }
    // Runs on an early return from a failed ASSERT too, so a dark palette does not leak into the
    // next test or the next pass of a loop.
    ~GalleryLook() { QApplication::setPalette(saved_); }
    // A copy would put the palette back a second time, at a moment of its own, so copying is ruled
    // out.
    GalleryLook(const GalleryLook&) = delete;
    GalleryLook& operator=(const GalleryLook&) = delete;

private:
    QPalette saved_;
};

// The icons, the configuration and the texts of a language the gallery draws with, as the
// program hands them over.
struct GalleryResources {
    explicit GalleryResources(const std::string& language = "en") : texts(test::appTexts(language)) {}

    IconFontLoader icons;
    ConfigManager config{ConfigManager::resourceFolder() / "Config" / "config.json"};
    const Localization texts;

    KitGalleryResources get() const { return {icons, config, texts}; }
};

// A page in a window tall enough to show all of it.
struct ShownPage {
    // The order of these members matters. They are constructed as declared, and both the window's
    // theme and the navigation's page are made from the resources, which must therefore come
    // first. Destruction runs the other way, so the resources also outlive the window.
    GalleryResources resources;
    MainWindow window{themeOf(resources.config)};
    std::shared_ptr<NavigationController> navigation;

    explicit ShownPage(KitGalleryPage page, const std::string& language = "en")
        : resources(language),
          navigation(std::make_shared<NavigationController>(makeKitGalleryPage(page, resources.get())))
    {
        window.setRootViewController(navigation);
        // The window is first shown at its default size, so that the content has been laid out
        // before its size hint is read. It then grows to the header plus that hint, but never
        // shrinks below the default height. A page without a widget named galleryContent stays at
        // the default size.
        window.resize(MainWindow::defaultWidth, MainWindow::defaultHeight);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        test::spin(50);
        if (auto* content = window.findChild<QWidget*>(QStringLiteral("galleryContent")))
            window.resize(MainWindow::defaultWidth,
                          std::max(MainWindow::defaultHeight, HeaderView::headerHeight + content->sizeHint().height()));
        test::spin(300); // styles applied on the next turn, spinners turned a little
    }
};

TEST(KitGallery, EveryPageInBothPalettesAndTwoLanguagesIsDrawnSharpOnTheKitsOwnColours)
{
    for (const auto& [language, dark] :
         {std::pair{"en", false}, std::pair{"en", true}, std::pair{"ru", false}, std::pair{"ru", true}}) {
        // Made anew in each pass and destroyed at its end, so every pass starts from the palette
        // the test began with.
        GalleryLook look(dark);
        for (const KitGalleryPage page : kitGalleryPages) {
            SCOPED_TRACE(std::string(pageName(page)) + " " + language + (dark ? " dark" : " light"));
            ShownPage shown(page, language);
            // The size and sharpness checks below rest on this ratio, so the test stops here if it
            // is not 2.
            ASSERT_EQ(shown.window.devicePixelRatio(), 2.0);
            const QImage image = shown.window.grab().toImage();
            // The window's size is in logical pixels and the grabbed image's in device pixels: a
            // window of 800 by 600 would give an image of 1600 by 1200.
            EXPECT_EQ(image.size(), shown.window.size() * 2);
            EXPECT_EQ(test::pixelAt(shown.window, QPoint(200, 2)), themeOf(shown.resources.config).base)
                << "the header band";
            // The page's paper is the kit's white, not the dark desktop's surface.
            const QPoint corner(shown.window.width() - 3, shown.window.height() - 3);
            EXPECT_EQ(test::pixelAt(shown.window, corner), QColor(Qt::white));
            // Every image on the page carries the screen's density: none is a 1x bitmap blown up.
            for (auto* view : shown.window.findChildren<ImageView*>()) {
                // A view with no image has no density to check and is passed over.
                if (!view->image().isNull()) {
                    EXPECT_GE(view->image().devicePixelRatio(), 2.0) << view->objectName().toStdString();
                }
            }
            // The parts are page, palette and language, for example kit-gallery-cells-dark-ru. All
            // three are needed to keep one pass from overwriting the picture of another.
            const QString file = test::screenshotPath(QStringLiteral("kit-gallery-%1-%2-%3")
                                                          .arg(QString::fromLatin1(pageName(page)),
                                                               dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                                               QString::fromLatin1(language)));
            ASSERT_TRUE(saveScreenshot(shown.window, file));
        }
        // The index names its pages in the language.
        const GalleryResources resources(language);
        // The index is the gallery's own root controller rather than one of its pages, so it gets
        // a plain window here instead of a ShownPage.
        MainWindow window(themeOf(resources.config));
        window.setRootViewController(makeKitGallery(resources.get()));
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        test::spin(50);
        auto* header = window.findChild<HeaderView*>();
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->titleLabel->text().toStdString(), resources.texts.text("KIT_GALLERY"));
        // U+0413 is the Cyrillic capital Г. Comparing two booleans checks both directions: the
        // Russian title must begin with it and the English one must not. The comparison above
        // cannot show this, since it would also hold if both languages gave the same text.
        EXPECT_EQ(QString::fromLatin1(language) == QLatin1String("ru"),
                  header->titleLabel->text().startsWith(QChar(0x0413)))
            << header->titleLabel->text().toStdString();
        ASSERT_TRUE(saveScreenshot(
            window, test::screenshotPath(QStringLiteral("kit-gallery-index-%1-%2")
                                             .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                                  QString::fromLatin1(language)))));
    }
}

// Each button of the dialogs page shows its surface over the page, and Escape takes it away.
TEST(KitGallery, EachDialogOfItsPageOpensOverThePageAndEscapeClosesIt)
{
    for (const auto& [language, dark] : {std::pair{"en", false}, std::pair{"ru", true}}) {
        GalleryLook look(dark);
        ShownPage shown(KitGalleryPage::dialogs, language);
        // Qt reports a focus widget only while one of the program's windows is active, and the
        // Escape step below needs one.
        shown.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&shown.window));
        ViewController& page = *shown.navigation->topViewController();
        // These are the labels on the buttons, and they are the same in the Russian pass: the
        // buttons are found by comparing their text with these names.
        for (const char* name : {"Card alert", "Text alert", "Action sheet", "Date overlay", "Time picker"}) {
            SCOPED_TRACE(std::string(name) + " " + language);
            CustomButton* button = nullptr;
            for (auto* candidate : shown.window.findChildren<CustomButton*>())
                if (candidate->text() == QLatin1String(name))
                    button = candidate;
            ASSERT_NE(button, nullptr);
            ASSERT_TRUE(test::click(button));
            // Looked up in every pass but dereferenced only for the date overlay; the other four
            // names are judged by the presented controller.
            auto* overlay = shown.window.findChild<StartEndDatePicker*>();
            const bool isOverlay = QLatin1String(name) == QLatin1String("Date overlay");
            // The date overlay is not a presented view controller, so its state is read from the
            // panel's offset: 0 when it is away, minus the picker's height when it is fully out.
            // The other surfaces count as open once the page presents something.
            ASSERT_TRUE(test::waitFor([&] {
                return isOverlay ? overlay->panelOffset() == -StartEndDatePicker::pickerHeight
                                 : page.presentedViewController() != nullptr;
            }));
            test::spin(400); // the fade-in has ended
            ASSERT_TRUE(saveScreenshot(
                shown.window,
                test::screenshotPath(
                    QStringLiteral("kit-gallery-dialog-%1-%2-%3")
                        .arg(QString::fromLatin1(name).toLower().replace(QLatin1Char(' '), QLatin1Char('-')),
                             dark ? QStringLiteral("dark") : QStringLiteral("light"), QString::fromLatin1(language)))));
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            ASSERT_TRUE(test::press(Qt::Key_Escape));
            ASSERT_TRUE(test::waitFor([&] {
                return isOverlay ? overlay->panelOffset() == 0 : !page.presentedViewController();
            })) << "Escape closes it";
            // The page is the navigation's single controller; the Escape that closed the dialog
            // must not have changed the stack as well.
            EXPECT_EQ(shown.navigation->viewControllers().size(), 1u) << "and only it";
        }
    }
}

// Walks the tree depth first, each parent before its children, and appends to the caller's list.
// Null children are skipped. The root is depth 0 and nodes down to depth 60 are kept, so the
// recursion ends even if the tree loops back on itself. The pointers are not owned here and are
// good only while the widgets behind them live.
void collect(QAccessibleInterface* node, std::vector<QAccessibleInterface*>& into, int depth = 0)
{
    if (!node || depth > 60)
        return;
    into.push_back(node);
    for (int i = 0; i < node->childCount(); ++i)
        collect(node->child(i), into, depth + 1);
}

QString describe(QAccessibleInterface& node)
{
    // An accessible node need not have a QObject behind it; such a node is described with a
    // question mark and its role number.
    QObject* object = node.object();
    return QStringLiteral("%1 (role %2)")
        .arg(object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("?"))
        .arg(static_cast<int>(node.role()));
}

// The roles a user of assistive technology can act on: each needs a name.
bool isControl(QAccessible::Role role)
{
    // Roles outside this list, such as Client, PageTabList and StatusBar, may go without a name in
    // the test below. A widget given a new interactive role needs that role added here, or a
    // missing name will pass unnoticed.
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::ListItem:
    case QAccessible::List:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::ComboBox:
    case QAccessible::Slider:
    case QAccessible::Table:
    case QAccessible::ToolBar:
    case QAccessible::AlertMessage:
    case QAccessible::Animation:
        return true;
    default:
        return false;
    }
}

TEST(KitGallery, TheAccessibilityTreeNamesEveryControlAndGivesTheKitsWidgetsTheirRoles)
{
    GalleryLook look(false);
    // Keys are the exact class names the meta-object reports, namespace included. A subclass with
    // its own Q_OBJECT reports its own name and is not matched by its base class's entry.
    const std::map<std::string, QAccessible::Role> roles = {
        {"fleet::CompactItemCell", QAccessible::ListItem},
        {"fleet::TableView", QAccessible::List},
        {"fleet::CheckboxView", QAccessible::RadioButton},
        {"fleet::SegmentButton", QAccessible::PageTab},
        {"fleet::CustomSegmentedControl", QAccessible::PageTabList},
        {"fleet::CustomSwitch", QAccessible::CheckBox},
        {"fleet::CustomButton", QAccessible::Button},
        {"fleet::ImageButton", QAccessible::Button},
        {"fleet::HeaderView", QAccessible::ToolBar},
        {"fleet::ResultView", QAccessible::AlertMessage},
        {"fleet::ActivityView", QAccessible::Animation},
        {"fleet::SearchTextField", QAccessible::EditableText},
        // The tabs read as today's buttons in a panel named "Tabs", where flows and scripts
        // find them.
        {"fleet::TabBarButton", QAccessible::Button},
        {"fleet::NavigationColumn", QAccessible::Client},
        {"fleet::SwipableTabBar", QAccessible::Client},
        {"fleet::WindowStatusBar", QAccessible::StatusBar},
    };
    // Gathered over all the pages and compared after the loop, because a class has to appear on
    // some page, not on every one.
    std::set<std::string> seen;
    for (const KitGalleryPage page : kitGalleryPages) {
        SCOPED_TRACE(pageName(page));
        ShownPage shown(page);
        std::vector<QAccessibleInterface*> nodes;
        collect(QAccessible::queryAccessibleInterface(&shown.window), nodes);
        // With an empty or nearly empty tree the checks below would pass without having looked at
        // anything.
        ASSERT_GT(nodes.size(), 20u);
        // Failures are collected and reported together, so that one run lists every offending
        // widget of the page.
        QStringList unnamed, wrongRole;
        for (QAccessibleInterface* node : nodes) {
            // Invisible nodes are not checked and do not count as seen either, so a class that is
            // hidden on every page fails the last check of this test.
            if (node->state().invisible)
                continue;
            if (isControl(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << describe(*node);
            // The name check above covers nodes without an object too; the role check needs the
            // object for its class name.
            if (QObject* object = node->object()) {
                const std::string className = object->metaObject()->className();
                if (const auto expected = roles.find(className); expected != roles.end()) {
                    seen.insert(className);
                    if (node->role() != expected->second)
                        wrongRole << describe(*node);
                }
            }
        }
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QStringLiteral("; ")).toStdString();
        EXPECT_TRUE(wrongRole.isEmpty()) << wrongRole.join(QStringLiteral("; ")).toStdString();

        // Whatever the keyboard reaches is more than a bare panel to a screen reader.
        QStringList bare;
        for (QWidget* widget : shown.window.findChildren<QWidget*>()) {
            // The focus policy is a set of bits: StrongFocus contains TabFocus and passes this
            // test, while ClickFocus does not and is skipped.
            if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(&shown.window))
                continue;
            // A field inside a spin box is read out as the spin box it serves.
            if (auto* spinBox = qobject_cast<QAbstractSpinBox*>(widget->parentWidget()))
                widget = spinBox;
            // Having no accessible interface at all counts as bare, just like the general Client
            // role and NoRole.
            QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
            if (!node || node->role() == QAccessible::Client || node->role() == QAccessible::NoRole)
                bare << QString::fromLatin1(widget->metaObject()->className());
        }
        EXPECT_TRUE(bare.isEmpty()) << bare.join(QStringLiteral("; ")).toStdString();
    }
    for (const auto& [className, role] : roles)
        EXPECT_TRUE(seen.count(className)) << className << " is not in the gallery";
}

TEST(KitGallery, AssistiveTechnologiesChooseRowsTicksAndSegmentsByTheirPressAction)
{
    GalleryLook look(false);
    ShownPage components(KitGalleryPage::components);
    auto* table = components.window.findChild<TableView*>();
    ASSERT_NE(table, nullptr);
    // Rows count from zero, so 3 is the fourth row. It starts unselected, which lets the press
    // below show a change.
    TableViewCell* last = table->cellForRow({0, 3});
    ASSERT_NE(last, nullptr);
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(last);
    EXPECT_EQ(row->text(QAccessible::Name), QStringLiteral("Car 41"));
    EXPECT_TRUE(row->state().selectable);
    EXPECT_FALSE(row->state().selected);
    ASSERT_NE(row->actionInterface(), nullptr);
    // The action goes through the accessibility interface with no mouse or key event, and the
    // selection is expected to have changed by the time it returns.
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(table->indexPathsForSelectedRows().count({0, 3}));
    EXPECT_TRUE(row->state().selected);
    QAccessibleInterface* disabled = QAccessible::queryAccessibleInterface(table->cellForRow({0, 2}));
    EXPECT_TRUE(disabled->state().disabled) << "Bus 3 cannot be chosen";

    auto* segments = components.window.findChild<CustomSegmentedControl*>();
    ASSERT_NE(segments, nullptr);
    QAccessibleInterface* first = QAccessible::queryAccessibleInterface(segments->buttons()[0]);
    // The first segment must start unchecked, or the press would prove nothing.
    EXPECT_FALSE(first->state().checked);
    first->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(segments->selectedIndex(), 0);
    EXPECT_TRUE(first->state().checked);

    // A tab of the window's navigation is chosen by its press action, and says it is selected.
    ShownPage window(KitGalleryPage::window);
    auto* navigation = window.window.findChild<NavigationColumn*>();
    ASSERT_NE(navigation, nullptr);
    QAccessibleInterface* tab = QAccessible::queryAccessibleInterface(navigation->buttons()[0]);
    // The tabs have the role of plain buttons, so the choice is told in the description. The
    // comparison is exact: any other wording counts as not selected.
    const auto selected = [](QAccessibleInterface* node) {
        return node->text(QAccessible::Description) == QStringLiteral("selected");
    };
    EXPECT_FALSE(selected(tab));
    // The page starts with its second tab selected, so pressing the first one is a real change.
    EXPECT_TRUE(selected(QAccessible::queryAccessibleInterface(navigation->buttons()[1])));
    tab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // A button's press action clicks it a moment later, as it shows the press.
    EXPECT_TRUE(QTest::qWaitFor([&] { return navigation->selectedIndex() == 0; }, 2000));
    EXPECT_TRUE(selected(tab));

    ShownPage cells(KitGalleryPage::cells);
    const auto choices = cells.window.findChildren<CheckboxView*>();
    // The count is asserted before the list is indexed below.
    ASSERT_EQ(choices.size(), 3);
    QAccessibleInterface* inside = QAccessible::queryAccessibleInterface(choices[0]);
    EXPECT_EQ(inside->text(QAccessible::Name), QStringLiteral("Inside"));
    EXPECT_FALSE(inside->state().checked);
    inside->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(choices[0]->isChecked);
    EXPECT_FALSE(choices[1]->isChecked) << "one choice at a time";
    EXPECT_TRUE(inside->state().checked);
}

// Tab pressed until the control named `name` has the focus; null when it never gets it.
QWidget* tabToNamed(const QString& name, int limit = 30)
{
    // The focus is looked at before Tab is pressed, so a control that already has it is found
    // without moving. With the limit of 30 there are 30 looks with 29 presses between them, which
    // means a control up to 29 Tabs away is found.
    for (int i = 0; i < limit; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (focus && focus->accessibleName() == name)
            return focus;
        // The text is a second way to match, for buttons whose accessible name differs from it or
        // was never set. With no focus widget the cast gives null and the search goes on to the
        // next Tab.
        if (auto* button = qobject_cast<QAbstractButton*>(focus); button && button->text() == name)
            return focus;
        if (!test::press(Qt::Key_Tab))
            return nullptr;
    }
    return nullptr;
}

TEST(KitGallery, AKeyboardAloneOpensAPageItsDialogsAndGoesBack)
{
    GalleryLook look(false);
    const GalleryResources resources;
    MainWindow window(themeOf(resources.config));
    // The cast is not checked at run time: it relies on makeKitGallery returning a
    // NavigationController.
    auto gallery = std::static_pointer_cast<NavigationController>(makeKitGallery(resources.get()));
    window.setRootViewController(gallery);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    test::spin(50);
    // The cast gives null both when nothing has the focus and when something other than a table
    // has it, so one assertion covers both.
    auto* index = qobject_cast<TableView*>(QApplication::focusWidget());
    ASSERT_NE(index, nullptr) << "the index of pages has the focus";
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(test::press(Qt::Key_Down));
    // Return opens the row that the three Down presses reached; the title check below confirms
    // that it is the dialogs page.
    ASSERT_TRUE(test::press(Qt::Key_Return));
    // Both conditions are needed, since the stack can already hold two controllers while the
    // transition is still running.
    ASSERT_TRUE(test::waitFor([&] { return gallery->viewControllers().size() == 2 && !gallery->isTransitioning(); }));
    ASSERT_TRUE(test::waitFor([&] { return QApplication::focusWidget() != nullptr; })) << "the page has the focus";
    EXPECT_EQ(QApplication::activeWindow(), &window) << "and the window is still the active one";
    // This reference is good while the page is on the gallery's stack, so it must not be used
    // after the Back keys at the end.
    ViewController& page = *gallery->topViewController();
    // The index's header may still be in the window beside the page's own, so the last one found
    // is taken as that of the page opened last.
    EXPECT_EQ(window.findChildren<HeaderView*>().back()->titleLabel->text(),
              kitGalleryPageTitle(KitGalleryPage::dialogs, resources.texts));

    // The action sheet: arrows move, Escape closes it without a choice.
    QPointer<QWidget> sheetButton = tabToNamed(QStringLiteral("Action sheet"));
    // The button is held in a QPointer, which turns null if the widget is destroyed, so the later
    // focus comparison never uses a dangling pointer.
    ASSERT_NE(sheetButton, nullptr);
    ASSERT_TRUE(test::press(Qt::Key_Space));
    ASSERT_TRUE(test::waitFor([&] { return page.presentedViewController() != nullptr; }));
    // The sheet is looked up anew at each call instead of being kept in a shared pointer, which
    // would hold it alive after it closes. The result is null when nothing is presented or when it
    // is another kind of controller.
    const auto sheet = [&] {
        return std::dynamic_pointer_cast<ActionSheetViewController>(page.presentedViewController());
    };
    ASSERT_NE(sheet(), nullptr);
    // sheet() is tested before it is used because the wait calls this repeatedly. While nothing
    // has the focus, isAncestorOf is given null and returns false, so the wait goes on.
    ASSERT_TRUE(test::waitFor([&] { return sheet() && sheet()->view()->isAncestorOf(QApplication::focusWidget()); }))
        << "the sheet has the focus";
    ASSERT_TRUE(test::press(Qt::Key_Down));
    ASSERT_TRUE(test::press(Qt::Key_Escape));
    // The sheet has to be gone and the focus back on the page before the next search, because
    // tabToNamed starts from wherever the focus is.
    ASSERT_TRUE(test::waitFor([&] { return !page.presentedViewController(); }));
    // The focus goes back to the button that opened it.
    EXPECT_TRUE(test::waitFor([&] { return QApplication::focusWidget() == sheetButton; }));

    // The date overlay: the panel takes the focus and Escape slides it away.
    QPointer<QWidget> dateButton = tabToNamed(QStringLiteral("Date overlay"));
    ASSERT_NE(dateButton, nullptr);
    ASSERT_TRUE(test::press(Qt::Key_Space));
    auto* overlay = window.findChild<StartEndDatePicker*>();
    ASSERT_NE(overlay, nullptr);
    // The panel must be fully out before Escape is pressed; otherwise the later wait for offset 0
    // could be met by a panel that had never opened.
    ASSERT_TRUE(test::waitFor([&] { return overlay->panelOffset() == -StartEndDatePicker::pickerHeight; }));
    ASSERT_TRUE(test::waitFor([&] { return overlay->isAncestorOf(QApplication::focusWidget()); }));
    ASSERT_TRUE(test::press(Qt::Key_Escape));
    ASSERT_TRUE(test::waitFor([&] { return overlay->panelOffset() == 0; }));

    // The Back keys go back to the index, from the button the focus came back to.
    EXPECT_TRUE(test::waitFor([&] { return QApplication::focusWidget() == dateButton; }));
    // The key press goes to the focused widget, which is why the wait for the button comes first.
    ASSERT_TRUE(test::press(Qt::Key_Left, Qt::AltModifier));
    EXPECT_TRUE(test::waitFor([&] { return gallery->viewControllers().size() == 1 && !gallery->isTransitioning(); }));
}

} // namespace
} // namespace fleet
