/*
 * Draws a unit's card from values pushed in through setters and sends clicks on the icon ring and
 * the two side buttons to `output`. A setter typically fills its widgets, hides those without a
 * value, then calls layoutParts() if widths or positions depend on the change, and
 * updateAccessibleText() to rebuild the spoken description. The hidden state of the widgets is
 * therefore shared state: layoutParts(), ignitionGap() and summary() all read it, so a part has to
 * be shown or hidden before they run. Icons arrive later through a loader callback, matched to the
 * latest request by a counter.
 */
#include "Units/Views/UnitDetailsView.hpp"
#include "Units/Views/ItemIcons.hpp"

#include "Commons/Views/Accessibility.hpp"
#include "Commons/Views/ImageDrawing.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace fleet {
namespace {

constexpr int glyphSide = 14;
constexpr int nameHeight = 19;
constexpr int infoHeight = 19;
constexpr int ignitionWidth = 18;
constexpr int ignitionHeight = 19;

// Wraps text in a styled HTML span for labels in rich text format. With no `color` the span names
// none and the label's own text colour applies.
QString span(const std::string& text, int pixelSize, int weight, const QString& color = {})
{
    QString style = QStringLiteral("font-size:%1px;font-weight:%2;").arg(pixelSize).arg(weight);
    if (!color.isEmpty())
        style += QStringLiteral("color:%1;").arg(color);
    // Escaping makes a text such as "A<B" show as written instead of being read as a tag. Both
    // values go into one arg() call, which fills the places in a single pass, so a "%1" inside the
    // text stays untouched.
    return QStringLiteral("<span style=\"%1\">%2</span>").arg(style, QString::fromStdString(text).toHtmlEscaped());
}

// Highlighted pieces in the large medium font, the rest small.
QString richText(const UnitCardText& pieces)
{
    QString html;
    for (const HighlightedPiece& piece : pieces)
        html += piece.highlighted ? span(piece.text, 15, 500) : span(piece.text, 12, 400);
    return html;
}

// The same pieces without markup, for accessible names: a screen reader should not be given the
// HTML that the label holds.
QString plainText(const UnitCardText& pieces)
{
    QString text;
    for (const HighlightedPiece& piece : pieces)
        text += QString::fromStdString(piece.text);
    return text;
}

QImage placeholderImage()
{
    // Drawn once, at the first call, and then shared; QImage copies are cheap because they share
    // their pixels until one is changed.
    static const QImage image = itemIconPlaceholder(UnitDetailsView::iconSide);
    return image;
}

} // namespace

UnitIconLabel::UnitIconLabel(QWidget* parent) : QWidget(parent)
{
    icon = new QLabel(this);
    icon->setAlignment(Qt::AlignCenter);
    label = new QLabel(this);
    label->setTextFormat(Qt::RichText);
    setTextColor(*label, namedQColor("dark_gray_5"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
}

// An empty text clears the glyph as well, whatever was passed for it, which brings
// preferredWidth() down to 0. Otherwise the label gets the styled text and its accessible name the
// plain one.
void UnitIconLabel::set(const QPixmap& glyph, const UnitCardText& text)
{
    if (text.empty()) {
        icon->clear();
        label->clear();
        label->setAccessibleName({});
        return;
    }
    icon->setPixmap(glyph);
    label->setText(richText(text));
    label->setAccessibleName(plainText(text));
}

// The glyph, a space of 4 and the label's natural width: a label 40 wide gives 14 + 4 + 40 = 58.
// Without text the part needs no room at all.
int UnitIconLabel::preferredWidth() const
{
    if (label->text().isEmpty())
        return 0;
    return glyphSide + 4 + label->sizeHint().width();
}

void UnitIconLabel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Centres the glyph vertically: at a height of 19 its top is (19 - 14) / 2 = 2 in whole
    // pixels. The label takes the width that is left, never less than 0.
    icon->setGeometry(0, (height() - glyphSide) / 2, glyphSide, glyphSide);
    label->setGeometry(glyphSide + 4, 0, std::max(0, width() - glyphSide - 4), height());
}

// Creates all parts once; the setters later only fill, show or hide them. Parts that depend on
// data start hidden, while the "no data" label starts shown, so a card that has had no values yet
// is already consistent.
UnitDetailsView::UnitDetailsView(const Localization& texts, QWidget* parent)
    : View(parent), handle_(nonOwningHandle<UnitDetailsViewInput>(this)), texts_(texts)
{
    setBackgroundColor(Qt::white);
    setAttribute(Qt::WA_StyledBackground, false);

    delimeterView = new View(this);
    delimeterView->setBackgroundColor(namedQColor("light_gray_3"));
    delimeterView->hide();

    iconRing = new View(this);
    iconRing->setBackgroundColor(namedQColor("light_gray_1"));
    iconRing->setBorder(namedQColor("light_gray_2"), 1, ringSide / 2.0);
    // The ring is a plain view without a click signal, so eventFilter() turns its mouse and key
    // events into icon presses.
    iconRing->installEventFilter(this);
    setActsOnReturn(*iconRing);
    iconRing->setAccessibleName(text(texts_, "A11Y_UNIT_ICON"));

    iconView = new ImageView(iconRing);
    iconView->setContentMode(ImageView::ContentMode::scaleAspectFit);
    iconView->setImage(placeholderImage());
    // The image lies over the ring; letting the mouse through it makes clicks on the picture
    // arrive at the ring, where the filter is.
    iconView->setAttribute(Qt::WA_TransparentForMouseEvents);

    speedRingView = new View(this);
    speedRingView->setBackgroundColor(Qt::white);
    speedRingView->setBorder(namedQColor("green_1"), 1, badgeSide / 2.0);
    speedLabel = new QLabel(speedRingView);
    speedLabel->setTextFormat(Qt::RichText);
    speedLabel->setAlignment(Qt::AlignCenter);
    speedRingView->hide();

    parkingView = new ImageView(this);
    parkingView->setContentMode(ImageView::ContentMode::center);
    parkingView->setBackgroundColor(namedQColor("light_gray_1"));
    parkingView->hide();

    nameLabel = makeLabel(systemFont(15, QFont::DemiBold), namedQColor("dark_gray_5"), this);
    nameLabel->setTextFormat(Qt::PlainText);

    agoLabelBg = new View(this);
    agoLabelBg->setCornerRadius(4);
    agoLabel = makeLabel(systemFont(12), namedQColor("dark_gray_5"), this);
    agoLabel->setAlignment(Qt::AlignCenter);
    agoLabelBg->hide();
    agoLabel->hide();

    startInfoView = new UnitIconLabel(this);
    durationInfoView = new UnitIconLabel(this);
    distanceInfoView = new UnitIconLabel(this);
    startInfoView->hide();
    durationInfoView->hide();
    distanceInfoView->hide();
    // The parking badge and the glyphs of the info row in the base colour.
    followTheme(*this, [this] {
        const QColor base = baseColor(*this);
        parkingView->setBorder(base, 1, badgeSide / 2.0);
        parkingView->setImage(IconFontLoader().image(IconFontCode::parking, base, std::nullopt, std::nullopt, 12));
        for (auto [part, code] : {std::pair{startInfoView.data(), IconFontCode::start},
                                  std::pair{durationInfoView.data(), IconFontCode::duration},
                                  std::pair{distanceInfoView.data(), IconFontCode::path}})
            if (!part->icon->pixmap().isNull())
                part->icon->setPixmap(glyph(code, base, glyphSide));
    });

    addressLabel = makeLabel(systemFont(13), namedQColor("dark_gray_2"), this);
    addressLabel->setWordWrap(true);
    addressLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    addressLabel->setTextFormat(Qt::PlainText);

    ignitionImageView = new ImageView(this);
    ignitionImageView->setContentMode(ImageView::ContentMode::center);
    ignitionImageView->setCornerRadius(4);
    ignitionImageView->hide();

    noInfoLabel = makeLabel(systemFont(13), namedQColor("dark_gray_2"), this);
    noInfoLabel->setText(text(texts_, "NO_DATA"));

    auto makeButton = [this](IconFontCode code, const char* nameKey) {
        auto* button = new QPushButton(this);
        button->setFlat(true);
        button->setIcon(QIcon(glyph(code, namedQColor("dark_gray_1"), 20)));
        button->setIconSize(QSize(20, 20));
        button->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
        button->setAccessibleName(text(texts_, nameKey));
        // The buttons can be reached with Tab, but a mouse click on them does not take the focus
        // from where it was.
        button->setFocusPolicy(Qt::TabFocus);
        button->hide();
        return button;
    };
    expendedUpButton = makeButton(IconFontCode::arrowTop, "A11Y_EXPAND_CARD");
    expendedOutButton = makeButton(IconFontCode::arrowBottom, "A11Y_COLLAPSE_CARD");
    connect(expendedUpButton, &QPushButton::clicked, this, [this] {
        if (output)
            output->expendedUpButtonPressed();
    });
    connect(expendedOutButton, &QPushButton::clicked, this, [this] {
        if (output)
            output->expendedOutButtonPressed();
    });

    setFixedHeight(heightWithData);
    setAccessibleName(text(texts_, "A11Y_UNIT_CARD"));
    layoutParts();
}

UnitDetailsView::~UnitDetailsView()
{
    // Released while the child widgets still exist, since they and the other members are destroyed
    // only after this body. The handle does not own the view, so resetting it deletes nothing.
    handle_.reset();
}

// An image that could not be made becomes a null pixmap, which the theme handler then treats as
// "no glyph" and skips.
QPixmap UnitDetailsView::glyph(IconFontCode code, const QColor& color, double size) const
{
    QImage image = IconFontLoader().image(code, color, std::nullopt, std::nullopt, size);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QSize UnitDetailsView::sizeHint() const
{
    return {320, hasInfo_ ? heightWithData : heightWithoutData};
}

// The space between the name and the ignition icon: 3 beside a shown speed badge, 6 without one.
// layoutParts() uses it both to limit the name and to place the icon, so the two uses must agree.
int UnitDetailsView::ignitionGap() const
{
    return speedRingView->isHidden() ? 2 * 3 : 3;
}

// Brings the widgets in line with `isShowAdjustmentButtons`, so it has to be called after that
// flag changes. The ring joins the Tab order only together with the buttons, and the new layout is
// needed because the address margin depends on the flag.
void UnitDetailsView::applyAdjustmentButtons()
{
    expendedUpButton->setVisible(isShowAdjustmentButtons);
    expendedOutButton->setVisible(isShowAdjustmentButtons);
    iconRing->setFocusPolicy(isShowAdjustmentButtons ? Qt::TabFocus : Qt::NoFocus);
    layoutParts();
}

void UnitDetailsView::setExpendUpButtonEnabled(bool isEnabled)
{
    isEnabledExpendUpButton_ = isEnabled;
    expendedUpButton->setEnabled(isEnabled);
}

void UnitDetailsView::setExpendOutButtonEnabled(bool isEnabled)
{
    isEnabledExpendOutButton_ = isEnabled;
    expendedOutButton->setEnabled(isEnabled);
}

void UnitDetailsView::setBottomSeparatorVisible(bool isVisible)
{
    delimeterView->setVisible(isVisible);
}

void UnitDetailsView::setHasInfo(bool hasInfo)
{
    hasInfo_ = hasInfo;
    // Ignition is shown only on a card with info, so a change of hasInfo_ can show or hide it even
    // though its own value stays the same.
    applyIgnition();
    const int height = hasInfo ? heightWithData : heightWithoutData;
    // setFixedHeight() sets the limits as well as the size, so both are compared: the height may
    // match while the minimum does not. Listeners hear of a change only after it is made, and a
    // repeated call with the same value emits nothing.
    if (this->height() != height || minimumHeight() != height) {
        setFixedHeight(height);
        emit heightChanged(height);
    }
    layoutParts();
}

// No text means no age to show: the badge goes and the icon is dimmed to 0.8, until a later call
// with a text brings both back. An empty colour name gives a transparent badge rather than a
// colour lookup.
void UnitDetailsView::setLastMessageAge(const std::string& colorName, const std::optional<std::string>& text)
{
    agoLabelBg->setBackgroundColor(colorName.empty() ? QColor(Qt::transparent) : namedQColor(colorName));
    if (text) {
        agoLabel->setText(QString::fromStdString(*text));
        agoLabel->show();
        agoLabelBg->show();
        setAlpha(*iconView, 1.0);
    } else {
        agoLabel->clear();
        agoLabel->hide();
        agoLabelBg->hide();
        setAlpha(*iconView, 0.8);
    }
    updateAccessibleText();
}

void UnitDetailsView::setParkingVisible(bool isVisible)
{
    parkingView->setVisible(isVisible);
}

void UnitDetailsView::setSpeed(const std::optional<std::string>& speed, const std::string& measure)
{
    if (speed) {
        const QString green = namedQColor("green_1").name();
        // Two lines in one small badge, the number above its unit, drawn closer together by the
        // line height of 80%. As this text is HTML, the next line keeps a plain form such as "40
        // km/h", which summary() reads.
        speedLabel->setText(QStringLiteral("<div style=\"line-height:80%;\">%1<br/>%2</div>")
                                .arg(span(*speed, 10, 700, green), span(measure, 8, 400, green)));
        speedLabel->setAccessibleName(QString::fromStdString(*speed + " " + measure));
        speedRingView->show();
    } else {
        speedLabel->clear();
        speedRingView->hide();
    }
    // The name and the ignition icon move too, because ignitionGap() depends on whether the badge
    // is hidden.
    layoutParts();
    updateAccessibleText();
}

// The start part and the "no data" label occupy the same place, so exactly one of them is shown
// after each call. summary() relies on this when it picks which of the two to read.
void UnitDetailsView::setStartInfo(const std::optional<UnitCardText>& start)
{
    if (start) {
        startInfoView->set(glyph(IconFontCode::start, baseColor(*this), glyphSide), *start);
        startInfoView->show();
        noInfoLabel->hide();
    } else {
        startInfoView->set({}, {});
        startInfoView->hide();
        noInfoLabel->show();
    }
    layoutParts();
    updateAccessibleText();
}

void UnitDetailsView::setDuration(const std::optional<UnitCardText>& duration)
{
    // Without a value the part gets a null glyph and an empty text, which clears what an earlier
    // unit left in it.
    durationInfoView->set(duration ? glyph(IconFontCode::duration, baseColor(*this), glyphSide) : QPixmap(),
                          duration.value_or(UnitCardText{}));
    durationInfoView->setVisible(duration.has_value());
    layoutParts();
    updateAccessibleText();
}

void UnitDetailsView::setDistance(const std::optional<UnitCardText>& distance)
{
    distanceInfoView->set(distance ? glyph(IconFontCode::path, baseColor(*this), glyphSide) : QPixmap(),
                          distance.value_or(UnitCardText{}));
    distanceInfoView->setVisible(distance.has_value());
    layoutParts();
    updateAccessibleText();
}

void UnitDetailsView::setAddress(const std::string& address)
{
    // The address and the geofences share one label, and the later call wins. The format goes back
    // to plain text first, so that an address with characters like "<" is shown as it is.
    addressLabel->setTextFormat(Qt::PlainText);
    addressLabel->setText(QString::fromStdString(address));
    addressLabel->setAccessibleName(addressLabel->text());
    updateAccessibleText();
}

// Builds two strings side by side: HTML for the label and plain text for the accessible name.
// Geofences "Depot" and "Yard" give the plain text "Depot, Yard", with the separator placed before
// each entry but the first. An empty list leaves the label empty.
void UnitDetailsView::setGeofences(const std::vector<UnitCardGeofence>& geofences)
{
    const IconFontLoader loader;
    QString html;
    QString plain;
    for (std::size_t i = 0; i < geofences.size(); ++i) {
        const UnitCardGeofence& geofence = geofences[i];
        if (i > 0) {
            html += span(", ", 13, 400);
            plain += QStringLiteral(", ");
        }
        if (geofence.color) {
            QColor color = toQColor(*geofence.color);
            // The mark is drawn opaque even if the geofence's colour is translucent. Without a
            // colour, or when the icon font gives no glyph, the name stands alone.
            color.setAlphaF(1);
            const AttributedGlyph mark = loader.attributedGlyph(IconFontCode::myLocation, color, 13);
            if (!mark.isEmpty())
                html += QStringLiteral("<span style=\"font-family:'%1';font-size:13px;color:%2;\">%3</span>")
                            .arg(mark.font.family(), color.name(), mark.text.toHtmlEscaped());
        }
        html += span(geofence.name, 13, 400);
        plain += QString::fromStdString(geofence.name);
    }
    addressLabel->setTextFormat(Qt::RichText);
    addressLabel->setText(html);
    addressLabel->setAccessibleName(plain);
    updateAccessibleText();
}

void UnitDetailsView::setIgnition(std::optional<bool> isOn)
{
    isIgnition_ = isOn;
    applyIgnition();
    updateAccessibleText();
}

// Needs both a known state and a card with info. setIgnition() and setHasInfo() both end up here,
// so they can be called in either order; no value means unknown, which is not the same as off.
void UnitDetailsView::applyIgnition()
{
    if (!isIgnition_ || !hasInfo_) {
        ignitionImageView->hide();
        return;
    }
    const bool on = *isIgnition_;
    ignitionImageView->setImage(IconFontLoader().image(
        IconFontCode::ignition, namedQColor(on ? "green_1" : "dark_gray_2"), std::nullopt, std::nullopt, 12));
    ignitionImageView->setBackgroundColor(namedQColor(on ? "light_green_1" : "light_gray_1"));
    ignitionImageView->show();
}

// Each call takes a new number, and a result is used only if its number is still the latest. If
// icon A is requested as 1 and icon B as 2, a late A compares 1 with 2 and is dropped. An empty
// url also raises the number, so a pending load cannot bring an image back. Setting the same url
// again keeps the current image until the reload ends.
void UnitDetailsView::setIcon(const std::string& url)
{
    const bool changed = url != iconName_;
    iconName_ = url;
    const std::uint64_t generation = ++iconLoadGeneration_;
    // A card that shows another unit, or no icon at all, never keeps the previous image.
    if (changed || url.empty())
        iconView->setImage(placeholderImage());
    if (url.empty() || !iconLoader_)
        return;
    // The loader may answer after the card is gone; the QPointer is null by then, and the callback
    // returns before it touches a member.
    QPointer<UnitDetailsView> self(this);
    iconLoader_(url, [self, generation](QImage image) {
        if (!self || generation != self->iconLoadGeneration_)
            return;
        self->iconView->setImage(image.isNull() ? placeholderImage() : image);
    });
}

void UnitDetailsView::setRingVisible(bool isVisible)
{
    iconRing->setVisible(isVisible);
}

void UnitDetailsView::setName(const std::string& name)
{
    nameLabel->setText(QString::fromStdString(name));
    // The ignition icon stands right after the name, so it moves with the name's width.
    layoutParts();
    updateAccessibleText();
}

// Joins the card's values in reading order, leaving out empty ones: name "Van 7", speed "40 km/h",
// start "1 h" and address "Main St", with nothing else set, give "Van 7, 40 km/h, 1 h, Main St".
// It asks isHidden() rather than isVisible(), because a part counts as invisible while the card
// itself is not on screen, and the text would then lose its values.
QString UnitDetailsView::summary() const
{
    QStringList parts;
    auto add = [&parts](const QString& part) {
        if (!part.isEmpty())
            parts << part;
    };
    add(nameLabel->text());
    if (isIgnition_ && hasInfo_)
        add(text(texts_, *isIgnition_ ? "A11Y_IGNITION_ON" : "A11Y_IGNITION_OFF"));
    if (!speedRingView->isHidden())
        add(speedLabel->accessibleName());
    if (!parkingView->isHidden())
        add(text(texts_, "A11Y_PARKING"));
    add(startInfoView->isHidden() ? noInfoLabel->text() : startInfoView->label->accessibleName());
    if (!durationInfoView->isHidden())
        add(durationInfoView->label->accessibleName());
    if (!distanceInfoView->isHidden())
        add(distanceInfoView->label->accessibleName());
    add(addressLabel->accessibleName());
    if (!agoLabel->isHidden())
        add(agoLabel->text());
    return parts.join(QStringLiteral(", "));
}

void UnitDetailsView::updateAccessibleText()
{
    setAccessibleDescription(summary());
}

void UnitDetailsView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    layoutParts();
}

// Turns a left-button release inside the ring, or Return, Enter or Space on it, into an icon
// press. A release after dragging out of the ring does nothing, so the user can still change their
// mind. Handled events stop here; the rest, and all events while there is no `output`, take the
// usual path.
bool UnitDetailsView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == iconRing && output) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && iconRing->rect().contains(mouse->position().toPoint())) {
                output->unitIconPressed();
                return true;
            }
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                output->unitIconPressed();
                return true;
            }
        }
    }
    return View::eventFilter(watched, event);
}

// Places everything by hand from the card's current size: the ring with its badges on the left,
// then a column with the name, the info row and the address. It reads which parts are hidden and
// how wide their texts are, so it has to run after such a change.
void UnitDetailsView::layoutParts()
{
    const int w = width();
    delimeterView->setGeometry(0, height() - 1, w, 1);
    iconRing->setGeometry(inset, inset, ringSide, ringSide);
    iconView->setGeometry((ringSide - iconSide) / 2, (ringSide - iconSide) / 2, iconSide, iconSide);
    const int ringRight = inset + ringSide;
    parkingView->setGeometry(ringRight - 12, inset, badgeSide, badgeSide);
    speedRingView->setGeometry(ringRight - badgeSide / 2, inset, badgeSide, badgeSide);
    speedLabel->setGeometry(0, 0, badgeSide, badgeSide);
    agoLabelBg->setGeometry(inset, inset + ringSide + gap, ringSide, ageHeight);
    agoLabel->setGeometry(agoLabelBg->geometry());

    expendedUpButton->setGeometry(w - buttonSide, 0, buttonSide, buttonSide);
    expendedOutButton->setGeometry(w - buttonSide, height() - buttonSide, buttonSide, buttonSide);

    const int left = ringRight + nameGap;
    // Room for the ignition icon is set aside even when it is hidden: nameGap + 18 + 3 with the
    // speed badge shown, nameGap + 18 + 6 without. A long name is cut to what remains, and a short
    // one keeps its natural width so that the icon follows it closely.
    const int maxNameWidth = std::max(0, w - left - nameGap - ignitionWidth - ignitionGap());
    const int nameWidth = std::min(maxNameWidth, nameLabel->sizeHint().width());
    nameLabel->setGeometry(left, inset, nameWidth, nameHeight);
    ignitionImageView->setGeometry(left + nameWidth + ignitionGap(), inset, ignitionWidth, ignitionHeight);

    const int infoTop = inset + nameHeight + gap;
    noInfoLabel->setGeometry(left, infoTop, std::max(0, w - left - addressMargin), infoHeight);
    int x = left;
    // Lays the info parts from left to right, with `x` as the next free position. A hidden part
    // gets width 0 and leaves `x` alone. With a start part 50 wide, `x` goes to left + 50 and the
    // duration begins at left + 50 + gap. A part that would pass the card's right edge is narrowed
    // to end there, down to 0.
    auto place = [&x, infoTop, w](UnitIconLabel& part, int leading) {
        if (part.isHidden()) {
            part.setGeometry(x, infoTop, 0, infoHeight);
            return;
        }
        x += leading;
        const int partWidth = std::min(part.preferredWidth(), std::max(0, w - x));
        part.setGeometry(x, infoTop, partWidth, infoHeight);
        x += partWidth;
    };
    place(*startInfoView, 0);
    place(*durationInfoView, gap);
    place(*distanceInfoView, gap);

    const int addressTop = infoTop + infoHeight + gap;
    const int margin = isShowAdjustmentButtons ? addressMarginWithButtons : addressMargin;
    // The address takes the height left under the info row, less 4 at the bottom, and wraps within
    // it. Its right margin is the one for buttons whenever they are shown.
    addressLabel->setGeometry(left, addressTop, std::max(0, w - left - margin), std::max(0, height() - addressTop - 4));
}

} // namespace fleet
