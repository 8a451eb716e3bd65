// Input as the window system delivers it, for every test that drives the app's widgets.
//
// A pointer event goes to a top-level window at a point of it, and Qt itself picks the widget
// under that point (a popup or a modal dialog first, as on a desktop); a key goes to the window
// that has the focus, and Qt gives it to the shortcut map or the focus widget. A test names a
// widget only to say where to point: when the window holds another widget there (the target is
// hidden, covered by another screen, or outside the window) for a few seconds, the call fails
// the test instead of reaching the target a user could not reach.
//
// Screens, prompts, alerts and menus are the app's: a test finds them as a user would (by their
// accessible name or their text on screen) and holds them weakly (`QPointer`, `std::weak_ptr`),
// so that a fault of their lifetime shows in the test as it would for a user.
//
// Everything here runs on the main queue (the test's thread).
#pragma once

#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QWindow;

namespace fleet::test {

// The point of `widget` in its top-level window: `local` (the widget's own coordinates), or its
// centre.
QPoint windowPoint(const QWidget& widget, std::optional<QPoint> local = std::nullopt);

// What the top-level window of `widget` holds at the point over `widget`: the widget itself, one
// of its children, or what covers it. Null when the point is outside the window.
QWidget* widgetAt(const QWidget& widget, std::optional<QPoint> local = std::nullopt);

// Whether a user could point at `widget` there: it shows, its window shows, no modal window
// takes the pointer from that window, and the window holds it (or one of its children) at that point.
bool reachable(const QWidget* widget, std::optional<QPoint> local = std::nullopt);

// A left click (or `button`) on the window at the point over `widget`. Fails the test and does
// nothing when the point does not reach `widget`. Returns whether it was delivered.
bool click(const QWidget* widget, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {},
           std::optional<QPoint> local = std::nullopt);
// A right click: the window system's press and release, from which Qt makes the context-menu
// request the widget under the point receives.
bool rightClick(const QWidget* widget, std::optional<QPoint> local = std::nullopt);
bool doubleClick(const QWidget* widget, std::optional<QPoint> local = std::nullopt);
// A press held for `holdMs` before its release, as a finger or a patient mouse does.
bool pressAndHold(const QWidget* widget, int holdMs = 1000, std::optional<QPoint> local = std::nullopt);
// A press at `from`, moves in `steps` to `to`, and the release there (both in `widget`'s own
// coordinates; `to` may leave the widget).
bool drag(const QWidget* widget, QPoint from, QPoint to, int steps = 8, Qt::MouseButton button = Qt::LeftButton);
// The parts of a drag, for a case that looks at the screen while the button is held: the press
// at a point over `widget`, moves with the button held, the release (points in `widget`'s own
// coordinates, fractions of a pixel kept, as a precise pointer gives them). `moveTo` and
// `releaseAt` go to the window the press went to.
bool pressAt(const QWidget* widget, QPointF local, Qt::MouseButton button = Qt::LeftButton);
bool moveTo(const QWidget* widget, QPointF local);
bool releaseAt(const QWidget* widget, QPointF local, Qt::MouseButton button = Qt::LeftButton);
// A whole drag through the points (the first pressed, the last released), in fractions of a pixel.
bool drag(const QWidget* widget, const std::vector<QPointF>& path, Qt::MouseButton button = Qt::LeftButton);
// The wheel turned by `degrees` (positive away from the user) over `widget`.
bool wheel(const QWidget* widget, int degrees, Qt::KeyboardModifiers modifiers = {},
           std::optional<QPoint> local = std::nullopt);
// The pointer moved over `widget` with no button held.
bool hover(const QWidget* widget, std::optional<QPoint> local = std::nullopt);

// The window that has the keyboard focus, as the window system tells Qt; null when none has.
QWindow* focusWindow();
// A key press and release on the window that has the focus. Fails the test when none has.
bool press(Qt::Key key, Qt::KeyboardModifiers modifiers = {});
// A key sequence such as "Ctrl+S" or "Shift+F10", one chord after the other.
bool pressSequence(const QString& sequence);
// Typed text, character by character, any script, on the window that has the focus.
bool type(const QString& text);

// The widget that has the keyboard focus, if any.
QWidget* focused();
// Tab pressed until the focus is on `widget` (or the widget it hands its focus to), as a user reaches
// a control from the keyboard: nothing happens when it has the focus already; after `limit`
// presses the test fails. Returns whether the focus got there.
bool tabTo(const QWidget* widget, int limit = 80);

// The item of the open popup menu that shows `text` (its mnemonic marks and shortcut aside),
// chosen by a click on it, or by the arrow keys and Return. Fails the test when no menu is open
// or it has no such enabled item.
bool chooseMenuItem(const QString& text, bool byMouse = true);
// The texts of the open popup menu's items, as they show; empty when none is open.
std::vector<QString> menuItems();
// The showing button whose text or accessible name is `text`: under `within`, else the topmost
// modal window's first, then any window's. Null when none shows.
QAbstractButton* findButton(const QString& text, const QWidget* within = nullptr);
// A click on that button. Fails the test when there is none.
bool clickButton(const QString& text, const QWidget* within = nullptr);

// What a screen reader calls the widget: its accessible name, else the text its accessibility
// interface gives (a button's or a label's).
QString accessibleName(const QWidget& widget);

// Every showing widget of the app's top-level windows (or under `within`) for which `matches`
// holds, in the order of the widget tree.
std::vector<QWidget*> findAll(const std::function<bool(QWidget&)>& matches, const QWidget* within = nullptr);
// The first showing widget whose accessible name is `name` (or starts with it, `prefix`).
QWidget* findByName(const QString& name, const QWidget* within = nullptr, bool prefix = false);
// The first showing widget of type T whose accessible name is `name` (any, when empty).
template <class T>
T* find(const QString& name = {}, const QWidget* within = nullptr)
{
    const auto found = findAll(
        [&](QWidget& widget) {
            return qobject_cast<T*>(&widget) != nullptr && (name.isEmpty() || accessibleName(widget) == name);
        },
        within);
    return found.empty() ? nullptr : qobject_cast<T*>(found.front());
}
// The first showing widget that shows `text` (a label's, a button's, a field's), exactly.
QWidget* findByText(const QString& text, const QWidget* within = nullptr);

// Waits up to `timeoutMs` for a showing widget named `name`; null after that.
QPointer<QWidget> waitForName(const QString& name, int timeoutMs = 10000, const QWidget* within = nullptr,
                              bool prefix = false);
// Waits up to `timeoutMs` for a showing widget showing `text`; null after that.
QPointer<QWidget> waitForText(const QString& text, int timeoutMs = 10000, const QWidget* within = nullptr);

// The app's open popup menu or the topmost modal window, the one a user's next click or key
// goes to first; null when none is open.
QWidget* activePopupOrModal();

// A description of the showing widgets under `within` (all top-level windows when null): class,
// accessible name, geometry in the window, one a line, indented by depth. For failure messages.
std::string describeShowing(const QWidget* within = nullptr);

} // namespace fleet::test
