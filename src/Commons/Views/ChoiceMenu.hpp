#pragma once

#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace fleet {

// A window narrower than this is a phone's: its choices rise as sheets from the bottom edge.
// From this width up they open as menus where they were asked for.
constexpr int phoneWidthLimit = 600;

// Whether the window the widget sits in is wide enough for the desktop forms of the kit.
bool isDesktopWidth(const QWidget& widget);

// One row of a choice.
struct ChoiceRow {
    ChoiceRow() = default;
    ChoiceRow(QString rowTitle, std::function<void()> rowAction)
        : title(std::move(rowTitle)), action(std::move(rowAction))
    {
    }

    QString title;
    // Runs once the menu or sheet has closed, never while it is still on screen, so the
    // action may open another screen or close the one that offered the choice.
    std::function<void()> action;
    // Drawn in red: a row that deletes or cannot be undone.
    bool isDestructive = false;
    bool isEnabled = true;
    // A check mark: the option now in effect.
    bool isChecked = false;
    QIcon icon;
    // A line above the row, setting it apart from the ones before (a cancel row).
    bool startsSection = false;
};

// Where a menu opens: under the control that asked for it, or at a point (where a right
// click was).
class ChoiceAnchor {
public:
    // Under the control, its leading edges aligned; a control in the right half of its window
    // aligns the menu's right edge with its own, so that the menu opens towards the window.
    static ChoiceAnchor below(const QWidget& control);
    // At a point of the screen: the menu's top left corner there.
    static ChoiceAnchor at(QPoint globalPoint);
    // Where the user acted last in the widget's window: under the button the pointer last
    // pressed, at the pointer's last press elsewhere (a right click, a held press), or, when
    // the last input was a key, under the focused control (a table's current row). Screens
    // whose choice comes back from a presenter open at this one.
    static ChoiceAnchor lastInput(const QWidget& inWindow);

    // The menu's top left corner for a menu of that size.
    QPoint topLeft(QSize menuSize) const;
    QRect target() const { return target_; }
    bool isPoint() const { return isPoint_; }

private:
    QRect target_;
    bool isPoint_ = true;
    bool alignsRight_ = false;
};

// The desktop form of an action sheet: a menu of the rows in their order (icons, check
// marks, disabled rows greyed, destructive rows in red), drawn with the kit's palette and
// fonts. It opens with the first enabled row current; the arrow keys move, Return, Space or
// a click chooses, Escape or a click outside closes it without a choice, and the click that
// closes it reaches nothing under it. A chosen row's action runs after the menu has closed,
// on a later turn of the main queue; a menu closed without a choice runs onDismiss instead.
// It deletes itself once closed. Called on the main queue.
class ChoiceMenu final : public QMenu {
    Q_OBJECT
public:
    // `context` is the widget whose window the menu belongs to; the menu takes its palette.
    // A title shows as a header row that cannot be chosen.
    ChoiceMenu(QWidget& context, QString title, std::vector<ChoiceRow> rows);

    // Shows the menu at the anchor.
    void open(const ChoiceAnchor& anchor);
    // New rows while open (the same current row when it is still there).
    void setRows(std::vector<ChoiceRow> rows);
    // Closes it without a choice and without onDismiss: its owner closes it.
    void closeQuietly();

    std::function<void()> onDismiss;

    // The actions of the rows, in order (no header, no separator).
    std::vector<QAction*> rowActions() const;

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void build();
    void choose(std::size_t index);
    void closed();

    QString title_;
    std::vector<ChoiceRow> rows_;
    std::vector<QAction*> actions_;
    bool chosen_ = false;
    bool quiet_ = false;
    bool pointerInside_ = false;
};

// Menu text shows '&' as a mnemonic and a tab as a shortcut column; names from the server and
// the user are shown as they are.
QString menuText(const QString& text);

} // namespace fleet
