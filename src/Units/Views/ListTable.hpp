#pragma once

#include "Commons/Views/TableView.hpp"

#include <functional>

namespace fleet {

// The table of a units or groups list, filling `parent`: the lists' colours, no separator
// inset, and `didBeginScrolling` when the user starts to scroll it (the wheel or the bar).
TableView* makeListTable(QWidget& parent, const QString& accessibleName, std::function<void()> didBeginScrolling);

} // namespace fleet
