#pragma once

#include "TableView.hpp"

#include <QObject>
#include <QPoint>
#include <QTimer>

#include <functional>
#include <optional>

namespace fleet {

// The desktop forms of a long press on a table row: holding the left button still for
// 0.5 s, a right click, or the context-menu key (Menu, Shift+F10) on the current row (or on
// the row whose control has the focus). It sees the presses over the row's cells, which the
// table passes on to its viewport. A press acts once, when it is recognised; the release
// after a recognised hold is not a tap.
class RowPress final : public QObject {
    Q_OBJECT
public:
    static constexpr int holdMs = 500;

    RowPress(TableView& table, std::function<void(IndexPath)> onPress);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fire(std::optional<IndexPath> row);

    TableView& table_;
    // Compared by address only: the filter still sees the viewport's events while the table is
    // inside ~QWidget, when a call on the table is no longer a call on a TableView.
    const QObject* viewport_;
    std::function<void(IndexPath)> onPress_;
    QTimer hold_;
    std::optional<QPoint> pressedAt_;
    bool swallowRelease_ = false;
    bool rightPressed_ = false;
};

} // namespace fleet
