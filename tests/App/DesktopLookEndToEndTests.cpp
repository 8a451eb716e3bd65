// The main screens under a desktop palette of the user's (a dark one, of colours the kit never
// uses): every colour the app draws is the bundle's, none the desktop's. Run at 200 % as well
// (FLEET_SCREEN_SCALE=2 tools/headless.sh …): the screenshots are named by the pixel ratio.
#include "AppEndToEndFixture.hpp"

#include "Commons/Views/ChoiceMenu.hpp"
#include "Units/Views/ItemActionListViewController.hpp"
#include "Units/Views/UnitInfoContainerViewController.hpp"

#include <QImage>

#include <map>
#include <set>

namespace fleet::test {
namespace {

class DesktopLookEndToEndTest : public AppEndToEndTest {
protected:
    void SetUp() override
    {
        saved = QApplication::palette();
        // Colours of no palette of the kit's: any pixel of them is the desktop's showing through.
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            desktop.setColor(group, QPalette::Window, QColor(0x2B, 0x1F, 0x3A));
            desktop.setColor(group, QPalette::Base, QColor(0x1C, 0x2B, 0x1F));
            desktop.setColor(group, QPalette::AlternateBase, QColor(0x1D, 0x2C, 0x20));
            desktop.setColor(group, QPalette::Button, QColor(0x3A, 0x2B, 0x1F));
            desktop.setColor(group, QPalette::Highlight, QColor(0x12, 0x60, 0x8A));
            desktop.setColor(group, QPalette::WindowText, QColor(0xE0, 0xE0, 0xA0));
            desktop.setColor(group, QPalette::Text, QColor(0xE1, 0xE1, 0xA1));
            desktop.setColor(group, QPalette::ButtonText, QColor(0xE2, 0xE2, 0xA2));
        }
        QApplication::setPalette(desktop);
        AppEndToEndTest::SetUp();
    }
    void TearDown() override
    {
        AppEndToEndTest::TearDown();
        QApplication::setPalette(saved);
    }

    // How many pixels of each of the desktop's colours the image has.
    std::map<QRgb, int> desktopPixels(const QImage& shown) const
    {
        std::map<QRgb, int> count;
        const QImage image = shown.convertToFormat(QImage::Format_RGB32);
        std::set<QRgb> colours;
        for (const auto role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button,
                                QPalette::Highlight, QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            colours.insert(desktop.color(QPalette::Active, role).rgb() | 0xFF000000u);
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (colours.count(line[x] | 0xFF000000u))
                    ++count[line[x] | 0xFF000000u];
        }
        return count;
    }
    // Saves what is shown and expects none of the desktop's colours in it (a stray
    // anti-aliased pixel or two may meet one by chance; a widget drawn in one is hundreds).
    void expectKitColoursOnly(const QImage& shown, const std::string& name)
    {
        const auto file =
            screenshotFolder() / (name + "-x" + std::to_string(qRound(shown.devicePixelRatio())) + ".png");
        EXPECT_TRUE(shown.save(QString::fromStdString(file.string())));
        for (const auto& [colour, pixels] : desktopPixels(shown))
            EXPECT_LT(pixels, 20) << name << ": " << pixels << " pixels of the desktop's "
                                  << QColor(colour).name().toStdString();
    }
    QImage shown() const { return window->grab().toImage(); }

    QPalette saved;
    QPalette desktop;
};

TEST_F(DesktopLookEndToEndTest, UnderADarkDesktopPaletteTheListTheMapTheCardAndItsMenuKeepTheKitsColours)
{
    signIn();
    window->resize(1600, 1000);
    QTest::qWait(200);
    expectKitColoursOnly(shown(), "dark-desktop-units-list");

    TileMapView* map = showMapTab();
    ASSERT_TRUE(map) << "no units on the map";
    QTest::qWait(300);
    expectKitColoursOnly(shown(), "dark-desktop-map");

    ASSERT_TRUE(clickUnitOnMap(*map, *firstShownUnit(*map)));
    ASSERT_TRUE(waitForCard());
    settle();
    QTest::qWait(300);
    expectKitColoursOnly(shown(), "dark-desktop-card");

    click(card()->headerView->moreButton);
    const QPointer<QMenu> menu = waitForActionsMenu();
    ASSERT_TRUE(menu);
    QTest::qWait(100);
    expectKitColoursOnly(menu->grab().toImage(), "dark-desktop-card-menu");
    press(Qt::Key_Escape);
}

} // namespace
} // namespace fleet::test
