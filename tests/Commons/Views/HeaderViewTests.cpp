/*
 * Exercises a HeaderView on its own, outside any screen, by reading its child widgets and clicking
 * its buttons. The Header fixture shows a header 390 wide with a RecordingDelegate attached, and
 * the tests compare geometry, rendered images and the recorded calls. Tests that change a text
 * call processEvents() before measuring where they depend on a finished layout. The window test
 * stands apart from the fixture because it needs a header that has not been shown.
 */
#include "ViewsTestSupport.hpp"

#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/PaddingLabel.hpp"
#include "Commons/Views/TableViewCell.hpp"
#include "Commons/Views/Theme.hpp"
#include "WindowInput.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fleet {
namespace {

// Overrides just the calendar and back callbacks. The missing save callback matters: a test taps
// that button and expects no entry here.
class RecordingDelegate final : public HeaderViewDelegate {
public:
    // In order of arrival, so comparing the whole list also catches extra or repeated calls.
    std::vector<std::string> calls;
    void didSelectCalendar(HeaderView&) override { calls.push_back("select"); }
    void didDeselectCalendar(HeaderView&) override { calls.push_back("deselect"); }
    void didPressBackButton(HeaderView&) override { calls.push_back("back"); }
};

class Header : public ::testing::Test {
protected:
    // Declared ahead of the header, whose constructor takes it; members are initialised in the
    // order of declaration.
    const Localization texts = test::appTexts();
    void SetUp() override
    {
        test::setUpViews();
        // The expected positions in the tests derive from this width, such as 195 for the middle.
        header.resize(390, HeaderView::headerHeight);
        header.show();
        // The fixture's shared pointer is what keeps the delegate alive; a test below resets it
        // and expects the header to notice.
        header.delegate = delegate;
    }
    HeaderView header{texts};
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(Header, AFreshHeaderShowsTheBackArrowAndAnEmptyTitleOnly)
{
    EXPECT_EQ(header.height(), 44);
    EXPECT_EQ(header.layer().backgroundColor, baseColor(header));
    EXPECT_TRUE(header.backButton->isVisible());
    EXPECT_EQ(header.backButton->geometry(), QRect(0, 0, 36, 44));
    EXPECT_FALSE(header.backButton->image().isNull());
    for (QAbstractButton* hidden : std::initializer_list<QAbstractButton*>{
             header.moreButton, header.shareButton, header.calendarButton, header.notificationSettingsButton,
             header.camerasSettingsButton, header.addNotificationButton, header.saveButton, header.editButton,
             header.trashButton, header.crossButton, header.cameraVisibilityButton, header.checklistButton})
        EXPECT_FALSE(hidden->isVisible());
    EXPECT_TRUE(header.titleLabel->text().isEmpty());
    EXPECT_EQ(header.countLabel->parent(), nullptr) << "the badge is not in the view hierarchy";
    EXPECT_EQ(header.titleLabel->font().pixelSize(), 17);
    EXPECT_EQ(header.titleLabel->palette().color(QPalette::WindowText), activeColor(header));
}

// The video screens' buttons show images of their own: a camera, a checked list and a gear,
// none of them the save button's tick, each drawn for the screen's density.
TEST_F(Header, TheCameraChecklistAndSettingsButtonsShowTheirOwnImages)
{
    // One common format makes the images comparable, and ARGB32 is not premultiplied, so the
    // colour of a pixel can be read directly.
    const auto pixels = [](const QPixmap& image) { return image.toImage().convertToFormat(QImage::Format_ARGB32); };
    const std::pair<QAbstractButton*, const char*> buttons[] = {{header.cameraVisibilityButton, "videocam"},
                                                                {header.checklistButton, "checklist"},
                                                                {header.camerasSettingsButton, "settings"}};
    // Starts with the save button's tick and grows with each round, so the third image is compared
    // with three others.
    std::vector<QImage> seen{pixels(header.saveButton->image())};
    for (auto [button, name] : buttons) {
        SCOPED_TRACE(name);
        // An unchecked cast: a button added to the list above must really be an ImageButton.
        const QPixmap& image = static_cast<ImageButton*>(button)->image();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.devicePixelRatio(), header.devicePixelRatioF());
        // Measured in logical units: at a pixel ratio of 2 the pixmap is 40 by 40 pixels and still
        // reports 20 by 20.
        EXPECT_EQ(image.deviceIndependentSize(), QSizeF(20, 20));
        const QImage drawn = pixels(image);
        for (const QImage& other : seen)
            EXPECT_NE(drawn, other) << "an image of its own";
        seen.push_back(drawn);
        // Counts the rows with at least one pixel more than half opaque. At a ratio of 1 there are
        // 20 rows and 20 / 3 gives 6, so at least 7 must be inked.
        int inkedRows = 0;
        int otherColour = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            bool inked = false;
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb pixel = drawn.pixel(x, y);
                inked = inked || qAlpha(pixel) > 128;
                // Limited to fully opaque pixels, because rounding can shift the colour of the
                // blended ones along the edges. The mask drops the alpha byte from both sides.
                if (qAlpha(pixel) == 255 && (pixel & 0xFFFFFF) != (activeColor(header).rgb() & 0xFFFFFF))
                    ++otherColour;
            }
            inkedRows += inked ? 1 : 0;
        }
        EXPECT_GT(inkedRows, drawn.height() / 3) << "a figure, not a dot";
        EXPECT_EQ(otherColour, 0) << "in the active colour";
    }
}

// Every screen makes a header: making one must not flash a window of its own (which would
// take the activation, and so the keyboard, from the app's window).
TEST(HeaderWindows, MakingAHeaderOpensNoWindowOfItsOwn)
{
    const Localization texts = test::appTexts();
    test::setUpViews();
    const auto visibleWindows = [] {
        int count = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            count += top->isVisible() ? 1 : 0;
        return count;
    };
    // Compared with the count beforehand rather than with zero, as other windows may be open in
    // the same process.
    const int before = visibleWindows();
    HeaderView made(texts);
    EXPECT_EQ(visibleWindows(), before);
    // The header itself is never shown, so isVisible() would be false for every child; isHidden()
    // tells which ones were hidden explicitly.
    EXPECT_FALSE(made.backButton->isHidden()) << "its back button shows with it";
    EXPECT_TRUE(made.saveButton->isHidden());
}

TEST_F(Header, TheTitleStaysBetweenTheBackAndTheMoreButtonsEvenWhenTheyAreHidden)
{
    header.backButton->hide();
    // Far wider than the header, so the title has to run into its limits.
    header.titleLabel->setText(QString(200, QChar('W')));
    QApplication::processEvents();
    const QRect title = header.titleStackView->geometry();
    EXPECT_GE(title.left(), 36 + 8);
    // Uses left + width because QRect::right() is one less. The limit is 390 - 58 = 332, and being
    // centred on 195 keeps the left edge near 58 as well.
    EXPECT_LE(title.left() + title.width(), 390 - (50 + 8));
    EXPECT_NEAR(title.center().x(), 195, 1);
    EXPECT_TRUE(header.titleLabel->shownText().contains(QChar(0x2026))) << "a long title is shortened in the middle";
    EXPECT_TRUE(header.titleLabel->shownText().startsWith('W'));
    EXPECT_TRUE(header.titleLabel->shownText().endsWith('W'));

    header.titleLabel->setText(QStringLiteral("Units"));
    QApplication::processEvents();
    // A short title takes just the width it needs, which keeps it centred instead of stretched.
    EXPECT_EQ(header.titleStackView->width(), header.titleLabel->sizeHint().width());
    EXPECT_NEAR(header.titleStackView->geometry().center().x(), 195, 1);
}

TEST_F(Header, TheCalendarToggleStartsSelectedSoTheFirstTapDeselects)
{
    header.calendarButton->show();
    // Taken before the first tap, to check that two taps lead back to the same picture. Compared
    // as QImage since QPixmap has no equality operator.
    const QImage on = header.calendarButton->image().toImage();
    ASSERT_TRUE(test::click(header.calendarButton));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"deselect"}));
    EXPECT_EQ(header.calendarButton->image().toImage(),
              HeaderView::glyph(IconFontCode::calendarOffIcon, activeColor(header)).toImage());
    ASSERT_TRUE(test::click(header.calendarButton));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"deselect", "select"}));
    EXPECT_EQ(header.calendarButton->image().toImage(), on);
}

TEST_F(Header, TapsReachOnlyTheRequirementsTheScreenImplements)
{
    header.saveButton->show();
    header.shareButton->show();
    ASSERT_TRUE(test::click(header.saveButton));
    ASSERT_TRUE(test::click(header.backButton));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"back"}));

    // Drops the last owner of the delegate, so the next tap finds none; the test passes if the
    // click is handled without a crash.
    delegate.reset();
    ASSERT_TRUE(test::click(header.backButton)); // the delegate is gone: nothing happens
}

TEST_F(Header, TheCountBadgeFollowsTheTitleOnlyWhileItHasText)
{
    header.titleLabel->setText(QStringLiteral("Geofences"));
    header.setCountText(QStringLiteral("12"));
    EXPECT_EQ(header.countLabel->parentWidget(), header.titleStackView);
    EXPECT_EQ(header.countLabel->height(), 16);
    EXPECT_EQ(header.countLabel->x(), header.titleLabel->width() + 4);
    // The title and the badge are centred as a pair, so the title alone moves left when a count
    // appears.
    EXPECT_NEAR(header.titleStackView->geometry().center().x(), 195, 1);

    // An empty text takes the badge out of the hierarchy instead of leaving a blank one beside the
    // title; the next count puts it back.
    header.setCountText(QString());
    EXPECT_EQ(header.countLabel->parent(), nullptr);
    header.setCountText(QStringLiteral("3"));
    EXPECT_EQ(header.countLabel->parentWidget(), header.titleStackView);
}

TEST_F(Header, TheBottomSeparatorIsOneDevicePixelAndAddedOnce)
{
    header.addBottomSeparator();
    header.addBottomSeparator();
    const auto lines = header.findChildren<SeparatorLine*>();
    ASSERT_EQ(lines.size(), 1);
    // At a pixel ratio of 2 this is 0.5 logical pixels.
    EXPECT_DOUBLE_EQ(lines.front()->thickness(), 1.0 / header.devicePixelRatioF());
    // QRect::bottom() is inclusive, so the last row of a header 44 high is 43.
    EXPECT_EQ(lines.front()->geometry().bottom(), header.height() - 1);
}

} // namespace
} // namespace fleet
