/*
 * Shows the app's shared widgets with sample content, on pages reached from an index.
 * makeKitGallery puts the index at the root of a navigation stack; choosing a row calls
 * makeKitGalleryPage, which pairs a title with one of the build functions and hands both to a
 * page. The page runs its build function when its view loads, so a page that is never opened makes
 * no widgets. The resources are copied into the index and again into each page. A new page needs a
 * case in both the title and the builder switch.
 */
#include "KitGallery.hpp"

#include "App/Views/MainTabViewController.hpp"
#include "App/Views/NavigationColumn.hpp"
#include "App/Views/SwipableTabBar.hpp"
#include "App/Views/WindowStatusBar.hpp"
#include "Commons/Views/ActionSheetTableViewCell.hpp"
#include "Commons/Views/ActionSheetViewController.hpp"
#include "Commons/Views/ActivityIndicatorView.hpp"
#include "Commons/Views/ActivityView.hpp"
#include "Commons/Views/AlertViewController.hpp"
#include "Commons/Views/CheckboxTableViewCell.hpp"
#include "Commons/Views/CollectionView.hpp"
#include "Commons/Views/CompactItemCell.hpp"
#include "Commons/Views/CustomButton.hpp"
#include "Commons/Views/CustomDatePicker.hpp"
#include "Commons/Views/CustomSegmentedControl.hpp"
#include "Commons/Views/CustomSwitch.hpp"
#include "Commons/Views/DatePeriodSelectionView.hpp"
#include "Commons/Views/DatePickerView.hpp"
#include "Commons/Views/DateTableViewCell.hpp"
#include "Commons/Views/DraggableView.hpp"
#include "Commons/Views/FloatingView.hpp"
#include "Commons/Views/FromToTableViewCell.hpp"
#include "Commons/Views/GradientView.hpp"
#include "Commons/Views/ImageDrawing.hpp"
#include "Commons/Views/ImageView.hpp"
#include "Commons/Views/ItemsListTableViewCell.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/MainWindow.hpp"
#include "Commons/Views/NameValueTableViewCell.hpp"
#include "Commons/Views/NavigationController.hpp"
#include "Commons/Views/OutlinedLabel.hpp"
#include "Commons/Views/PaddingLabel.hpp"
#include "Commons/Views/PopUpWithButton.hpp"
#include "Commons/Views/RefreshControlView.hpp"
#include "Commons/Views/ResultView.hpp"
#include "Commons/Views/RightDetailTableViewCell.hpp"
#include "Commons/Views/ScreenLayout.hpp"
#include "Commons/Views/ScreenScaffolding.hpp"
#include "Commons/Views/StartEndDatePicker.hpp"
#include "Commons/Views/TextViewAlertController.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Geofences/Views/TitleSubtitleTableViewCell.hpp"
#include "Notifications/Views/TitlePushTableViewCell.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Settings/SettingsViewModel.hpp"
#include "Settings/Views/CountablePushTableViewCell.hpp"
#include "Settings/Views/PushTableViewCell.hpp"
#include "Settings/Views/SwitchTableViewCell.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include <functional>
#include <iterator>

namespace fleet {

namespace {

QImage icon(const KitGalleryResources& resources, IconFontCode code, const QColor& color, qreal size)
{
    return resources.icons.image(code, color, std::nullopt, std::nullopt, size);
}

QColor themeColor(const KitGalleryResources& resources)
{
    return toQColor(resources.config.baseColorCode());
}

// Builds the model that the settings cells are configured with; fields not set here keep their
// defaults. The value is text whatever the cell makes of it: buildCells passes "12" for a count
// and "1" or "0" for the two switches.
SettingsViewModel settingsRow(std::string title, std::string value, bool enabled = true)
{
    SettingsViewModel row;
    row.title = std::move(title);
    row.currentValue = std::move(value);
    row.isEnabled = enabled;
    return row;
}

// What a page keeps alive beside its widgets: the data sources and delegates of its tables.
using Keep = std::vector<std::shared_ptr<void>>;
using Builder = std::function<void(QWidget& content, ViewController& page, Keep& keep, const KitGalleryResources&)>;

// A page of the gallery: its content scrolls under a header whose back button, like the
// standard Back keys (Alt+Left), goes back to the index. Escape stays with the page's panels.
class GalleryPage final : public ViewController,
                          public HeaderViewProtocol<GalleryPage>,
                          public SafeAreaLayoutGuideViewProtocol<GalleryPage>,
                          public HeaderViewDelegate {
public:
    // Stores its arguments and nothing more. The build function has to wait for viewDidLoad,
    // because the dialogs page asks for the screen's view and for a weak pointer to it, which
    // needs a shared owner.
    GalleryPage(QString title, Builder build, const KitGalleryResources& resources)
        : title_(std::move(title)), build_(std::move(build)), resources_(resources)
    {
    }

    // The header's button and the Back shortcut share goBack, so its check for a screen beneath
    // covers both.
    void didPressBackButton(HeaderView&) override { goBack(); }

protected:
    // The header is made first because the scroll area is placed below it. The content is then
    // built, put in the area, and the Back shortcut is added last.
    void viewDidLoad() override
    {
        setupHeaderView(resources_.texts);
        setupSafeAreaLayoutGuideView();
        setupHeaderViewConstraints();
        setupSafeAreaLayoutGuideViewConstraints();
        headerView->titleLabel->setText(title_);
        auto* scroll = new QScrollArea(view());
        scroll->setFrameShape(QFrame::NoFrame);
        // The content is resized with the area as far as its minimum size allows, so the pages are
        // laid out for vertical scrolling alone.
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setAccessibleName(title_);
        // Tab goes through the controls of the page (the area follows the focus), not the area.
        scroll->setFocusPolicy(Qt::NoFocus);
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("galleryContent"));
        // The build function must put its layout on the content before setWidget, since
        // QScrollArea does not show a widget whose layout is added later. The content has no
        // parent until setWidget takes ownership of it.
        build_(*content, *this, keep_, resources_);
        scroll->setWidget(content);
        ScreenLayout::Placement below;
        below.below = headerView.data();
        ScreenLayout::of(*view()).place(scroll, below);
        auto* back = new QShortcut(QKeySequence::Back, view());
        // The shortcut answers only while the focus is on this page's view or a widget inside it,
        // so other screens in the window are not affected by it.
        back->setContext(Qt::WidgetWithChildrenShortcut);
        // The view is the context object, so the connection ends when the view is destroyed.
        QObject::connect(back, &QShortcut::activated, view(), [this] { goBack(); });
    }

    // The keyboard starts on the page's first control.
    void viewDidAppear() override
    {
        QWidget* root = view();
        // Focus that is already on a control inside the page is left alone. No focused widget at
        // all, or one outside the page, lets the search below run.
        if (root->isAncestorOf(QApplication::focusWidget()))
            return;
        // The focus chain is a ring through the whole window, so the walk skips widgets outside
        // the page and ends when it is back at the root. A candidate must also be visible, enabled
        // and reachable by Tab; one with click focus alone is passed over. If nothing qualifies,
        // the focus stays where it was.
        for (QWidget* next = root->nextInFocusChain(); next && next != root; next = next->nextInFocusChain())
            if (root->isAncestorOf(next) && next->isVisible() && next->isEnabled() &&
                (next->focusPolicy() & Qt::TabFocus)) {
                next->setFocus(Qt::TabFocusReason);
                return;
            }
    }

private:
    void goBack()
    {
        // Pops only when another screen lies beneath. With the index and this page the stack holds
        // 2 and goes back to 1; a page that is itself the root, or that has no navigation
        // controller, stays.
        if (auto navigation = navigationController(); navigation && navigation->viewControllers().size() > 1)
            navigation->popViewController();
    }

    QString title_;
    Builder build_;
    // The build function gets a reference to this copy, not to the caller's resources, so the
    // callbacks it leaves in its widgets do not depend on the caller's object.
    KitGalleryResources resources_;
    // Filled by the build function and released with the page. A shared_ptr to void still destroys
    // each object through its real type.
    Keep keep_;
};

// Lays the widgets out side by side at their own sizes, centred vertically. The stretch at the end
// takes the spare width, so they stay together at the leading edge. The layout makes the strip
// their parent, so the caller has only the strip to place.
QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = 12)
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

// Four units of a list in the compact cell: chosen, chosen and disabled, disabled, plain.
class UnitRows final : public TableViewDataSource, public TableViewDelegate {
public:
    // Used both for the rows and for the table's fixed height in buildComponents, which keeps the
    // two in step.
    static constexpr int rowHeight = 56;
    explicit UnitRows(const KitGalleryResources& resources) : resources_(resources) {}
    // Equals the number of names in cellForRow, where the row is the index into them.
    int numberOfRows(TableView&, int) override { return 4; }
    qreal heightForRow(TableView&, IndexPath) override { return rowHeight; }
    TableViewCell& cellForRow(TableView& table, IndexPath indexPath) override
    {
        static const char* names[] = {"Truck 7", "Van 12", "Bus 3", "Car 41"};
        // A dequeued cell may have served another row, so the title, icon, enabled state and
        // overlay are set again on each call.
        auto& cell = table.dequeue<CompactItemCell>(QStringLiteral("item"), indexPath);
        cell.titleLabel->setText(QString::fromLatin1(names[indexPath.row]));
        cell.iconImageView->setImage(icon(resources_, IconFontCode::units, themeColor(resources_), 20));
        // Rows 0 and 3 are enabled, 1 and 2 are not. buildComponents selects rows 0 and 1, which
        // gives the four combinations: 0 enabled and selected, 1 disabled and selected, 2 only
        // disabled, 3 only enabled.
        cell.isEnabled = indexPath.row == 0 || indexPath.row == 3;
        cell.overlay->setVisible(!cell.isEnabled);
        cell.addBottomSeparator(12);
        return cell;
    }

private:
    KitGalleryResources resources_;
};

// Stacks the smaller building blocks from top to bottom. A widget added to the column belongs to
// the page from then on; the table's data source is not a widget, so it goes into the keep list
// instead.
void buildComponents(QWidget& page, ViewController&, Keep& keep, const KitGalleryResources& resources)
{
    const Localization& texts = resources.texts;
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(10);

    // The search bar on its strip in the theme colour, as list screens place it.
    auto* searchStrip = new View;
    searchStrip->setBackgroundColor(themeColor(resources));
    auto* search = new SearchBar(texts);
    search->setPlaceholder(text(texts, "SEARCH"));
    search->applyDefaultStyle();
    auto* stripLayout = new QVBoxLayout(searchStrip);
    stripLayout->setContentsMargins(8, 8, 8, 8);
    // The bar's 36 and the margins of 8 above and below make a strip 52 high.
    search->setFixedHeight(36);
    stripLayout->addWidget(search);
    column->addWidget(searchStrip);

    auto rows = std::make_shared<UnitRows>(resources);
    // The local pointer ends with this function; this second reference lasts as long as the page.
    // The one object is both data source and delegate.
    keep.push_back(rows);
    auto* table = new TableView;
    table->setAccessibleName(QStringLiteral("Units"));
    // The identifier must be the one that cellForRow dequeues, and it is registered before
    // reloadData asks for cells.
    table->registerCell<CompactItemCell>(QStringLiteral("item"));
    table->setSeparatorStyle(TableView::SeparatorStyle::none);
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->setAllowsMultipleSelection(true);
    // Four rows of 56 make 224, so the table shows all its rows at once and leaves the scrolling
    // to the page.
    table->setFixedHeight(4 * UnitRows::rowHeight);
    table->reloadData();
    // The selection follows reloadData, when the table has its rows, and relies on multiple
    // selection being on so that both rows stay chosen.
    for (int index = 0; index < 2; ++index)
        table->selectRow({0, index});
    column->addWidget(table);

    // The segmented control in its strip, as the pickers place it.
    auto* strip = new View;
    strip->setBackgroundColor(namedQColor("light_gray_1"));
    strip->setBorder(namedQColor("light_gray_4"), 1, 0);
    strip->setFixedHeight(64);
    auto* segments = new CustomSegmentedControl(strip);
    segments->setButtonTitles({QStringLiteral("Units"), QStringLiteral("Groups")});
    segments->selectSegment(1);
    auto* segmentsLayout = new QVBoxLayout(strip);
    // The strip's height of 64 less the two margins of 16 leaves 32 for the control.
    segmentsLayout->setContentsMargins(16, 16, 16, 16);
    segmentsLayout->addWidget(segments);
    column->addWidget(strip);

    auto* badge = new PaddingLabel;
    badge->setText(QStringLiteral("00:42"));
    badge->setInsets(2, 4, 2, 4);
    badge->layer() = LayerStyle{namedQColor("dark_gray_5_with_alpha_50"), Qt::transparent, 0, 4};
    // palette() gives a read-only reference, so the colour is changed in a copy that is then set
    // back. The same copy serves the outlined label below, which is therefore white too.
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
    auto* on = new CustomSwitch(texts);
    on->setOn(true);
    auto* off = new CustomSwitch(texts);
    off->setOn(false);
    column->addWidget(row({badge, outlined, on, off}));

    auto* button = new CustomButton;
    button->setText(QStringLiteral("Send command"));
    button->setEnabled(true);
    button->setCornerRadius(8);
    button->setFixedSize(170, 44);
    auto* disabled = new CustomButton;
    disabled->setText(QStringLiteral("Disabled"));
    disabled->setEnabled(false);
    disabled->setCornerRadius(8);
    disabled->setFixedSize(150, 44);
    column->addWidget(row({button, disabled}));

    auto* arcs = new ActivityView(texts, std::nullopt, 45, 1);
    arcs->setFixedSize(40, 40);
    auto* small = new ActivityView(texts, std::nullopt, 45, 1);
    small->setFixedSize(20, 20);
    auto* spinner = new ActivityIndicatorView(texts, ActivityIndicatorView::Style::large);
    spinner->setColor(themeColor(resources));
    auto* gradient = new GradientView;
    gradient->setFixedSize(60, 40);
    auto* marker = new ImageView;
    marker->setContentMode(ImageView::ContentMode::center);
    // The icon is drawn in black, recoloured to white and then laid over the green circle, centred
    // on the point (18, 18).
    marker->setImage(overlayCentered(circle(namedQColor("green_1"), 18),
                                     tinted(icon(resources, IconFontCode::ignition, Qt::black, 18), Qt::white),
                                     QPointF(18, 18)));
    marker->setFixedSize(40, 40);
    auto* ring = new ImageView;
    ring->setContentMode(ImageView::ContentMode::center);
    ring->setImage(circle(themeColor(resources), namedQColor("light_gray_1"), 16, 3));
    ring->setFixedSize(40, 40);
    column->addWidget(row({arcs, small, spinner, gradient, marker, ring}));
    // Started once they are inside the page: a spinner shows itself when it starts.
    for (ActivityView* view : {arcs, small})
        view->startAnimating();
    spinner->startAnimating();

    auto* refresh = new RefreshControlView(texts);
    refresh->messageLabel->setText(text(texts, "LOADING_WAIT"));
    refresh->setFixedHeight(40);
    // No list is being pulled down here, so the indicator is started by hand.
    refresh->startAnimating();
    column->addWidget(refresh);

    // std::pair deduces const char* for a literal, not an array of its length. The three pairs
    // therefore have one type, which the braced list needs, although the messages differ in
    // length.
    for (auto [message, state] : {std::pair{"Command sent", ResultViewState::success},
                                  std::pair{"No connection to the server", ResultViewState::info},
                                  std::pair{"The unit could not be renamed", ResultViewState::error}})
        column->addWidget(new ResultView(QString::fromLatin1(message), state));

    // The holder has no layout: the label is moved into place by hand and fillParent fits the
    // loading view to the holder. The loading view is made after the label, so it is stacked above
    // it.
    auto* covered = new QWidget;
    covered->setFixedHeight(110);
    auto* coveredLabel = new QLabel(QStringLiteral("Content under a loading view"), covered);
    coveredLabel->move(16, 8);
    auto* loading = new LoadingView(texts, covered);
    loading->titleLabel->setText(text(texts, "LOADING_WAIT"));
    fillParent(loading);
    loading->show();
    loading->activityView->startAnimating();
    column->addWidget(covered);
    // Takes the height left over when the page is shorter than the area, so the spare space
    // gathers at the bottom.
    column->addStretch();
}

// Makes one cell outside a table and appends it to the column. No table sizes or paints it here,
// so the height, the white background and the separator are set by hand. Further arguments go to
// the cell's constructor, such as the texts for a switch cell. The returned pointer is for
// configuring the cell and does not own it; the column's widget does.
template <class Cell, class... Arguments>
Cell* galleryCell(QVBoxLayout& column, int height, Arguments&&... arguments)
{
    auto* cell = new Cell(std::forward<Arguments>(arguments)...);
    cell->setFixedHeight(height);
    cell->setBackgroundColor(Qt::white);
    cell->addBottomSeparator(16);
    column.addWidget(cell);
    return cell;
}

// Shows the table cells one under another without a table, each made by galleryCell and then
// configured with sample values. No data source is involved, so the keep list goes unused. The
// spacing is 0 so that the cells touch as rows do.
void buildCells(QWidget& page, ViewController&, Keep&, const KitGalleryResources& resources)
{
    const Localization& texts = resources.texts;
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const IconImage arrow{IconFontCode::arrowRight, namedColor("dark_gray_1"), 20};

    auto* detail = galleryCell<RightDetailTableViewCell>(*column, 44);
    detail->titleLabel->setText(QStringLiteral("Trigger type"));
    detail->detailLabel->setText(QStringLiteral("Speed"));
    // From here on, a cell type with a second state worth seeing appears twice, and the words in
    // brackets in the title name that state.
    galleryCell<PushTableViewCell>(*column, 44)->configure(settingsRow("Map layer", "OpenStreetMap"));
    galleryCell<PushTableViewCell>(*column, 44)->configure(settingsRow("Traffic (disabled)", "Off", false));
    galleryCell<CountablePushTableViewCell>(*column, 44)->configure(settingsRow("Received messages", "12"));
    galleryCell<CountablePushTableViewCell>(*column, 44)->configure(settingsRow("Reports (no count)", ""));
    galleryCell<SwitchTableViewCell>(*column, 52, texts)->configure(settingsRow("Notification sound", "1"));
    galleryCell<SwitchTableViewCell>(*column, 52, texts)->configure(settingsRow("Auto-lock (disabled)", "0", false));
    galleryCell<NameValueTableViewCell>(*column, 52)->configure({"Description", "Add a description", ""});
    galleryCell<TitlePushTableViewCell>(*column, 44)->configure({"Create notification", arrow, true});
    galleryCell<TitlePushTableViewCell>(*column, 44)->configure({"Create (disabled)", arrow, false});
    galleryCell<ItemsListTableViewCell>(*column, 52, texts)->configure({"Units", {"Truck 7", "Van 12"}, arrow});
    galleryCell<TitleSubtitleTableViewCell>(*column, 52)
        ->configure({"Visibility", IconImage{IconFontCode::editIcon, namedColor("dark_gray_1"), 12}, "", "", "3", "17",
                     "Depot"});
    galleryCell<ActionSheetTableViewCell>(*column, 44)
        ->configure(NameValueViewModel{"Inside the geofence", std::nullopt, ""});

    // The count given to heightForValues has to match the number of values passed to setup, here
    // three.
    auto* checkbox = galleryCell<CheckboxTableViewCell>(*column, CheckboxTableViewCell::heightForValues(3));
    // The tap on the next line must come after setup, which gives the cell its values. Index 1 is
    // the second box, so Outside is the one tapped.
    checkbox->setup(QStringLiteral("GEOFENCE CONTROL"), {"Inside", "Outside", "Both"});
    (*checkbox->checkboxViews)[1]->tapPressed();

    auto* range = galleryCell<DateTableViewCell>(*column, DateTableViewCell::preferredHeight);
    range->configure(QStringLiteral("Report period"), QStringLiteral("Jan 5, 2024"), QStringLiteral("10:00"),
                     QStringLiteral("Jan 7, 2024"), QStringLiteral("18:30"),
                     icon(resources, IconFontCode::calendar, themeColor(resources), 20),
                     icon(resources, IconFontCode::more, namedQColor("dark_gray_1"), 20));
    range->setAreaNames(text(texts, "BEGIN_PERIOD"), text(texts, "END_PERIOD"), text(texts, "A11Y_PERIOD_PRESETS"));
    auto* fromTo = galleryCell<FromToTableViewCell>(*column, 150, texts);
    fromTo->setup(QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("km/h"), QStringLiteral("SPEED"),
                  QStringLiteral("The notification fires between these speeds."));
    fromTo->setPlaceholders(QStringLiteral("10"), QStringLiteral("90"));

    auto* popUp = new PopUpWithButton;
    popUp->messageLabel->setText(QStringLiteral("The server will be updated tonight; the app may be unavailable "
                                                "for a few minutes."));
    popUp->actionButton->setText(QStringLiteral("Got it"));
    // The height is worked out from the texts, so they must be set first. It is computed once for
    // the window's default width and does not follow later resizing.
    popUp->setFixedHeight(popUp->heightForWidth(MainWindow::defaultWidth));
    column->addWidget(popUp);

    auto layout = std::make_shared<CarouselFlowLayout>();
    layout->scrollDirection = ScrollDirection::horizontal;
    layout->minimumLineSpacing = 0;
    // At the window's default width a card leaves 32 of the width free, room for the edges of its
    // neighbours. Its height of 96 leaves 16 free in the carousel's 112.
    layout->itemSize = {MainWindow::defaultWidth - 32.0, 96};
    layout->sideItemScale = 0.9;
    layout->sideItemAlpha = 0.5;
    auto* carousel = new CollectionView(layout);
    carousel->setFixedHeight(112);
    carousel->setAccessibleName(QStringLiteral("Trips"));
    // Called with an index to make a card; index 0 becomes "Trip 1" and index 3 "Trip 4". The
    // label is a child of its card and is destroyed with it.
    carousel->setItems(4, [](int index) {
        auto* card = new View;
        card->setBackgroundColor(namedQColor("light_blue_1"));
        card->setBorder(namedQColor("light_gray_4"), 1, 8);
        auto* label = new QLabel(QStringLiteral("Trip %1 · 12.4 km · 18 min").arg(index + 1), card);
        label->move(12, 10);
        return card;
    });
    column->addWidget(carousel);
    column->addStretch();
}

// Shows the date and time pickers with fixed sample dates, so the page looks the same on any day,
// then a sheet and a floating view in the space that remains.
void buildPickers(QWidget& page, ViewController&, Keep&, const KitGalleryResources& resources)
{
    const Localization& texts = resources.texts;
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* panel = new DatePickerView(texts);
    panel->setFixedHeight(StartEndDatePicker::pickerHeight);
    panel->titleLabel->setText(QStringLiteral("Start"));
    panel->setDate(QDateTime(QDate(2024, 1, 5), QTime(10, 0), QTimeZone::utc()));
    // The state is a plain field, so setting it changes nothing on screen by itself;
    // updatePickerMode has to follow. The time panel below keeps the same order.
    panel->state = DatePickerViewState::startDate;
    panel->updatePickerMode();
    column->addWidget(panel);

    auto* timePanel = new DatePickerView(texts);
    timePanel->setFixedHeight(120);
    timePanel->titleLabel->setText(QStringLiteral("End"));
    timePanel->setDate(QDateTime(QDate(2024, 1, 7), QTime(18, 30), QTimeZone::utc()));
    timePanel->state = DatePickerViewState::endTime;
    timePanel->updatePickerMode();
    column->addWidget(timePanel);

    auto* timeCard = new CustomDatePicker(texts);
    timeCard->setFixedSize(300, 230);
    // Without a time zone QDateTime takes these values as local time, unlike the two panels above,
    // which are given UTC.
    timeCard->datePicker()->setDate(QDateTime(QDate(2024, 5, 1), QTime(6, 0)));
    column->addWidget(timeCard, 0, Qt::AlignHCenter);

    auto* presets = new DatePeriodSelectionView(texts);
    presets->setFixedHeight(5 * DatePeriodSelectionView::rowHeight);
    column->addWidget(presets);

    // A floating corner view and a draggable sheet over the rest of the page.
    auto* rest = new QWidget;
    // Gets the spare height of the page through its stretch factor, and never less than 150 when
    // the page has to scroll.
    rest->setMinimumHeight(150);
    column->addWidget(rest, 1);
    auto* sheet = new DraggableViewLine(rest);
    // The sheet starts 40 down and is 400 high, while its parent may be only 150. A child is
    // clipped to its parent, so in that case the top 110 of the sheet can be seen.
    sheet->setGeometry(0, 40, MainWindow::defaultWidth, 400);
    auto* hint = new QLabel(QStringLiteral("Draggable sheet"), sheet);
    hint->move(16, 20);
    auto* floating = new FloatingView;
    floating->resize(120, 80);
    floating->setBackgroundColor(namedQColor("green_1"));
    // The parent is set after the sheet was made in the same widget, so the floating view is
    // stacked above the sheet.
    floating->setParent(rest);
}

// The time picker card over a dimmed window, as the unit actions show it.
class TimePickerScreen final : public ViewController {
public:
    // Keeps a reference to the texts, which must therefore outlive the screen.
    explicit TimePickerScreen(const Localization& texts) : texts_(texts) {}

protected:
    // Supplies the view itself so that the root is a plain coloured surface. viewDidLoad then puts
    // the card on it.
    void loadView() override
    {
        auto* root = new View;
        root->setBackgroundColor(namedQColor("dark_gray_5_with_alpha_50"));
        setView(root);
    }
    void viewDidLoad() override
    {
        auto* card = new CustomDatePicker(texts_, view());
        card->datePicker()->setDate(QDateTime(QDate::currentDate(), QTime(6, 0)));
        // The card belongs to this screen's view and stores the callbacks. A strong pointer in
        // them would make the screen keep itself alive, so they hold a weak one and do nothing
        // once the screen is gone.
        std::weak_ptr<ViewController> weak = weak_from_this();
        card->onCancel = [weak] {
            if (auto self = weak.lock())
                self->dismiss();
        };
        // The chosen time is ignored: in the gallery, Done only closes the card as Cancel does.
        card->onDone = [weak](const QDateTime&) {
            if (auto self = weak.lock())
                self->dismiss();
        };
        // Centres the card, keeping at least 16 free on each side and the width at 320 or less. A
        // view 400 wide gives min(368, 320) = 320 at x = 40; one 300 wide gives min(268, 320) =
        // 268 at x = 16. The height stays 260.
        const auto place = [root = view(), card] {
            const QSize size(std::min(root->width() - 32, 320), 260);
            card->setGeometry((root->width() - size.width()) / 2, (root->height() - size.height()) / 2, size.width(),
                              size.height());
        };
        onResize(*view(), place);
        // The resize hook covers later changes of size; this call places the card for the size the
        // view has now.
        place();
        closeOnEscape();
    }

private:
    const Localization& texts_;
};

// Makes one button for each dialog, which opens over the screen that holds the page. The screen
// must already be owned by a shared_ptr and have its view, as is the case when GalleryPage calls
// this from viewDidLoad.
void buildDialogs(QWidget& page, ViewController& screen, Keep&, const KitGalleryResources& resources)
{
    const Localization& texts = resources.texts;
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    // The buttons live inside this screen's view, so a strong pointer in their handlers would keep
    // the screen from being released.
    std::weak_ptr<ViewController> weak = screen.weak_from_this();
    // Made once and hidden until its button is pressed. Its parent is the screen's view and not
    // the scrolled content, so it can cover the header and does not move with the scrolling.
    auto* overlay = new StartEndDatePicker(texts, screen.view());
    overlay->hide();

    // Each entry pairs a button's title with the function that opens its dialog. The functions run
    // long after this one has returned. Capturing texts by reference is enough, because texts is
    // itself a reference and the lambdas refer to the object behind it, which has to last as long
    // as the buttons.
    const std::pair<QString, std::function<void(ViewController&)>> dialogs[] = {
        {QStringLiteral("Card alert"),
         [&texts](ViewController& owner) {
             auto alert = std::make_shared<AlertViewController>(
                 QStringLiteral("New message"),
                 QStringLiteral("Unit Truck 7 left the geofence Depot. Details: https://example.com/notifications/42"));
             alert->setButton(text(texts, "CLOSE"));
             alert->setButton(QStringLiteral("Open"), [] {});
             owner.present(alert);
         }},
        {QStringLiteral("Text alert"),
         [&texts](ViewController& owner) {
             owner.present(std::make_shared<TextViewAlertController>(
                 QStringLiteral("What could be better in the app? Tell us in a few words"), text(texts, "done"),
                 text(texts, "CLOSE"), [](const std::optional<QString>&) {}));
         }},
        {QStringLiteral("Action sheet"),
         [&texts](ViewController& owner) {
             // Built as a named row so that its destructive flag can be set before it joins the
             // list. The rows carry empty actions, since there is no unit to act on.
             ChoiceRow remove{QStringLiteral("Delete"), {}};
             remove.isDestructive = true;
             ActionSheetViewController::showChoices(
                 owner, texts, {{QStringLiteral("Rename"), {}}, {QStringLiteral("Share location"), {}}, remove});
         }},
        {QStringLiteral("Date overlay"),
         [overlay](ViewController& owner) {
             // The geometry is taken at each opening, because the window may have been resized
             // since the page was built. raise then puts the overlay above the other children of
             // the view.
             overlay->setGeometry(owner.view()->rect());
             overlay->show();
             overlay->raise();
             overlay->showPicker();
         }},
        {QStringLiteral("Time picker"),
         [&texts](ViewController& owner) {
             auto card = std::make_shared<TimePickerScreen>(texts);
             // The transition has to be chosen before present, which starts it.
             card->modalTransitionStyle = ViewController::ModalTransitionStyle::crossDissolve;
             owner.present(card);
         }},
    };
    for (const auto& [title, open] : dialogs) {
        auto* button = new CustomButton;
        button->setText(title);
        button->setCornerRadius(8);
        button->setFixedHeight(44);
        button->setEnabled(true);
        // The array of dialogs is local, so the handler needs its own copy of the function. The
        // form open = open makes that copy, and also avoids capturing a structured binding by its
        // plain name, which C++17 does not allow.
        QObject::connect(button, &QAbstractButton::clicked, button, [weak, open = open] {
            if (auto owner = weak.lock())
                open(*owner);
        });
        column->addWidget(button);
    }
    column->addStretch();
}

// The window's frame: the tabs as the column shows them, with their titles and as icons alone
// (the second tab chosen, the third with its badge), the bar of a narrow window, and the status
// bar while all is well and while the server does not answer.
void buildWindow(QWidget& page, ViewController&, Keep&, const KitGalleryResources& resources)
{
    // The three bars below share one list of items, and no tab controller stands behind them, so
    // each one is given its selection, badge and handler here.
    const Localization& texts = resources.texts;
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 8, 0, 16);
    column->setSpacing(12);
    // Settings has no case of its own and is reached through the default, as any further kind of
    // tab would be.
    const auto title = [&](TabContentType kind) {
        switch (kind) {
        case TabContentType::monitoring:
            return text(texts, "UNITS_TAB");
        case TabContentType::map:
            return text(texts, "MAPS");
        case TabContentType::notifications:
            return text(texts, "NOTIFICATIONS");
        default:
            return text(texts, "SETTINGS");
        }
    };
    std::vector<TabBarItem> items;
    for (const auto kind : {TabContentType::monitoring, TabContentType::map, TabContentType::notifications,
                            TabContentType::settings})
        items.push_back(tabBarItem(kind, title(kind), resources.icons, themeColor(resources)));
    auto* labelled = new NavigationColumn;
    auto* iconsOnly = new NavigationColumn;
    iconsOnly->setTitlesShown(false);
    for (auto* navigation : {labelled, iconsOnly}) {
        // Positions count from 0 in the order of the list above: 1 chooses the map and 2 puts the
        // badge on notifications.
        navigation->setItems(items, 1);
        navigation->setBadgeVisible(true, 2);
        // The column reports the pressed tab and this handler marks it as chosen. The captured
        // pointer is the column that stores the handler, so it is valid whenever the handler is
        // called by it.
        navigation->onTabSelect = [navigation](int index) { navigation->select(index); };
        // Room for the four items, with 2 added to the height of each, and 16 more for the column
        // as a whole.
        navigation->setFixedHeight(4 * (TabBarButton::rowHeight + 2) + 16);
    }
    column->addWidget(row({labelled, iconsOnly}, 24));
    auto* bar = new SwipableTabBar;
    bar->setItems(items, 1);
    bar->setBadgeVisible(true, 2);
    bar->onTabSelect = [bar](int index) { bar->select(index); };
    column->addWidget(bar);

    WindowStatusFacts facts;
    facts.isSignedIn = true;
    facts.userName = "demo";
    facts.pollAge = 4;
    facts.unitsShown = 48;
    facts.unitsMonitored = 50;
    // The same facts feed both bars: 48 of 50 units shown for a signed-in user. Only trouble
    // changes, and it is assigned on each pass, so the first bar shows the normal state and the
    // second the server message.
    for (const bool troubled : {false, true}) {
        facts.trouble = troubled ? texts.text("SERVER_NOT_ANSWERING") : std::string();
        auto* status = new WindowStatusBar(texts);
        // A size grip resizes the window from its corner, which makes no sense for a bar in the
        // middle of a page.
        status->setSizeGripEnabled(false);
        status->display(windowStatus(facts, texts));
        column->addWidget(status);
    }
    column->addStretch();
}

// Chooses the function that fills a page. All five share the Builder signature, even where they
// leave some parameters unused, so they can be swapped freely.
Builder builder(KitGalleryPage page)
{
    switch (page) {
    case KitGalleryPage::components:
        return buildComponents;
    case KitGalleryPage::cells:
        return buildCells;
    case KitGalleryPage::pickers:
        return buildPickers;
    case KitGalleryPage::dialogs:
        return buildDialogs;
    case KitGalleryPage::window:
        return buildWindow;
    }
    // Reached only for a value that is none of the named pages. The switch has no default, so a
    // compiler can warn when a new page lacks its case.
    return buildComponents;
}

// The index: one row per page; Enter, Space or a click opens it.
class GalleryIndex final : public ViewController,
                           public TableViewProtocol<GalleryIndex>,
                           public SafeAreaLayoutGuideViewProtocol<GalleryIndex>,
                           public HeaderViewProtocol<GalleryIndex>,
                           public HeaderViewDelegate,
                           public TableViewDataSource,
                           public TableViewDelegate {
public:
    explicit GalleryIndex(const KitGalleryResources& resources) : resources_(resources) {}

    // A row number is an index into kitGalleryPages here, in cellForRow and in didSelectRow, so
    // the order of that array is the order on screen.
    int numberOfRows(TableView&, int) override { return static_cast<int>(std::size(kitGalleryPages)); }
    TableViewCell& cellForRow(TableView& table, IndexPath indexPath) override
    {
        auto& cell = table.dequeue<BasicTableViewCell>(QStringLiteral("page"), indexPath);
        cell.textLabel->setText(kitGalleryPageTitle(kitGalleryPages[indexPath.row], resources_.texts));
        return cell;
    }
    void didSelectRow(TableView& table, IndexPath indexPath) override
    {
        // The row is deselected before the page is pushed, so it is not still marked when the user
        // comes back. Without a navigation controller nothing opens.
        table.deselectRow(indexPath);
        if (auto navigation = navigationController())
            navigation->pushViewController(makeKitGalleryPage(kitGalleryPages[indexPath.row], resources_));
    }

protected:
    void viewDidLoad() override
    {
        // The table and the header are created before the constraint calls that place them.
        setupTableView(TableView::Style::plain);
        setupHeaderView(resources_.texts);
        setupSafeAreaLayoutGuideView();
        setupTableViewConstraints();
        setupHeaderViewConstraints();
        setupSafeAreaLayoutGuideViewConstraints();
        headerView->titleLabel->setText(text(resources_.texts, "KIT_GALLERY"));
        // The index is the root of its stack, with nothing beneath it to go back to.
        headerView->backButton->hide();
        tableView->setAccessibleName(text(resources_.texts, "KIT_GALLERY"));
        tableView->registerCell<BasicTableViewCell>(QStringLiteral("page"));
        // The table belongs to this screen, so it is given weak pointers; strong ones would form a
        // cycle and the screen would never be released. The cell type is registered before
        // reloadData, which needs it.
        tableView->setDataSource(weakAs<TableViewDataSource>());
        tableView->setDelegate(weakAs<TableViewDelegate>());
        tableView->reloadData();
    }

    // Puts the keyboard on the list each time the index appears, including the return from a page,
    // so that a row can be chosen without the mouse.
    void viewDidAppear() override
    {
        if (tableView)
            tableView->setFocus(Qt::OtherFocusReason);
    }

private:
    KitGalleryResources resources_;
};

} // namespace

// Gives the title for both the index row and the header of the page, so the two agree. A value
// outside the named pages gets an empty title, although builder falls back to the components page
// for it.
QString kitGalleryPageTitle(KitGalleryPage page, const Localization& texts)
{
    switch (page) {
    case KitGalleryPage::components:
        return text(texts, "KIT_GALLERY_COMPONENTS");
    case KitGalleryPage::cells:
        return text(texts, "KIT_GALLERY_CELLS");
    case KitGalleryPage::pickers:
        return text(texts, "KIT_GALLERY_PICKERS");
    case KitGalleryPage::dialogs:
        return text(texts, "KIT_GALLERY_DIALOGS");
    case KitGalleryPage::window:
        return text(texts, "KIT_GALLERY_WINDOW");
    }
    return {};
}

// Works without the index too: a page shown on its own is complete, but its Back does nothing
// because there is no screen beneath. The widgets are made later, when the page's view loads.
std::shared_ptr<ViewController> makeKitGalleryPage(KitGalleryPage page, const KitGalleryResources& resources)
{
    return std::make_shared<GalleryPage>(kitGalleryPageTitle(page, resources.texts), builder(page), resources);
}

// The navigation controller is what lets the index push pages and the pages pop themselves, so the
// index is not returned bare.
std::shared_ptr<ViewController> makeKitGallery(const KitGalleryResources& resources)
{
    return std::make_shared<NavigationController>(std::make_shared<GalleryIndex>(resources));
}

} // namespace fleet
