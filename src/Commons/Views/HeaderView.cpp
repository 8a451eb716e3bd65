/*
 * Builds and lays out the top bar: a centred title with an optional count badge, and icon buttons
 * placed by hand rather than by a QLayout. The constructor creates the children, and applyTheme()
 * gives them images and colours. Clicks go through notify() to a weakly held delegate. Whatever
 * changes the title's room or content, such as a resize, a new text, the badge or the right
 * constant, ends in layoutTitle().
 */
#include "HeaderView.hpp"

#include "ImageDrawing.hpp"
#include "PaddingLabel.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "TableViewCell.hpp"
#include "Theme.hpp"
#include "ViewHelpers.hpp"

#include <QEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QtMath>

namespace fleet {

namespace {
constexpr int backWidth = 36;
// Also the width of the cross button, which shares the trash button's place.
constexpr int trashWidth = 56;
constexpr int moreWidth = 50;
constexpr int squareSide = 44;
constexpr int titleGap = 8;
constexpr int checklistInset = 4;
constexpr int titleSpacing = 4;
constexpr int badgeHeight = 16;
constexpr qreal glyphSize = 20;

// A button whose image the header draws in its theme's active colour.
ImageButton* iconButton()
{
    auto* button = new ImageButton;
    // An explicit hide keeps the button hidden when its parent is shown, until someone shows it by
    // name.
    button->hide();
    return button;
}
} // namespace

ImageButton::ImageButton(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Reachable with the Tab key, while a mouse click does not take the focus from another widget.
    setFocusPolicy(Qt::TabFocus);
}

void ImageButton::setImage(const QPixmap& image)
{
    image_ = image;
    update();
}

void ImageButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (image_.isNull())
        return;
    if (!isEnabled())
        painter.setOpacity(0.4);
    else if (isDown())
        painter.setOpacity(0.6);
    // The size in points, not pixels: a 40-pixel image with a device pixel ratio of 2 measures 20,
    // so in a 36-point wide button it is drawn at x = (36 - 20) / 2 = 8.
    const QSizeF size = image_.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), image_);
}

ElidedLabel::ElidedLabel(QWidget* parent, Qt::TextElideMode mode) : QLabel(parent), mode_(mode)
{
    // The text is painted as it stands, so markup in a title must not be interpreted when the
    // label measures itself either.
    setTextFormat(Qt::PlainText);
}

QString ElidedLabel::shownText() const
{
    // text() and the size hint keep the full string; only the drawn text is shortened.
    // layoutTitle() relies on this to learn the natural width.
    return fontMetrics().elidedText(text(), mode_, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, shownText());
}

QPixmap HeaderView::glyph(IconFontCode code, const QColor& color)
{
    return QPixmap::fromImage(IconFontLoader().image(code, color, std::nullopt, std::nullopt, glyphSize));
}

QPixmap HeaderView::image(const QString& name, const QColor& color)
{
    QSvgRenderer renderer(QStringLiteral(":/images/%1.svg").arg(name));
    // A name without a valid image gives a null pixmap, for which ImageButton draws nothing.
    if (!renderer.isValid())
        return {};
    const qreal scale = screenScale();
    // Rendered in device pixels and rounded up so that nothing is cut off: at a scale of 1.5 the
    // image is 30 by 30 pixels, and the ratio set below makes it count as 20 points again.
    QImage image(QSize(qCeil(glyphSize * scale), qCeil(glyphSize * scale)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is read for tinting.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    image.setDevicePixelRatio(scale);
    return QPixmap::fromImage(tinted(image, color));
}

// titleStackView must stay declared before titleLabel, since members are initialised in
// declaration order and the label takes it as parent. countLabel starts without a parent and gets
// one only while there is a badge.
HeaderView::HeaderView(const Localization& texts, QWidget* parent)
    : View(parent), titleStackView(new QWidget), titleLabel(new ElidedLabel(titleStackView)),
      countLabel(new PaddingLabel), backButton(iconButton()), moreButton(iconButton()), shareButton(iconButton()),
      calendarButton(iconButton()), notificationSettingsButton(iconButton()), camerasSettingsButton(iconButton()),
      addNotificationButton(iconButton()), saveButton(iconButton()), editButton(iconButton()),
      trashButton(iconButton()), crossButton(iconButton()), cameraVisibilityButton(iconButton()),
      checklistButton(iconButton())
{
    setObjectName(QStringLiteral("HeaderView"));
    setFixedHeight(headerHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    titleLabel->setFont(systemFont(17, QFont::DemiBold));
    titleLabel->setAlignment(Qt::AlignCenter);

    countLabel->layer() = LayerStyle{QColor(255, 255, 255, qRound(0.1 * 255)), Qt::transparent, 0, 8};
    countLabel->setAlignment(Qt::AlignCenter);
    countLabel->setFont(systemFont(13, QFont::DemiBold));
    countLabel->setInsets(0, 4, 0, 4);

    // The buttons show only icons: each has a name for assistive technologies and a tooltip.
    for (auto [button, key] : std::initializer_list<std::pair<ImageButton*, const char*>>{
             {backButton, "A11Y_BACK"},
             {moreButton, "A11Y_MORE"},
             {shareButton, "A11Y_SHARE"},
             {calendarButton, "A11Y_CALENDAR"},
             {notificationSettingsButton, "A11Y_NOTIFICATION_SETTINGS"},
             {camerasSettingsButton, "A11Y_CAMERA_SETTINGS"},
             {addNotificationButton, "A11Y_ADD"},
             {saveButton, "A11Y_SAVE"},
             {editButton, "A11Y_EDIT"},
             {trashButton, "A11Y_DELETE"},
             {crossButton, "CLOSE"},
             {cameraVisibilityButton, "A11Y_CAMERA_VISIBILITY"},
             {checklistButton, "A11Y_CHECKLIST"}}) {
        const QString name = QString::fromStdString(texts.text(key));
        button->setAccessibleName(name);
        button->setToolTip(name);
    }
    // The calendar starts in its selected state. Its handler listens to clicked, which
    // setChecked() does not emit, so the delegate hears nothing of this.
    calendarButton->setCheckable(true);
    calendarButton->setChecked(true);

    // Added in this order, later ones on top; the back button is the one shown from the start.
    // (Showing it before it has its parent would open it as a window of its own for a moment,
    // taking the activation away from the app's window.)
    for (QWidget* child : std::initializer_list<QWidget*>{
             titleStackView, moreButton, backButton, trashButton, crossButton, cameraVisibilityButton, calendarButton,
             shareButton, notificationSettingsButton, camerasSettingsButton, checklistButton, addNotificationButton,
             saveButton, editButton}) {
        // Read before setParent(), which itself hides the widget; setVisible() then puts the
        // intended state back.
        const bool hidden = child != backButton && child->isHidden();
        child->setParent(this);
        child->setVisible(!hidden);
    }
    // A new widget without a parent counts as hidden, so the loop left the title stack hidden and
    // it needs its own show().
    titleStackView->show();
    titleStackView->installEventFilter(this);
    setupTargets();
    followTheme(*this, [this] { applyTheme(); });
}

void HeaderView::applyTheme()
{
    setBackgroundColor(baseColor(*this));
    const QColor active = activeColor(*this);
    for (QWidget* label : std::initializer_list<QWidget*>{titleLabel, countLabel}) {
        // Only the text colour is replaced in a copy of the label's palette; ElidedLabel paints
        // with that same WindowText role.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, active);
        label->setPalette(palette);
    }
    // The calendar's glyph depends on its checked state, so a change of theme keeps the on or off
    // icon.
    for (auto [button, code] : std::initializer_list<std::pair<ImageButton*, IconFontCode>>{
             {backButton, IconFontCode::arrowLeft},
             {moreButton, IconFontCode::more},
             {shareButton, IconFontCode::shareIcon},
             {calendarButton,
              calendarButton->isChecked() ? IconFontCode::calendarOnIcon : IconFontCode::calendarOffIcon},
             {notificationSettingsButton, IconFontCode::settings},
             {addNotificationButton, IconFontCode::addIcon},
             {saveButton, IconFontCode::check},
             {editButton, IconFontCode::editIcon},
             {trashButton, IconFontCode::trash},
             {crossButton, IconFontCode::cross}})
        button->setImage(glyph(code, active));
    // These three icons come from image files and are tinted, instead of being taken from the icon
    // font.
    for (auto [button, name] : std::initializer_list<std::pair<ImageButton*, const char*>>{
             {camerasSettingsButton, "settings"}, {cameraVisibilityButton, "videocam"}, {checklistButton, "checklist"}})
        button->setImage(image(QString::fromLatin1(name), active));
}

HeaderView::~HeaderView()
{
    // Without a badge the label is outside the widget tree, so Qt would not delete it with the
    // header. With a badge it belongs to titleStackView and must not be deleted here.
    if (!countLabel->parent())
        delete countLabel;
}

// Called once, from the constructor; a second call would connect the buttons again and notify
// twice per click. The camera settings, camera visibility and checklist buttons have no method in
// the delegate and get no connection here.
void HeaderView::setupTargets()
{
    using D = HeaderViewDelegate;
    connect(backButton, &QAbstractButton::clicked, this, [this] { notify(&D::didPressBackButton); });
    connect(calendarButton, &QAbstractButton::clicked, this, [this] { calendarButtonPressed(); });
    connect(notificationSettingsButton, &QAbstractButton::clicked, this,
            [this] { notify(&D::didPressNotificationSettingsButton); });
    connect(moreButton, &QAbstractButton::clicked, this, [this] { notify(&D::didPressMoreButton); });
    connect(addNotificationButton, &QAbstractButton::clicked, this,
            [this] { notify(&D::didPressAddNotificationButton); });
    connect(saveButton, &QAbstractButton::clicked, this, [this] { notify(&D::didPressSaveButton); });
    connect(editButton, &QAbstractButton::clicked, this, [this] { notify(&D::didPressEditButton); });
    connect(shareButton, &QAbstractButton::clicked, this, [this] { notify(&D::didPressShareButton); });
    connect(trashButton, &QAbstractButton::clicked, this, [this] { notify(&D::didPressTrashButton); });
    connect(crossButton, &QAbstractButton::clicked, this, [this] { notify(&D::didPressCrossButton); });
}

void HeaderView::notify(void (HeaderViewDelegate::*requirement)(HeaderView&))
{
    // The locked pointer keeps the delegate alive for the length of the call; if it has already
    // gone, the click does nothing.
    if (auto receiver = delegate.lock())
        ((*receiver).*requirement)(*this);
}

void HeaderView::calendarButtonPressed()
{
    // The button is checkable, so the click has already flipped its state.
    const bool selected = calendarButton->isChecked();
    calendarButton->setImage(
        glyph(selected ? IconFontCode::calendarOnIcon : IconFontCode::calendarOffIcon, activeColor(*this)));
    // Comes after the image is updated, so the delegate sees the header in its new state.
    notify(selected ? &HeaderViewDelegate::didSelectCalendar : &HeaderViewDelegate::didDeselectCalendar);
}

void HeaderView::setTitleRightConstant(int constant)
{
    titleRightConstant_ = constant;
    layoutTitle();
}

void HeaderView::setCountText(const QString& text)
{
    countLabel->setText(text);
    countLabel->hide();
    // The parent doubles as the sign that a badge exists: layoutTitle() compares it with
    // titleStackView. Taking the label out first means an empty text reserves no room.
    countLabel->setParent(nullptr);
    if (!text.isEmpty()) {
        countLabel->setParent(titleStackView);
        // Needed on each call with a text, because setParent() leaves a widget hidden.
        countLabel->show();
    }
    layoutTitle();
}

void HeaderView::addBottomSeparator()
{
    // Replaces an earlier line, so repeated calls leave one; deleting a null pointer does nothing.
    // The thickness is in points: at a pixel ratio of 2 it is 0.5.
    delete bottomSeparator_.data();
    auto* line = new SeparatorLine(namedQColor("light_gray_3"), 1.0 / devicePixelRatioF(), true, this);
    line->setGeometry(0, height() - 1, width(), 1);
    line->show();
    bottomSeparator_ = line;
}

void HeaderView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    const int w = width();
    const int h = height();
    // Some positions below are read back from buttons placed earlier: the back button fixes
    // squareTop, and the camera visibility button fixes the camera settings button. Keep this
    // order.
    backButton->setGeometry(0, 0, backWidth, h);
    trashButton->setGeometry(0, 0, trashWidth, h);
    crossButton->setGeometry(0, 0, trashWidth, h);
    moreButton->setGeometry(w - moreWidth, 0, moreWidth, h);
    cameraVisibilityButton->setGeometry(w - moreWidth, 0, moreWidth, h);
    checklistButton->setGeometry(w - checklistInset - moreWidth, 0, moreWidth, h);
    // QRect::center() rounds down for even heights, hence the + 1: at height 44 the centre is 21,
    // and 21 - 22 + 1 puts the 44-point squares at 0.
    const int squareTop = backButton->geometry().center().y() - squareSide / 2 + 1;
    for (ImageButton* button :
         {calendarButton, shareButton, notificationSettingsButton, addNotificationButton, saveButton, editButton})
        button->setGeometry(w - squareSide, squareTop, squareSide, squareSide);
    // Sits to the left of the camera visibility button: in a header 320 wide that one starts at
    // 270 and this one at 226.
    camerasSettingsButton->setGeometry(cameraVisibilityButton->x() - squareSide, squareTop, squareSide, squareSide);
    if (bottomSeparator_)
        bottomSeparator_->setGeometry(0, h - 1, w, 1);
    layoutTitle();
}

void HeaderView::layoutTitle()
{
    const bool badge = countLabel->parent() == titleStackView;
    // The badge's width counts only when there is a badge. An empty QSize has a height of -1,
    // which the later std::max ignores in favour of the title's height.
    const QSize badgeSize = badge ? QSize(countLabel->sizeHint().width(), badgeHeight) : QSize();
    const int extra = badge ? titleSpacing + badgeSize.width() : 0;
    // Centred in the header, leading >= back + 8, trailing <= more's leading + constant.
    const qreal centre = width() / 2.0;
    const qreal leadingLimit = backWidth + titleGap;
    const qreal trailingLimit = width() - moreWidth + titleRightConstant_;
    // The smaller side bounds both halves, which keeps the title centred. At width 320 and
    // constant -8 the sides are 160 - 44 = 116 and 262 - 160 = 102, so the title gets at most 204;
    // a constant of -40 leaves 70 a side, or 140. A header too narrow for either limit gives 0,
    // not a negative width.
    const qreal halfRoom = std::max<qreal>(0, std::min(centre - leadingLimit, trailingLimit - centre));
    const int titleNatural = titleLabel->sizeHint().width();
    const int stackWidth = std::min(qFloor(2 * halfRoom), titleNatural + extra);
    // When room is short the title gives way and the badge keeps its width: with 204 available and
    // a badge 20 wide, extra is 24 and the title gets up to 180.
    const int titleWidth = std::max(0, stackWidth - extra);
    const int stackHeight = std::max(titleLabel->sizeHint().height(), badgeSize.height());
    titleStackView->setGeometry(qRound(centre - stackWidth / 2.0), (height() - stackHeight) / 2, stackWidth,
                                stackHeight);
    // Positions from here on are relative to titleStackView, not to the header.
    titleLabel->setGeometry(0, 0, titleWidth, stackHeight);
    if (badge)
        countLabel->setGeometry(titleWidth + titleSpacing, (stackHeight - badgeHeight) / 2, badgeSize.width(),
                                badgeHeight);
}

bool HeaderView::eventFilter(QObject* watched, QEvent* event)
{
    // A new title (or badge text) asks its parent for room: lay the title out again.
    if (watched == titleStackView && event->type() == QEvent::LayoutRequest)
        layoutTitle();
    // The request is only observed, not consumed here, so the base class still decides what
    // happens to it.
    return View::eventFilter(watched, event);
}

} // namespace fleet
