#pragma once

#include "Commons/Views/ResultView.hpp"

#include <QPointer>
#include <QWidget>

#include <string>

namespace fleet {

// The rule screens' error: a strip under the header of `root`'s column, above the rows, which
// move down while it shows for a few seconds. A newer error replaces the one in `slot`.
void showRuleErrorStrip(QWidget& root, QPointer<ResultView>& slot, const std::string& message);

} // namespace fleet
