// What a user does with the kit's controls, through the window as WindowInput.hpp delivers it:
// a table's row scrolled into view by the wheel and clicked, held or right-clicked, a row
// reached by Tab and the arrow keys, a prompt answered by typing into it.
//
// Everything here runs on the main queue (the test's thread).
#pragma once

#include "Commons/Views/TableView.hpp"
#include "WindowInput.hpp"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace fleet::test {

// The row's cell once it lies wholly in the table's viewport, scrolled there by the wheel over
// the table as a user scrolls; null (and the test failed) when it cannot get there.
inline TableViewCell* showRow(TableView& table, IndexPath path, int turns = 400)
{
    QPointer<TableView> alive(&table);
    for (int turn = 0; turn <= turns && alive; ++turn) {
        const QRect shown = table.viewport()->rect();
        TableViewCell* cell = table.cellForRow(path);
        const QRect row = cell ? QRect(cell->mapTo(table.viewport(), QPoint(0, 0)), cell->size()) : QRect();
        // A row higher than the viewport shows once its top is in view.
        if (cell && cell->isVisible() &&
            (shown.contains(row) || (row.height() >= shown.height() && shown.contains(row.topLeft()))))
            return cell;
        const auto visible = table.indexPathsForVisibleRows();
        if (visible.empty())
            break;
        // Towards the row: up when it lies above the viewport's top.
        const bool up = cell ? row.top() < 0 : path < visible.front();
        const int before = qRound(table.contentOffset());
        if (!wheel(table.viewport(), up ? 15 : -15, {}, shown.center()))
            return nullptr;
        QApplication::processEvents();
        if (alive && qRound(table.contentOffset()) == before)
            break;
    }
    ADD_FAILURE() << "row " << path.section << ':' << path.row << " did not scroll into view";
    return nullptr;
}

// A click on the row (in view first), at its centre or at `local` in its cell.
inline bool clickRow(TableView& table, IndexPath path, Qt::MouseButton button = Qt::LeftButton,
                     std::optional<QPoint> local = std::nullopt)
{
    TableViewCell* cell = showRow(table, path);
    return cell && click(cell, button, {}, local);
}
inline bool rightClickRow(TableView& table, IndexPath path)
{
    return clickRow(table, path, Qt::RightButton);
}
inline bool holdRow(TableView& table, IndexPath path, int holdMs = 1000)
{
    TableViewCell* cell = showRow(table, path);
    return cell && pressAndHold(cell, holdMs);
}

// The item of a Qt item view (a list, a strip of chips) once it lies wholly in the view's
// viewport, scrolled there by the wheel; false (and the test failed) when it cannot get there.
inline bool showItem(QAbstractItemView& view, const QModelIndex& index, int turns = 400)
{
    QPointer<QAbstractItemView> alive(&view);
    for (int turn = 0; turn <= turns && alive; ++turn) {
        const QRect item = view.visualRect(index);
        const QRect shown = view.viewport()->rect();
        // A strip that scrolls sideways takes the wheel as a sideways scroll.
        const bool sideways = view.horizontalScrollBar()->maximum() > 0 && view.verticalScrollBar()->maximum() == 0;
        const bool inView = sideways ? item.left() >= shown.left() && item.right() <= shown.right()
                                     : item.top() >= shown.top() && item.bottom() <= shown.bottom();
        if (!item.isEmpty() && inView && shown.contains(item.center()))
            return true;
        const bool back = sideways ? item.left() < 0 : item.top() < 0;
        const int before = sideways ? view.horizontalScrollBar()->value() : view.verticalScrollBar()->value();
        if (!wheel(view.viewport(), back ? 15 : -15, {}, shown.center()))
            return false;
        QApplication::processEvents();
        if (alive && before == (sideways ? view.horizontalScrollBar()->value() : view.verticalScrollBar()->value()))
            break;
    }
    ADD_FAILURE() << "item " << index.row() << " did not scroll into view";
    return false;
}
// A click on the item (in view first), with the keys held.
inline bool clickItem(QAbstractItemView& view, const QModelIndex& index, Qt::KeyboardModifiers modifiers = {})
{
    return showItem(view, index) && click(view.viewport(), Qt::LeftButton, modifiers, view.visualRect(index).center());
}

// The focus moved into the item view by Tab, then its current item moved to `row` by the arrow
// keys (Home first when it has none).
inline bool keyToItem(QAbstractItemView& view, int row)
{
    QPointer<QAbstractItemView> alive(&view);
    if (!tabTo(&view))
        return false;
    if (!view.currentIndex().isValid() && !press(Qt::Key_Home))
        return false;
    for (int steps = 0; alive && view.currentIndex().isValid() && view.currentIndex().row() != row &&
                        steps <= view.model()->rowCount();
         ++steps)
        if (!press(view.currentIndex().row() < row ? Qt::Key_Down : Qt::Key_Up))
            return false;
    if (!alive || view.currentIndex().row() != row) {
        ADD_FAILURE() << "the arrow keys did not reach item " << row;
        return false;
    }
    return true;
}

// The focus moved into the table by Tab, then its current row moved to `path` by the arrow
// keys (Home first when the table has no current row yet).
inline bool keyToRow(TableView& table, IndexPath path)
{
    QPointer<TableView> alive(&table);
    if (!tabTo(&table))
        return false;
    if (!table.currentRow() && !press(Qt::Key_Home))
        return false;
    int rows = 0;
    for (int section = 0; section < table.numberOfSections(); ++section)
        rows += table.numberOfRows(section);
    for (int steps = 0; alive && table.currentRow() && *table.currentRow() != path && steps <= rows; ++steps)
        if (!press(*table.currentRow() < path ? Qt::Key_Down : Qt::Key_Up))
            return false;
    if (!alive || table.currentRow() != path) {
        ADD_FAILURE() << "the arrow keys did not reach row " << path.section << ':' << path.row;
        return false;
    }
    return true;
}

// The field of the open prompt titled `title` (the kit's prompt names its field by its title)
// once it shows; null after `timeoutMs`.
inline QPointer<QLineEdit> waitForPrompt(const QString& title, int timeoutMs = 10000)
{
    QPointer<QLineEdit> field;
    (void)QTest::qWaitFor(
        [&] {
            field = find<QLineEdit>(title);
            return !field.isNull();
        },
        timeoutMs);
    if (!field)
        ADD_FAILURE() << "no prompt \"" << title.toStdString() << "\" opened; showing:\n" << describeShowing();
    return field;
}

// Types into the field as a user does: a click on it when it lacks the focus, Ctrl+A first to
// replace what it holds (else the text goes where the cursor is), then the text.
inline bool typeInto(QLineEdit* field, const QString& text, bool replace = true)
{
    if (!field) {
        ADD_FAILURE() << "there is no field to type into";
        return false;
    }
    if (!field->hasFocus() && !click(field))
        return false;
    if (replace && !pressSequence(QStringLiteral("Ctrl+A")))
        return false;
    return type(text);
}

// Empties the field as a user does: a click on it, Ctrl+A, Backspace.
inline bool clearField(QLineEdit* field)
{
    return typeInto(field, {}) && press(Qt::Key_Backspace);
}

// Answers the prompt titled `title`: `text` typed over what it holds, then its button showing
// `confirm` clicked, or Return pressed when `confirm` is empty.
inline bool answerPrompt(const QString& title, const QString& text, const QString& confirm = {}, bool replace = true)
{
    QPointer<QLineEdit> field = waitForPrompt(title);
    if (!field || !typeInto(field, text, replace))
        return false;
    if (confirm.isEmpty())
        return press(Qt::Key_Return);
    // The prompt's own button, beside its field; then any of its window's.
    const QWidget* card = field->parentWidget();
    return clickButton(confirm, card && findButton(confirm, card) ? card : field->window());
}

// Answers the alert (or prompt) showing the title `title` by a click on its button `button`.
inline bool answerAlert(const QString& title, const QString& button, int timeoutMs = 10000)
{
    QPointer<QWidget> shown = waitForText(title, timeoutMs);
    if (!shown) {
        ADD_FAILURE() << "no alert \"" << title.toStdString() << "\" opened; showing:\n" << describeShowing();
        return false;
    }
    const QWidget* card = shown->parentWidget();
    return clickButton(button, card && findButton(button, card) ? card : shown->window());
}

} // namespace fleet::test
