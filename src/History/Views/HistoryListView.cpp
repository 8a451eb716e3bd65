/*
 * Shows the days of the history as one flat list and turns mouse, wheel and keys into selecting,
 * folding and loading requests. The manager owns the days and their rows; the model numbers them
 * one after another between two extra rows at the ends, and the delegate measures and paints each
 * row from the manager's current answer. A choice goes through the manager, which reports back
 * through calls such as setCellSelected, while requests for another day go out through callbacks.
 * The measured heights and the painted positions come from the same constants and must change
 * together. After the manager's rows change, reloadData has to run before the list is used again.
 */
#include "HistoryListView.hpp"

#include "Commons/Views/ImageDrawing.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/AssetImages.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Platform/Qt/QtText.hpp"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>

namespace fleet {

namespace {

// The height of the two rows at the ends, which stand for loading a day and belong to no section.
constexpr int endRowHeight = 40;
constexpr int timeColumn = 68;
constexpr int iconColumn = 40;
// The texts start at 68 + 40 + 8 = 116 points from the row's left edge.
constexpr int contentLeft = timeColumn + iconColumn + 8;
constexpr int titlesHeight = 26;
// The folding text: its lines 18 points apart, two of them in a folded row 40 points high.
constexpr int lineHeight = 18;
constexpr int foldedLines = 2;
// Two lines of 18 take 36, which leaves 4 points below them.
constexpr int foldedTextHeight = 40;
// Used for placing the arrow, for keeping the text clear of it and for the zone where a click
// folds.
constexpr int arrowWidth = 28;
constexpr int iconSize = 26;
// A chosen row's icon grows to 1.4 times its size in 0.3 s.
constexpr double chosenIconScale = 1.4;
constexpr int iconGrowthMilliseconds = 300;

QFont regularFont()
{
    return systemFont(12);
}

QFont highlightFont()
{
    return systemFont(15, QFont::Medium);
}

// A colour of the rows: a palette name, "white", or "theme" for the theme's base colour.
QColor rowColor(const std::string& name, const QColor& theme)
{
    if (name == "white")
        return QColor(Qt::white);
    if (name == "theme")
        return theme;
    return namedQColor(name);
}

// As a background, "theme" means a light tint of the theme colour at 12 percent, so that texts
// stay readable on it; other names give their full colour.
QColor rowBackground(const std::string& name, const QColor& theme)
{
    return name == "theme" ? withAlpha(theme, 0.12) : rowColor(name, theme);
}

// Joins the runs into plain text, which drops their styling. A missing subtitle gives an empty
// string.
QString subtitleText(const EventViewModel& row)
{
    QString text;
    if (row.subtitle)
        for (const auto& run : *row.subtitle)
            text += QString::fromStdString(run.text);
    return text.trimmed();
}

// The two pieces are joined with no space added, unlike in spokenRow and in the total's text.
QString timeText(const EventViewModel& row)
{
    return QString::fromStdString(row.leftDetailTitle.value_or("") + row.leftDetailSubtitle.value_or(""));
}

// The words a reader hears for a row's kind and for the icon before each of its figures,
// which a seeing user reads from the pictures alone.
const char* kindWordKey(EventType type)
{
    // There is no default case, so a compiler can warn when a new kind lacks a word. A row with no
    // data gets null, and the word is then left out.
    switch (type) {
    case EventType::trip:
        return "A11Y_TRIP";
    case EventType::parking:
        return "A11Y_PARKING";
    case EventType::fuelFilling:
        return "Fuel filling";
    case EventType::fuelTheft:
        return "Fuel theft";
    case EventType::speeding:
        return "A11Y_SPEEDING";
    case EventType::fuelExpense:
        return "A11Y_FUEL_CONSUMPTION";
    case EventType::ignition:
        return "A11Y_IGNITION";
    case EventType::notification:
        return "A11Y_NOTIFICATION";
    case EventType::total:
        return "A11Y_DAY_TOTAL";
    case EventType::noData:
        break;
    }
    return nullptr;
}

const char* iconWordKey(const RowIcon& icon)
{
    // A glyph takes precedence over the image name. One without a word ends here with null, and
    // the name is not looked at.
    if (icon.glyph) {
        switch (*icon.glyph) {
        case IconFontCode::duration:
            return "A11Y_DURATION";
        case IconFontCode::path:
            return "A11Y_DISTANCE";
        case IconFontCode::maxSpeed:
        case IconFontCode::speed:
            return "A11Y_TOP_SPEED";
        case IconFontCode::ignitionSmall:
            return "A11Y_IGNITION_TIME";
        case IconFontCode::fuel:
            return "A11Y_FUEL";
        case IconFontCode::start:
            return "A11Y_START";
        case IconFontCode::ltOnHundreedKM:
        case IconFontCode::mpg:
            return "A11Y_CONSUMPTION";
        default:
            return nullptr;
        }
    }
    // Icons given by image name are matched by the full name; any other name has no word.
    static const std::pair<std::string_view, const char*> images[] = {{"speed_total", "A11Y_DRIVING"},
                                                                      {"track_total", "A11Y_DISTANCE"},
                                                                      {"parking_total", "A11Y_PARKING"},
                                                                      {"total_ignition", "A11Y_IGNITION_TIME"}};
    for (const auto& [image, key] : images)
        if (icon.imageName == image)
            return key;
    return nullptr;
}

// A row as a screen reader says it: its kind, time and place, then each figure after the
// word its icon stands for ("Trip, 10:02, Main street, Duration 27 min, Distance 35.8 km").
QString spokenRow(const UnitInfoHistoryDisplayManager::Row& row, const Localization& texts)
{
    const auto& event = row.event;
    // A null key gives an empty string, which is filtered out before the parts are joined.
    auto word = [&](const char* key) { return key ? QString::fromStdString(texts.text(key)) : QString(); };
    QStringList parts;
    parts << word(kindWordKey(event.type));
    // The time and its marker ("10:02 PM"), or the total's day and month ("05 Mar").
    parts << QString::fromStdString(event.leftDetailTitle.value_or("") + " " + event.leftDetailSubtitle.value_or(""))
                 .trimmed();
    parts << subtitleText(event);
    // The icon of a speeding row carries the limit as its overlay text. A reader can't get that
    // from the picture, so it is said in words.
    if (event.type == EventType::speeding && event.normalIcon && event.normalIcon->overlayText)
        parts << word("A11Y_SPEED_LIMIT") + QLatin1Char(' ') + QString::fromStdString(*event.normalIcon->overlayText);
    if (event.titles) {
        for (const auto& title : *event.titles) {
            QString figure =
                QString::fromStdString(title.title + (title.subtitle ? " " + *title.subtitle : "")).trimmed();
            // Skipped before the icon's word is added, or the reader would hear "Distance" with no
            // figure after it.
            if (figure.isEmpty())
                continue;
            // An icon with a known word puts the word first, as in "Duration 27 min". A figure
            // with no icon in a speeding row gets the words for "over the limit" after it. A
            // figure whose icon has no word is said alone.
            if (const char* key = title.icon ? iconWordKey(*title.icon) : nullptr)
                figure = word(key) + QLatin1Char(' ') + figure;
            else if (!title.icon && event.type == EventType::speeding)
                figure += QLatin1Char(' ') + word("A11Y_OVER_THE_LIMIT");
            parts << figure;
        }
    }
    if (event.collapsableText)
        parts << QString::fromStdString(*event.collapsableText);
    if (row.showsNoEvents)
        parts << QString::fromStdString(texts.text("NO EVENTS"));
    // Leaves out the missing pieces, so the text has no doubled commas.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

// Measures with the same runs and fonts as drawHighlighted, so a chip sized by it fits its text.
int highlightedWidth(const QString& text)
{
    int width = 0;
    for (const auto& [run, font] : highlightedRuns(text))
        width += QFontMetrics(font).horizontalAdvance(run);
    return width;
}

// The runs on one baseline, centred in the box's height and placed by its alignment.
void drawHighlighted(QPainter& painter, const QRect& box, Qt::Alignment alignment, const QString& text)
{
    // The runs differ in font size, so a first pass finds the total width and the largest ascent
    // and descent; the second pass can then draw them all on one baseline.
    const auto runs = highlightedRuns(text);
    int width = 0, ascent = 0, descent = 0;
    for (const auto& [run, font] : runs) {
        const QFontMetrics metrics(font);
        width += metrics.horizontalAdvance(run);
        ascent = std::max(ascent, metrics.ascent());
        descent = std::max(descent, metrics.descent());
    }
    int x = box.left();
    // An integer QRect's right edge is left + width - 1, hence the 1 added before the width is
    // taken off.
    if (alignment & Qt::AlignRight)
        x = box.right() + 1 - width;
    else if (alignment & Qt::AlignHCenter)
        x = box.left() + (box.width() - width) / 2;
    // In a box 24 high, an ascent of 14 and a descent of 4 leave 6 spare points: 3 go above the
    // text, and the baseline lies 17 below the top.
    const int baseline = box.top() + (box.height() - ascent - descent) / 2 + ascent;
    painter.save();
    // Text wider than its box is cut at the edge; no ellipsis is added here.
    painter.setClipRect(box);
    for (const auto& [run, font] : runs) {
        painter.setFont(font);
        painter.drawText(QPoint(x, baseline), run);
        x += QFontMetrics(font).horizontalAdvance(run);
    }
    painter.restore();
}

// The folding text broken into lines at a width, in the rows' regular font.
class TextLines {
public:
    // Breaks the text once, on construction, so that counting and drawing use the same lines. The
    // height and the painting must pass the same width, or the text would not fit its row.
    TextLines(const QString& text, int width) : layout_(text, regularFont())
    {
        QTextOption option;
        // Breaks between words where it can and inside a word that is too long for a whole line.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout_.setTextOption(option);
        layout_.beginLayout();
        // Each line needs its width before the next is created, because the width decides where
        // the next one starts. An invalid line means the text is used up.
        for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine())
            line.setLineWidth(width);
        layout_.endLayout();
    }
    int count() const { return layout_.lineCount(); }
    // At most `maxLines` lines, 18 points apart from the box's top; the last one shown ends in
    // an ellipsis when more text follows.
    void draw(QPainter& painter, const QRect& box, int maxLines)
    {
        const int shown = std::min(count(), maxLines);
        for (int i = 0; i < shown; ++i) {
            QTextLine line = layout_.lineAt(i);
            const double top = box.top() + i * lineHeight + (lineHeight - line.height()) / 2;
            // The last line shown stands for all that follows. The text from its start is drawn as
            // one string and shortened to the box, with line breaks turned into spaces by
            // simplified().
            if (i + 1 == shown && shown < count()) {
                const QFontMetrics metrics(regularFont());
                const QString rest = layout_.text().mid(line.textStart());
                painter.setFont(regularFont());
                painter.drawText(QPointF(box.left(), top + line.ascent()),
                                 metrics.elidedText(rest.simplified(), Qt::ElideRight, box.width()));
            } else {
                // The line adds its own position when it draws, so that is taken off to place it
                // exactly at the top worked out above.
                line.draw(&painter, QPointF(box.left(), top - line.y()));
            }
        }
    }

private:
    QTextLayout layout_;
};

} // namespace

// Splits a text so that its numbers and symbols stand out in the larger medium font and the rest
// stays regular. Measuring and drawing both start from these runs.
std::vector<std::pair<QString, QFont>> highlightedRuns(const QString& text)
{
    std::vector<std::pair<QString, QFont>> runs;
    for (const auto& piece :
         highlightedPieces(text.toStdString(), {HighlightElement::number, HighlightElement::symbol}))
        runs.emplace_back(QString::fromStdString(piece.text), piece.highlighted ? highlightFont() : regularFont());
    return runs;
}

// Gives the picture for a row's icon, or a null image when the named asset isn't found, which the
// painting code takes as nothing to draw. A glyph returns early, so an overlay text appears on
// image icons only.
QImage historyRowIcon(const RowIcon& icon, const std::optional<std::string>& tint, double size, qreal scale,
                      const QColor& theme, const IconFontProvider& glyphs, const AssetImages& images)
{
    if (icon.glyph) {
        // A glyph without a tint takes the theme colour, while an image without a tint keeps its
        // own colours.
        const QColor color = tint ? rowColor(*tint, theme) : theme;
        return glyphs.image(*icon.glyph, color, std::nullopt, std::nullopt, size);
    }
    QImage image = images.image(icon.imageName, QSizeF(size, size), scale);
    // Has to come before the overlay, since nothing can be painted on a null image.
    if (image.isNull())
        return {};
    if (tint)
        image = tinted(image, rowColor(*tint, theme));
    // Drawn after the tint, so the overlay text keeps its own colour.
    if (icon.overlayText) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(systemFont(14, QFont::Bold));
        painter.setPen(rowColor(icon.overlayColor.empty() ? std::string("dark_gray_5") : icon.overlayColor, theme));
        painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QString::fromStdString(*icon.overlayText));
    }
    return image;
}

namespace {

// The width left for texts between the icon column and the arrow. A row 360 wide gives 360 - 116 -
// 28 - 8 = 208; very narrow rows get 40, so the text still breaks into usable lines. Measuring,
// painting and the arrow test share it and so agree on the line breaks.
int textWidth(int rowWidth)
{
    return std::max(rowWidth - contentLeft - arrowWidth - 8, 40);
}

QString foldingText(const EventViewModel& row)
{
    return QString::fromStdString(row.collapsableText.value_or(""));
}

// The height of an event row at a width: 6 above, the subtitle line, the titles, the
// folding text (40 points folded, all of its lines unfolded), 6 below.
int eventRowHeight(const EventViewModel& row, int width)
{
    // With titles and a folded text the height is 26 + 30 + 40 + 6 = 102. A row with neither comes
    // to 32 and is raised to the minimum of 52. A text whose collapse state is neither on nor off
    // adds nothing, and paintEvent doesn't draw it either.
    int height = 6 + 20;
    if (row.titles && !row.titles->empty())
        height += titlesHeight + 4;
    const QString text = foldingText(row);
    if (!text.isEmpty() && row.collapseState == EventViewModel::CollapseState::on)
        height += TextLines(text, textWidth(width)).count() * lineHeight;
    else if (!text.isEmpty() && row.collapseState == EventViewModel::CollapseState::off)
        height += foldedTextHeight;
    return std::max(height + 6, 52);
}

// Decides both whether the arrow is painted and whether a click or key may fold, so the user can't
// fold a row that shows no arrow.
bool foldArrowShows(const EventViewModel& row, int width)
{
    using State = EventViewModel::CollapseState;
    // An unfolded row keeps its arrow so that it can be folded again; a row that doesn't fold has
    // none.
    if (row.collapseState != State::off)
        return row.collapseState == State::on;
    // Folded: an arrow to its children, or to the rest of a text longer than two lines.
    const QString text = foldingText(row);
    // A text that fits its two lines hides nothing and gets no arrow. The answer depends on the
    // width: the same text can need one in a narrower list.
    return text.isEmpty() || TextLines(text, textWidth(width)).count() > foldedLines;
}

} // namespace

// Presents the manager's sections as one list. Row 0 and the last row are the end rows; the
// manager's rows lie between them, and the list translates the numbers.
class HistoryListModel final : public QAbstractListModel {
public:
    HistoryListModel(UnitInfoHistoryDisplayManager& manager, HistoryListView& list, const Localization& texts)
        : manager_(manager), list_(list), texts_(texts)
    {
    }

    // The loading state of the two ends: 0 is the top, 1 the bottom.
    bool loading[2] = {false, false};

    int rowCount(const QModelIndex& parent = {}) const override
    {
        if (parent.isValid())
            return 0;
        // The two end rows are there even when no day is loaded, so the list never has fewer than
        // 2 rows.
        int rows = 2;
        for (int section = 0; section < manager_.numberOfSections(); ++section)
            rows += manager_.numberOfRows(section);
        return rows;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
            return {};
        const auto path = list_.indexPath(index.row());
        // A valid row without a path is one of the ends, and row 0 tells which. Its text turns
        // into the waiting text while that end loads.
        if (!path) {
            const bool top = index.row() == 0;
            if (loading[top ? 0 : 1])
                return QString::fromStdString(texts_.text("LOADING_WAIT"));
            return QString::fromStdString(texts_.text(top ? "HISTORY_EARLIER_DAY" : "HISTORY_LATER_DAY"));
        }
        const auto row = manager_.row(*path);
        // A screen reader gets the wording with kinds and icon names; the display text holds just
        // the visible texts.
        if (role == Qt::AccessibleTextRole)
            return spokenRow(row, texts_);
        QStringList parts;
        if (row.isTotal)
            parts << QString::fromStdString(row.event.leftDetailTitle.value_or("") + " " +
                                            row.event.leftDetailSubtitle.value_or(""));
        else
            parts << timeText(row.event);
        parts << subtitleText(row.event);
        if (row.event.titles)
            for (const auto& title : *row.event.titles)
                parts << QString::fromStdString(title.title + (title.subtitle ? " " + *title.subtitle : ""));
        if (row.showsNoEvents)
            parts << QString::fromStdString(texts_.text("NO EVENTS"));
        parts.removeAll(QString());
        return parts.join(QStringLiteral(", "));
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        const auto path = list_.indexPath(index.row());
        // An end row can take the focus and be activated but not selected, so it never looks like
        // a chosen event.
        if (!path)
            return Qt::ItemIsEnabled;
        return manager_.row(*path).event.isSelectable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
    }
    // Qt forgets the current row and the selection on a reset; HistoryListView::reloadData
    // restores them.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    // Announces new content for rows that stay in place. Unlike a reset, it keeps the focus, the
    // selection and the scroll position.
    void changed(int first, int last) { emit dataChanged(index(first), index(last)); }

private:
    UnitInfoHistoryDisplayManager& manager_;
    HistoryListView& list_;
    const Localization& texts_;
};

namespace {

// Measures and paints the rows. Both look the row up anew through the list's path, so they follow
// the manager without any stored copy.
class HistoryRowDelegate final : public QStyledItemDelegate {
public:
    HistoryRowDelegate(UnitInfoHistoryDisplayManager& manager, HistoryListView& list, const IconFontProvider& icons,
                       const Localization& texts)
        : QStyledItemDelegate(&list), manager_(manager), list_(list), icons_(icons), texts_(texts)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The width decides how the folding text wraps and thus the height. The option's rectangle
        // can be narrower than the list while Qt measures, so the viewport's width is the least
        // used.
        const int width = std::max(option.rect.width(), list_.viewport()->width());
        const auto path = list_.indexPath(index.row());
        if (!path)
            return {width, endRowHeight};
        const auto row = manager_.row(*path);
        // A total row is 64 high, and 98 when the notice about no events is added below it.
        // paintTotal puts that notice at exactly 64.
        if (row.isTotal)
            return {width, row.showsNoEvents ? 64 + 34 : 64};
        return {width, eventRowHeight(row.event, width)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect;
        const QColor theme = baseColor(option.palette);
        const auto path = list_.indexPath(index.row());
        if (!path) {
            painter->fillRect(r, namedQColor("light_gray_1"));
            painter->setPen(namedQColor("dark_gray_2"));
            painter->setFont(systemFont(13));
            // The model picks the text, so the row shows the loading text as soon as its end is
            // marked as loading.
            painter->drawText(r, Qt::AlignCenter, index.data().toString());
        } else {
            const auto row = manager_.row(*path);
            painter->fillRect(r, rowBackground(row.event.backgroundColor(), theme));
            if (row.isTotal)
                paintTotal(*painter, r, row, theme);
            else
                paintEvent(*painter, r, row, *path, theme);
            // The tint lies over the finished row and so covers the texts and the icon too. A
            // total row doesn't get it.
            if (row.selected && !row.isTotal)
                painter->fillRect(r, withAlpha(theme, 0.10));
        }
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(theme, 1, Qt::DotLine));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(r.adjusted(1, 1, -2, -2));
        }
        painter->restore();
    }

private:
    // Turns a missing icon into a null image, so callers have a single case to check. The list's
    // pixel ratio is passed on for sharp images on dense screens.
    QImage icon(const std::optional<RowIcon>& icon, const std::optional<std::string>& colorName, double size,
                const QColor& theme) const
    {
        return icon ? historyRowIcon(*icon, colorName, size, list_.devicePixelRatioF(), theme, icons_, images_)
                    : QImage();
    }

    // Paints the day and month at the left and up to three figures beside them. The positions are
    // fixed and rely on the height of 64 from sizeHint.
    void paintTotal(QPainter& painter, const QRect& r, const UnitInfoHistoryDisplayManager::Row& row,
                    const QColor& theme) const
    {
        const auto& e = row.event;
        painter.setPen(namedQColor("dark_gray_5"));
        painter.setFont(systemFont(22, QFont::Medium));
        painter.drawText(QRect(r.left() + 8, r.top() + 8, 52, 28), Qt::AlignCenter,
                         QString::fromStdString(e.leftDetailTitle.value_or("")));
        painter.setFont(systemFont(12));
        painter.drawText(QRect(r.left() + 8, r.top() + 36, 52, 18), Qt::AlignCenter,
                         QString::fromStdString(e.leftDetailSubtitle.value_or("")));
        if (e.titles) {
            const int shownSlots = std::min<int>(3, static_cast<int>(e.titles->size()));
            // The slots share the width right of the date, so a long parking time still fits.
            const int slotWidth = std::max((r.width() - timeColumn - 8) / 3, 60);
            for (int k = 0; k < shownSlots; ++k) {
                const auto& title = (*e.titles)[static_cast<std::size_t>(k)];
                const QRect slot(r.left() + timeColumn + 8 + k * slotWidth, r.top() + 8, slotWidth - 4, 48);
                const QImage image = icon(title.icon, std::nullopt, 20, theme);
                if (!image.isNull())
                    painter.drawImage(QPointF(slot.left(), slot.top() + 4), image);
                painter.setPen(namedQColor("dark_gray_5"));
                // The text starts 26 points into the slot whether or not an icon was drawn, so
                // figures without an icon stay aligned.
                drawHighlighted(painter, QRect(slot.left() + 26, slot.top(), slot.width() - 26, 24), Qt::AlignLeft,
                                QString::fromStdString(title.title));
                if (title.subtitle) {
                    painter.setPen(namedQColor("dark_gray_2"));
                    drawHighlighted(painter, QRect(slot.left() + 26, slot.top() + 24, slot.width() - 26, 18),
                                    Qt::AlignLeft, QString::fromStdString(*title.subtitle));
                }
            }
        }
        if (row.showsNoEvents) {
            const QRect blank(r.left(), r.top() + 64, r.width(), 34);
            painter.fillRect(blank, namedQColor("light_gray_1"));
            painter.setPen(namedQColor("dark_gray_2"));
            painter.setFont(systemFont(13));
            painter.drawText(blank, Qt::AlignCenter, QString::fromStdString(texts_.text("NO EVENTS")));
        }
        if (row.showsBottomSeparator) {
            painter.setPen(namedQColor("light_gray_3"));
            painter.drawLine(r.bottomLeft(), r.bottomRight());
        }
    }

    // Paints from the back to the front: the connecting line, the icon over it, then the texts.
    // The vertical position advances by the same amounts that eventRowHeight adds up; a change in
    // one needs the same change in the other.
    void paintEvent(QPainter& painter, const QRect& r, const UnitInfoHistoryDisplayManager::Row& row,
                    HistoryIndexPath path, const QColor& theme) const
    {
        const auto& e = row.event;
        // The time.
        painter.setPen(namedQColor("dark_gray_5"));
        drawHighlighted(painter, QRect(r.left() + 4, r.top() + 6, timeColumn - 4, 20), Qt::AlignRight, timeText(e));
        // The connecting line through the icons, and the icon on it.
        const int lineX = r.left() + timeColumn + iconColumn / 2;
        // The centre lies 19 below the row's top: 6 of margin and half of the icon's 26. It
        // doesn't depend on the icon's current size, so the icon grows evenly around it.
        const QPoint iconCentre(lineX, r.top() + 6 + 13);
        painter.setPen(QPen(namedQColor("light_gray_3"), 2));
        // A row with no neighbour on one side ends its line at the icon's centre, where the icon
        // hides the end. Other rows run it to the edge to meet the next row's line.
        const int top = row.showsTopConnectingLine ? r.top() : iconCentre.y();
        const int bottom = row.showsBottomConnectingLine ? r.bottom() : iconCentre.y();
        painter.drawLine(lineX, top, lineX, bottom);
        // The icon is round and grows to 1.4 times its size while its row is selected.
        const double size = iconSize * list_.iconScale(path);
        const QRectF disc(iconCentre.x() - size / 2, iconCentre.y() - size / 2, size, size);
        painter.setPen(Qt::NoPen);
        // A chosen row without an icon of its own for that state keeps the normal one, with its
        // tint. The selected icon is drawn untinted.
        const bool selectedIcon = row.selected && e.selectedIcon;
        const QImage image = selectedIcon ? icon(e.selectedIcon, std::nullopt, size, theme)
                                          : icon(e.normalIcon, e.iconColor, size, theme);
        if (!image.isNull()) {
            // The connecting line stops at the icon, whose ring may leave gaps.
            painter.setBrush(rowBackground(e.backgroundColor(), theme));
            painter.drawEllipse(disc);
            QPainterPath round;
            round.addEllipse(disc);
            // The round clip must end with the icon, or it would also cut the red dot and the
            // texts drawn afterwards.
            painter.save();
            painter.setClipPath(round);
            painter.drawImage(disc, image);
            painter.restore();
        }
        // A small dot at the icon's upper right tells that a speeding event lies among the row's
        // children, so it can be noticed while they are folded away.
        if (e.hasSpeedingChild()) {
            painter.setBrush(namedQColor("red_1"));
            painter.drawEllipse(QRectF(disc.right() - 8, disc.top(), 8, 8));
        }
        // The subtitle, the titles and the folding text.
        int y = r.top() + 6;
        const int left = r.left() + contentLeft;
        const int width = textWidth(r.width());
        painter.setPen(namedQColor("dark_gray_2"));
        painter.setFont(systemFont(12));
        painter.drawText(QRect(left, y, width, 20), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(subtitleText(e), Qt::ElideRight, width));
        y += 20;
        if (e.titles && !e.titles->empty()) {
            int x = left;
            // These 2 points and the titlesHeight + 2 after the loop make the 30 that
            // eventRowHeight counts for the titles.
            y += 2;
            for (const auto& title : *e.titles) {
                const QString text = QString::fromStdString(title.title);
                const QImage chipIcon = icon(title.icon, std::nullopt, 16, theme);
                // Without an image no space is reserved, even if the title gives an icon width;
                // with one, 18 is used when no width is given.
                const int iconWidth = chipIcon.isNull() ? 0 : static_cast<int>(title.iconWidth.value_or(18));
                // With an icon width of 18 and a text of 50 the chip is 78 wide. The text starts
                // at 22, which leaves 6 free on its right.
                const int chipWidth = iconWidth + 2 + highlightedWidth(text) + 8;
                const QRect chip(x, y, chipWidth, titlesHeight - 4);
                if (title.bgColor != "clear") {
                    QPainterPath shape;
                    shape.addRoundedRect(chip, 4, 4);
                    painter.fillPath(shape, rowColor(title.bgColor, theme));
                }
                if (!chipIcon.isNull())
                    painter.drawImage(QPointF(chip.left() + 2, chip.top() + 3), chipIcon);
                painter.setPen(namedQColor("dark_gray_5"));
                drawHighlighted(painter, chip.adjusted(iconWidth + 4, 0, 0, 0), Qt::AlignLeft, text);
                x += chipWidth + 6;
            }
            y += titlesHeight + 2;
        }
        const QString text = foldingText(e);
        // Tests the same states as eventRowHeight, so text is drawn only where the height has room
        // for it.
        if (!text.isEmpty() && e.collapseState != EventViewModel::CollapseState::none) {
            painter.setPen(namedQColor("dark_gray_2"));
            TextLines lines(text, width);
            const bool unfolded = e.collapseState == EventViewModel::CollapseState::on;
            const int height = unfolded ? lines.count() * lineHeight : foldedTextHeight;
            lines.draw(painter, QRect(left, y, width, height), unfolded ? lines.count() : foldedLines);
        }
        if (foldArrowShows(e, r.width())) {
            // The arrow points up on an unfolded row, which a click would close, and down on a
            // folded one.
            const auto code = e.collapseState == EventViewModel::CollapseState::on ? IconFontCode::arrowTop
                                                                                   : IconFontCode::arrowBottom;
            const QImage arrow = icons_.image(code, namedQColor("dark_gray_2"), std::nullopt, std::nullopt, 24);
            if (!arrow.isNull())
                painter.drawImage(QPointF(r.right() - arrowWidth, r.top() + (r.height() - 24) / 2.0), arrow);
        }
        // The separator starts at the texts, which leaves the column with the connecting line
        // unbroken.
        painter.setPen(namedQColor("light_gray_3"));
        painter.drawLine(QPoint(left, r.bottom()), r.bottomRight());
    }

    UnitInfoHistoryDisplayManager& manager_;
    HistoryListView& list_;
    const IconFontProvider& icons_;
    AssetImages images_;
    const Localization& texts_;
};

} // namespace

// One row's icon on its way to or from its chosen size; the row is known by its day and by
// its id and kind, which outlive the list's reloads.
struct HistoryListView::IconGrowth {
    std::uint64_t day = 0;
    EventViewModel row;
    // From 0, the normal size, to 1, the chosen size; it is kept when an animation is interrupted.
    double progress = 0;
    // Becomes null by itself when the finished or stopped animation is deleted.
    QPointer<QVariantAnimation> animation;
};

// Keeps references to the manager, the icons and the texts, here or in the model and delegate, so
// all three must outlive the list.
HistoryListView::HistoryListView(UnitInfoHistoryDisplayManager& manager, const IconFontProvider& icons,
                                 const Localization& texts, QWidget* parent)
    : QListView(parent), manager_(manager), model_(new HistoryListModel(manager, *this, texts))
{
    // Makes the list the model's owner; the delegate gets the list as its parent on construction.
    model_->setParent(this);
    setAccessibleName(QString::fromStdString(texts.text("HISTORY")));
    setModel(model_);
    setItemDelegate(new HistoryRowDelegate(manager, *this, icons, texts));
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Row heights depend on the width through the wrapped text, so a resize has to lay the rows
    // out again.
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(false);
    connect(this, &QListView::activated, this, [this](const QModelIndex& index) { choose(index); });
}

// Defined here because growths_ owns its entries through unique_ptr, which needs the full
// IconGrowth type to delete them.
HistoryListView::~HistoryListView() = default;

// Starts at 1 to pass over the earlier-day row. With sections of 5 and 3 rows, row 2 of section 1
// is 1 + 5 + 2 = 8.
int HistoryListView::flatRow(HistoryIndexPath indexPath) const
{
    int row = 1;
    for (int section = 0; section < indexPath.section; ++section)
        row += manager_.numberOfRows(section);
    return row + indexPath.row;
}

// The inverse of flatRow. With sections of 5 and 3 rows, row 8 becomes 7, then 2 after the first
// section: row 2 of section 1. Rows 0 and 9 are the ends and have no path. Neither has -1, the row
// of an invalid index, so callers can pass the current row unchecked.
std::optional<HistoryIndexPath> HistoryListView::indexPath(int flatRow) const
{
    int row = flatRow - 1;
    if (row < 0)
        return std::nullopt;
    for (int section = 0; section < manager_.numberOfSections(); ++section) {
        const int rows = manager_.numberOfRows(section);
        if (row < rows)
            return HistoryIndexPath{section, row};
        row -= rows;
    }
    return std::nullopt;
}

// Changes the state and repaints just that end row, so the user's place in the list isn't lost.
void HistoryListView::setEndLoading(End end, bool loading)
{
    model_->loading[end == End::top ? 0 : 1] = loading;
    const int row = end == End::top ? 0 : model_->rowCount() - 1;
    model_->changed(row, row);
}

bool HistoryListView::isEndLoading(End end) const
{
    return model_->loading[end == End::top ? 0 : 1];
}

// Brings the view's selection in line with the manager's last selected event. If the event isn't
// found among the rows, the selection is left as it stands.
void HistoryListView::keepSelection()
{
    if (!manager_.lastSelectedEvent) {
        clearSelection();
        return;
    }
    if (const auto path = manager_.indexPath(manager_.lastSelectedEvent->first, manager_.lastSelectedEvent->second)) {
        const auto index = model_->index(flatRow(*path));
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    }
}

// Rebuilds the list from the manager while keeping the focus on the same row number and the
// selection on the same event. The focused number can therefore belong to another event after days
// were added above it.
void HistoryListView::reloadData()
{
    // The reset and the new layout may move the scroll position. The flag keeps such moves from
    // reaching the manager as if the user had scrolled.
    reloading_ = true;
    const int current = currentIndex().row();
    model_->reset();
    if (current >= 0 && current < model_->rowCount())
        selectionModel()->setCurrentIndex(model_->index(current), QItemSelectionModel::NoUpdate);
    keepSelection();
    // Lays the rows out at once, so a caller can scroll to a row right after the reload and find
    // its new position.
    doItemsLayout();
    reloading_ = false;
}

void HistoryListView::reloadSection(int)
{
    // The rows of the section change in number: the whole list is laid out again.
    reloadData();
}

void HistoryListView::scrollToTop(HistoryIndexPath indexPath)
{
    scrollTo(model_->index(flatRow(indexPath)), QAbstractItemView::PositionAtTop);
}

// Looks for the row under a point just inside the top edge. An empty spot there gives no row.
std::optional<HistoryIndexPath> HistoryListView::topVisibleRow() const
{
    const auto index = indexAt(QPoint(8, 1));
    if (!index.isValid())
        return std::nullopt;
    if (auto path = indexPath(index.row()))
        return path;
    // The earlier-day row is at the top: the first day is.
    return manager_.numberOfSections() > 0 ? std::optional<HistoryIndexPath>(HistoryIndexPath{0, 0}) : std::nullopt;
}

// Updates the selection and repaints the row, whose look comes from the manager's own flag. The
// path is checked before the animation, which looks up the day by its section number.
void HistoryListView::setCellSelected(HistoryIndexPath indexPath, bool selected)
{
    const auto index = model_->index(flatRow(indexPath));
    selectionModel()->select(index, selected ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Deselect);
    model_->changed(index.row(), index.row());
    if (manager_.isValid(indexPath))
        animateIcon(indexPath, selected);
}

void HistoryListView::animateIcon(HistoryIndexPath indexPath, bool grow)
{
    const auto day = manager_.viewModels()[static_cast<std::size_t>(indexPath.section)].id;
    const auto row = manager_.row(indexPath);
    // A row still growing or shrinking is continued from its present size, so a quick change of
    // choice doesn't make the icon jump.
    auto found = std::find_if(growths_.begin(), growths_.end(),
                              [&](const auto& growth) { return growth->day == day && growth->row == row.event; });
    if (found == growths_.end()) {
        auto growth = std::make_unique<IconGrowth>();
        growth->day = day;
        growth->row = row.event;
        // A row losing the choice starts from its chosen size.
        growth->progress = grow ? 0 : 1;
        found = growths_.insert(growths_.end(), std::move(growth));
    }
    // The entries sit behind unique_ptr, so this pointer stays good when the vector moves its
    // elements; the handlers below depend on that.
    IconGrowth* growth = found->get();
    // An animation stopped early doesn't send its finished signal, so the entry isn't removed here
    // and can serve the new animation.
    if (growth->animation)
        growth->animation->stop();
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(growth->progress);
    animation->setEndValue(grow ? 1.0 : 0.0);
    animation->setDuration(iconGrowthMilliseconds);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, growth](const QVariant& value) {
        growth->progress = value.toDouble();
        viewport()->update();
    });
    // An entry that has reached full size stays: it holds the icon at that size and is where a
    // later shrinking starts.
    connect(animation, &QVariantAnimation::finished, this, [this, growth] {
        if (growth->progress > 0)
            return;
        // Back at rest: nothing more to remember of it.
        growths_.erase(std::remove_if(growths_.begin(), growths_.end(),
                                      [growth](const auto& candidate) { return candidate.get() == growth; }),
                       growths_.end());
    });
    growth->animation = animation;
    // Qt deletes the animation when it ends or is stopped, and the entry's QPointer then turns
    // null.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Halfway through, at progress 0.5, the scale is 1 + 0.4 * 0.5 = 1.2. A row without an entry was
// not animated, so the manager's flag picks the full or the normal size.
double HistoryListView::iconScale(HistoryIndexPath indexPath) const
{
    if (!manager_.isValid(indexPath))
        return 1;
    const auto day = manager_.viewModels()[static_cast<std::size_t>(indexPath.section)].id;
    const auto row = manager_.row(indexPath);
    for (const auto& growth : growths_)
        if (growth->day == day && growth->row == row.event)
            return 1 + (chosenIconScale - 1) * growth->progress;
    return row.selected ? chosenIconScale : 1;
}

// Asks with the viewport's current width, so clicks and keys follow what the row shows now.
bool HistoryListView::showsFoldArrow(HistoryIndexPath indexPath) const
{
    return manager_.isValid(indexPath) && foldArrowShows(manager_.row(indexPath).event, viewport()->width());
}

void HistoryListView::scrollToSelectedRow()
{
    const auto rows = selectionModel()->selectedRows();
    if (!rows.isEmpty())
        scrollTo(rows.front(), QAbstractItemView::PositionAtCenter);
}

// The common way for clicks, Return and arrow keys. An end row asks for its day, if a handler is
// set. For other rows willSelect comes first: it can refuse the choice, and didSelect gets the
// path it returned, which need not be the one asked for.
void HistoryListView::choose(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const auto path = indexPath(index.row());
    if (!path) {
        if (endRequested)
            endRequested(index.row() == 0 ? End::top : End::bottom);
        return;
    }
    if (const auto allowed = manager_.willSelect(*path))
        manager_.didSelect(*allowed);
}

// Qt's handling runs first, then a left click on a row either folds or chooses. In a viewport 360
// wide the folding zone starts right of 360 - 28 - 8 = 324, a little wider than the arrow for
// easier aiming.
void HistoryListView::mouseReleaseEvent(QMouseEvent* event)
{
    const auto index = indexAt(event->position().toPoint());
    QListView::mouseReleaseEvent(event);
    if (!index.isValid() || event->button() != Qt::LeftButton)
        return;
    const auto path = indexPath(index.row());
    // A click on the arrow folds or unfolds; anywhere else, and where no arrow shows, it selects.
    if (path && event->position().x() > viewport()->width() - arrowWidth - 8 && showsFoldArrow(*path)) {
        manager_.toggleCollapseState(*path);
        return;
    }
    choose(index);
}

// Moves the focus by one row and chooses the new row at once if it can be selected. Other rows,
// such as the ends, take the focus alone.
void HistoryListView::moveCurrent(int step)
{
    const int rows = model_->rowCount();
    const auto current = currentIndex();
    // With no current row, Down starts at the first row after the earlier-day row and Up at the
    // last one before the later-day row: 1 and 8 in a list of 10. The model's two end rows keep
    // the range from being empty.
    const int row = std::clamp(current.isValid() ? current.row() + step : (step > 0 ? 1 : rows - 2), 0, rows - 1);
    const auto index = model_->index(row);
    // Moves the focus without touching the selection; that changes through choose, where the
    // manager may refuse.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollTo(index);
    // The rows at the ends only take the focus: their day loads on Return.
    if (const auto path = indexPath(row); path && manager_.row(*path).event.isSelectable)
        choose(index);
}

// Without a wanted state the row is toggled. With one, it is toggled only if its state differs, so
// Plus on an unfolded row does nothing.
void HistoryListView::fold(const std::optional<HistoryIndexPath>& path, std::optional<bool> unfold)
{
    if (!path || !showsFoldArrow(*path))
        return;
    const bool unfolded = manager_.row(*path).event.collapseState == EventViewModel::CollapseState::on;
    if (!unfold || *unfold != unfolded)
        manager_.toggleCollapseState(*path);
}

void HistoryListView::focusInEvent(QFocusEvent* event)
{
    // The focus comes to a row in view: a list scrolled past its earlier-day row would hand it
    // to that row, above the view, where neither the user nor a screen reader sees it.
    const QModelIndex current = currentIndex();
    const bool endRow = current.isValid() && !indexPath(current.row());
    // An invalid index has an empty rectangle, which intersects nothing, so a list with no current
    // row takes this branch too. An end row in view keeps the focus.
    if ((!current.isValid() || endRow) && !viewport()->rect().intersects(visualRect(current))) {
        const QModelIndex top = indexAt(QPoint(8, 1));
        if (top.isValid())
            selectionModel()->setCurrentIndex(top, QItemSelectionModel::NoUpdate);
    }
    // Called last, because Qt picks a current row itself when there is none yet.
    QListView::focusInEvent(event);
}

// Plain keys are handled here; the rest goes to Qt. Without a current row the path is empty, which
// makes the folding keys do nothing.
void HistoryListView::keyPressEvent(QKeyEvent* event)
{
    auto* bar = verticalScrollBar();
    const auto path = indexPath(currentIndex().row());
    // Shift is not in the mask, since some keyboards need it to type a plus.
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    auto askDay = [this](Day day) {
        if (dayRequested)
            dayRequested(day);
    };
    // With Control, Alt or Meta held the value is 0, which matches no case, so the key falls
    // through to Qt's handling.
    switch (plain ? event->key() : 0) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        choose(currentIndex());
        return;
    case Qt::Key_Space:
        // Space folds or unfolds where an arrow shows and otherwise chooses like Return.
        if (path && showsFoldArrow(*path))
            fold(path, std::nullopt);
        else
            choose(currentIndex());
        return;
    case Qt::Key_Plus:
        fold(path, true);
        return;
    case Qt::Key_Minus:
        fold(path, false);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        moveCurrent(event->key() == Qt::Key_Down ? 1 : -1);
        return;
    // Right leads to older days, the same direction as in the strip of day chips.
    case Qt::Key_Right:
        askDay(Day::older);
        return;
    case Qt::Key_Left:
        askDay(Day::newer);
        return;
    case Qt::Key_Home:
        askDay(Day::today);
        return;
    case Qt::Key_PageUp: {
        // Already at the very top, another Page Up asks for the earlier day. With no handler set,
        // the key keeps its usual paging.
        if (bar->value() == bar->minimum() && endRequested) {
            endRequested(End::top);
            return;
        }
        // The list's own page step stops at the first day's first row, short of the
        // earlier-day row above it: a Page Up that moves nothing shows that row, the next loads.
        const int before = bar->value();
        const QModelIndex was = currentIndex();
        QListView::keyPressEvent(event);
        // Both the scroll position and the focus have to be unchanged; a step that moved just the
        // focus still counts as a move.
        if (bar->value() == before && currentIndex() == was)
            bar->setValue(bar->minimum());
        return;
    }
    case Qt::Key_PageDown:
        // At the very bottom, Page Down asks for the later day; anywhere else it pages as usual.
        if (bar->value() == bar->maximum() && endRequested) {
            endRequested(End::bottom);
            return;
        }
        break;
    default:
        break;
    }
    QListView::keyPressEvent(event);
}

void HistoryListView::wheelEvent(QWheelEvent* event)
{
    auto* bar = verticalScrollBar();
    const int delta = event->angleDelta().y();
    // While the top end shows as loading, further turns don't ask again, though they are still
    // consumed.
    if (delta > 0 && bar->value() == bar->minimum()) {
        // Turned on past the top: the earlier day, as pulling a list down.
        if (endRequested && !isEndLoading(End::top))
            endRequested(End::top);
        event->accept();
        return;
    }
    if (delta < 0 && bar->value() == bar->maximum()) {
        // A usual notch of -120 adds 60 points of pull past the end. The scroll bar can't go
        // beyond its maximum, so the distance is counted here and reported on top of its value.
        overscroll_ += -delta / 2.0;
        reportScroll(overscroll_);
        // The pull ends when the wheel rests.
        QTimer::singleShot(400, this, [this] { overscroll_ = 0; });
        event->accept();
        return;
    }
    // Any turn that scrolls normally ends the pull, so an old distance isn't carried to the next
    // time the end is reached.
    overscroll_ = 0;
    QListView::wheelEvent(event);
}

// Gives the manager the offset, the content height and the visible height. The bar's maximum is
// the content less one view: 600 with a view of 400 means a content of 1000. A pull of 60 at the
// end reports an offset of 660, which is 60 past the content.
void HistoryListView::reportScroll(double overscroll)
{
    auto* bar = verticalScrollBar();
    const double frame = viewport()->height();
    const double content = bar->maximum() + frame;
    manager_.didScroll(bar->value() + overscroll, content, frame);
}

// Qt calls this when the scroll position moves, whether by wheel, keys or code, so the manager
// hears of those moves from one place. Moves made during a reload are not reported.
void HistoryListView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    if (!reloading_)
        reportScroll(0);
}

} // namespace fleet
