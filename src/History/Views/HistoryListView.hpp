#pragma once

#include "History/UnitInfoHistoryDisplayManager.hpp"
#include "Platform/Localization.hpp"

#include <QFont>
#include <QImage>
#include <QListView>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QAbstractListModel;

namespace fleet {

class AssetImages;
class HistoryListModel;
class IconFontProvider;

// A row's icon drawn `size` points large for a screen of `scale`: a glyph of the icon font
// in the palette colour `tint` (the theme's base colour `theme` when none is named), or the app's image of the
// icon's name, drawn as a template in `tint` when one is named and with the icon's overlay
// text over its middle. A null image when the app has no image of that name: the row then
// shows no icon.
QImage historyRowIcon(const RowIcon& icon, const std::optional<std::string>& tint, double size, qreal scale,
                      const QColor& theme, const IconFontProvider& glyphs, const AssetImages& images);

// A row's value in its two fonts: digits, ":" and "+" in the 15-point medium face, the rest
// in the 12-point regular one, one run per font change.
std::vector<std::pair<QString, QFont>> highlightedRuns(const QString& text);

// The list of a unit's history days: a row for an earlier day at the top, the days' rows
// (drawn by a delegate, each as high as its text needs), a row for a later day at the
// bottom. The earlier or later day loads from its row (a click, Return), from Page Up at the
// top or Page Down at the bottom, and from the wheel turned on past either end.
// Up and Down move through the rows and choose each one that can be chosen, as a click does;
// Return chooses the current row. Left and Right change the day as the chips of the dates
// strip above run (today on the left: Right goes a day back, Left a day on), Home goes to
// today. Space, "+" and "-" fold and unfold a row, and so does a click on its arrow.
class HistoryListView final : public QListView, public HistoryTableView {
    Q_OBJECT
public:
    enum class End {
        top,
        bottom
    };
    enum class Day {
        older,
        newer,
        today
    };

    // `texts` outlives the list: its rows and names are in its language.
    HistoryListView(UnitInfoHistoryDisplayManager& manager, const IconFontProvider& icons, const Localization& texts,
                    QWidget* parent = nullptr);
    ~HistoryListView() override;

    // A row at an end asked for its day.
    std::function<void(End)> endRequested;
    // Another day asked for by its key.
    std::function<void(Day)> dayRequested;
    // The loading text of the row at an end, or its idle text.
    void setEndLoading(End end, bool loading);
    bool isEndLoading(End end) const;

    // HistoryTableView
    void reloadData() override;
    void reloadSection(int section) override;
    void scrollToTop(HistoryIndexPath indexPath) override;
    std::optional<HistoryIndexPath> topVisibleRow() const override;
    void setCellSelected(HistoryIndexPath indexPath, bool selected) override;

    // The flat row of an index path and back; none for the rows at the ends.
    int flatRow(HistoryIndexPath indexPath) const;
    std::optional<HistoryIndexPath> indexPath(int flatRow) const;
    void scrollToSelectedRow();

    // Whether a row shows its fold arrow: an unfolded row always, a folded one when it has
    // children to show or a text longer than its two folded lines.
    bool showsFoldArrow(HistoryIndexPath indexPath) const;
    // How large a row's icon is drawn: 1 at rest, 1.4 chosen, in between while it grows or
    // shrinks (0.3 s, easing out).
    double iconScale(HistoryIndexPath indexPath) const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct IconGrowth;
    void choose(const QModelIndex& index);
    void moveCurrent(int step);
    void fold(const std::optional<HistoryIndexPath>& path, std::optional<bool> unfold);
    void reportScroll(double overscroll);
    void keepSelection();
    void animateIcon(HistoryIndexPath indexPath, bool grow);

    UnitInfoHistoryDisplayManager& manager_;
    HistoryListModel* model_;
    double overscroll_ = 0;
    bool reloading_ = false;
    std::vector<std::unique_ptr<IconGrowth>> growths_;
};

} // namespace fleet
