/*
 * Copies a text to the clipboard and lays a short-lived banner over the screen; a guarded pointer
 * tracks the banner, so it reads as null once the banner is destroyed.
 */
#include "CopiedBanner.hpp"

#include "Commons/Views/KitText.hpp"
#include "Commons/Views/ResultView.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

namespace fleet {

void CopiedBanner::copy(const QString& text, QWidget& screen, const QWidget* below, const Localization& texts)
{
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    delete banner_.data();
    auto* banner = new ResultView(fleet::text(texts, "VALUE_COPIED_TO_CLIPBOARD"), ResultViewState::success,
                                  std::nullopt, 0, &screen);
    banner->setAccessibleName(banner->titleLabel ? banner->titleLabel->text() : QString());
    // QRect::bottom() is the last row inside: a header at 0 with height 44 gives 43, so the banner
    // starts at 44.
    const int top = below ? below->geometry().bottom() + 1 : 0;
    banner->setFixedWidth(screen.width());
    banner->move(0, top);
    banner->show();
    banner->raise();
    banner_ = banner;
    // With the banner as context, the timer's call is dropped if a second copy has already deleted
    // it.
    QTimer::singleShot(shownMs, banner, [banner] { banner->deleteLater(); });
}

} // namespace fleet
