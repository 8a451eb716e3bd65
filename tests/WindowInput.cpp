#include "WindowInput.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTextEdit>
#include <QWheelEvent>
#include <QWindow>

#include <sstream>

namespace fleet::test {

namespace {

constexpr int reachWaitMs = 5000;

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

// The modal window that takes the pointer from `window` instead: an application-modal one
// blocks every other window, a window-modal one the windows it was opened over. A window of
// the modal's own (a prompt opened over it) is not blocked by it. Null when none does.
const QWidget* modalOver(const QWidget& window)
{
    const auto ownedBy = [](const QWidget& owned, const QWidget& owner) {
        for (const QWidget* up = owned.parentWidget(); up; up = up->parentWidget())
            if (up->window() == &owner)
                return true;
        return false;
    };
    for (const QWidget* modal : QApplication::topLevelWidgets()) {
        if (modal == &window || !modal->isVisible() || !modal->isModal() || ownedBy(window, *modal))
            continue;
        if (modal->windowModality() == Qt::ApplicationModal || ownedBy(*modal, window))
            return modal;
    }
    return nullptr;
}

// The window a pointer event over `widget` goes to, once the point was checked to reach it.
QWindow* deliverableWindow(const QWidget* widget, std::optional<QPoint> local, const char* what)
{
    if (!widget) {
        ADD_FAILURE() << what << ": there is no widget to point at";
        return nullptr;
    }
    // A window just shown is on screen once the window system has exposed it, as a user waits
    // for it to appear.
    if (widget->isVisible() && widget->window()->windowHandle() && !widget->window()->windowHandle()->isExposed())
        (void)QTest::qWaitForWindowExposed(widget->window()->windowHandle(), 5000);
    // A control that shows but is covered for now (a screen still loading lets no pointer
    // through, a screen still sliding in) is waited for a while, as a user waits for it.
    QPointer<const QWidget> target(widget);
    if (widget->isVisible() && !reachable(widget, local))
        (void)QTest::qWaitFor([&] { return !target || reachable(target, local); }, reachWaitMs);
    if (!target) {
        ADD_FAILURE() << what << ": the widget went away while a user waited to point at it";
        return nullptr;
    }
    if (!reachable(widget, local)) {
        const QWidget* at = widget->isVisible() ? widgetAt(*widget, local) : nullptr;
        const bool exposed = widget->window()->windowHandle() && widget->window()->windowHandle()->isExposed();
        const QWidget* modal = widget->isVisible() ? modalOver(*widget->window()) : nullptr;
        ADD_FAILURE() << what << ": a user cannot point at " << nameOf(widget)
                      << (!widget->isVisible() ? std::string(" (it is hidden)")
                          : !exposed           ? std::string(" (its window is not on screen)")
                          : modal
                              ? " (a modal window takes the pointer from its window:\n" + describeShowing(modal) + ")"
                              : " (the window holds " + nameOf(at) + " there)");
        return nullptr;
    }
    return widget->window()->windowHandle();
}

// A press on a window that has not the focus gives it the focus first, as a window manager's
// click to focus does; not while a popup or a modal window takes the press instead.
void focusOnPress(QWindow* window)
{
    if (!window || window->isActive() || QApplication::activePopupWidget())
        return;
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->windowHandle() != window)
        return;
    window->requestActivate();
    (void)QTest::qWaitForWindowActive(window, 2000);
}

// A menu item's text as it shows: '&&' is an ampersand, a single '&' marks the mnemonic, and
// the shortcut column after a tab is apart.
QString shownItemText(const QAction& action)
{
    QString text = action.text().section(QLatin1Char('\t'), 0, 0);
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

QMenu* openMenu(const char* what)
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu)
        ADD_FAILURE() << what << ": no menu is open";
    return menu;
}

// The windows that had the keyboard focus, the latest last; popups aside. A popup takes no
// focus from the window system (it grabs the keyboard of its own window's), so when one closes
// the focus is still on the window under it; when a dialog closes, the window system gives the
// focus back to the window it came from. The offscreen platform leaves the focus on no window
// then, so it is given back here as the window system would.
std::vector<QPointer<QWindow>>& focusHistory()
{
    static std::vector<QPointer<QWindow>> history;
    const auto remember = [](QWindow* window) {
        if (!window || window->type() == Qt::Popup || window->type() == Qt::ToolTip)
            return;
        std::erase_if(history, [&](const QPointer<QWindow>& kept) { return !kept || kept == window; });
        history.emplace_back(window);
    };
    static const bool watching = [&] {
        QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, qGuiApp, remember);
        return true;
    }();
    (void)watching;
    remember(QGuiApplication::focusWindow());
    return history;
}

QWindow* keyWindow()
{
    const auto& history = focusHistory();
    if (QWindow* window = QGuiApplication::focusWindow())
        return window;
    if (QApplication::activePopupWidget())
        return nullptr;
    QWindow* next = nullptr;
    for (auto kept = history.rbegin(); kept != history.rend() && !next; ++kept)
        if (QWindow* window = kept->data(); window && window->isVisible() && window->isExposed())
            next = window;
    // A window shown while none had the focus takes it, as the window system gives the focus
    // to a window it maps: the modal one first, else the last made.
    if (!next) {
        if (const QWidget* modal = QApplication::activeModalWidget())
            next = modal->windowHandle();
        const QWindowList windows = QGuiApplication::topLevelWindows();
        for (auto window = windows.rbegin(); window != windows.rend() && !next; ++window)
            if ((*window)->isVisible() && (*window)->isExposed() && (*window)->type() != Qt::Popup &&
                (*window)->type() != Qt::ToolTip)
                next = *window;
    }
    if (!next)
        return nullptr;
    next->requestActivate();
    (void)QTest::qWaitForWindowActive(next, 2000);
    return QGuiApplication::focusWindow();
}

bool keyWindowOrFail(QWindow*& window, const char* what)
{
    window = keyWindow();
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
    if (!at || modalOver(*widget->window()))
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
    focusOnPress(window);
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
    focusOnPress(window);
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
    focusOnPress(window);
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
    focusOnPress(window);
    QPointer<QWindow> alive(window);
    QTest::mousePress(window, button, {}, start);
    steps = std::max(1, steps);
    for (int i = 1; i <= steps && alive; ++i)
        QTest::mouseMove(window, start + (end - start) * i / steps, 16);
    if (alive)
        QTest::mouseRelease(window, button, {}, end);
    return true;
}

namespace {

// The buttons held since the last press, as the window system reports them with each move.
Qt::MouseButtons& heldButtons()
{
    static Qt::MouseButtons held;
    return held;
}

void sendMouse(QWindow* window, QPointF point, Qt::MouseButton button, QEvent::Type type)
{
    QTest::lastMouseTimestamp += 16;
    qt_handleMouseEvent(window, point, window->mapToGlobal(point), heldButtons(), button, type, Qt::NoModifier,
                        static_cast<int>(QTest::lastMouseTimestamp));
    QApplication::processEvents();
}

} // namespace

bool pressAt(const QWidget* widget, QPointF local, Qt::MouseButton button)
{
    QWindow* window = deliverableWindow(widget, local.toPoint(), "press");
    if (!window)
        return false;
    focusOnPress(window);
    heldButtons() |= button;
    sendMouse(window, QPointF(widget->mapTo(widget->window(), QPoint(0, 0))) + local, button, QEvent::MouseButtonPress);
    return true;
}

bool moveTo(const QWidget* widget, QPointF local)
{
    if (!widget || !widget->window()->windowHandle()) {
        ADD_FAILURE() << "move: there is no widget to move over";
        return false;
    }
    sendMouse(widget->window()->windowHandle(), QPointF(widget->mapTo(widget->window(), QPoint(0, 0))) + local,
              Qt::NoButton, QEvent::MouseMove);
    return true;
}

bool releaseAt(const QWidget* widget, QPointF local, Qt::MouseButton button)
{
    if (!widget || !widget->window()->windowHandle()) {
        ADD_FAILURE() << "release: there is no widget to release over";
        return false;
    }
    heldButtons() &= ~Qt::MouseButtons(button);
    sendMouse(widget->window()->windowHandle(), QPointF(widget->mapTo(widget->window(), QPoint(0, 0))) + local, button,
              QEvent::MouseButtonRelease);
    return true;
}

bool drag(const QWidget* widget, const std::vector<QPointF>& path, Qt::MouseButton button)
{
    if (path.empty() || !pressAt(widget, path.front(), button))
        return false;
    QPointer<const QWidget> alive(widget);
    for (std::size_t i = 1; i < path.size() && alive; ++i)
        moveTo(alive, path[i]);
    return alive && releaseAt(alive, path.back(), button);
}

bool wheel(const QWidget* widget, int degrees, Qt::KeyboardModifiers modifiers, std::optional<QPoint> local)
{
    QWindow* window = deliverableWindow(widget, local, "wheel");
    if (!window)
        return false;
    const QPointF point = windowPoint(*widget, local);
    // The window system's wheel event goes to the window, which gives it to the widget under the
    // point and on to its parents while they ignore it, as Qt does only with the window system's
    // wheel events.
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
    (void)focusHistory();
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

bool tabTo(const QWidget* widget, int limit)
{
    if (!widget) {
        ADD_FAILURE() << "Tab: there is no widget to reach";
        return false;
    }
    QPointer<const QWidget> target(widget);
    for (int presses = 0;; ++presses) {
        if (!target) {
            ADD_FAILURE() << "Tab: the widget went away";
            return false;
        }
        // The widget itself, or the one it hands its focus to (a search bar its field).
        const QWidget* now = focused();
        const QWidget* proxy = target;
        while (proxy && proxy != now && proxy->focusProxy())
            proxy = proxy->focusProxy();
        if (now && (now == target || now == proxy))
            return true;
        if (presses == limit) {
            ADD_FAILURE() << "Tab: " << limit << " presses did not reach " << nameOf(target) << "; the focus is on "
                          << nameOf(now);
            return false;
        }
        if (!press(Qt::Key_Tab))
            return false;
    }
}

std::vector<QString> menuItems()
{
    std::vector<QString> texts;
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->isVisible())
                texts.push_back(shownItemText(*action));
    return texts;
}

bool chooseMenuItem(const QString& text, bool byMouse)
{
    QMenu* menu = openMenu("menu item");
    if (!menu)
        return false;
    QAction* item = nullptr;
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->isVisible() && action->isEnabled() && shownItemText(*action) == text)
            item = action;
    if (!item) {
        std::string shown;
        for (const QString& one : menuItems())
            shown += " \"" + one.toStdString() + "\"";
        ADD_FAILURE() << "the open menu has no enabled item \"" << text.toStdString() << "\"; it shows" << shown;
        return false;
    }
    if (byMouse)
        return click(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    QPointer<QMenu> open(menu);
    for (qsizetype steps = 0; open && open->activeAction() != item && steps <= menu->actions().size(); ++steps)
        if (!press(Qt::Key_Down))
            return false;
    if (!open || open->activeAction() != item) {
        ADD_FAILURE() << "the arrow keys did not reach the menu item \"" << text.toStdString() << "\"";
        return false;
    }
    return press(Qt::Key_Return);
}

QAbstractButton* findButton(const QString& text, const QWidget* within)
{
    const auto matches = [&](QWidget& widget) {
        return qobject_cast<QAbstractButton*>(&widget) && (shownText(widget) == text || accessibleName(widget) == text);
    };
    auto found = findAll(matches, within ? within : QApplication::activeModalWidget());
    if (found.empty() && !within)
        found = findAll(matches);
    return found.empty() ? nullptr : qobject_cast<QAbstractButton*>(found.front());
}

bool clickButton(const QString& text, const QWidget* within)
{
    QAbstractButton* button = findButton(text, within);
    if (!button) {
        ADD_FAILURE() << "no button \"" << text.toStdString() << "\" shows";
        return false;
    }
    return click(button);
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
