/*
 * Shows saved files as painted rows and reports the row the user picks. The view hands new texts
 * to its model, whose vector the delegate reads directly when it paints. Nothing here changes a
 * check state: a click or key calls rowChosen, and the owner answers with setRows. Rows are known
 * by position only, so the current row is kept by its number, not by its file.
 */
#include "Video/Views/VideoFileListView.hpp"

#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/IconFontCode.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include <algorithm>

namespace fleet {

class VideoFileRowsModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    std::vector<VideoFileRowTexts> rows;

    // Only the count decides between a repaint and a full reset. With equal counts the indexes
    // stay valid, so selection and scrolling are left alone even if the rows now describe other
    // files.
    void reset(std::vector<VideoFileRowTexts> made)
    {
        if (made.size() == rows.size()) {
            // The same rows with other texts or checks: repainted, the current row kept.
            rows = std::move(made);
            // An empty list has no first or last index to report: size - 1 would give row -1.
            if (!rows.empty())
                emit dataChanged(index(0), index(static_cast<int>(rows.size()) - 1));
            return;
        }
        beginResetModel();
        rows = std::move(made);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override
    {
        // A flat list: only the invisible root has rows, so a valid parent answers 0.
        return parent.isValid() ? 0 : static_cast<int>(rows.size());
    }

    // The delegate paints from the rows themselves, so these values serve the view's own needs,
    // such as keyboard search, and screen readers. A row with a tag reads "name, date, tag";
    // without one the trailing comma is left out too.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= static_cast<int>(rows.size()))
            return {};
        const auto& row = rows[static_cast<std::size_t>(index.row())];
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
            QStringList parts{QString::fromStdString(row.name), QString::fromStdString(row.date)};
            if (!row.tag.empty())
                parts << QString::fromStdString(row.tag);
            return parts.join(", ");
        }
        if (role == Qt::CheckStateRole && row.checked)
            return *row.checked ? Qt::Checked : Qt::Unchecked;
        return {};
    }

    // A row counts as checkable only when it carries a check state. The model has no setData, so
    // Qt's own toggling changes nothing and the state comes from the owner alone.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags made = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.isValid() && index.row() < static_cast<int>(rows.size()) &&
            rows[static_cast<std::size_t>(index.row())].checked)
            made |= Qt::ItemIsUserCheckable;
        return made;
    }
};

namespace {

constexpr int leading = 16;
constexpr int checkSide = 22;
constexpr int checkTrailing = 18;

class VideoFileRowDelegate final : public QStyledItemDelegate {
public:
    VideoFileRowDelegate(const VideoFileRowsModel& model, QObject* parent) : QStyledItemDelegate(parent), model_(model)
    {
    }

    // The height is the same for each row, which setUniformItemSizes in the view's constructor
    // relies on.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), VideoFileListView::rowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.row() >= static_cast<int>(model_.rows.size()))
            return;
        const auto& row = model_.rows[static_cast<std::size_t>(index.row())];
        const QRect r = option.rect;
        const QColor base = baseColor(option.palette);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillRect(r, Qt::white);
        if (option.state & QStyle::State_Selected)
            painter->fillRect(r, withAlpha(base, 0.08));

        // The text column ends 8 points before the check ring, or 16 before the edge without one.
        // In a row 320 wide starting at 0, right() is 319, so the text gets 319 - 48 - 16 = 255
        // points with a ring and 287 without.
        const int textRight = r.right() - (row.checked ? checkTrailing + checkSide + 8 : 16);
        const int textWidth = std::max(0, textRight - r.left() - leading);
        const QFont nameFont = systemFont(15);
        const QFont smallFont = systemFont(13);
        const QFontMetrics nameMetrics(nameFont);
        const QFontMetrics smallMetrics(smallFont);
        const int tagHeight = smallMetrics.height() + 4;
        const int spacing = 4;
        int blockHeight = nameMetrics.height() + spacing + smallMetrics.height();
        if (!row.tag.empty())
            blockHeight += spacing + tagHeight;
        // The lines are centred as one block, so a row without a tag sits lower. With line heights
        // of 18 and 16, the block is 38 high and starts 21 down in an 80-point row; a tag adds 4 +
        // 20 and moves the start to 9.
        int top = r.top() + (r.height() - blockHeight) / 2;

        painter->setFont(nameFont);
        painter->setPen(namedQColor("dark_gray_5"));
        painter->drawText(QRect(r.left() + leading, top, textWidth, nameMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          nameMetrics.elidedText(QString::fromStdString(row.name), Qt::ElideRight, textWidth));
        top += nameMetrics.height() + spacing;
        painter->setFont(smallFont);
        painter->setPen(namedQColor("dark_gray_1"));
        painter->drawText(QRect(r.left() + leading, top, textWidth, smallMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          smallMetrics.elidedText(QString::fromStdString(row.date), Qt::ElideRight, textWidth));
        top += smallMetrics.height() + spacing;
        if (!row.tag.empty()) {
            // The tag in the base colour on a light wash of it, inset 2/6 points, rounded 4.
            const QString tag =
                smallMetrics.elidedText(QString::fromStdString(row.tag), Qt::ElideRight, std::max(0, textWidth - 12));
            // The 12 points taken off before eliding return here as padding, so a long tag's label
            // ends with the text column.
            const QRectF label(r.left() + leading, top, smallMetrics.horizontalAdvance(tag) + 12, tagHeight);
            QPainterPath path;
            path.addRoundedRect(label, 4, 4);
            painter->fillPath(path, withAlpha(base, 0.1));
            painter->setPen(base);
            painter->drawText(label, Qt::AlignCenter, tag);
        }

        if (row.checked) {
            // QRect::right() is one less than the true edge, hence the + 1. The half point and the
            // side less 1 put the 1-point outline on whole pixels: in a row 320 wide the box runs
            // from 280.5 to 301.5, and its stroke from 280 to 302, 18 short of the edge.
            const QRectF box(r.right() + 1 - checkTrailing - checkSide + 0.5,
                             r.top() + (r.height() - checkSide) / 2 + 0.5, checkSide - 1, checkSide - 1);
            if (*row.checked) {
                painter->setPen(QPen(base, 1));
                painter->setBrush(base);
                painter->drawEllipse(box);
                // Drawn once, at the first checked row, and kept for later paints; mutable because
                // paint is const.
                if (check_.isNull())
                    check_ = IconFontLoader().image(IconFontCode::check, Qt::white, std::nullopt, std::nullopt, 12);
                // The image's size is in device pixels, so it is divided by the pixel ratio before
                // halving: 24 pixels at ratio 2 are 12 points, and the offset is 6.
                painter->drawImage(QPointF(box.center().x() - check_.width() / (2 * check_.devicePixelRatio()),
                                           box.center().y() - check_.height() / (2 * check_.devicePixelRatio())),
                                   check_);
            } else {
                painter->setPen(QPen(namedQColor("dark_gray_1"), 1));
                painter->setBrush(Qt::NoBrush);
                painter->drawEllipse(box);
            }
        }
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(base, 1, Qt::DotLine));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(QRectF(r).adjusted(1.5, 1.5, -1.5, -1.5));
        }
        painter->setPen(QPen(namedQColor("light_gray_3"), 0.5));
        // A half-point line centred 0.75 below bottom() fills the lower half of the row's last
        // pixel line: for a row from 0 to 80 that is 79.5 to 80, so the next row's white fill does
        // not cover it.
        painter->drawLine(QPointF(r.left(), r.bottom() + 0.75), QPointF(r.right() + 1, r.bottom() + 0.75));
        painter->restore();
    }

private:
    const VideoFileRowsModel& model_;
    mutable QImage check_;
};

} // namespace

VideoFileListView::VideoFileListView(QWidget* parent) : QListView(parent), model_(new VideoFileRowsModel(this))
{
    setModel(model_);
    setItemDelegate(new VideoFileRowDelegate(*model_, this));
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    viewport()->setAutoFillBackground(false);
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && rowChosen)
            rowChosen(index.row());
    });
}

VideoFileListView::~VideoFileListView() = default;

void VideoFileListView::setRows(std::vector<VideoFileRowTexts> rows)
{
    // Read before the reset, which clears the view's current index. It is -1 when there is none,
    // and a row past the new end is not restored: with row 5 current and three rows left, no row
    // is current.
    const int current = currentIndex().row();
    model_->reset(std::move(rows));
    if (current >= 0 && current < model_->rowCount({}))
        setCurrentIndex(model_->index(current));
}

const std::vector<VideoFileRowTexts>& VideoFileListView::rows() const
{
    return model_->rows;
}

void VideoFileListView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex index = currentIndex();
    // Space chooses only where there is a check to toggle; elsewhere it keeps QListView's own
    // meaning. The index is tested before it is used, since an empty list has no current row.
    const bool chooses = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                         (event->key() == Qt::Key_Space && index.isValid() &&
                          model_->rows[static_cast<std::size_t>(index.row())].checked);
    // With a modifier held the key goes on to QListView.
    if (chooses && index.isValid() && event->modifiers() == Qt::NoModifier) {
        if (rowChosen)
            rowChosen(index.row());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

} // namespace fleet
