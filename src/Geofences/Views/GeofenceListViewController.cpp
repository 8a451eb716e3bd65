/*
 * Runs a screen with a search field, add button and two segments above a map, over which a
 * floating panel shows either the geofences or the groups list. User actions arrive through
 * delegates and handlers and go on to the output, while the public methods change what is shown.
 * Resizes, panel moves and changes of the measurement bar lead to updateMapPadding, which tells
 * the map how much of it is covered. The view must be loaded before a list or map is put in,
 * because those steps use the panel and body unchecked; the simpler setters do nothing until their
 * widgets exist.
 */
#include "Geofences/Views/GeofenceListViewController.hpp"

#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Geofences/GeofencesGroupsPresenter.hpp"
#include "Geofences/GeofencesPresenter.hpp"
#include "Geofences/Views/GeofencesGroupsViewController.hpp"
#include "Geofences/Views/GeofencesViewController.hpp"
#include "Maps/MapsModule.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Platform/TextHelpers.hpp"

#include <QKeyEvent>
#include <QShortcut>
#include <QTimer>

namespace fleet {

namespace {

// The measurement text with its digits, ":" and "+" at 15 points medium and the rest at 12.
QString measurementMarkup(const std::string& text)
{
    QString markup;
    // For "12 km" the digits become a 15-pixel medium span and the unit a 12-pixel one. Text is
    // escaped because the label reads it as rich text, and is filled in last so that a percent
    // sign followed by a digit in it is not taken for a placeholder.
    for (const auto& piece : highlightedPieces(text, {HighlightElement::number, HighlightElement::symbol}))
        markup += QStringLiteral("<span style=\"font-size:%1px;%2\">%3</span>")
                      .arg(piece.highlighted ? 15 : 12)
                      .arg(piece.highlighted ? QStringLiteral("font-weight:500;") : QString())
                      .arg(QString::fromStdString(piece.text).toHtmlEscaped());
    return markup;
}

QLabel* infoLabel(QWidget* parent)
{
    auto* label = makeLabel(systemFont(12), Qt::white, parent);
    // Our own numbers and unit names, escaped, in two sizes.
    label->setTextFormat(Qt::RichText);
    return label;
}

} // namespace

GeofenceListViewController::GeofenceListViewController(const Localization& texts, GeofencesListsAssembly assembly,
                                                       UserDefaults* defaults)
    : texts_(texts), assembly_(std::move(assembly)), defaults_(defaults)
{
}

GeofenceListViewController::~GeofenceListViewController() = default;

MyPanelLayout GeofenceListViewController::panelLayout() const
{
    // The half stop is a share of the body's height, so the layout is only right for the current
    // size and layout() asks for it again on each resize. Before the body exists the height counts
    // as 0.
    const double height = body_ ? body_->height() : 0;
    return MyPanelLayout(FloatingPanelState::full, FloatingPanelPosition::bottom, 0, height * halfFraction, tipHeight);
}

// Builds the widgets from the back forward, since the panel's first layout reads the body. The map
// is embedded before the output is told the view is ready, so the output starts with every part in
// place.
void GeofenceListViewController::viewDidLoad()
{
    QWidget* root = view();
    auto text = [this](const char* key) { return QString::fromStdString(texts_.text(key)); };
    root->setAccessibleName(text("GEOFENCES"));

    body_ = new QWidget(root);
    header_ = new QWidget(root);
    header_->setAutoFillBackground(true);
    addShadow(*header_, namedQColor("light_gray_4"), {0, 3}, 1, 9);

    searchBar_ = new SearchBar(texts_, header_);
    searchBar_->applyDefaultStyle();
    searchBar_->setAccessibleName(text("SEARCH"));
    searchBar_->textField()->setAccessibleName(text("SEARCH"));
    searchBar_->delegate = weakAs<SearchBarDelegate>();

    addButton_ = new QToolButton(header_);
    addButton_->setAutoRaise(true);
    addButton_->setIconSize(QSize(24, 24));
    addButton_->setAccessibleName(text("A11Y_ADD"));
    addButton_->setToolTip(addButton_->accessibleName());
    addButton_->hide();
    // The button is also the connection's context, so the connection ends with it; the output is
    // looked up at each click and may be set later.
    QObject::connect(addButton_, &QToolButton::clicked, addButton_, [this] {
        if (output)
            output->addButtonPressed();
    });

    segments_ = new CustomSegmentedControl(header_);
    segments_->setButtonTitles({text("GEOFENCES"), text("GROUPS")});
    segments_->setAccessibleName(text("A11Y_GEOFENCES_AND_GROUPS"));
    segments_->delegate = weakAs<CustomSegmentedControlDelegate>();
    segments_->selectSegment(0);
    followTheme(*root, [this, root] {
        const QColor base = baseColor(*root);
        const QColor active = activeColor(*root);
        segments_->selectorViewColor = active;
        segments_->noSelectorTextColor = active;
        segments_->selectorTextColor = base;
        // Selecting the current segment again has the control apply the colors just assigned,
        // without changing the choice.
        segments_->selectSegment(segments_->selectedIndex());
        IconFontLoader icons;
        addButton_->setIcon(
            QIcon(QPixmap::fromImage(icons.image(IconFontCode::addIcon, Qt::white, std::nullopt, std::nullopt, 24))));
        QPalette palette = header_->palette();
        palette.setColor(QPalette::Window, base);
        header_->setPalette(palette);
    });

    infoBar_ = new QWidget(body_);
    infoBar_->setAutoFillBackground(true);
    QPalette info = infoBar_->palette();
    info.setColor(QPalette::Window, namedQColor("dark_gray_5_with_alpha_50"));
    infoBar_->setPalette(info);
    infoBar_->setAccessibleName(text("A11Y_GEOFENCE_MEASUREMENTS"));
    areaIcon_ = new ImageView(infoBar_);
    areaIcon_->setContentMode(ImageView::ContentMode::scaleAspectFit);
    areaIcon_->setImage(geofenceImage("ic_area", 18, Qt::white, *root));
    area_ = infoLabel(infoBar_);
    perimeterIcon_ = new ImageView(infoBar_);
    perimeterIcon_->setContentMode(ImageView::ContentMode::scaleAspectFit);
    perimeterIcon_->setImage(geofenceImage("ic_perimeter", 18, Qt::white, *root));
    perimeter_ = infoLabel(infoBar_);
    infoBar_->hide();

    panel_ = new FloatingPanel(body_, panelLayout());
    panel_->setAccessibleName(text("A11Y_GEOFENCES_PANEL"));
    panel_->setWidthHandleName(text("A11Y_PANEL_WIDTH"));
    // Without a defaults store the panel still works, but its width is not remembered.
    if (defaults_)
        panel_->rememberWidth(defaults_, panelWidthKey);
    panel_->sideGeometryChanged = [this] { updateMapPadding(); };
    // Every move of the panel (a drag, a key, a stop reached) gives the map its padding again.
    installEventHandler(*panel_, [this](QEvent& event) {
        if (event.type() == QEvent::Move || event.type() == QEvent::Resize)
            updateMapPadding();
        // The event is only observed: returning false lets the panel handle its own move or resize
        // as usual.
        return false;
    });

    // Ctrl+F: the search field, as in every desktop list.
    // While the tab is shown, wherever the focus is in the window (the tab bar's button too).
    auto* find = new QShortcut(QKeySequence::Find, root);
    find->setContext(Qt::WindowShortcut);
    QObject::connect(find, &QShortcut::activated, root, [this] {
        searchBar_->textField()->setFocus(Qt::ShortcutFocusReason);
        // Selecting the old text lets the next typed character replace the former search.
        searchBar_->textField()->selectAll();
    });
    // Down from the search goes to the list.
    installEventHandler(*searchBar_->textField(), [this](QEvent& event) {
        // The type is tested before the cast, since only a key press may be read as a QKeyEvent.
        // Down is consumed only when a table is found to take the focus; otherwise the field
        // handles the key itself.
        if (event.type() != QEvent::KeyPress || static_cast<QKeyEvent&>(event).key() != Qt::Key_Down || !list_)
            return false;
        if (auto* table = list_->view()->findChild<TableView*>()) {
            table->setFocus(Qt::TabFocusReason);
            return true;
        }
        return false;
    });

    onResize(*root, [this] { layout(); });
    // Places everything once by hand, because no resize event need follow if the root already has
    // its size.
    layout();
    if (embedMap)
        embedMap(*this);
    if (output)
        output->viewIsReady();
}

void GeofenceListViewController::layout()
{
    QWidget* root = view();
    const int width = root->width();
    header_->setGeometry(0, 0, width, headerHeight);
    const int addWidth = 48;
    // At a width of 400 the field runs from 8 to 352, exactly where the 48-wide add button begins.
    searchBar_->setGeometry(8, 10, std::max(0, width - 8 - addWidth), 36);
    // The field's middle is at 10 + 18 = 28, so a button 44 high starts at 6 to share that center
    // line.
    addButton_->setGeometry(width - addWidth, 10 + 18 - 22, addWidth, 44);
    segments_->setGeometry(16, 10 + 36 + 10, std::max(0, width - 32), 30);
    body_->setGeometry(0, headerHeight, width, std::max(0, root->height() - headerHeight));
    if (map_ && map_->isViewLoaded())
        map_->view()->setGeometry(body_->rect());
    if (panel_) {
        // The panel gets its new stops before its side inset is read for the info bar's width, as
        // both follow from the body geometry set above.
        panel_->setPanelLayout(panelLayout());
        infoBar_->setGeometry(0, 0, std::max(0, width - panel_->sideInset()), infoBarHeight);
    }
    areaIcon_->setGeometry(16, 6, 18, 18);
    // QRect's right() is the last pixel inside, hence the + 1: the icon covers 16 to 33 and the
    // label starts at 38. If the label is 60 wide, the second icon lands at 114 and its label at
    // 136; in a bar 300 wide that label gets 148 and ends 16 before the edge.
    area_->setGeometry(areaIcon_->geometry().right() + 1 + 4, 0, area_->sizeHint().width(), infoBarHeight);
    perimeterIcon_->setGeometry(area_->geometry().right() + 1 + 16, 6, 18, 18);
    perimeter_->setGeometry(perimeterIcon_->geometry().right() + 1 + 4, 0,
                            std::max(0, infoBar_->width() - 16 - perimeterIcon_->geometry().right() - 5),
                            infoBarHeight);
    // The last widget raised lies on top: the bar goes over the map, the panel over the bar, and
    // the header over the whole body so that its shadow is not covered.
    infoBar_->raise();
    if (panel_)
        panel_->raise();
    header_->raise();
    updateMapPadding();
}

void GeofenceListViewController::addMapViewController(std::shared_ptr<ViewController> map,
                                                      std::weak_ptr<MapsModuleInput> module)
{
    map_ = std::move(map);
    mapModule_ = std::move(module);
    QWidget* mapView = map_->view();
    // Reparenting hides a widget in Qt, so the map view has to be shown again; lowering it then
    // keeps the bar and panel above it.
    mapView->setParent(body_);
    mapView->setGeometry(body_->rect());
    mapView->show();
    mapView->lower();
    // The appearance calls are made by hand because the map is a child of this screen. The module
    // is already stored by now, so the padding below reaches the new map at once.
    map_->viewWillAppear();
    map_->viewDidAppear();
    updateMapPadding();
}

void GeofenceListViewController::viewWillAppear()
{
    if (map_)
        map_->viewWillAppear();
    if (list_)
        list_->viewWillAppear();
    if (output)
        output->setActive(true);
}

void GeofenceListViewController::viewDidDisappear()
{
    if (map_)
        map_->viewDidDisappear();
    if (output)
        output->setActive(false);
}

void GeofenceListViewController::selectSegment(GeofencesListContent content)
{
    // Index 1 is the groups and 0 the geofences, the same mapping customSegmentedControl reads the
    // other way.
    if (segments_)
        segments_->selectSegment(content == GeofencesListContent::geofencesGroups ? 1 : 0);
}

void GeofenceListViewController::setAddButtonHidden(bool hidden)
{
    if (addButton_)
        addButton_->setVisible(!hidden);
}

void GeofenceListViewController::setSearchPlaceholder(const std::string& text)
{
    if (searchBar_)
        searchBar_->setPlaceholder(QString::fromStdString(text));
}

void GeofenceListViewController::clearSearch()
{
    if (!searchBar_)
        return;
    // The output is told directly and only if there was text to clear. The flag then makes
    // searchBarTextDidChange ignore the field's own change, so the output is not told twice and
    // the panel does not rise.
    if (!searchBar_->text().isEmpty() && output)
        output->searchTextChanged({});
    clearing_ = true;
    searchBar_->setText({});
    clearing_ = false;
    searchBar_->textField()->clearFocus();
}

void GeofenceListViewController::showInfo(const GeofenceMeasurementTexts& texts)
{
    if (!infoBar_)
        return;
    area_->setText(measurementMarkup(texts.area));
    perimeter_->setText(measurementMarkup(texts.perimeter));
    // The plain texts are used here, since the labels now hold markup.
    infoBar_->setAccessibleDescription(QString::fromStdString(texts.area + ", " + texts.perimeter));
    infoBar_->show();
    // The first label's width depends on its new text and everything after it shifts, so the bar
    // is laid out again; that also renews the map padding with the bar showing.
    layout();
}

void GeofenceListViewController::hideInfo()
{
    if (infoBar_ && infoBar_->isVisible()) {
        infoBar_->hide();
        updateMapPadding();
    }
}

void GeofenceListViewController::movePanel(FloatingPanelState state, bool animated, std::function<void()> completion)
{
    if (!panel_)
        return;
    panel_->moveTo(state, animated);
    // The completion runs from a timer set 20 ms past the move's duration, or on the next turn of
    // the event loop when there is no animation, and so not inside this call. The panel is the
    // timer's context: if it is destroyed first, the completion is dropped.
    QTimer::singleShot(animated ? FloatingPanel::moveDurationMs + 20 : 0, panel_, [completion = std::move(completion)] {
        if (completion)
            completion();
    });
}

void GeofenceListViewController::updateMapPadding()
{
    if (!panel_ || !body_)
        return;
    const int side = panel_->sideInset();
    const double top = infoBar_->isVisible() ? infoBarHeight : 0;
    // A panel at the side covers no bottom strip, so only one of the two insets is non-zero. With
    // a body 600 high and the panel's top at 400, the bottom padding is 200; with a side inset of
    // 320 it is 0 and the side gets 320.
    const double bottom = side > 0 ? 0 : std::max(0, body_->height() - panel_->y());
    // Compared first so that the bar is resized only when its width really changes, as this runs
    // on each step of a panel move.
    if (infoBar_->width() != std::max(0, body_->width() - side))
        infoBar_->setGeometry(0, 0, std::max(0, body_->width() - side), infoBarHeight);
    if (auto module = mapModule_.lock())
        module->setMapPadding(MapPadding{top, 0, bottom, static_cast<double>(side)});
    if (output)
        output->panelDidMove(side > 0 ? 0 : panel_->y());
}

void GeofenceListViewController::showInPanel(std::shared_ptr<ViewController> list)
{
    // The list shown before goes with its screen, which takes its widgets along.
    if (list_ && list_->isViewLoaded()) {
        list_->viewWillDisappear();
        list_->view()->hide();
        list_->viewDidDisappear();
    }
    // Gives up this screen's hold on the former list, which is why its disappearance calls come
    // first.
    list_ = std::move(list);
    QWidget* content = panel_->contentView();
    QWidget* listView = list_->view();
    listView->setParent(content);
    fillParent(listView);
    listView->show();
    list_->viewWillAppear();
    list_->viewDidAppear();
}

std::weak_ptr<GeofencesModuleInput>
GeofenceListViewController::showGeofencesList(std::weak_ptr<GeofencesModuleOutput> moduleOutput)
{
    auto interactor = GeofencesInteractor::make(assembly_.lists);
    auto presenter =
        std::make_shared<GeofencesPresenter>(interactor, assembly_.routes, assembly_.imageAddress, assembly_.analytics);
    interactor->setOutput(presenter);
    presenter->moduleOutput = std::move(moduleOutput);
    auto screen = std::make_shared<GeofencesViewController>(texts_, assembly_.iconLoader);
    screen->output = presenter;
    presenter->view = screen->weakAs<GeofencesViewInput>();
    // Presenter, interactor and screen are fully connected before this, because showing the screen
    // loads its view and sends the appearance calls.
    showInPanel(screen);
    // The caller gets a weak pointer and must lock it at each use, since it can expire once
    // another list takes this one's place.
    return presenter;
}

std::weak_ptr<GeofencesGroupsModuleInput>
GeofenceListViewController::showGroupsList(std::weak_ptr<GeofencesGroupsModuleOutput> moduleOutput)
{
    auto interactor = GeofencesGroupsInteractor::make(assembly_.lists);
    auto presenter = std::make_shared<GeofencesGroupsPresenter>(interactor, assembly_.routes, assembly_.imageAddress);
    interactor->setOutput(presenter);
    presenter->moduleOutput = std::move(moduleOutput);
    auto screen = std::make_shared<GeofencesGroupsViewController>(texts_, assembly_.iconLoader);
    screen->output = presenter;
    presenter->view = screen->weakAs<GeofencesGroupsViewInput>();
    // The same order as for the geofences list: connect first, then show, which also replaces
    // whichever list was in the panel.
    showInPanel(screen);
    return presenter;
}

void GeofenceListViewController::searchBarTextDidChange(SearchBar&, const QString& text)
{
    if (clearing_ || !output)
        return;
    // The list filters at once; the panel rises meanwhile.
    movePanel(FloatingPanelState::full, true, {});
    output->searchTextChanged(text.toStdString());
}

void GeofenceListViewController::searchBarSearchButtonClicked(SearchBar&)
{
    // Submitting the search moves the focus to the list's table, if one is shown; the filtering
    // has already followed the typing.
    if (list_)
        if (auto* table = list_->view()->findChild<TableView*>())
            table->setFocus(Qt::OtherFocusReason);
}

void GeofenceListViewController::customSegmentedControl(CustomSegmentedControl&, int index)
{
    if (!output || (index != 0 && index != 1))
        return;
    const auto content = index == 1 ? GeofencesListContent::geofencesGroups : GeofencesListContent::geofences;
    // Only reports the choice; the list in the panel changes when showGeofencesList or
    // showGroupsList is called.
    output->didChangeContent(content);
}

} // namespace fleet
