#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

namespace fleet {

// The anchors of one screen's root view, in place of a phone's layout constraints: each
// placed widget gets its top from the root's top (or its safe-area top) or from another
// widget's bottom, its bottom from the root's bottom or another widget's top, or a fixed
// height, and its sides from the root's sides. Placements are re-applied whenever the root
// changes size; a widget placed twice keeps the last placement.
class ScreenLayout final : public QObject {
    Q_OBJECT
public:
    struct Placement {
        QPointer<QWidget> below;  // top = this widget's bottom (none: the root's top)
        bool safeAreaTop = false; // with no `below`: the safe-area top instead of the root's top
        qreal top = 0;            // added to the top anchor
        QPointer<QWidget> above;  // bottom = this widget's top (none: the root's bottom)
        std::optional<qreal> height;
        qreal bottom = 0; // distance kept from the bottom anchor
        qreal leading = 0;
        qreal trailing = 0;
    };

    static ScreenLayout& of(QWidget& root);

    void place(QWidget* widget, Placement placement);
    void apply();

    // The `top` of a placed widget; none for a widget the layout does not place.
    std::optional<qreal> top(const QWidget* widget) const;
    // Changes the `top` of a placed widget and lays the root out at once; false for a widget
    // the layout does not place.
    bool setTop(const QWidget* widget, qreal top);

    // The safe area's top inset: a desktop window has no status bar or notch.
    static constexpr qreal safeAreaTopInset = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ScreenLayout(QWidget& root);
    struct Entry {
        QPointer<QWidget> widget;
        Placement placement;
    };
    QRectF frameOf(const QWidget* widget, std::vector<const QWidget*>& resolving);

    QWidget& root_;
    std::vector<Entry> entries_;
    std::vector<std::pair<const QWidget*, QRectF>> resolved_;
};

// The constant of a widget's top anchor in its parent's ScreenLayout, held by whoever moves
// the widget (as a phone's top constraint is): setting it places the widget at once.
class TopConstraint {
public:
    explicit TopConstraint(QWidget* widget = nullptr) : widget_(widget) {}

    // Whether the widget still exists and its parent's layout places it.
    bool isValid() const;
    qreal constant() const;
    void setConstant(qreal top);

private:
    QPointer<QWidget> widget_;
};

} // namespace fleet
