#pragma once

#include "History/UnitInfoHistoryDisplayManager.hpp"
#include "Platform/Localization.hpp"

#include <QImage>
#include <QListView>

#include <functional>
#include <optional>
#include <string>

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

// The list of a unit's history days: a row for an earlier day at the top, the days' rows
// (drawn by a delegate, each as high as its text needs), a row for a later day at the
// bottom. The earlier or later day loads from its row (a click, Return), from Page Up at the
// top or Page Down at the bottom, and from the wheel turned on past either end. Return or
// Space selects a row; Right unfolds it, Left folds it, and so does a click on its arrow.
class HistoryListView final : public QListView, public HistoryTableView {
    Q_OBJECT
public:
    enum class End {
        top,
        bottom
    };

    // `texts` outlives the list: its rows and names are in its language.
    HistoryListView(UnitInfoHistoryDisplayManager& manager, const IconFontProvider& icons, const Localization& texts,
                    QWidget* parent = nullptr);
    ~HistoryListView() override;

    // A row at an end asked for its day.
    std::function<void(End)> endRequested;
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

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void choose(const QModelIndex& index);
    void reportScroll(double overscroll);
    void keepSelection();

    UnitInfoHistoryDisplayManager& manager_;
    HistoryListModel* model_;
    double overscroll_ = 0;
    bool reloading_ = false;
};

} // namespace fleet
