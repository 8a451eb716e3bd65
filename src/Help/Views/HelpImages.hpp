#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

namespace fleet {

// A picture of the help screens ("logo_tolvar", "like_active", "EN_1_step_6.5") drawn sharp at
// the device pixel ratio, at its own size or the given one; an empty picture for a name the
// app does not ship.
QPixmap helpImage(const QString& name, qreal devicePixelRatio, QSize size = {});

} // namespace fleet
