/*
 * Draws the status tab: tiles in two columns, then a card of rows whose first row opens the full
 * list of geofences. DashboardViewController::update reuses or creates the item widgets, fills
 * them and hands them to DashboardContentView, which places them, paints their shadows and moves
 * the focus with the keyboard. A click or an activating key runs an item's onActivate, which ends
 * in a call on `output`. Positions tie it together: tile i shows category i, and card row i, from
 * 1 on, shows category i + dashboardTileCount - 1. paintDashboardRow is also what the geofence
 * breakdown draws its rows with.
 */
#include "Dashboard/Views/DashboardViewController.hpp"

#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/AssetImages.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

#include <map>

namespace fleet {

// A state without a colour name of its own falls back to the theme's base colour, which is looked
// up through the widget.
QColor dashboardColor(DashboardColorState state, const QWidget& widget)
{
    if (auto name = colorName(state))
        return namedQColor(*name);
    return baseColor(widget);
}

namespace {

// Made at the first call and then shared, so that painting does not build a new instance each
// time.
const AssetImages& assetImages()
{
    static const AssetImages images;
    return images;
}

QString countText(std::size_t count)
{
    return QLocale().toString(static_cast<qulonglong>(count));
}

// The soft shadow of a card: a few widening rounded rectangles, offset down by 2.
void paintShadow(QPainter& painter, const QRectF& frame, qreal radius)
{
    QColor shadow = namedQColor("light_gray_3");
    // The layers overlap, so the shadow is densest near the frame: six layers of 0.12 add up to
    // about 0.54, while the outer rim has a single one. Because of the shift, the widest layer
    // reaches 4 above the frame and 8 below it.
    for (int spread = 6; spread >= 1; --spread) {
        shadow.setAlphaF(0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawRoundedRect(frame.adjusted(-spread, -spread + 2, spread, spread + 2), radius + spread,
                                radius + spread);
    }
}

// A corner that is not rounded gets radius 0, which shrinks its curve to a point and leaves a
// square corner. With `top` and a radius of 4, t is 4 and b is 0, so a card's first row joins the
// next one without a gap.
QPainterPath roundedPath(const QRectF& rect, DashboardRowCorners corners, qreal radius)
{
    const bool top = corners == DashboardRowCorners::top || corners == DashboardRowCorners::all;
    const bool bottom = corners == DashboardRowCorners::bottom || corners == DashboardRowCorners::all;
    QPainterPath path;
    const qreal t = top ? radius : 0;
    const qreal b = bottom ? radius : 0;
    path.moveTo(rect.left() + t, rect.top());
    path.lineTo(rect.right() - t, rect.top());
    path.quadTo(rect.right(), rect.top(), rect.right(), rect.top() + t);
    path.lineTo(rect.right(), rect.bottom() - b);
    path.quadTo(rect.right(), rect.bottom(), rect.right() - b, rect.bottom());
    path.lineTo(rect.left() + b, rect.bottom());
    path.quadTo(rect.left(), rect.bottom(), rect.left(), rect.bottom() - b);
    path.lineTo(rect.left(), rect.top() + t);
    path.quadTo(rect.left(), rect.top(), rect.left() + t, rect.top());
    path.closeSubpath();
    return path;
}

void paintArrow(QPainter& painter, const QRectF& cell, const QColor& color)
{
    const QImage arrow = IconFontLoader().image(IconFontCode::arrowRight, color, std::nullopt, std::nullopt, 20);
    // No arrow image means no arrow; the rest of the row is unaffected.
    if (arrow.isNull())
        return;
    // The size in logical units, not pixels; otherwise an image made for a dense screen would be
    // drawn too large. The arrow is centred 20 from the right edge: in a cell 400 wide, one 20
    // wide starts at 370.
    const QSizeF size = arrow.deviceIndependentSize();
    painter.drawImage(QRectF(cell.right() - 20 - size.width() / 2, cell.center().y() - size.height() / 2, size.width(),
                             size.height()),
                      arrow);
}

} // namespace

// Space is given out from the right: arrow, then count, and the category takes what is left. The
// texts are placed from y = 0 and the icon from x = 16, so `frame` is expected to start at the
// origin, as a widget's rect() does.
void paintDashboardRow(QPainter& painter, const QRectF& frame, const DashboardRowLook& look)
{
    const qreal middle = frame.center().y();
    if (look.hasIcon) {
        painter.setBrush(namedQColor("light_gray_1"));
        painter.setPen(QPen(namedQColor("light_gray_2"), 1));
        // The disc is centred on the icon: the icon spans 16 to 38, so the centre is 27 and the
        // disc reaches from 9 to 45.
        painter.drawEllipse(QPointF(16 + 11, middle), 18, 18);
        if (!look.icon.isNull())
            painter.drawImage(QRectF(16, middle - 11, 22, 22), look.icon);
    }
    const qreal countRight = frame.right() - 39;
    const qreal countWidth = QFontMetricsF(look.countFont).horizontalAdvance(look.count);
    painter.setFont(look.countFont);
    painter.setPen(look.countColor);
    painter.drawText(QRectF(countRight - countWidth, 0, countWidth + 1, frame.height()),
                     Qt::AlignRight | Qt::AlignVCenter, look.count);
    const qreal leading = look.hasIcon ? 64 : 16;
    // In a row 400 wide with an icon and a count 30 wide, this is 361 - 30 - 16 - 64 = 251. A
    // longer name is cut with an ellipsis, and a long count in a narrow row gives 0, not a
    // negative width.
    const qreal room = std::max(0.0, countRight - countWidth - 16 - leading);
    painter.setFont(look.categoryFont);
    painter.setPen(namedQColor("dark_gray_5"));
    painter.drawText(QRectF(leading, 0, room, frame.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(look.categoryFont).elidedText(look.category, Qt::ElideRight, room));
    paintArrow(painter, frame, look.arrowColor);
}

DashboardItem::DashboardItem(QWidget* parent) : QWidget(parent)
{
    // Takes the focus by click as well as by Tab, which the arrow keys need as their starting
    // point.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void DashboardItem::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pressed_ = true;
    QWidget::mousePressEvent(event);
}

// A click counts when the left button went down on this item and comes up inside it, so dragging
// away before release cancels it. pressed_ is cleared before onActivate, so the callback starts
// with the press already finished.
void DashboardItem::mouseReleaseEvent(QMouseEvent* event)
{
    const bool clicked = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (clicked && onActivate)
        onActivate();
}

void DashboardItem::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (onActivate)
            onActivate();
        // Ends here even without a callback, so these keys do not travel on to the parent widget.
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

DashboardTileCell::DashboardTileCell(QWidget* parent) : DashboardItem(parent) {}

void DashboardTileCell::configure(const DashboardCategoryInfo& info)
{
    title_ = QString::fromStdString(dashboardTileTitle(info.name));
    count_ = countText(info.count);
    imageName_ = info.imageName.value_or("");
    colorState_ = info.colorState;
    // The accessible name uses the category's name as given, not the title prepared for display on
    // the tile.
    setAccessibleName(QString::fromStdString(info.name) + QStringLiteral(", ") + count_);
    update();
}

void DashboardTileCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(frame, 4, 4);
    // At a width of 150 the tile uses the smaller margin and font, 8 and 12; at 151 it uses 12 and
    // 13.
    const bool narrow = width() <= 150;
    const int leading = narrow ? 8 : 12;
    if (!imageName_.empty() && AssetImages::has(imageName_)) {
        // The picture is a faint backdrop in the lower right corner. Saving and restoring the
        // painter keeps its opacity and clip away from the texts drawn next.
        painter.save();
        painter.setClipRect(frame);
        painter.setOpacity(0.2);
        const QRectF place(frame.right() - 78, frame.bottom() - 68, 78, 68);
        painter.drawImage(place, assetImages().image(imageName_, place.size(), devicePixelRatioF()));
        painter.restore();
    }
    painter.setFont(systemFont(narrow ? 12 : 13, QFont::Medium));
    painter.setPen(dashboardColor(colorState_, *this));
    painter.drawText(QRectF(leading, 16, std::max(0.0, frame.width() - leading - 12), 40),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title_);
    painter.setFont(systemFont(22, QFont::Medium));
    painter.setPen(namedQColor("dark_gray_5"));
    painter.drawText(QRectF(leading, 0, frame.width() - leading - 12, frame.height() - 16),
                     Qt::AlignLeft | Qt::AlignBottom, count_);
}

DashboardGeofenceCell::DashboardGeofenceCell(QWidget* parent) : DashboardItem(parent) {}

void DashboardGeofenceCell::setTexts(const QString& category, const QString& count)
{
    category_ = category;
    count_ = count;
    setAccessibleName(category + QStringLiteral(", ") + count);
    update();
}

void DashboardGeofenceCell::setIcon(QImage icon, bool hasIcon)
{
    icon_ = std::move(icon);
    hasIcon_ = hasIcon;
    update();
}

void DashboardGeofenceCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(roundedPath(frame, corners, 4));
    DashboardRowLook look;
    look.category = category_;
    look.count = count_;
    look.icon = icon_;
    look.hasIcon = hasIcon_;
    // isCommon is false for the card's first row, which is set larger, with a bold title and the
    // count and arrow in the theme's base colour.
    look.categoryFont = isCommon ? systemFont(15) : systemFont(17, QFont::Bold);
    look.countFont = systemFont(isCommon ? 15 : 17);
    look.countColor = isCommon ? namedQColor("dark_gray_2") : baseColor(*this);
    look.arrowColor = isCommon ? namedQColor("dark_gray_1") : baseColor(*this);
    paintDashboardRow(painter, frame, look);
    if (isSeparatorVisible) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.setBrush(namedQColor("light_gray_3"));
        // One physical pixel in logical units: at a device pixel ratio of 2 the line is 0.5 high.
        // Smoothing is off so that it stays a crisp line.
        const qreal pixel = 1 / devicePixelRatioF();
        painter.drawRect(QRectF(30, frame.height() - pixel, frame.width() - 30, pixel));
    }
}

DashboardContentView::DashboardContentView(QWidget* parent) : QWidget(parent) {}

// Items already in the old lists have the event filter, so it is installed on newcomers alone. The
// old lists must be compared before they are replaced below. The items stay owned by others.
void DashboardContentView::setItems(std::vector<DashboardItem*> tiles, std::vector<DashboardItem*> rows)
{
    for (auto* item : tiles)
        if (std::find(tiles_.begin(), tiles_.end(), item) == tiles_.end())
            item->installEventFilter(this);
    for (auto* item : rows)
        if (std::find(rows_.begin(), rows_.end(), item) == rows_.end())
            item->installEventFilter(this);
    tiles_ = std::move(tiles);
    rows_ = std::move(rows);
    relayout();
}

void DashboardContentView::relayout()
{
    // Setting the minimum height at the end can cause another resize, which calls this method
    // again; the unchanged width and count stop it there.
    if (laidOutWidth_ == width() && laidOutCount_ == tiles_.size() + rows_.size())
        return;
    laidOutWidth_ = width();
    laidOutCount_ = tiles_.size() + rows_.size();
    // Categories as the data source counts them: the tiles, then the card rows after the header.
    const std::size_t categories = tiles_.empty() ? 0 : dashboardTileCount + (rows_.empty() ? 0 : rows_.size() - 1);
    // Row 0 of the card is no category: with five rows the sum is dashboardTileCount + 4. The
    // layout depends on the width, so it is worked out anew when that changes.
    layout_ = layoutDashboard(dashboardSections(categories, width()), width());
    const auto place = [](QWidget* widget, const DashboardRect& frame) {
        widget->setGeometry(QRectF(frame.x, frame.y, frame.width, frame.height).toRect());
        widget->show();
    };
    // The tile list is tested first, so with no tiles the layout's sections are not touched; the
    // same order protects the loop over the rows. Section 0 holds the tiles and section 1 the card
    // rows.
    for (std::size_t i = 0; i < tiles_.size() && i < layout_.items[0].size(); ++i)
        place(tiles_[i], layout_.items[0][i]);
    for (std::size_t i = 0; i < rows_.size() && i < layout_.items[1].size(); ++i)
        place(rows_[i], layout_.items[1][i]);
    // The scroll area resizes this widget to fit its viewport, and the minimum height is what
    // makes it scroll when the content is taller.
    setMinimumHeight(static_cast<int>(layout_.contentHeight));
    update();
}

void DashboardContentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// Shadows reach outside the items, where a child widget cannot paint, so the parent draws them and
// the items then cover the middle. Tiles have one each, while the rows share the shadow of their
// card.
void DashboardContentView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto& frame : layout_.items.empty() ? std::vector<DashboardRect>{} : layout_.items[0])
        paintShadow(painter, QRectF(frame.x, frame.y, frame.width, frame.height), 4);
    if (layout_.card) {
        const auto& card = *layout_.card;
        paintShadow(painter, QRectF(card.x, card.y, card.width, card.height), 4);
    }
}

// Tiles and rows form one line of indexes, so Left and Right also cross from the last tile to the
// first row and back. The result is null for other keys, for an unknown item and for a step past
// either end.
DashboardItem* DashboardContentView::neighbour(DashboardItem* from, int key) const
{
    std::vector<DashboardItem*> all(tiles_);
    all.insert(all.end(), rows_.begin(), rows_.end());
    const auto at = std::find(all.begin(), all.end(), from);
    if (at == all.end() || all.empty())
        return nullptr;
    const auto index = static_cast<std::ptrdiff_t>(at - all.begin());
    const auto tiles = static_cast<std::ptrdiff_t>(tiles_.size());
    const auto last = static_cast<std::ptrdiff_t>(all.size()) - 1;
    std::ptrdiff_t next = index;
    switch (key) {
    case Qt::Key_Left:
        next = index - 1;
        break;
    case Qt::Key_Right:
        next = index + 1;
        break;
    case Qt::Key_Down:
        // Two columns of tiles, then one column of rows.
        next = index < tiles ? std::min(index + 2, tiles) : index + 1;
        break;
    case Qt::Key_Up:
        // With six tiles, Up from the first row (6) lands on 4, the left tile of the last pair,
        // and Up from tile 1 gives -1, which the range check below turns into null. Down from tile
        // 4 or 5 lands on row 6.
        next = index < tiles ? index - 2 : (index == tiles ? tiles - 2 : index - 1);
        break;
    case Qt::Key_Home:
        next = 0;
        break;
    case Qt::Key_End:
        next = last;
        break;
    default:
        return nullptr;
    }
    if (next < 0 || next > last)
        return nullptr;
    return all[static_cast<std::size_t>(next)];
}

bool DashboardContentView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Combinations with Ctrl or Alt are left to shortcuts.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        // The cast holds because setItems installs this filter on DashboardItem widgets and
        // nothing else.
        if (auto* next = neighbour(static_cast<DashboardItem*>(watched), key->key())) {
            next->setFocus(Qt::TabFocusReason);
            // Keep the item in sight in the scrolled view.
            for (QWidget* up = parentWidget(); up; up = up->parentWidget())
                if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                    scroll->ensureWidgetVisible(next, 0, 16);
                    break;
                }
            // The key is used up here; passed on, it could also scroll the view.
            return true;
        }
        const int k = key->key();
        if (k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up || k == Qt::Key_Down)
            return true; // at an edge: stay
    }
    return QWidget::eventFilter(watched, event);
}

DashboardViewController::DashboardViewController(const Localization& texts, DashboardImages images)
    : texts_(texts), images_(std::move(images))
{
}

DashboardViewController::~DashboardViewController() = default;

void DashboardViewController::viewDidLoad()
{
    if (output)
        output->viewIsReady();
}

void DashboardViewController::setupInitialState()
{
    QWidget* root = view();
    applyKitPalette(*root);
    root->setAccessibleName(text(texts_, "STATUS"));
    setupHeaderView(texts_);
    setupSafeAreaLayoutGuideView();
    scroll_ = new QScrollArea(root);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Makes the content as wide as the viewport, and that width is what relayout works from.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setAccessibleName(text(texts_, "STATUS"));
    QPalette palette = scroll_->palette();
    palette.setColor(QPalette::Window, namedQColor("light_gray_1"));
    scroll_->setPalette(palette);
    scroll_->setBackgroundRole(QPalette::Window);
    scroll_->setAutoFillBackground(true);
    // Made without a parent because setWidget takes ownership of it.
    content_ = new DashboardContentView;
    content_->setAutoFillBackground(true);
    content_->setPalette(palette);
    scroll_->setWidget(content_);
    scroll_->viewport()->setAutoFillBackground(true);
    // The same palette goes on the scroll area, its viewport and the content, so the background
    // has one colour wherever the content does not reach.
    scroll_->viewport()->setPalette(palette);
    setupHeaderViewConstraints();
    setupSafeAreaLayoutGuideViewConstraints();
    scaffolding::placeBelow(*this, scroll_, headerView.data());
    scroll_->show();
    headerView->titleLabel->setText(text(texts_, "STATUS"));
    headerView->backButton->hide(); // a tab: nothing to go back to
    // The scroll area is created after the header and would otherwise lie above it.
    headerView->raise();
}

void DashboardViewController::viewWillAppear()
{
    if (output)
        output->viewWillAppear();
}

void DashboardViewController::viewDidDisappear()
{
    if (output)
        output->viewDidDisappear();
}

void DashboardViewController::update(const std::vector<DashboardCategoryInfo>& info)
{
    // Stored before the check, so that select and fillRow read the same list the items are filled
    // from.
    info_ = info;
    if (!content_)
        return;
    const auto counts = dashboardItemCounts(info_.size());
    // The focused item keeps the focus across updates: the widgets stay, only their texts change.
    while (tiles_.size() < counts.tiles) {
        auto* tile = new DashboardTileCell(content_);
        // Taken before the push, so it equals the widget's place in the list. Items are added and
        // removed at the end, so the captured number stays right for the widget's whole life.
        const std::size_t index = tiles_.size();
        tile->onActivate = [this, index] { select(index); };
        tiles_.push_back(tile);
    }
    while (rows_.size() < counts.cardRows) {
        auto* row = new DashboardGeofenceCell(content_);
        const std::size_t index = rows_.size();
        row->onActivate = [this, index] {
            if (index == 0) {
                if (output)
                    output->didSelectGeofences();
            } else {
                // Row 1 gives dashboardTileCount, the first category after the tiles.
                select(index + dashboardTileCount - 1);
            }
        };
        rows_.push_back(row);
    }
    // Deleting a row also takes it out of its parent. content_ still holds the old pointers until
    // setItems replaces them, so that call has to follow in this same method.
    while (rows_.size() > counts.cardRows) {
        delete rows_.back();
        rows_.pop_back();
    }
    for (std::size_t i = 0; i < counts.tiles; ++i)
        tiles_[i]->configure(info_[i]);
    // Done after the list has its final length, because a row's corners and separator depend on
    // how many rows there are.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        fillRow(*rows_[i], i);
    std::vector<DashboardItem*> tiles(tiles_.begin(), tiles_.begin() + static_cast<std::ptrdiff_t>(counts.tiles));
    std::vector<DashboardItem*> rows(rows_.begin(), rows_.end());
    content_->setItems(std::move(tiles), std::move(rows));
}

void DashboardViewController::fillRow(DashboardGeofenceCell& row, std::size_t index)
{
    // A download started for what the row showed before finds another address here, and is
    // dropped when it ends.
    row.setProperty("iconAddress", QString());
    row.corners = dashboardRowCorners(index, rows_.size());
    // The last row has no line, since the card's rounded edge ends it: with four rows, rows 0 to 2
    // have one.
    row.isSeparatorVisible = index + 1 < rows_.size();
    if (index == 0) {
        row.isCommon = false;
        // A row that became the header must not keep an icon, so it is cleared here.
        row.setIcon({}, false);
        row.setTexts(text(texts_, "GEOFENCES"), text(texts_, "SHOW_ALL"));
        return;
    }
    row.isCommon = true;
    // Within range as long as the number of rows follows from the size of info_, which is how
    // update sets it.
    const auto& category = info_[index + dashboardTileCount - 1];
    row.setTexts(QString::fromStdString(category.name), countText(category.count));
    const QImage named = category.imageName && AssetImages::has(*category.imageName)
                             ? assetImages().image(*category.imageName, QSizeF(22, 22), row.devicePixelRatioF())
                             : QImage();
    // The bundled picture, or an empty disc when the name is not among the assets, stands until a
    // download replaces it.
    row.setIcon(named, category.imageName.has_value());
    if (!category.imagePath || !images_.geofenceAddress || !images_.load)
        return;
    const auto address = images_.geofenceAddress(*category.imagePath);
    if (!address)
        return;
    row.setProperty("iconAddress", QString::fromStdString(*address));
    // update may delete the row while the download runs; the pointer is then null and the image is
    // dropped.
    QPointer<DashboardGeofenceCell> target(&row);
    images_.load(*address, [target, url = QString::fromStdString(*address)](QImage image) {
        // A row that shows another geofence by now keeps its icon.
        if (target && !image.isNull() && target->property("iconAddress").toString() == url)
            target->setIcon(std::move(image), true);
    });
}

void DashboardViewController::select(std::size_t index)
{
    // The index was fixed when the item was made, while info_ may have become shorter since, hence
    // the range check.
    if (output && index < info_.size())
        output->didSelectCategory(info_[index]);
}

} // namespace fleet
