/*
 * Renders the view components with fixed sample data in a real window and saves each page as a
 * picture for a person to judge. GalleryScreen is a whole screen that feeds its own table and
 * stacks the other components beneath it, while buildCells and buildPickersAndPanels fill a bare
 * page handed to them by GalleryPage. The tests give the window its root controller, let the event
 * loop run so layout and animations settle, and then take the screenshot. The automatic checks are
 * few: the file was written, plus a row count, one pixel and a read-back in the first test. A
 * component that is drawn wrongly can therefore still pass.
 */
#include "GalleryPage.hpp"
#include "ViewsTestSupport.hpp"

#include "Platform/Localization.hpp"
#include "Commons/Views/ActionSheetTableViewCell.hpp"
#include "Commons/Views/AlertViewController.hpp"
#include "Commons/Views/CheckboxTableViewCell.hpp"
#include "Commons/Views/CollectionView.hpp"
#include "Commons/Views/CustomDatePicker.hpp"
#include "Commons/Views/DatePeriodSelectionView.hpp"
#include "Commons/Views/DatePickerView.hpp"
#include "Commons/Views/DateTableViewCell.hpp"
#include "Commons/Views/DraggableView.hpp"
#include "Commons/Views/FloatingView.hpp"
#include "Commons/Views/FromToTableViewCell.hpp"
#include "Commons/Views/ItemsListTableViewCell.hpp"
#include "Commons/Views/NameValueTableViewCell.hpp"
#include "Commons/Views/PopUpWithButton.hpp"
#include "Commons/Views/RightDetailTableViewCell.hpp"
#include "Commons/Views/ActivityIndicatorView.hpp"
#include "Commons/Views/ActivityView.hpp"
#include "Commons/Views/CompactItemCell.hpp"
#include "Commons/Views/CustomButton.hpp"
#include "Commons/Views/CustomSegmentedControl.hpp"
#include "Commons/Views/CustomSwitch.hpp"
#include "Commons/Views/GradientView.hpp"
#include "Commons/Views/ImageDrawing.hpp"
#include "Commons/Views/ImageView.hpp"
#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/NavigationController.hpp"
#include "Commons/Views/OutlinedLabel.hpp"
#include "Commons/Views/PaddingLabel.hpp"
#include "Commons/Views/RefreshControlView.hpp"
#include "Commons/Views/ResultView.hpp"
#include "Commons/Views/ScreenLayout.hpp"
#include "Commons/Views/ScreenScaffolding.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Commons/Views/MainWindow.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Platform/Qt/Screenshot.hpp"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace fleet {
namespace {

// Every component of the screen frame on one screen, for a reviewer to look at.
class GalleryScreen final : public ViewController,
                            public TableViewProtocol,
                            public SafeAreaLayoutGuideViewProtocol,
                            public HeaderViewProtocol,
                            public SearchBarViewProtocol,
                            public HeaderViewDelegate,
                            public TableViewDataSource,
                            public TableViewDelegate {
public:
    // The count has to agree with the names array in cellForRow, which is indexed without a bounds
    // check, with the table height in viewDidLoad and with the visible rows the test expects.
    int numberOfRows(TableView&, int) override { return 4; }
    qreal heightForRow(TableView&, IndexPath) override { return 56; }
    // Gives each row a different mix of states: row 0 is selected and enabled, row 1 selected and
    // disabled, row 2 disabled, row 3 neither. The captions spell out the expected look, so change
    // them along with the conditions below.
    TableViewCell& cellForRow(TableView& table, IndexPath indexPath) override
    {
        static const char* names[] = {"Truck 7 (selected)", "Van 12 (selected, disabled)", "Bus 3 (disabled)",
                                      "Car 41"};
        // The identifier must match the one registered in viewDidLoad.
        auto& cell = table.dequeue<CompactItemCell>(QStringLiteral("item"), indexPath);
        cell.titleLabel->setText(QString::fromLatin1(names[indexPath.row]));
        cell.iconImageView->setImage(
            IconFontLoader().image(IconFontCode::units, baseColor(), std::nullopt, std::nullopt, 20));
        // Enabled state, overlay and selection are each assigned for both outcomes rather than
        // just switched on, so they follow from the row number alone.
        cell.isEnabled = indexPath.row == 0 || indexPath.row == 3;
        cell.overlay->setVisible(!cell.isEnabled);
        // Has to agree with the rows that viewDidLoad selects in the table, 0 and 1.
        cell.setSelected(indexPath.row < 2);
        cell.addBottomSeparator(12);
        return cell;
    }

    // Null until viewDidLoad creates it; from then on it is a Qt child of the screen's view, which
    // deletes it.
    QWidget* panel = nullptr;

protected:
    // Builds the screen from top to bottom. The setup calls come first because the placements
    // further down anchor to the views they provide: the strip to the header, the table to the
    // search bar, the panel to the table.
    void viewDidLoad() override
    {
        setupTableView(TableView::Style::plain);
        setupHeaderView();
        setupSafeAreaLayoutGuideView();
        setupSearchBar();
        setupHeaderViewConstraints();
        setupSafeAreaLayoutGuideViewConstraints();
        setupSearchBarConstraints();
        // The strip in the theme colour that list screens lay behind their search bar.
        auto* searchStrip = new View(view());
        searchStrip->setBackgroundColor(baseColor());
        // Qt stacks a newer sibling above older ones, so without this the strip would cover the
        // search bar it is meant to lie behind.
        searchStrip->lower();
        ScreenLayout::Placement strip;
        strip.below = headerView.data();
        strip.height = 52;
        ScreenLayout::of(*view()).place(searchStrip, strip);
        headerView->titleLabel->setText(QStringLiteral("Components"));
        headerView->setCountText(QStringLiteral("12"));
        headerView->saveButton->show();

        // Registered before reloadData(), since cellForRow dequeues by this identifier.
        tableView->registerCell<CompactItemCell>(QStringLiteral("item"));
        tableView->setSeparatorStyle(TableView::SeparatorStyle::none);
        tableView->setDataSource(weakAs<TableViewDataSource>());
        tableView->setDelegate(weakAs<TableViewDelegate>());
        // Has to precede the loop below, which selects two rows at once.
        tableView->setAllowsMultipleSelection(true);
        tableView->reloadData();
        for (int row = 0; row < 2; ++row)
            tableView->selectRow({0, row});
        ScreenLayout::Placement table;
        table.below = searchBar.data();
        table.top = 8;
        // Four rows of 56 make 224, so the whole table fits without scrolling. Update this along
        // with numberOfRows and heightForRow.
        table.height = 4 * 56;
        ScreenLayout::of(*view()).place(tableView, table);

        panel = new QWidget(view());
        buildPanel(*panel);
        ScreenLayout::Placement below;
        below.below = tableView.data();
        ScreenLayout::of(*view()).place(panel, below);
    }

private:
    // Lines widgets up from the left, with the closing stretch taking the spare width. The widgets
    // arrive without a parent; the layout makes them children of the strip, and the strip in turn
    // belongs to whatever layout the caller adds it to.
    static QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = 12)
    {
        auto* strip = new QWidget;
        auto* layout = new QHBoxLayout(strip);
        layout->setContentsMargins(16, 0, 16, 0);
        layout->setSpacing(spacing);
        for (QWidget* widget : widgets)
            layout->addWidget(widget, 0, Qt::AlignVCenter);
        layout->addStretch();
        return strip;
    }

    // Fills the column from top to bottom, one strip per group of components. The parameter hides
    // the member of the same name; the call in viewDidLoad passes that very widget. Parts are
    // created without a parent and get one when the column or a row takes them, so anything
    // created here must also be added.
    void buildPanel(QWidget& panel)
    {
        auto* column = new QVBoxLayout(&panel);
        column->setContentsMargins(0, 8, 0, 8);
        column->setSpacing(10);

        // The segmented control in its strip, as the pickers place it.
        auto* strip = new View;
        strip->setBackgroundColor(namedQColor("light_gray_1"));
        strip->setBorder(namedQColor("light_gray_4"), 1, 0);
        // The 16 px margins above and below leave 64 - 32 = 32 px for the control.
        strip->setFixedHeight(64);
        auto* segments = new CustomSegmentedControl(strip);
        segments->setButtonTitles({QStringLiteral("Units"), QStringLiteral("Groups")});
        segments->selectSegment(1);
        auto* stripLayout = new QVBoxLayout(strip);
        stripLayout->setContentsMargins(16, 16, 16, 16);
        stripLayout->addWidget(segments);
        column->addWidget(strip);

        auto* badge = new PaddingLabel;
        badge->setText(QStringLiteral("00:42"));
        badge->setInsets(2, 4, 2, 4);
        badge->layer() = LayerStyle{namedQColor("dark_gray_5_with_alpha_50"), Qt::transparent, 0, 4};
        // A copy of the badge's palette with white as the text colour. The outlined label below
        // reuses it, so both draw white text whatever the default palette holds.
        QPalette white = badge->palette();
        white.setColor(QPalette::WindowText, Qt::white);
        badge->setPalette(white);
        auto* outlined = new OutlinedLabel;
        outlined->setText(QStringLiteral("Camera 2"));
        outlined->setFont(systemFont(17, QFont::Bold));
        outlined->setPalette(white);
        outlined->setOutlineColor(Qt::black);
        outlined->setOutlineWidth(3);
        outlined->setMinimumWidth(100);
        // Both switches are set explicitly, so the picture does not depend on the initial state of
        // the control.
        auto* on = new CustomSwitch;
        on->setOn(true);
        auto* off = new CustomSwitch;
        off->setOn(false);
        column->addWidget(row({badge, outlined, on, off}));

        auto* button = new CustomButton;
        button->setText(QStringLiteral("Send command"));
        button->setEnabled(true);
        button->setCornerRadius(8);
        // The row needs 16 + 170 + 12 + 150 + 16 = 364 px across, margins and spacing included.
        // Keep that within the window's width when widening either button.
        button->setFixedSize(170, 44);
        auto* disabled = new CustomButton;
        disabled->setText(QStringLiteral("Disabled"));
        disabled->setEnabled(false);
        disabled->setCornerRadius(8);
        disabled->setFixedSize(150, 44);
        column->addWidget(row({button, disabled}));

        // The same arguments at 40 and 20 px show how the arcs look at two sizes. These views are
        // animating while the picture is taken, so two runs need not produce identical files.
        auto* arcs = new ActivityView(std::nullopt, 45, 1);
        arcs->setFixedSize(40, 40);
        arcs->startAnimating();
        auto* small = new ActivityView(std::nullopt, 45, 1);
        small->setFixedSize(20, 20);
        small->startAnimating();
        auto* spinner = new ActivityIndicatorView(ActivityIndicatorView::Style::large);
        spinner->setColor(baseColor());
        spinner->startAnimating();
        auto* gradient = new GradientView;
        gradient->setFixedSize(60, 40);
        auto* marker = new ImageView;
        marker->setContentMode(ImageView::ContentMode::center);
        // The calls read from the inside out: the ignition glyph is drawn in black at 18, tinted
        // white, then laid over the green circle around (18, 18). That point goes with the
        // circle's own 18, so change them together.
        marker->setImage(overlayCentered(circle(namedQColor("green_1"), 18),
                                         tinted(IconFontLoader().image(IconFontCode::ignition, Qt::black,
                                                                               std::nullopt, std::nullopt, 18),
                                                Qt::white),
                                         QPointF(18, 18)));
        marker->setFixedSize(40, 40);
        auto* ring = new ImageView;
        ring->setContentMode(ImageView::ContentMode::center);
        ring->setImage(circle(baseColor(), namedQColor("light_gray_1"), 16, 3));
        ring->setFixedSize(40, 40);
        column->addWidget(row({arcs, small, spinner, gradient, marker, ring}));

        auto* refresh = new RefreshControlView;
        refresh->messageLabel->setText(QString::fromStdString(localized("LOADING_WAIT")));
        refresh->setFixedHeight(40);
        refresh->startAnimating();
        column->addWidget(refresh);

        // One banner for each of three states. std::pair deduces const char* from the literals, so
        // the entries share one type although the texts differ in length, which the braced list
        // requires.
        for (auto [text, state] : {std::pair{"Command sent", ResultViewState::success},
                                   std::pair{"No connection to the server", ResultViewState::info},
                                   std::pair{"The unit could not be renamed", ResultViewState::error}}) {
            auto* banner = new ResultView(QString::fromLatin1(text), state);
            column->addWidget(banner);
        }

        auto* covered = new QWidget;
        // This widget has no layout, so its children give it no size of their own. Without the
        // fixed height the column could squeeze it to nothing.
        covered->setFixedHeight(110);
        auto* coveredLabel = new QLabel(QStringLiteral("Content under a loading view"), covered);
        coveredLabel->move(16, 8);
        // Created after the label, so it is stacked above it, which is the case this sample is
        // for.
        auto* loading = new LoadingView(covered);
        loading->titleLabel->setText(QString::fromStdString(localized("LOADING_WAIT")));
        fillParent(loading);
        // The parent is not visible yet; Qt records the request and the view appears together with
        // its parent.
        loading->show();
        loading->activityView->startAnimating();
        column->addWidget(covered);
        // Takes the height left over, so the strips above are not spread apart.
        column->addStretch();
    }
};

TEST(Gallery, EveryComponentOnOneScreen)
{
    test::setUpViews();
    MainWindow window;
    // The test keeps the controller so that it can fetch the screen back after layout.
    auto navigation = std::make_shared<NavigationController>(std::make_shared<GalleryScreen>());
    window.setRootViewController(navigation);
    // The panel does not scroll, so a component added to it may need a taller window here to
    // appear in the picture.
    window.resize(MainWindow::defaultWidth, 1180);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    test::spin(400); // styles applied on the next turn, spinners turned a little
    // The cast is unchecked. It holds because the screen is the controller's root and nothing has
    // been pushed on top of it.
    auto screen = std::static_pointer_cast<GalleryScreen>(navigation->topViewController());
    // Confirms that the 224 px given to the table really show all four rows.
    EXPECT_EQ(screen->tableView->indexPathsForVisibleRows().size(), 4u);
    // Sampled two pixels from the top edge, above the title's letters, so the pixel is plain
    // background.
    EXPECT_EQ(test::pixelAt(window, QPoint(200, 2)), baseColor()) << "the header band";

    const QString file = test::screenshotPath(QStringLiteral("views-gallery"));
    ASSERT_TRUE(saveScreenshot(window, file));
    // Loading the file again shows that it decodes as an image, which goes further than the result
    // of saving it.
    EXPECT_FALSE(QImage(file).isNull());
}

using test::galleryCell;
using test::GalleryPage;

// Fills the page with the table cells, then a pop-up and a carousel. galleryCell adds each cell to
// the column and returns it, so the contents are set on a cell that already has its parent and its
// fixed height.
void buildCells(QWidget& page)
{
    // With no margins or spacing the cells touch and span the full width, leaving their separators
    // to divide them.
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const IconImage arrow{IconFontCode::arrowRight, namedColor("dark_gray_1"), 20};

    auto* detail = galleryCell<RightDetailTableViewCell>(*column, 44);
    detail->titleLabel->setText(QStringLiteral("Trigger type"));
    detail->detailLabel->setText(QStringLiteral("Speed"));
    galleryCell<NameValueTableViewCell>(*column, 52)->configure({"Description", "Add a description", ""});
    galleryCell<ItemsListTableViewCell>(*column, 52)->configure({"Units", {"Truck 7", "Van 12"}, arrow});
    auto* choice = galleryCell<ActionSheetTableViewCell>(*column, 44);
    // Configured without a value, to show the cell with its title alone.
    choice->configure(NameValueViewModel{"Inside the geofence", std::nullopt, ""});

    // The height is worked out for three values before setup receives them, so the count must
    // match the list below. The tap that follows goes to index 1, "Outside", and has to come after
    // setup because it picks one of the checkboxes for these values.
    auto* checkbox = galleryCell<CheckboxTableViewCell>(*column, CheckboxTableViewCell::heightForValues(3));
    checkbox->setup(QStringLiteral("GEOFENCE CONTROL"), {"Inside", "Outside", "Both"});
    (*checkbox->checkboxViews)[1]->tapPressed();

    auto* range = galleryCell<DateTableViewCell>(*column, DateTableViewCell::preferredHeight);
    range->configure(QStringLiteral("Report period"), QStringLiteral("Jan 5, 2024"), QStringLiteral("10:00"),
                     QStringLiteral("Jan 7, 2024"), QStringLiteral("18:30"),
                     IconFontLoader().image(IconFontCode::calendar, baseColor(), std::nullopt, std::nullopt, 20),
                     IconFontLoader().image(IconFontCode::more, namedQColor("dark_gray_1"), std::nullopt,
                                                    std::nullopt, 20));
    auto* fromTo = galleryCell<FromToTableViewCell>(*column, 150);
    fromTo->setup(QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("km/h"), QStringLiteral("SPEED"),
                  QStringLiteral("The notification fires between these speeds."));
    // Placeholders rather than values, so the picture shows both fields as yet unfilled.
    fromTo->setPlaceholders(QStringLiteral("10"), QStringLiteral("90"));

    auto* popUp = new PopUpWithButton;
    popUp->messageLabel->setText(QStringLiteral("The server will be updated tonight; the app may be unavailable "
                                                "for a few minutes."));
    popUp->actionButton->setText(QStringLiteral("Got it"));
    // The height depends on how the message wraps, so it is computed after the texts are set and
    // for the width the window will have.
    popUp->setFixedHeight(popUp->heightForWidth(MainWindow::defaultWidth));
    column->addWidget(popUp);

    auto layout = std::make_shared<CarouselFlowLayout>();
    layout->scrollDirection = ScrollDirection::horizontal;
    layout->minimumLineSpacing = 0;
    // Each card is 32 px narrower than the window, which leaves room for the edges of its
    // neighbours. Those are drawn at 0.9 of the size and half the opacity by the two settings
    // below.
    layout->itemSize = {MainWindow::defaultWidth - 32.0, 96};
    layout->sideItemScale = 0.9;
    layout->sideItemAlpha = 0.5;
    auto* carousel = new CollectionView(layout);
    carousel->setFixedHeight(112);
    // The view is given a factory rather than finished cards: it receives an index and returns a
    // new card without a parent. The label is a child of its card and is deleted with it.
    carousel->setItems(4, [](int index) {
        auto* card = new View;
        card->setBackgroundColor(namedQColor("light_blue_1"));
        card->setBorder(namedQColor("light_gray_4"), 1, 8);
        // The index starts at 0 while the captions start at 1, so index 0 reads "Trip 1".
        auto* label = new QLabel(QStringLiteral("Trip %1 · 12.4 km · 18 min").arg(index + 1), card);
        label->move(12, 10);
        return card;
    });
    column->addWidget(carousel);
    column->addStretch();
}

// Stacks the date pickers and presets, then uses the remaining height for the two views that float
// over other content.
void buildPickersAndPanels(QWidget& page)
{
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* panel = new DatePickerView;
    panel->setFixedHeight(260);
    panel->titleLabel->setText(QStringLiteral("Start"));
    // Given in UTC, whereas the time card below gets no zone and so holds local time.
    panel->setDate(QDateTime(QDate(2024, 1, 5), QTime(10, 0), QTimeZone::utc()));
    panel->state = DatePickerViewState::startDate;
    // Called after the state is assigned, so that the picker is brought in line with the start
    // date state.
    panel->updatePickerMode();
    column->addWidget(panel);

    auto* timeCard = new CustomDatePicker;
    timeCard->setFixedSize(300, 230);
    timeCard->datePicker()->setDate(QDateTime(QDate(2024, 5, 1), QTime(6, 0)));
    column->addWidget(timeCard, 0, Qt::AlignHCenter);

    auto* presets = new DatePeriodSelectionView;
    presets->setFixedHeight(5 * DatePeriodSelectionView::rowHeight);
    column->addWidget(presets);

    // A floating corner view and a draggable sheet over the rest of the page.
    auto* rest = new QWidget;
    // At least 150 px, and more if the window has it, because of the stretch factor below.
    rest->setMinimumHeight(150);
    column->addWidget(rest, 1);
    auto* sheet = new DraggableViewLine(rest);
    // Deliberately taller than the area it lies in. Qt clips a child to its parent, so with the
    // minimum of 150 px the picture shows 150 - 40 = 110 px of the sheet.
    sheet->setGeometry(0, 40, MainWindow::defaultWidth, 400);
    auto* hint = new QLabel(QStringLiteral("Draggable sheet"), sheet);
    hint->move(16, 20);
    auto* floating = new FloatingView;
    floating->resize(120, 80);
    floating->setBackgroundColor(namedQColor("green_1"));
    // Joins the parent after the sheet does, and so is stacked above it where the two overlap.
    floating->setParent(rest);
}

// Passes once the window is exposed and the file written; whether the cells look right is left to
// the viewer.
TEST(Gallery, CellsPopUpAndCarousel)
{
    test::setUpViews();
    MainWindow window;
    window.setRootViewController(
        std::make_shared<NavigationController>(std::make_shared<GalleryPage>(QStringLiteral("Cells"), buildCells)));
    window.resize(MainWindow::defaultWidth, 960);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    test::spin(200);
    const QString file = test::screenshotPath(QStringLiteral("views-gallery-cells"));
    ASSERT_TRUE(saveScreenshot(window, file));
}

TEST(Gallery, PickersPanelsAndDialogs)
{
    test::TestWindow host({MainWindow::defaultWidth, 1120});
    // This page is the window's root directly, with no navigation controller around it.
    auto page = std::make_shared<GalleryPage>(QStringLiteral("Pickers"), buildPickersAndPanels);
    host.window.setRootViewController(page);
    host.root = page;
    test::spin(200);
    // Taken before the alert is presented, which would otherwise cover part of the pickers.
    ASSERT_TRUE(saveScreenshot(host.window, test::screenshotPath(QStringLiteral("views-gallery-pickers"))));

    auto alert = std::make_shared<AlertViewController>(
        QStringLiteral("New message"), QStringLiteral("Unit Truck 7 left the geofence Depot. Details: "
                                                      "https://example.com/notifications/42"));
    alert->setButton(QStringLiteral("Close"));
    // The handler is empty because no button is tapped here; the two buttons are there to be seen
    // side by side.
    alert->setButton(QStringLiteral("Open"), [] {});
    host.present(alert);
    // Waits for full opacity, since a picture taken earlier could catch the alert half faded in.
    ASSERT_TRUE(test::waitFor([&] { return alpha(*alert->alertView) == 1; }));
    ASSERT_TRUE(saveScreenshot(host.window, test::screenshotPath(QStringLiteral("views-gallery-alert"))));
}

} // namespace
} // namespace fleet
