#pragma once

#include "Commons/ResultViewState.hpp"

#include <QString>

#include <functional>
#include <optional>

namespace fleet {

class ViewController;

// The banner slides down from under the screen's HeaderView (or shows at once at the top of a
// screen without one), stays `duration` seconds and goes again; 0.5 s each way. onShown runs
// when it has arrived, completion after it was removed. A second banner lies over the first.
void showResultBanner(ViewController& screen, const QString& text, ResultViewState state, std::optional<qreal> height,
                      double duration, std::function<void()> onShown = {}, std::function<void()> completion = {});

constexpr int resultBannerSlideMs = 500;

} // namespace fleet
