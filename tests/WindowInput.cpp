#include "WindowInput.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTextEdit>
#include <QWheelEvent>
#include <QWindow>

#include <sstream>

namespace fleet::test {

namespace {

std::string nameOf(const QWidget* widget)
{
    if (!widget)
        return "nothing";
    std::string text = widget->metaObject()->className();
    if (!widget->objectName().isEmpty())
        text += " \"" + widget->objectName().toStdString() + "\"";
    const QString name = accessibleName(*widget);
    if (!name.isEmpty())
        text += " named \"" + name.left(60).toStdString() + "\"";
    return text;
}

// The window a pointer event over `widget` goes to, once the point was checked to reach it.
QWindow* deliverableWindow(const QWidget* widget, std::optional<QPoint> local, const char* what)
{
    if (!widget) {
        ADD_FAILURE() << what << ": there is no widget to point at";
        return nullptr;
    }
    if (!reachable(widget, local)) {
        const QWidget* at = widget->isVisible() ? widgetAt(*widget, local) : nullptr;
        ADD_FAILURE() << what << ": a user cannot point at " << nameOf(widget)
                      << (widget->isVisible() ? " (the window holds " + nameOf(at) + " there)" : " (it is hidden)");
        return nullptr;
    }
    return widget->window()->windowHandle();
}

bool keyWindowOrFail(QWindow*& window, const char* what)
{
    window = focusWindow();
    if (!window)
        ADD_FAILURE() << what << ": no window has the keyboard focus";
    return window != nullptr;
}

void collect(QWidget& widget, const std::function<bool(QWidget&)>& matches, std::vector<QWidget*>& found)
{
    if (!widget.isVisible())
        return;
    if (matches(widget))
        found.push_back(&widget);
    for (QObject* child : widget.children())
        if (auto* childWidget = qobject_cast<QWidget*>(child); childWidget && !childWidget->isWindow())
            collect(*childWidget, matches, found);
}

QString shownText(QWidget& widget)
{
    if (auto* label = qobject_cast<QLabel*>(&widget))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(&widget))
        return button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(&widget))
        return edit->text();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(&widget))
        return edit->toPlainText();
    if (auto* edit = qobject_cast<QTextEdit*>(&widget))
        return edit->toPlainText();
    return {};
}

void describe(const QWidget& widget, int depth, std::ostringstream& out)
{
    if (!widget.isVisible())
        return;
    const QPoint at = widget.mapTo(widget.window(), QPoint(0, 0));
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << nameOf(&widget) << " at " << at.x() << ',' << at.y()
        << ' ' << widget.width() << 'x' << widget.height() << '\n';
    for (QObject* child : widget.children())
        if (auto* childWidget = qobject_cast<QWidget*>(child); childWidget && !childWidget->isWindow())
            describe(*childWidget, depth + 1, out);
}

} // namespace

QPoint windowPoint(const QWidget& widget, std::optional<QPoint> local)
{
    return widget.mapTo(widget.window(), local.value_or(widget.rect().center()));
}

QWidget* widgetAt(const QWidget& widget, std::optional<QPoint> local)
{
    QWidget* top = widget.window();
    const QPoint point = windowPoint(widget, local);
    if (!top->rect().contains(point))
        return nullptr;
    QWidget* at = top->childAt(point);
    return at ? at : top;
}

bool reachable(const QWidget* widget, std::optional<QPoint> local)
{
    if (!widget || !widget->isVisible() || !widget->window()->windowHandle() ||
        !widget->window()->windowHandle()->isExposed())
        return false;
    if (local && !widget->rect().contains(*local))
        return false;
    const QWidget* at = widgetAt(*widget, local);
    if (!at)
        return false;
    // A widget that lets the pointer through is reached through what is under it.
    return at == widget || widget->isAncestorOf(at) ||
           (widget->testAttribute(Qt::WA_TransparentForMouseEvents) && at->isAncestorOf(widget));
}

bool click(const QWidget* widget, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, std::optional<QPoint> local)
{
    QWindow* window = deliverableWindow(widget, local, "click");
    if (!window)
        return false;
    const QPoint point = windowPoint(*widget, local);
    QPointer<QWindow> alive(window);
    QTest::mousePress(window, button, modifiers, point);
    if (alive)
        QTest::mouseRelease(window, button, modifiers, point);
    return true;
}

bool rightClick(const QWidget* widget, std::optional<QPoint> local)
{
    return click(widget, Qt::RightButton, {}, local);
}

bool doubleClick(const QWidget* widget, std::optional<QPoint> local)
{
    QWindow* window = deliverableWindow(widget, local, "double click");
    if (!window)
        return false;
    const QPoint point = windowPoint(*widget, local);
    QPointer<QWindow> alive(window);
    QTest::mousePress(window, Qt::LeftButton, {}, point);
    if (alive)
        QTest::mouseRelease(window, Qt::LeftButton, {}, point);
    if (alive)
        QTest::mouseDClick(window, Qt::LeftButton, {}, point);
    return true;
}

bool pressAndHold(const QWidget* widget, int holdMs, std::optional<QPoint> local)
{
    QWindow* window = deliverableWindow(widget, local, "press and hold");
    if (!window)
        return false;
    const QPoint point = windowPoint(*widget, local);
    QPointer<QWindow> alive(window);
    QTest::mousePress(window, Qt::LeftButton, {}, point);
    QTest::qWait(holdMs);
    // The release's time stamp comes as late as the wait, for code that reads the events' times.
    if (alive)
        QTest::mouseRelease(window, Qt::LeftButton, {}, point, 1);
    QTest::lastMouseTimestamp += holdMs;
    return true;
}

bool drag(const QWidget* widget, QPoint from, QPoint to, int steps, Qt::MouseButton button)
{
    QWindow* window = deliverableWindow(widget, from, "drag");
    if (!window)
        return false;
    const QPoint start = windowPoint(*widget, from);
    const QPoint end = windowPoint(*widget, to);
    QPointer<QWindow> alive(window);
    QTest::mousePress(window, button, {}, start);
    steps = std::max(1, steps);
    for (int i = 1; i <= steps && alive; ++i)
        QTest::mouseMove(window, start + (end - start) * i / steps, 16);
    if (alive)
        QTest::mouseRelease(window, button, {}, end);
    return true;
}

bool wheel(const QWidget* widget, int degrees, Qt::KeyboardModifiers modifiers, std::optional<QPoint> local)
{
    QWindow* window = deliverableWindow(widget, local, "wheel");
    if (!window)
        return false;
    const QPointF point = windowPoint(*widget, local);
    // The window system's wheel event goes to the window, which gives it to the widget under the
    // point (and on to its parents while they ignore it).
    QWheelEvent event(point, window->mapToGlobal(point), QPoint(), QPoint(0, degrees * 8), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    // As the window system's own: Qt passes only such a wheel on from a child that ignores it
    // (a row's label) to the list that scrolls. A sent event is never the system's, so it is
    // handed to the application directly.
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(window, &event);
    QApplication::processEvents();
    return true;
}

bool hover(const QWidget* widget, std::optional<QPoint> local)
{
    QWindow* window = deliverableWindow(widget, local, "hover");
    if (!window)
        return false;
    QTest::mouseMove(window, windowPoint(*widget, local));
    return true;
}

QWindow* focusWindow()
{
    return QGuiApplication::focusWindow();
}

bool press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWindow* window = nullptr;
    if (!keyWindowOrFail(window, "key"))
        return false;
    QTest::keyClick(window, key, modifiers);
    return true;
}

bool pressSequence(const QString& sequence)
{
    const QKeySequence keys(sequence);
    if (keys.isEmpty()) {
        ADD_FAILURE() << "not a key sequence: " << sequence.toStdString();
        return false;
    }
    for (int i = 0; i < keys.count(); ++i)
        if (!press(keys[i].key(), keys[i].keyboardModifiers()))
            return false;
    return true;
}

bool type(const QString& text)
{
    for (const QChar character : text) {
        QWindow* window = nullptr;
        if (!keyWindowOrFail(window, "typing"))
            return false;
        const char16_t code = character.unicode();
        if (code >= 0x20 && code < 0x7f)
            QTest::keyClick(window, static_cast<char>(code));
        else
            QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(character), Qt::NoModifier);
    }
    return true;
}

QWidget* focused()
{
    return QApplication::focusWidget();
}

QString accessibleName(const QWidget& widget)
{
    if (!widget.accessibleName().isEmpty())
        return widget.accessibleName();
    if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(&widget)))
        return face->text(QAccessible::Name);
    return {};
}

std::vector<QWidget*> findAll(const std::function<bool(QWidget&)>& matches, const QWidget* within)
{
    std::vector<QWidget*> found;
    if (within) {
        collect(const_cast<QWidget&>(*within), matches, found);
        return found;
    }
    for (QWidget* top : QApplication::topLevelWidgets())
        collect(*top, matches, found);
    return found;
}

QWidget* findByName(const QString& name, const QWidget* within, bool prefix)
{
    const auto found = findAll(
        [&](QWidget& widget) {
            const QString shown = accessibleName(widget);
            return prefix ? shown.startsWith(name) : shown == name;
        },
        within);
    return found.empty() ? nullptr : found.front();
}

QWidget* findByText(const QString& text, const QWidget* within)
{
    const auto found = findAll([&](QWidget& widget) { return shownText(widget) == text; }, within);
    return found.empty() ? nullptr : found.front();
}

QPointer<QWidget> waitForName(const QString& name, int timeoutMs, const QWidget* within, bool prefix)
{
    QPointer<QWidget> found;
    QPointer<const QWidget> scope(within);
    const bool seen = QTest::qWaitFor(
        [&] {
            if (within && !scope)
                return false;
            found = findByName(name, scope.data(), prefix);
            return !found.isNull();
        },
        timeoutMs);
    return seen ? found : nullptr;
}

QPointer<QWidget> waitForText(const QString& text, int timeoutMs, const QWidget* within)
{
    QPointer<QWidget> found;
    QPointer<const QWidget> scope(within);
    const bool seen = QTest::qWaitFor(
        [&] {
            if (within && !scope)
                return false;
            found = findByText(text, scope.data());
            return !found.isNull();
        },
        timeoutMs);
    return seen ? found : nullptr;
}

QWidget* activePopupOrModal()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    return QApplication::activeModalWidget();
}

std::string describeShowing(const QWidget* within)
{
    std::ostringstream out;
    if (within) {
        describe(*within, 0, out);
        return out.str();
    }
    for (QWidget* top : QApplication::topLevelWidgets())
        describe(*top, 0, out);
    return out.str();
}

} // namespace fleet::test
