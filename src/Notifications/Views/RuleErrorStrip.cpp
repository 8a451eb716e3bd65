/*
 * Puts an error strip into a screen's column and removes it again after four seconds, with the
 * caller's guarded pointer telling whether one is still up.
 */
#include "RuleErrorStrip.hpp"

#include <QTimer>
#include <QVBoxLayout>

namespace fleet {

namespace {

constexpr int errorShownMs = 4000;

} // namespace

void showRuleErrorStrip(QWidget& root, QPointer<ResultView>& slot, const std::string& message)
{
    if (slot)
        slot->deleteLater();
    slot = new ResultView(QString::fromStdString(message), ResultViewState::error, std::nullopt, 0, &root);
    slot->setAccessibleName(QString::fromStdString(message));
    if (auto* column = qobject_cast<QVBoxLayout*>(root.layout()))
        column->insertWidget(1, slot);
    slot->show();
    // The strip is also the timer's context, so one deleted early takes its timer along. The copy
    // of the pointer keeps the timeout on this strip when `slot` already holds a newer one.
    QTimer::singleShot(errorShownMs, slot.data(), [shown = slot] {
        if (shown)
            shown->deleteLater();
    });
}

} // namespace fleet
