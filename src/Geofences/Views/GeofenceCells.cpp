/*
 * Fills and lays out the two kinds of row in the geofence list, one for a geofence and one for a
 * group header. In both, the constructor makes the child views once, fill puts a model into them,
 * prepareForReuse empties them for the next model, and resizeEvent places them by hand from the
 * content view's size. The hidden mark and its tinted picture come from geofenceImage in both
 * rows. The geofence row may also get a remote icon after fill has returned, and loading_ decides
 * whether that answer still belongs to it.
 */
#include "Geofences/Views/GeofenceCells.hpp"

#include "Commons/Views/ImageDrawing.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/AssetImages.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QPointer>

namespace fleet {

namespace {

constexpr int ringSize = 36;
constexpr int iconSize = 22;
constexpr int markSize = 22;
constexpr int moreWidth = 44;

QString plain(const std::string& text)
{
    return QString::fromStdString(text);
}

// Fills the widget with whichever colour is passed, white or not. A child widget does not paint
// its Window colour by itself, hence autoFillBackground.
void paintWhite(QWidget& widget, const QColor& color)
{
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, color);
    widget.setPalette(palette);
}

} // namespace

QImage geofenceImage(std::string_view name, qreal size, const QColor& color, const QWidget& widget)
{
    // One AssetImages serves every caller, made on the first call.
    static AssetImages assets; // GUI thread only, as every image of the screens
    const QImage& drawn = assets.image(name, QSizeF(size, size), widget.devicePixelRatioF());
    // A null image goes back untinted, so callers can hand the result straight to an ImageView.
    return drawn.isNull() ? drawn : tinted(drawn, color);
}

GeofenceTableViewCell::GeofenceTableViewCell(const QString& reuseIdentifier, const Localization& texts,
                                             GeofenceIconLoader loader)
    : TableViewCell(reuseIdentifier), texts_(texts), loader_(std::move(loader)), ring_(new QWidget(contentView())),
      icon_(new ImageView(contentView())),
      name_(makeLabel(systemFont(15, QFont::DemiBold), namedQColor("dark_gray_5"), contentView())),
      hidden_(new ImageView(contentView()))
{
    setSelectionStyle(SelectionStyle::none);
    // A radius of 36 / 2 = 18 turns the square into a circle. The sheet has no selector and would
    // pass its border on to children, so the icon is a sibling of the ring, created after it to
    // lie on top.
    ring_->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: %3px;")
                             .arg(namedQColor("light_gray_1").name(), namedQColor("light_gray_3").name())
                             .arg(ringSize / 2));
    icon_->setContentMode(ImageView::ContentMode::scaleAspectFit);
    hidden_->setContentMode(ImageView::ContentMode::scaleAspectFit);
    applyBackground();
}

void GeofenceTableViewCell::fill(const GeofenceViewModel& model)
{
    name_->setText(plain(model.geofence.name));
    const QColor iconColor = namedQColor("dark_gray_1");
    // The type's icon is set before any loading starts, so the row has a picture while it waits
    // and keeps it when the load fails.
    icon_->setImage(geofenceImage(model.typeIcon, iconSize, iconColor, *this));
    loading_.clear();
    if (model.iconPath && loader_) {
        // Its own image replaces the type's when it comes, unless the row was given another by then.
        loading_ = *model.iconPath;
        // loading_ is set before the call, so even an answer given at once passes the check. If
        // the row moves from address A to B, A's late answer finds B in loading_ and is dropped;
        // the QPointer covers a row deleted in the meantime. A loaded image is shown in its own
        // colours, not tinted.
        loader_(loading_, [cell = QPointer<GeofenceTableViewCell>(this), url = loading_](QImage image) {
            if (cell && cell->loading_ == url && !image.isNull())
                cell->icon_->setImage(image);
        });
    }
    hidden_->setImage(model.isVisible ? QImage() : geofenceImage("ic_eye_no", markSize, iconColor, *this));
    // The crossed eye is only a picture, so the spoken name has to carry the hidden state as well.
    setAccessibleName(
        plain(model.isVisible ? model.geofence.name : model.geofence.name + ", " + texts_.text("A11Y_HIDDEN_ON_MAP")));
}

void GeofenceTableViewCell::setSelected(bool selected, bool animated)
{
    // The base class goes first because applyBackground reads isSelected().
    TableViewCell::setSelected(selected, animated);
    applyBackground();
}

void GeofenceTableViewCell::applyBackground()
{
    paintWhite(*contentView(), isSelected() ? namedQColor("light_gray_2") : QColor(Qt::white));
}

void GeofenceTableViewCell::prepareForReuse()
{
    // Once the address is forgotten, an answer still on its way for it no longer matches and
    // cannot paint the emptied row.
    loading_.clear();
    icon_->setImage({});
    name_->clear();
    hidden_->setImage({});
}

void GeofenceTableViewCell::resizeEvent(QResizeEvent* event)
{
    TableViewCell::resizeEvent(event);
    const int height = contentView()->height();
    const int width = contentView()->width();
    ring_->setGeometry(16, (height - ringSize) / 2, ringSize, ringSize);
    // QRect::center() rounds down for even sizes, which the - 1 makes up for: the ring spans 16 to
    // 51, its centre is 33, and the icon starts at 33 - 10 = 23, leaving 7 on both sides.
    icon_->setGeometry(QRect(0, 0, iconSize, iconSize)
                           .translated(ring_->geometry().center() - QPoint(iconSize / 2 - 1, iconSize / 2 - 1)));
    hidden_->setGeometry(width - 16 - markSize, (height - markSize) / 2, markSize, markSize);
    // right() is the last pixel inside the rectangle, so + 1 gives the true edge: 51 + 1 + 12 =
    // 64. In a 375 wide row the mark starts at 337 and the name gets 337 - 8 - 64 = 265; the
    // mark's room is kept even when it is empty.
    const int left = ring_->geometry().right() + 1 + 12;
    name_->setGeometry(left, 0, std::max(0, hidden_->x() - 8 - left), height);
}

GeofenceGroupTableViewCell::GeofenceGroupTableViewCell(const QString& reuseIdentifier, const IconFontProvider& icons,
                                                       const Localization& texts)
    : TableViewCell(reuseIdentifier), icons_(icons), texts_(texts),
      name_(makeLabel(systemFont(15, QFont::DemiBold), namedQColor("dark_gray_5"), contentView())),
      count_(makeLabel(systemFont(13), namedQColor("dark_gray_2"), contentView())),
      arrow_(new ImageView(contentView())), hidden_(new ImageView(contentView())), more_(new QToolButton(contentView()))
{
    setSelectionStyle(SelectionStyle::none);
    paintWhite(*contentView(), Qt::white);
    arrow_->setContentMode(ImageView::ContentMode::scaleAspectFit);
    hidden_->setContentMode(ImageView::ContentMode::scaleAspectFit);
    more_->setAutoRaise(true);
    more_->setFocusPolicy(Qt::NoFocus);
    more_->setIcon(QIcon(QPixmap::fromImage(
        icons_.image(IconFontCode::more, namedQColor("dark_gray_1"), std::nullopt, std::nullopt, 24))));
    more_->setIconSize(QSize(24, 24));
    more_->setAccessibleName(plain(texts.text("A11Y_MORE_ACTIONS")));
    // onMore is looked up at the click, so it may be set or replaced after the row is built.
    QObject::connect(more_, &QToolButton::clicked, this, [this] {
        if (onMore)
            onMore();
    });
}

void GeofenceGroupTableViewCell::fill(const GeofencesGroupViewModel& model)
{
    name_->setText(plain(model.group.name));
    const std::string count = texts_.text("GEOFENCES") + ": " + std::to_string(model.geofencesModels.size());
    count_->setText(plain(count));
    // No arrow without geofences; the base colour marks an open group.
    const bool open = model.isExpandable && model.isExpanded;
    if (!model.isExpandable)
        arrow_->setImage({});
    else if (open)
        arrow_->setImage(icons_.image(IconFontCode::arrowTop, baseColor(*this), std::nullopt, std::nullopt, 24));
    else
        arrow_->setImage(
            icons_.image(IconFontCode::arrowBottom, namedQColor("dark_gray_1"), std::nullopt, std::nullopt, 24));
    setTextColor(*name_, open ? baseColor(*this) : namedQColor("dark_gray_5"));
    hidden_->setImage(model.isVisible ? QImage()
                                      : geofenceImage("ic_eye_no", markSize, namedQColor("dark_gray_1"), *this));
    // Speaks what the arrow, the colour and the eye show, in the order name, count, open or
    // closed, hidden.
    std::string spoken = model.group.name + ", " + count;
    if (model.isExpandable)
        spoken += ", " + texts_.text(open ? "A11Y_EXPANDED" : "A11Y_COLLAPSED");
    if (!model.isVisible)
        spoken += ", " + texts_.text("A11Y_HIDDEN_ON_MAP");
    setAccessibleName(plain(spoken));
}

// The arrow is left as it was, since each branch of fill sets it anew.
void GeofenceGroupTableViewCell::prepareForReuse()
{
    name_->clear();
    count_->clear();
    hidden_->setImage({});
}

void GeofenceGroupTableViewCell::resizeEvent(QResizeEvent* event)
{
    TableViewCell::resizeEvent(event);
    const int width = contentView()->width();
    const int height = contentView()->height();
    more_->setGeometry(width - moreWidth, 0, moreWidth, height);
    hidden_->setGeometry(more_->x() - 4 - markSize, (height - markSize) / 2, markSize, markSize);
    const int left = 16;
    // The arrow's 24 with a gap of 8 on either side. In a 375 wide row the more button starts at
    // 331 and the mark at 305, so the name gets at most 305 - 16 - 40 = 249. A shorter name takes
    // only its own width, which keeps the arrow right behind the text.
    const int arrowRoom = 24 + 8 + 8;
    const int nameWidth = std::max(0, std::min(name_->sizeHint().width(), hidden_->x() - left - arrowRoom));
    name_->setGeometry(left, 14, nameWidth, name_->sizeHint().height());
    count_->setGeometry(left, name_->geometry().bottom() + 1 + 4, std::max(0, hidden_->x() - left - 8),
                        count_->sizeHint().height());
    arrow_->setGeometry(name_->geometry().right() + 1 + 8, name_->geometry().center().y() - 12, 24, 24);
}

} // namespace fleet
