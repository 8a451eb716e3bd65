/*
 * Sets up a plain-style table that fills its parent and reports the start of a user's scroll
 * through one callback from two sources, a press on the bar's slider and a wheel event over the
 * viewport.
 */
#include "Units/Views/ListTable.hpp"

#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QEvent>
#include <QScrollBar>

namespace fleet {

TableView* makeListTable(QWidget& parent, const QString& accessibleName, std::function<void()> didBeginScrolling)
{
    auto* table = new TableView(TableView::Style::plain, &parent);
    table->setAccessibleName(accessibleName);
    table->setBackgroundColor(namedQColor("light_gray_1"));
    table->setSeparatorColor(namedQColor("light_gray_3"));
    table->setSeparatorLeftInset(0);
    fillParent(table);
    QObject::connect(table->verticalScrollBar(), &QScrollBar::sliderPressed, table, didBeginScrolling);
    installEventHandler(*table->viewport(), [didBeginScrolling](QEvent& event) {
        if (event.type() == QEvent::Wheel)
            didBeginScrolling();
        // False lets the wheel event go on to the viewport, so the table still scrolls.
        return false;
    });
    return table;
}

} // namespace fleet
