#pragma once

#include "View.hpp"

#include <QLabel>
#include <QPointer>
#include <QString>

namespace fleet {

// One row of a TableView. The table makes as many cells as fit on screen and hands them
// round again as rows scroll in and out (dequeueReusableCell), so a cell is set up from its
// model each time it is handed out and keeps no row-specific state of its own beyond that.
// Subviews go into contentView(), which covers the cell.
class TableViewCell : public View {
    Q_OBJECT
public:
    explicit TableViewCell(const QString& reuseIdentifier, QWidget* parent = nullptr);

    const QString& reuseIdentifier() const { return reuseIdentifier_; }
    QWidget* contentView() const { return contentView_; }

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);

    // How a selected row shows: not at all (the frame's default: cells show selection in
    // their content), or with the platform's grey highlight behind the content.
    enum class SelectionStyle {
        none,
        defaultStyle
    };
    SelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(SelectionStyle style);
    // Called when the cell is handed out again, before the data source fills it.
    virtual void prepareForReuse() {}

    // A 0.5-point line in "light_gray_3" along the cell's top or bottom edge, from the left
    // inset to the trailing edge. Adding one again replaces the line at that edge.
    void addTopSeparator(qreal leftInset = 0);
    void addBottomSeparator(qreal leftInset = 0);

    // The table's own row separator (drawn by the cell so that it scrolls with it).
    void setTableSeparator(const QColor& color, qreal leftInset, qreal rightInset = 0);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Return, Enter and Space that a control in the row passes on end here: the table would take
    // them for a choice of its current row.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void addSeparator(int tag, bool top, qreal leftInset);
    void layoutSeparators();

    QString reuseIdentifier_;
    QWidget* contentView_;
    bool selected_ = false;
    SelectionStyle selectionStyle_ = SelectionStyle::none;
    QColor tableSeparatorColor_ = Qt::transparent;
    qreal tableSeparatorInset_ = 0;
    qreal tableSeparatorRightInset_ = 0;
};

// A hairline: the given thickness in points, never thinner than one device pixel. A
// horizontal line lies along the widget's top or bottom edge, a vertical one along its
// left edge.
class SeparatorLine final : public QWidget {
    Q_OBJECT
public:
    SeparatorLine(const QColor& color, qreal thickness, bool alignBottom, QWidget* parent = nullptr);
    SeparatorLine(const QColor& color, qreal thickness, Qt::Orientation orientation, QWidget* parent = nullptr);
    qreal thickness() const { return thickness_; }
    const QColor& color() const { return color_; }
    Qt::Orientation orientation() const { return orientation_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
    qreal thickness_;
    bool alignBottom_ = false;
    Qt::Orientation orientation_ = Qt::Horizontal;
};

// A cell of the platform's default style: one text label across the content, 16 points in
// from each side.
class BasicTableViewCell : public TableViewCell {
    Q_OBJECT
public:
    explicit BasicTableViewCell(const QString& reuseIdentifier, QWidget* parent = nullptr);
    QLabel* const textLabel;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace fleet
