/*
 * Runs a result strip through slide in, wait and slide out as a chain of callbacks, with no object
 * of its own to hold the state. The strip is a child of the screen's view, and the steps check a
 * QPointer to it because it may be destroyed on the way. The end of the first slide starts the
 * wait, the wait starts the second slide, and the end of that one deletes the strip.
 */
#include "ResultBanner.hpp"

#include "HeaderView.hpp"
#include "ResultView.hpp"
#include "ViewController.hpp"
#include "ViewHelpers.hpp"

#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

namespace fleet {

void showResultBanner(ViewController& screen, const QString& text, ResultViewState state, std::optional<qreal> height,
                      double duration, std::function<void()> onShown, std::function<void()> completion)
{
    QWidget* root = screen.view();
    HeaderView* header = nullptr;
    // Stops at the first header; when there is none, header ends up null.
    for (auto* child : root->children())
        if ((header = qobject_cast<HeaderView*>(child)))
            break;

    // Without a header the strip is inset by what topInset() has beyond 20: 47 gives 27, and 20 or
    // less gives 0.
    auto* banner = new ResultView(text, state, height, header ? 0 : std::max<qreal>(0, topInset() - 20), root);
    banner->setAccessibleName(text);
    banner->resize(root->width(), banner->height());
    const int bannerHeight = banner->sizeHint().height() > 0 ? banner->height() : 44;
    // Under a header the banner starts hidden behind it and slides to the header's bottom.
    const int hiddenY = header ? header->geometry().bottom() + 1 - bannerHeight : 0;
    // A header 64 high at 0 has bottom() 63, so a strip 40 high moves from 24 to 64.
    const int shownY = header ? header->geometry().bottom() + 1 : 0;
    // Over the screen's content (a list made after the header stands above it), under the
    // header it slides from.
    if (header) {
        header->raise();
        banner->stackUnder(header);
    } else {
        banner->raise();
    }
    banner->move(0, hiddenY);
    banner->show();
    onResize(*root, [banner = QPointer<ResultView>(banner), root] {
        if (banner)
            banner->resize(root->width(), banner->height());
    });

    const QPointer<ResultView> guard(banner);
    auto slide = [guard](int from, int to, std::function<void()> done) {
        if (!guard)
            return;
        // Without a header both positions are 0; the timer stands in for the animation, so the
        // callbacks keep the same timing.
        if (from == to) {
            guard->move(0, to);
            QTimer::singleShot(resultBannerSlideMs, guard, [done = std::move(done)] { done(); });
            return;
        }
        auto* animation =
            progressAnimation(*guard, resultBannerSlideMs, QEasingCurve::InOutQuad, [guard, from, to](qreal p) {
                if (guard)
                    guard->move(0, qRound(from + (to - from) * p));
            });
        QObject::connect(animation, &QVariantAnimation::finished, guard, [done = std::move(done)] { done(); });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    };

    slide(hiddenY, shownY,
          [guard, slide, hiddenY, shownY, duration, onShown = std::move(onShown),
           completion = std::move(completion)]() mutable {
              if (onShown)
                  onShown();
              // onShown may have destroyed the strip, and the timer below needs it as context, so
              // completion is called here instead.
              if (!guard) {
                  if (completion)
                      completion();
                  return;
              }
              QTimer::singleShot(static_cast<int>(duration * 1000), guard,
                                 [guard, slide, hiddenY, shownY, completion = std::move(completion)]() mutable {
                                     slide(shownY, hiddenY, [guard, completion = std::move(completion)] {
                                         // Deletion is deferred because this can run inside a
                                         // signal of the animation that moves the strip.
                                         if (guard)
                                             guard->deleteLater();
                                         if (completion)
                                             completion();
                                     });
                                 });
          });
}

} // namespace fleet
