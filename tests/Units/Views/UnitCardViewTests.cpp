/*
 * Puts the unit card, the information tab and the draggable panel on screen as real widgets and
 * checks what they show and report. The card tests build a unit, wire the view through
 * configureUnitDetails and push later units through the returned module, waiting for the card to
 * follow. The tab and panel tests have no presenter: the test calls the controller itself, and a
 * recording output keeps what the controller reports back. The clock is a variable of the test, so
 * texts that depend on time come out the same on each run.
 */
#include "Commons/Views/ViewsTestSupport.hpp"

#include "AppTexts.hpp"
#include "Platform/Qt/QtMainQueue.hpp"
#include "Platform/Qt/Screenshot.hpp"
#include "Units/UnitDetails/UnitDetailsPresenter.hpp"
#include "Units/Views/UnitDetailsModuleConfigurator.hpp"
#include "Units/Views/UnitInfoContainerViewController.hpp"
#include "Units/Views/UnitInfoDetailsViewController.hpp"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace fleet {
namespace {

// A fixed time in seconds. The units' times are set relative to it, so an age such as "30 sec"
// does not depend on when the tests run.
constexpr double now = 1'700'000'000;

// The fullest card: position, speed, address, ignition and a running trip. The other tests copy
// this unit and change only what they examine, so a field removed here can hide several parts of
// the card at once.
Unit movingUnit()
{
    Unit unit(7);
    unit.name = "Truck 7";
    unit.position = Position{};
    // With the clock at now, this gives an age of exactly 30 seconds, which the card's summary is
    // expected to read as "30 sec".
    unit.position->time = now - 30;
    unit.position->speed = 64;
    unit.lastAddress = "Main Street 1";
    unit.ignitionState = IgnitionState::on;
    Trip trip;
    trip.unitId = 7;
    // The trip's state decides between the speed ring and the parking mark. The first test later
    // changes only this value to parking, and the ring disappears although the speed is still 64.
    trip.state = TripState::trip;
    // The cast comes first because now is a double while the trip's time is a whole number of
    // seconds. The trip began 3700 seconds ago, which is 1 hour, 1 minute and 40 seconds.
    trip.timeFrom = static_cast<std::int64_t>(now) - 3700;
    trip.formatDistance = "12.3 km";
    unit.trip = trip;
    return unit;
}

// The caller keeps ownership of the time. The pointer is read again at each call of serverTime, so
// the double has to outlive the module that holds these services; both callers declare it before
// the card and the module.
UnitCardServices services(double* serverTime)
{
    UnitCardServices card;
    card.dependencies.mainQueue = std::make_shared<QtMainQueue>();
    card.dependencies.serverTime = [serverTime] { return *serverTime; };
    card.dependencies.currentUser = [] {
        User user(1);
        return std::optional(user);
    };
    card.dependencies.languageCode = [] { return std::string("en"); };
    return card;
}

// The card as a list row shows it: drawn from the presenter, redrawn by a later snapshot, its
// height following whether the unit has data, and every part named for a screen reader.
TEST(UnitCardView, TheCardFollowsItsSnapshotsAndTellsItsHeight)
{
    test::setUpViews();
    const Localization texts = test::appTexts();
    double serverTime = now;
    UnitDetailsView card(texts);
    card.resize(360, UnitDetailsView::heightWithData);
    // The module is declared after the card and so is destroyed before it. Configuring comes
    // first, then updateView draws the unit, and only then are the card's parts compared.
    auto module = configureUnitDetails(card, movingUnit(), {}, services(&serverTime), texts);
    module->updateView();
    module->observeSettings();
    card.show();
    EXPECT_EQ(card.height(), UnitDetailsView::heightWithData);
    EXPECT_EQ(card.nameLabel->text(), "Truck 7");
    EXPECT_FALSE(card.speedRingView->isHidden());
    // The gap depends on the neighbour: 3 beside the speed badge here, and 6 further down once the
    // parked unit has no badge.
    EXPECT_EQ(card.ignitionGap(), 3) << "beside the speed badge";
    EXPECT_FALSE(card.ignitionImageView->isHidden());
    EXPECT_TRUE(card.noInfoLabel->isHidden());
    EXPECT_TRUE(card.expendedUpButton->isHidden()) << "a list row has no step buttons";
    EXPECT_TRUE(card.summary().contains("Truck 7"));
    EXPECT_TRUE(card.summary().contains("30 sec"));
    EXPECT_FALSE(card.expendedUpButton->accessibleName().isEmpty());
    EXPECT_FALSE(card.iconRing->accessibleName().isEmpty());
    EXPECT_EQ(card.iconName(), "") << "no image: the placeholder";
    EXPECT_TRUE(saveScreenshot(card, test::screenshotPath("unit-card-row")));

    // The spy starts after the first drawing, so the single signal expected below belongs to the
    // change from the height with data to the height without.
    QSignalSpy heights(&card, &UnitDetailsView::heightChanged);
    // The same unit with no position and no trip. Its ignition stays on, so a hidden ignition mark
    // below must come from the missing data and not from the ignition's state.
    Unit silent(7);
    silent.name = "Truck 7";
    silent.ignitionState = IgnitionState::on;
    module->update(silent);
    // The new height is awaited, not read at once, because the update need not have reached the
    // card when the call returns. The height also tells that the snapshot was drawn, so the parts
    // can be compared directly after it.
    ASSERT_TRUE(test::waitFor([&] { return card.height() == UnitDetailsView::heightWithoutData; }));
    EXPECT_EQ(heights.count(), 1);
    EXPECT_TRUE(card.ignitionImageView->isHidden()) << "no data: no ignition mark";
    EXPECT_FALSE(card.noInfoLabel->isHidden());
    EXPECT_TRUE(card.speedRingView->isHidden());
    EXPECT_TRUE(card.agoLabel->isHidden());

    Unit parked = movingUnit();
    // This is the only difference from the first unit, so the hidden ring, the parking mark, the
    // wider gap and the missing distance all follow from parking.
    parked.trip.edit().state = TripState::parking;
    module->update(parked);
    ASSERT_TRUE(test::waitFor([&] { return card.height() == UnitDetailsView::heightWithData; }));
    EXPECT_TRUE(card.speedRingView->isHidden());
    EXPECT_FALSE(card.parkingView->isHidden());
    EXPECT_EQ(card.ignitionGap(), 6) << "without the speed badge";
    EXPECT_TRUE(card.distanceInfoView->isHidden());
    EXPECT_TRUE(saveScreenshot(card, test::screenshotPath("unit-card-row-parked")));
}

TEST(UnitCardView, InTheCardScreenTheStepButtonsShowAndReachTheKeyboard)
{
    test::setUpViews();
    const Localization texts = test::appTexts();
    UnitDetailsView card(texts);
    card.resize(360, UnitDetailsView::heightWithData);
    // The flag is set before applyAdjustmentButtons, which brings the buttons into line with it. A
    // card without these two lines keeps them hidden, as the list row above shows.
    card.isShowAdjustmentButtons = true;
    card.applyAdjustmentButtons();
    card.show();
    EXPECT_FALSE(card.expendedUpButton->isHidden());
    EXPECT_FALSE(card.expendedOutButton->isHidden());
    // Focus policies are sets of bits and Qt's StrongFocus includes TabFocus, so the bit is masked
    // out instead of comparing the whole value.
    EXPECT_NE(card.expendedUpButton->focusPolicy() & Qt::TabFocus, 0);
    EXPECT_NE(card.iconRing->focusPolicy() & Qt::TabFocus, 0);
    card.setExpendUpButtonEnabled(false);
    EXPECT_FALSE(card.expendedUpButton->isEnabled());
    EXPECT_FALSE(card.isEnabledExpendUpButton());
}

// Writes each recorded call as a short text, in the order of arrival, so a row press on section 0,
// row 1 becomes "select 0,1". The call and copyNumber methods record nothing, so a test that needs
// them has to extend this class first.
class RecordingInfoOutput final : public UnitInfoDetailsViewOutput {
public:
    std::vector<std::string> calls;
    void viewDidLoad() override { calls.push_back("load"); }
    void viewDidDisappear() override { calls.push_back("disappear"); }
    void didSelectRow(int section, int row) override
    {
        calls.push_back("select " + std::to_string(section) + "," + std::to_string(row));
    }
    void didLongPressRow(int section, int row) override
    {
        calls.push_back("copy " + std::to_string(section) + "," + std::to_string(row));
    }
    void call(const std::string&) override {}
    void copyNumber(const std::string&) override {}
    void didActivateLink(const std::string& url) override { calls.push_back("link " + url); }
};

TEST(UnitInfoTabView, RowsAreNamedAndTheKeyboardChoosesAndCopies)
{
    test::setUpViews();
    test::TestWindow host;
    const Localization texts = test::appTexts();
    auto tab = std::make_shared<UnitInfoDetailsViewController>(texts);
    auto output = std::make_shared<RecordingInfoOutput>();
    tab->output = output;
    tab->view();
    tab->setupInitialState();
    // A titled section starts with a header cell, so Drivers is row 0 and Ann is row 1 of section
    // 0. The second section has no name and no header, which puts Satellites at row 0 of section
    // 1.
    auto drivers = std::make_shared<UnitInfoSectionCellModel>();
    drivers->name = "Drivers";
    drivers->titleKey = "DRIVERS";
    drivers->type = UnitInfoSectionCellType::drivers;
    drivers->isExpanded = true;
    drivers->unitModels = {{0, "Ann", "+44 20 7946 0958", UnitInfoCellModelType::phoneNumber}};
    auto general = std::make_shared<UnitInfoSectionCellModel>();
    general->unitModels = {{0, "Satellites", "9", UnitInfoCellModelType::unknown}};
    tab->update({drivers, general});
    host.present(tab, false);
    ASSERT_TRUE(test::waitFor([&] { return tab->tableView->cellForRow({0, 1}) != nullptr; }));

    auto* header = dynamic_cast<UnitInfoHeaderCell*>(tab->tableView->cellForRow({0, 0}));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->accessibleName(), "Drivers");
    EXPECT_EQ(header->accessibleDescription(), "expanded");
    auto* row = dynamic_cast<UnitInfoDetailsCell*>(tab->tableView->cellForRow({0, 1}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->accessibleName(), "Ann");
    // The link drops the spaces of the number: "+44 20 7946 0958" is dialled as tel:+442079460958.
    EXPECT_TRUE(row->valueDisplayLabel->text().contains("href=\"tel:+442079460958\""))
        << row->valueDisplayLabel->text().toStdString();
    auto* last = dynamic_cast<UnitInfoDetailsCell*>(tab->tableView->cellForRow({1, 0}));
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->separator->isHidden()) << "the last row of the last section has no separator";

    // Key presses act on the table's current row, so focus and row are set first. Return arrives
    // as a selection, and Ctrl+C arrives through didLongPressRow, which the recorder writes as
    // "copy".
    tab->tableView->setFocus();
    tab->tableView->setCurrentRow({0, 1});
    QTest::keyClick(tab->tableView, Qt::Key_Return);
    QTest::keyClick(tab->tableView, Qt::Key_C, Qt::ControlModifier);
    // The list is searched because the tab may have reported other calls, such as its loading,
    // before these.
    EXPECT_NE(std::find(output->calls.begin(), output->calls.end(), "select 0,1"), output->calls.end());
    EXPECT_NE(std::find(output->calls.begin(), output->calls.end(), "copy 0,1"), output->calls.end());
    // The label's signal is emitted directly, which checks the path from label to output without
    // having to hit the link's text with the mouse.
    emit row->valueDisplayLabel->linkActivated("tel:+442079460958");
    EXPECT_EQ(output->calls.back(), "link tel:+442079460958");
    EXPECT_TRUE(saveScreenshot(*tab->view(), test::screenshotPath("unit-info-tab")));
}

// A unit, sensor, custom-field or driver name from the server is text on the card and in its
// information rows; a value that the row links keeps its tags as text too.
TEST(UnitInfoTabView, AHostileNameShowsAsItIsOnTheCardAndInEveryInformationRow)
{
    test::setUpViews();
    const Localization texts = test::appTexts();
    for (const QString& name : test::hostileNames) {
        SCOPED_TRACE(name.toStdString());
        const std::string raw = name.toStdString();

        double serverTime = now;
        UnitDetailsView card(texts);
        card.resize(360, UnitDetailsView::heightWithData);
        Unit unit = movingUnit();
        unit.name = raw;
        unit.lastAddress = raw;
        auto module = configureUnitDetails(card, unit, {}, services(&serverTime), texts);
        module->updateView();
        card.show();
        EXPECT_TRUE(test::showsAsPlainText(card, name));

        test::TestWindow host;
        auto tab = std::make_shared<UnitInfoDetailsViewController>(texts);
        tab->output = std::make_shared<RecordingInfoOutput>();
        tab->view();
        tab->setupInitialState();
        auto fields = std::make_shared<UnitInfoSectionCellModel>();
        fields->name = raw; // a custom-field section is named by the server
        fields->titleKey = "CUSTOM_FIELDS";
        fields->type = UnitInfoSectionCellType::unknown;
        fields->isExpanded = true;
        // The same text is both title and value, so one row covers both labels.
        fields->unitModels = {{0, raw, raw, UnitInfoCellModelType::unknown}};
        auto drivers = std::make_shared<UnitInfoSectionCellModel>();
        drivers->name = "Drivers";
        drivers->titleKey = "DRIVERS";
        drivers->type = UnitInfoSectionCellType::drivers;
        drivers->isExpanded = true;
        // Here the name is the server's text while the value is a phone number, which is the kind
        // of row that carries a link of its own.
        drivers->unitModels = {{0, raw, "+44 20 7946 0958", UnitInfoCellModelType::phoneNumber}};
        auto general = std::make_shared<UnitInfoSectionCellModel>();
        general->unitModels = {{0, "Satellites", "9", UnitInfoCellModelType::unknown}};
        tab->update({fields, general});
        host.present(tab, false);
        ASSERT_TRUE(test::waitFor([&] { return tab->tableView->cellForRow({0, 1}) != nullptr; }));
        EXPECT_TRUE(test::showsAsPlainText(*tab->view(), name));
        // The value label holds markup, so the name has to be in it in escaped form: a name with
        // <b> must appear there as &lt;b&gt;.
        auto* value = dynamic_cast<UnitInfoDetailsCell*>(tab->tableView->cellForRow({0, 1}));
        ASSERT_TRUE(value);
        EXPECT_TRUE(value->valueDisplayLabel->text().contains(name.toHtmlEscaped()))
            << value->valueDisplayLabel->text().toStdString();
        // The drivers take the place of the custom fields in section 0, so the same index path now
        // leads to the driver's row.
        tab->update({drivers, general});
        ASSERT_TRUE(test::waitFor([&] { return tab->tableView->cellForRow({0, 1}) != nullptr; }));
        EXPECT_TRUE(test::showsAsPlainText(*tab->tableView->cellForRow({0, 1}), name));
    }
}

// Keeps the state passed along with the up button and the last bottom padding. The padding starts
// at -1, which differs from the 464 expected later, so a missing report makes the test fail.
class RecordingContainerOutput final : public UnitInfoContainerViewOutput {
public:
    std::vector<DraggableViewState> stored;
    double bottomPadding = -1;
    void viewIsReady() override {}
    void showInfoTab() override {}
    void showHistoryTab() override {}
    void didTapMoreButton() override {}
    void setExpendUpButtonEnabled(bool, DraggableViewState state) override { stored.push_back(state); }
    void setExpendOutButtonEnabled(bool, DraggableViewState) override {}
    void didChangeMapPadding(double, double, double bottom, double) override { bottomPadding = bottom; }
    void back() override {}
    void viewWillClose() override {}
};

// The panel's stops on an 800-point screen and where a released drag goes: half the pointer's
// way, a flick faster than 400 points per second one stop, a slow release to the nearer half.
TEST(UnitCardPanel, DragsAndFlicksEndAtTheStops)
{
    test::setUpViews();
    const Localization texts = test::appTexts();
    auto card = std::make_shared<UnitInfoContainerViewController>(texts);
    auto output = std::make_shared<RecordingContainerOutput>();
    card->output = output;
    // The size is set before the stops are read, because the middle and bottom stops are derived
    // from the view's height.
    card->view()->resize(400, 800);
    card->setInitialState(DraggableViewState::midl, UnitInfoSegment::info);
    card->setupViews();
    card->setUnitDetailsViewState(DraggableViewState::midl, false);
    const double top = card->topYCoordinate();
    const double middle = card->middleYCoordinate();
    const double bottom = card->bottomYCoordinate();
    EXPECT_EQ(top, 20 + 44 + 43);
    // That is 336 points from the top, so the panel covers 464 of the 800, the padding expected
    // below.
    EXPECT_DOUBLE_EQ(middle, 800 * 0.42);
    EXPECT_EQ(bottom, 800 - UnitDetailsView::heightWithData);
    EXPECT_DOUBLE_EQ(card->panelTop(), middle);
    EXPECT_DOUBLE_EQ(output->bottomPadding, 800 - middle) << "the map learns how much of it the panel covers";

    struct Case {
        DraggableViewState from;
        double pointerMove; // points, over 500 ms, then a rest of 200 ms unless flicked
        bool flick;
        DraggableViewState to;
    };
    // From the middle at 336 to the top stop at 107 half way is 114.5 points. A pointer move of
    // 150 shifts the panel 75 and it falls back, while 240 shifts it 120 and it goes on up.
    const Case cases[] = {
        {DraggableViewState::midl, -150, false, DraggableViewState::midl}, // 75 up: less than half way
        {DraggableViewState::midl, -240, false, DraggableViewState::max},  // 120 up: past half way
        {DraggableViewState::midl, 450, false, DraggableViewState::min},   // 225 down: past half way
        {DraggableViewState::midl, 60, true, DraggableViewState::min},     // a fast flick down
        {DraggableViewState::max, 60, true, DraggableViewState::midl},
        {DraggableViewState::min, -60, true, DraggableViewState::midl},
        {DraggableViewState::max, -60, true, DraggableViewState::max}, // already at the top
    };
    for (const Case& c : cases) {
        card->setUnitDetailsViewState(c.from, false);
        const double start = 500;
        std::int64_t t = 1000;
        card->beginDrag(start, t);
        if (c.flick) {
            // A flick makes 60 points in 50 ms, 1200 a second for the pointer and 600 for the
            // panel at half its way, both above the limit of 400.
            card->moveDrag(start + c.pointerMove, t + 50);
            card->endDrag(start + c.pointerMove, t + 60);
        } else {
            // Ten even moves end at t + 500 and the release follows at t + 800. The rest matters:
            // 450 points in 500 ms is 900 a second, which could otherwise count as a flick.
            for (int step = 1; step <= 10; ++step)
                card->moveDrag(start + c.pointerMove * step / 10, t + 50 * step);
            card->endDrag(start + c.pointerMove, t + 800);
        }
        // The state is already decided when endDrag returns, while the panel may still be moving
        // to its stop, so the position is awaited to within one point.
        EXPECT_EQ(card->currentUnitDetailsViewState(), c.to) << static_cast<int>(c.from) << " " << c.pointerMove;
        ASSERT_TRUE(test::waitFor([&] {
            return std::abs(card->panelTop() - (c.to == DraggableViewState::max   ? top
                                                : c.to == DraggableViewState::min ? bottom
                                                                                  : middle)) < 1;
        }));
    }
    EXPECT_EQ(output->stored.back(), DraggableViewState::max) << "every rest position is reported for the next card";
}

// Under a dark desktop palette the card's header band and tab bar keep the bundle's theme
// colour, in the phone's width and as the side panel.
TEST(UnitCardPanel, TheHeaderTakesTheThemeColourNotTheDesktopsHighlight)
{
    test::setUpViews();
    // The palette belongs to the whole application, so it is kept here and put back after the
    // loops.
    const QPalette saved = QApplication::palette();
    const Localization texts = test::appTexts();
    QPalette desktop = darkDesktopPalette();
    desktop.setColor(QPalette::Highlight, QColor(0x12, 0x60, 0x8A));
    // The desktop's palette before the window is made, and switched while it shows.
    for (const bool switched : {false, true})
        for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
            // When switched is false, the desktop's palette is in force before the widgets are
            // made. When it is true, they are made under the saved palette and the change reaches
            // them on screen.
            QApplication::setPalette(switched ? saved : desktop);
            test::TestWindow host(size);
            auto card = std::make_shared<UnitInfoContainerViewController>(texts);
            card->output = std::make_shared<RecordingContainerOutput>();
            card->setInitialState(DraggableViewState::midl, UnitInfoSegment::info);
            // As the presenter does: the views are made when the screen loads, before the window
            // holds it.
            card->view();
            card->setupViews();
            card->setUnitDetailsViewState(DraggableViewState::midl, false);
            host.present(card, false);
            if (switched)
                QApplication::setPalette(desktop);
            // Lets the event loop run, so that palette changes and repaints are done before pixels
            // are read.
            test::spin(30);
            const QColor theme = test::appTheme().base;
            // Were the two colours equal, the pixel checks below could not tell the theme from the
            // desktop's highlight.
            ASSERT_NE(theme, desktop.color(QPalette::Highlight));
            // The points are mapped into the window because pixelAt reads from it. They lie 4
            // points inside the edges, at the middle of the header and near the left end of the
            // tab bar.
            const QPoint header = card->headerView->mapTo(&host.window, QPoint(card->headerView->width() / 2, 4));
            const QPoint tabs = card->segmentedControlContentView->mapTo(&host.window, QPoint(4, 4));
            EXPECT_EQ(test::pixelAt(host.window, header), theme) << size.width() << (switched ? " switched" : "");
            EXPECT_EQ(test::pixelAt(host.window, tabs), theme) << size.width() << (switched ? " switched" : "");
        }
    QApplication::setPalette(saved);
}

} // namespace
} // namespace fleet
