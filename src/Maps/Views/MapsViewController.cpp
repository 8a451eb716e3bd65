/*
 * Draws the round map buttons and runs the view that carries them over the map widget. Loading the
 * view tells the presenter, which can then have the controls made and the map created; these are
 * separate steps, so the methods check for a part before they use it. Clicks go out to the
 * presenter or the strategy, and the strategy's events come back through the delegate methods,
 * mostly to be forwarded. Visibility flags, paddings and offsets are stored in the controller and
 * turned into positions in one layout routine. Sheets and alerts are remembered weakly, so that
 * the grouping alert can tell whether one is still up.
 */
#include "Maps/Views/MapsViewController.hpp"

#include "Commons/Views/ActionSheetViewController.hpp"
#include "Commons/Views/AlertFactory.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/OutlinedLabel.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Maps/Views/LayoutRootView.hpp"
#include "Maps/Views/MapControlButton.hpp"
#include "Maps/Views/MapScaleLine.hpp"
#include "Platform/Colors.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/IconFontLoader.hpp"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVariantAnimation>

#include <spdlog/spdlog.h>

#include <cmath>

namespace fleet {

namespace {

QColor named(std::string_view name)
{
    // The code is read as ARGB, so its alpha is kept.
    const ColorCode code = namedColor(name);
    return QColor::fromRgba(code);
}

void drawSign(QPainter& painter, const QRectF& box, bool plus)
{
    painter.setPen(QPen(named("dark_gray_2"), 2.4, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = box.center();
    painter.drawLine(c - QPointF(8, 0), c + QPointF(8, 0));
    if (plus)
        painter.drawLine(c - QPointF(0, 8), c + QPointF(0, 8));
}

// Draws the needle pointing straight up; the turn comes from the painter, which drawDisc() has
// already rotated.
void drawCompass(QPainter& painter, const QRectF& box)
{
    const QPointF c = box.center();
    QPainterPath north, south;
    north.moveTo(c + QPointF(0, -14));
    north.lineTo(c + QPointF(6, 0));
    north.lineTo(c + QPointF(-6, 0));
    north.closeSubpath();
    south.moveTo(c + QPointF(0, 14));
    south.lineTo(c + QPointF(6, 0));
    south.lineTo(c + QPointF(-6, 0));
    south.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.fillPath(north, named("red_1"));
    painter.fillPath(south, named("light_gray_3"));
}

void drawLayers(QPainter& painter, const QRectF& box)
{
    const QPointF c = box.center();
    const QColor tint = named("dark_gray_2");
    // Counts down to paint back to front: the lighter sheet goes first, 2.5 below the centre, then
    // the darker one, 2.5 above it, covers part of it. The white outline keeps the two apart.
    for (int i = 1; i >= 0; --i) {
        QPainterPath sheet;
        const QPointF o = c + QPointF(0, i * 5.0 - 2.5);
        sheet.moveTo(o + QPointF(0, -6));
        sheet.lineTo(o + QPointF(10, 0));
        sheet.lineTo(o + QPointF(0, 6));
        sheet.lineTo(o + QPointF(-10, 0));
        sheet.closeSubpath();
        painter.setPen(QPen(Qt::white, 1.2));
        painter.setBrush(i ? tint.lighter(140) : tint);
        painter.drawPath(sheet);
    }
}

} // namespace

// The controls are defined here, with the controller that makes them.
MapControlButton::MapControlButton(QString name, Painter paint, QWidget* parent)
    : QAbstractButton(parent), paint_(std::move(paint))
{
    setAccessibleName(name);
    setToolTip(name);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(MapsViewController::controlSize, MapsViewController::controlSize);
}

void MapControlButton::setImage(QImage image)
{
    image_ = std::move(image);
    update();
}

void MapControlButton::drawImage(QPainter& painter, const QRectF& box, const MapControlButton& button)
{
    const QImage& image = button.image();
    if (image.isNull())
        return;
    // The size in points, not pixels: an image 40 pixels wide with a device pixel ratio of 2 takes
    // 20 points and is centred by that width.
    const QSizeF size = image.deviceIndependentSize();
    painter.drawImage(QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size), image);
}

// Collects what the button's picture depends on, so that paintEvent() can compare it with the look
// its layers were drawn for. A disabled button gets 0.45 of its opacity. The ring colour is filled
// in only with the focus, and the image counts through its cache key, which changes when another
// image is set.
MapControlButton::Look MapControlButton::look() const
{
    const bool focused = hasFocus();
    return {size(),
            devicePixelRatioF(),
            isEnabled() ? opacity : opacity * 0.45,
            angle,
            focused,
            focused ? baseColor(*this) : QColor(),
            image_.cacheKey()};
}

// Paints in one of three ways. At opacity 0 nothing is drawn. Below 1, as in the compass' fade or
// on a disabled button, the picture is drawn straight onto the widget. At full opacity it comes
// from images kept between paints.
void MapControlButton::paintEvent(QPaintEvent*)
{
    const Look now = look();
    if (now.opacity <= 0)
        return;
    QPainter painter(this);
    if (now.opacity < 1) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(now.opacity);
        drawDisc(painter, now, false);
        return;
    }
    // The layers are drawn again only when the look differs from the one they were made for. A new
    // field that affects the picture must therefore be part of the look, or the button would go on
    // showing the old layers.
    if (disc_.isNull() || !(now == drawnLook_)) {
        shadow_ = layer(now, drawShadow);
        disc_ = layer(now, [&](QPainter& on, const QRectF&) { drawDisc(on, now, true); });
        ring_ =
            now.focused ? layer(now, [&](QPainter& on, const QRectF& box) { drawRing(on, box, now.ring); }) : QImage();
        drawnLook_ = now;
    }
    painter.drawImage(QPointF(0, 0), shadow_);
    painter.drawImage(QPointF(0, 0), disc_);
    if (!ring_.isNull())
        painter.drawImage(QPointF(0, 0), ring_);
}

void MapControlButton::drawShadow(QPainter& painter, const QRectF& box)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(box.translated(0, 1.5));
}

void MapControlButton::drawRing(QPainter& painter, const QRectF& box, const QColor& ring)
{
    painter.setPen(QPen(ring, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(box.adjusted(1, 1, -1, -1));
}

// With `layered` true only the disc and its content are drawn, because shadow and ring have images
// of their own. With false all of it lands on one painter, so the order here decides what covers
// what.
void MapControlButton::drawDisc(QPainter& painter, const Look& look, bool layered) const
{
    // The margin of 3 leaves room for the shadow, which is moved down by 1.5: a 45-point button
    // has a disc 39 points wide.
    const QRectF box = QRectF(QPointF(0, 0), QSizeF(look.size)).adjusted(3, 3, -3, -3);
    if (!layered)
        drawShadow(painter, box);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(box);
    // What the disc shows lies within it, clear of the ring.
    if (!layered && look.focused)
        drawRing(painter, box, look.ring);
    // Turns the content about the disc's centre rather than the corner. The transform stays on the
    // painter, so the shadow and the ring have to be drawn before it.
    painter.translate(box.center());
    painter.rotate(look.angle);
    painter.translate(-box.center());
    paint_(painter, box, *this);
}

// Renders one layer at the screen's resolution: a 45-point button at a scale of 2 gives an image
// of 90 by 90 pixels. With the ratio set on the image, `draw` can still work in points.
QImage MapControlButton::layer(const Look& look, const std::function<void(QPainter&, const QRectF&)>& draw) const
{
    QImage image((QSizeF(look.size) * look.scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(look.scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // A painter on an image does not start with the widget's font, so it is handed over here.
    painter.setFont(font());
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, QRectF(QPointF(0, 0), QSizeF(look.size)).adjusted(3, 3, -3, -3));
    // Painting has to be finished before the image is handed out.
    painter.end();
    return image;
}

MapsViewController::MapsViewController(MapsViewDependencies dependencies) : dependencies_(std::move(dependencies)) {}

MapsViewController::~MapsViewController()
{
    // The strategy refers to the widget: it goes first.
    strategy_.reset();
}

void MapsViewController::loadView()
{
    setView(new LayoutRootView([this] { layOut(); }));
}

void MapsViewController::viewDidLoad()
{
    QWidget* root = view();
    root->setAccessibleName(QStringLiteral("Map"));
    // The output is told only here, so it must be set before the view loads.
    if (output_)
        output_->viewIsReady();
}

void MapsViewController::addControls()
{
    // A second call would put another set of buttons over the first, which would stay on the root
    // view.
    if (controlsAdded_)
        return;
    controlsAdded_ = true;
    QWidget* root = view();
    layerButton_ = new MapControlButton(
        QStringLiteral("Map layers"),
        [](QPainter& p, const QRectF& box, const MapControlButton&) { drawLayers(p, box); }, root);
    // The choice may have been made before the button existed; setLayerSelectionHidden() stores it
    // for this moment.
    layerButton_->setHidden(layerHidden_);
    auto* compass = new MapControlButton(
        QStringLiteral("Turn the map north"),
        [](QPainter& p, const QRectF& box, const MapControlButton&) { drawCompass(p, box); }, root);
    // The compass starts transparent, not hidden, and rotateCompass() makes it opaque at the first
    // bearing other than 0.
    compass->opacity = 0;
    compassButton_ = compass;
    auto* myLocation = new MapControlButton(QStringLiteral("My location"), MapControlButton::drawImage, root);
    myLocationButton_ = myLocation;
    // Its image is drawn once the location's look is known, and again in a new theme.
    installEventHandler(*myLocation, [this](QEvent& event) {
        // The active look takes its colour from the button, so a new palette needs a new image.
        if (event.type() == QEvent::PaletteChange)
            updateLocationButton();
        return false;
    });
    zoomButtons_ = new QWidget(root);
    zoomButtons_->setAccessibleName(QStringLiteral("Zoom"));
    zoomInButton_ = new MapControlButton(
        QStringLiteral("Zoom in"),
        [](QPainter& p, const QRectF& box, const MapControlButton&) { drawSign(p, box, true); }, zoomButtons_);
    zoomOutButton_ = new MapControlButton(
        QStringLiteral("Zoom out"),
        [](QPainter& p, const QRectF& box, const MapControlButton&) { drawSign(p, box, false); }, zoomButtons_);
    // Two 45-point buttons with a gap of 12 make the box 102 high, and the lower button starts at
    // 57.
    zoomButtons_->setFixedSize(controlSize, 2 * controlSize + controlBorder);
    zoomInButton_->move(0, 0);
    zoomOutButton_->move(0, controlSize + controlBorder);
    addressLabel_ = new OutlinedLabel(root);
    QFont font = addressLabel_->font();
    font.setPixelSize(12);
    addressLabel_->setFont(font);
    addressLabel_->setOutlineWidth(-1);
    addressLabel_->setOutlineColor(Qt::black);
    QPalette palette = addressLabel_->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    addressLabel_->setPalette(palette);
    addressLabel_->setAccessibleName(QStringLiteral("Address"));
    addressLabel_->hide();

    compassFade_ = new QVariantAnimation(root);
    QObject::connect(compassFade_, &QVariantAnimation::valueChanged, compassButton_, [this](const QVariant& value) {
        // The controller's value and the button's own must move together: the first decides
        // whether a fade is needed, the second is what gets painted.
        compassOpacity_ = value.toDouble();
        static_cast<MapControlButton*>(compassButton_)->opacity = compassOpacity_;
        compassButton_->update();
    });

    QObject::connect(layerButton_, &QAbstractButton::clicked, root, [this] {
        if (output_)
            output_->layerSelectionTapped();
    });
    QObject::connect(compassButton_, &QAbstractButton::clicked, root, [this] { compassTapped(); });
    QObject::connect(myLocationButton_, &QAbstractButton::clicked, root, [this] {
        if (output_)
            output_->toggleUserLocationTracking();
    });
    QObject::connect(zoomInButton_, &QAbstractButton::clicked, root, [this] {
        if (strategy_)
            strategy_->zoomIn();
    });
    QObject::connect(zoomOutButton_, &QAbstractButton::clicked, root, [this] {
        if (strategy_)
            strategy_->zoomOut();
    });
    // A control leaves + and - to the map, which zooms as it does with the focus on itself.
    installEventHandler(*root, [this](QEvent& event) {
        if (event.type() != QEvent::KeyPress || !mapView_)
            return false;
        const auto& key = static_cast<QKeyEvent&>(event);
        // Shift and Ctrl are let through, as many keyboard layouts need Shift to type a plus. For
        // the same reason the equals sign and the underscore count too: they share their keys with
        // plus and minus on common layouts.
        if (key.modifiers() & (Qt::AltModifier | Qt::MetaModifier))
            return false;
        switch (key.key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            mapView_->zoomIn();
            return true;
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            mapView_->zoomOut();
            return true;
        default:
            return false;
        }
    });
    layOut();
}

// Places the map and the controls from the stored paddings, offsets and flags. It can run again at
// any time, and a method that changes one of those values calls it afterwards.
void MapsViewController::layOut()
{
    if (!isViewLoaded())
        return;
    QWidget* root = view();
    const int w = root->width(), h = root->height();
    // The offsets push the map past the view's edges. In a view 600 high with both at 35, the map
    // starts at -35 and is 670 high.
    if (mapView_)
        mapView_->setGeometry(0, -mapTopOffset_, w, h + mapTopOffset_ + mapBottomOffset_);
    // Until addControls() has run there is only the map to place.
    if (!controlsAdded_)
        return;
    const int top = controlBorder + int(std::lround(controlsPadding_.top));
    const int bottom = controlBorder + int(std::lround(controlsPadding_.bottom));
    // A panel beside the map (padding at a side) keeps the controls in the part left in view.
    const int left = int(std::lround(controlsPadding_.left));
    const int right = w - int(std::lround(controlsPadding_.right));
    // In a view 400 wide without padding the my-location button lands at x = 339, the compass at
    // 278 and the layer button at 16, all of them 12 from the top.
    myLocationButton_->move(right - controlMargin - controlSize, top);
    compassButton_->move(myLocationButton_->x() - controlMargin - controlSize, top);
    layerButton_->move(left + controlMargin, top);
    zoomButtons_->move(right - controlMargin - controlSize, h - bottom - zoomButtons_->height());
    // The width is held at 0 or more for views narrower than the margins. The height follows the
    // text, which is why a new text needs a new layout.
    addressLabel_->setGeometry(8, 8, std::max(0, w - 8 - addressOffset), addressLabel_->sizeHint().height());
    // The my-location button gives way where the zoom buttons would cover it.
    myLocationOverlaps_ = !zoomButtons_->isHidden() && zoomButtons_->y() < myLocationButton_->y() + controlSize;
    // Without padding the zoom box starts at the height less 114 and the my-location button ends
    // at 57, so the button goes at a height of 170 and stays at 171. Hiding the zoom buttons
    // brings it back, provided the controls are shown.
    myLocationButton_->setHidden(!isShowsControls_ || myLocationOverlaps_);
    // Raised on each layout, so that a newly created map cannot end up above the controls; the
    // address label comes last and lies on top.
    for (QWidget* control :
         {static_cast<QWidget*>(layerButton_), static_cast<QWidget*>(compassButton_),
          static_cast<QWidget*>(myLocationButton_), zoomButtons_, static_cast<QWidget*>(addressLabel_)})
        control->raise();
}

// Creates the map widget and its strategy, replacing those that exist. The view must be loaded,
// and the icons and texts must be set, since both are dereferenced here.
void MapsViewController::createMap(MapType type, std::optional<CameraPosition> camera,
                                   std::optional<std::pair<double, double>> userMapPosition)
{
    const bool hadStrategy = strategy_ != nullptr;
    // On a replacement the old map's target, zoom and bearing win over the camera passed in, so
    // the user stays at the same place. They have to be read before the strategy goes.
    if (strategy_ && mapView_)
        camera = CameraPosition{strategy_->cameraTarget(), strategy_->currentZoom(), strategy_->bearing()};
    strategy_.reset();
    // The QPointer becomes null by itself when the widget is deleted.
    if (mapView_)
        delete mapView_.data();
    QWidget* root = view();
    mapView_ = new TileMapView(dependencies_.tileLoader, dependencies_.tileContext, *dependencies_.icons,
                               *dependencies_.texts, dependencies_.style, root);
    mapView_->setObjectName(QStringLiteral("mapView"));
    mapView_->setAccessibleName(QStringLiteral("Map"));
    if (dependencies_.iconLoader)
        mapView_->setIconLoader(dependencies_.iconLoader);
    mapView_->lower();
    if (camera)
        mapView_->setCameraPosition(*camera);
    // Without a shared marker scale the controller makes its own from the screen's ratio, and
    // later maps reuse it. The member that owns it is declared after the strategy and so would be
    // destroyed first; the destructor's explicit reset keeps the strategy from outliving it.
    if (!dependencies_.imageScale) {
        ownScale_ = std::make_unique<MarkerImageScale>(root->devicePixelRatioF());
        dependencies_.imageScale = ownScale_.get();
    }
    strategy_ = std::make_unique<MapStrategy>(*mapView_, *dependencies_.imageScale);
    strategy_->setDelegate(this);
    // The user's position serves only the first map, and only when no camera was given; otherwise
    // it would undo the camera set above.
    if (!hadStrategy && !camera && userMapPosition)
        strategy_->moveCamera(Coordinate{userMapPosition->first, userMapPosition->second}, false);
    // The scale line belongs to the map widget, so a new map needs the current visibility applied
    // again.
    mapView_->scaleLine().setHidden(!isShowsControls_);
    layOut();
    // Qt does not show a child added to a parent that is already visible, so this is explicit, and
    // it follows the layout so that the map appears in its final place.
    mapView_->show();
    (void)type;
}

bool MapsViewController::isInWindow() const
{
    // Qt counts a widget as visible only if its ancestors are shown too, so a loaded view inside a
    // hidden parent gives false.
    return isViewLoaded() && const_cast<MapsViewController*>(this)->view()->isVisible();
}

void MapsViewController::updateLocationButton()
{
    // Before the button exists only the stored look changes; the image then waits for the next
    // call.
    if (!myLocationButton_ || !dependencies_.icons)
        return;
    IconFontCode code = IconFontCode::locationInactive;
    QColor color = named("dark_gray_2");
    switch (locationLook_) {
    case LocationLook::off:
        break;
    case LocationLook::decentered:
        code = IconFontCode::locationOffScreen;
        color = named("light_gray_3");
        break;
    case LocationLook::active:
        code = IconFontCode::locationActive;
        color = baseColor(*myLocationButton_);
        break;
    }
    static_cast<MapControlButton*>(myLocationButton_)
        ->setImage(dependencies_.icons->image(code, color, std::nullopt, std::nullopt, 20));
}

void MapsViewController::showMyLocationOff()
{
    locationLook_ = LocationLook::off;
    updateLocationButton();
}

void MapsViewController::showMyLocationDecentered()
{
    locationLook_ = LocationLook::decentered;
    updateLocationButton();
}

void MapsViewController::showMyLocationActive()
{
    locationLook_ = LocationLook::active;
    updateLocationButton();
}

// Changes the padding inside the map alone, whereas setMapPadding() moves the controls as well.
void MapsViewController::setMapViewPadding(const MapPadding& padding)
{
    if (mapView_)
        mapView_->setMapPadding(padding);
}

void MapsViewController::setMapPadding(const MapPadding& padding)
{
    if (!isViewLoaded())
        return;
    // Padding that leaves 10 points of map or less is refused.
    if (view()->height() - std::lround(padding.top + padding.bottom) <= 10)
        return;
    // With a height of 600, a top of 300 and a bottom of 290 leave exactly 10 and are refused,
    // while a bottom of 289 is accepted. A refused padding leaves both the controls and the map as
    // they were.
    controlsPadding_ = padding;
    layOut();
    setMapViewPadding(padding);
}

void MapsViewController::setControlsVisible(bool visible)
{
    // Stored even before the controls exist, because createMap() and layOut() read it later.
    isShowsControls_ = visible;
    if (!controlsAdded_)
        return;
    compassButton_->setHidden(!visible);
    // The zoom buttons need both flags; setZoomVisible() tests the same pair from its side, so
    // neither call can bring back what the other has hidden.
    zoomButtons_->setHidden(!visible || !isZoomVisible_);
    if (mapView_)
        mapView_->scaleLine().setHidden(!visible);
    // Decides on the my-location button, which also depends on the overlap. The layer button and
    // the address label have switches of their own and are left alone.
    layOut();
}

void MapsViewController::setZoomVisible(bool visible)
{
    isZoomVisible_ = visible;
    if (zoomButtons_)
        zoomButtons_->setHidden(!visible || !isShowsControls_);
    // The my-location button may have to give way or come back when the zoom buttons change.
    layOut();
}

void MapsViewController::setAddressVisible(bool visible)
{
    // Without the label the whole call is dropped, the map's offsets included.
    if (!addressLabel_)
        return;
    addressLabel_->setHidden(!visible);
    // The map reaches beyond the view's edges by a fixed amount while the label shows, so a
    // second call does not move it again, and hiding the label gives the edges back.
    mapTopOffset_ = visible ? addressOffset : 0;
    mapBottomOffset_ = visible ? addressOffset : 0;
    layOut();
}

void MapsViewController::setAddressText(const std::string& value)
{
    if (!addressLabel_)
        return;
    addressLabel_->setText(QString::fromStdString(value));
    layOut();
}

void MapsViewController::setLayerSelectionHidden(bool hidden)
{
    layerHidden_ = hidden;
    if (layerButton_)
        layerButton_->setHidden(hidden);
}

void MapsViewController::clearDrawnObjects()
{
    if (strategy_)
        strategy_->clearDrawnObjects();
}

void MapsViewController::invalidateTiles()
{
    if (strategy_)
        strategy_->invalidateGeofences();
}

void MapsViewController::presentSheet(QStringList titles, std::vector<std::function<void()>> actions,
                                      const QString& message)
{
    std::vector<ChoiceRow> rows;
    // Title and action belong together by index; a title beyond the last action gets a row with an
    // empty one.
    for (qsizetype index = 0; index < titles.size(); ++index)
        rows.push_back({titles[index], std::size_t(index) < actions.size() ? actions[std::size_t(index)] : nullptr});
    // A long press opens its choice where it was pressed.
    if (auto sheet =
            ActionSheetViewController::showChoices(*this, *dependencies_.texts, std::move(rows), std::nullopt, message))
        shownSheet_ = sheet;
}

void MapsViewController::showLocationPermissionAlert()
{
    auto alert = AlertFactory::makeAlert(QString(), text(*dependencies_.texts, "ENABLE_MONITORING"));
    alert->addAction(
        std::make_shared<AlertAction>(text(*dependencies_.texts, "CANCEL"), AlertAction::Style::defaultStyle));
    // The action holds its own copy of the function and so does not need this controller to be
    // alive when it is chosen.
    if (dependencies_.openLocationSettings)
        alert->addAction(
            std::make_shared<AlertAction>(text(*dependencies_.texts, "SETTINGS"), AlertAction::Style::defaultStyle,
                                          [open = dependencies_.openLocationSettings](AlertAction&) { open(); }));
    alert->modalTransitionStyle = ModalTransitionStyle::crossDissolve;
    shownSheet_ = alert;
    present(alert, true);
}

void MapsViewController::showLongTapActions(double longitude, double latitude, bool canCreateGeofence)
{
    QStringList titles;
    std::vector<std::function<void()>> actions;
    // The sheet's actions hold the controller weakly, so an open sheet does not keep it alive, and
    // a choice made after it is gone does nothing.
    std::weak_ptr<MapsViewController> weak = std::static_pointer_cast<MapsViewController>(shared_from_this());
    if (canCreateGeofence) {
        titles << text(*dependencies_.texts, "CREATE_GEOFENCE");
        actions.push_back([weak, longitude, latitude] {
            if (auto self = weak.lock(); self && self->output_)
                self->output_->createGeofence(longitude, latitude,
                                              self->strategy_ ? double(self->strategy_->currentZoom()) : 0.0);
        });
    }
    // Asked here only to learn whether there is a navigator for this place; the list itself is
    // fetched again when the user picks this row.
    if (dependencies_.navigators && !dependencies_.navigators(longitude, latitude).empty()) {
        titles << text(*dependencies_.texts, "NAVIGATE_TO");
        actions.push_back([weak, longitude, latitude] {
            if (auto self = weak.lock())
                self->showNavigatorChoice(longitude, latitude);
        });
    }
    // With neither choice on offer no empty sheet appears.
    if (titles.isEmpty())
        return;
    presentSheet(titles, std::move(actions), {});
}

void MapsViewController::showNavigatorChoice(double longitude, double latitude)
{
    QStringList titles;
    std::vector<std::function<void()>> actions;
    if (dependencies_.navigators)
        for (auto& navigator : dependencies_.navigators(longitude, latitude)) {
            titles << navigator.title;
            actions.push_back(navigator.open);
        }
    presentSheet(titles, std::move(actions), text(*dependencies_.texts, "SELECT_NAVIGATOR"));
}

void MapsViewController::showGroupingAlert(std::function<void()> accept)
{
    // The record also covers the choice sheets and the permission alert, so one of those still
    // presented holds this alert back too, and `accept` is then dropped uncalled.
    if (auto shown = shownSheet_.lock(); shown && shown->presentingViewController())
        return; // one at a time: the alert only accepts, so a second one adds nothing
    // For the whole app's measurements, which answer it.
    spdlog::info("map: asking to group");
    auto alert = AlertFactory::makeAlert(std::nullopt, text(*dependencies_.texts, "GROUPING_WILL_BE_TURNED_ON"));
    auto ok = std::make_shared<AlertAction>(text(*dependencies_.texts, "OK"), AlertAction::Style::defaultStyle,
                                            [accept = std::move(accept)](AlertAction&) {
                                                if (accept)
                                                    accept();
                                            });
    alert->addAction(ok);
    alert->setPreferredAction(ok);
    alert->modalTransitionStyle = ModalTransitionStyle::crossDissolve;
    shownSheet_ = alert;
    present(alert, true);
}

// The strategy's events.

void MapsViewController::mapWillMoveByGesture()
{
    if (output_)
        output_->mapWillMoveByGesture();
}

void MapsViewController::userLocationDidLeaveCenter()
{
    if (output_)
        output_->userLocationDidLeaveCenter();
}

void MapsViewController::zoomLimitsDidChange(bool canZoomIn, bool canZoomOut)
{
    // The limits may be reported before the controls are made, hence the checks.
    if (zoomInButton_)
        zoomInButton_->setEnabled(canZoomIn);
    if (zoomOutButton_)
        zoomOutButton_->setEnabled(canZoomOut);
}

void MapsViewController::bearingDidChange(double bearing)
{
    rotateCompass(bearing);
}

void MapsViewController::didLongPress(const Coordinate& place)
{
    if (output_)
        output_->didLongPress(place.longitude, place.latitude);
}

void MapsViewController::mapDidLoad(MapType type)
{
    if (output_)
        output_->mapDidLoad(type);
}

void MapsViewController::didTapCluster(const std::vector<MarkerViewModel>& models)
{
    if (output_)
        output_->didTapCluster(models);
}

void MapsViewController::didTapUnit(const MarkerViewModel& model)
{
    if (output_)
        output_->didTapUnit(model);
}

void MapsViewController::compassTapped()
{
    // Starts the fade at the click instead of waiting for the map to turn. If the strategy still
    // reports a bearing other than 0, the compass becomes opaque again.
    rotateCompass(0);
    if (strategy_)
        strategy_->rotateToNorth();
}

// Turns the needle against the map, so that it keeps pointing north: at a bearing of 90 it is
// drawn at -90. The compass is opaque while the map is turned and fades over two seconds once the
// bearing is 0.
void MapsViewController::rotateCompass(double bearing)
{
    // The fade is created along with the button in addControls(), so this check covers both.
    if (!compassButton_)
        return;
    auto* compass = static_cast<MapControlButton*>(compassButton_);
    compass->angle = -bearing;
    if (bearing != 0) {
        // A running fade must stop first, or its next value would overwrite the full opacity.
        compassFade_->stop();
        compassOpacity_ = 1;
        compass->opacity = 1;
    } else if (compassOpacity_ > 0 && compassFade_->state() != QAbstractAnimation::Running) {
        compassFade_->setStartValue(compassOpacity_);
        // Given as a double like the start value, because the animation interpolates between
        // values of the same type.
        compassFade_->setEndValue(0.0);
        compassFade_->setDuration(compassFadeMs);
        compassFade_->start();
    }
    compass->update();
}

void MapsViewController::viewWillAppear()
{
    if (output_)
        output_->viewWillAppear();
}

void MapsViewController::viewDidDisappear()
{
    if (dependencies_.clearImageMemory)
        dependencies_.clearImageMemory();
}

} // namespace fleet
