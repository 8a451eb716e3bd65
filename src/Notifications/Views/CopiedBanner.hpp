#pragma once

#include "Commons/Views/ResultView.hpp"

#include <QPointer>
#include <QString>

class QWidget;

namespace fleet {

class Localization;

// Puts the text on the clipboard as plain text and shows "VALUE_COPIED_TO_CLIPBOARD" in the
// success colour across the screen, right under `below` (the screen's header), for 2 s. A
// second copy replaces the banner of the first. Main queue only.
class CopiedBanner {
public:
    static constexpr int shownMs = 2000;

    void copy(const QString& text, QWidget& screen, const QWidget* below, const Localization& texts);
    // The banner while it shows.
    ResultView* banner() const { return banner_; }

private:
    QPointer<ResultView> banner_;
};

} // namespace fleet
