#pragma once

#include "ChoiceMenu.hpp"
#include "CustomActionSheetView.hpp"
#include "ViewController.hpp"

#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>
#include <set>
#include <vector>

class QVariantAnimation;

namespace fleet {

class Localization;

class ActionSheetViewControllerDelegate {
public:
    virtual ~ActionSheetViewControllerDelegate() = default;
    // The index of the chosen row in the titles; never the cancel row.
    virtual void actionSheetDidSelectAction(int index) = 0;
};

// The app's own action sheet: rows of titles, the last one the cancel row. A choice tells
// the owner its index; the cancel row and a click outside tell nobody. Present it without
// animation. Once it closes, further taps are ignored, so the owner hears of one choice at
// most.
//
// Its form follows the window it is presented in. In a phone's width (isDesktopWidth) the rows
// slide up from the bottom edge over a dimmed screen (0.1 s), and a tap closes the sheet
// (0.3 s) before the owner hears of it. From that width up the same rows open as a ChoiceMenu
// at the anchor (where the user asked, by default ChoiceAnchor::lastInput) without the cancel
// row, which Escape and a click outside stand for; the screen under it stays as it is and
// keeps the focus.
//
// A screen offers a choice with showChoices(), which keeps each row's action and runs it
// once the choice has closed.
class ActionSheetViewController final : public ViewController, public CustomActionSheetViewDelegate {
public:
    static constexpr int showDurationMs = 100;
    static constexpr int hideDurationMs = 300;

    ActionSheetViewController(const Localization& texts, QStringList titles,
                              std::weak_ptr<ActionSheetViewControllerDelegate> delegate);
    ~ActionSheetViewController() override;

    // Presents the rows from `owner` (in the phone's sheet with a "CANCEL" row after them) in
    // the form of the owner's window; a chosen row's action runs after the choice has closed. An owner that
    // already presents a screen shows nothing more, and the call gives no sheet. The title,
    // when there is one, heads the menu.
    static std::shared_ptr<ActionSheetViewController> showChoices(ViewController& owner, const Localization& texts,
                                                                  std::vector<ChoiceRow> rows,
                                                                  std::optional<ChoiceAnchor> anchor = std::nullopt,
                                                                  QString title = {});

    QPointer<CustomActionSheetView> actionSheetView;
    const QStringList titles;
    std::weak_ptr<ActionSheetViewControllerDelegate> delegate;
    // Where the desktop form opens; unset, where the user acted last. Set before presenting.
    std::optional<ChoiceAnchor> anchor;
    // The rows (indices in the titles) drawn in red; set before the view loads.
    std::set<int> destructiveRows;
    // The menu of the desktop form while it is open.
    QPointer<ChoiceMenu> menu() const { return menu_; }
    bool isMenuForm() const { return menuForm_; }
    // The sheet's height: 0 while hidden, rows × 64 when shown.
    qreal actionSheetViewHeight() const { return sheetHeight_; }

    void showActionSheet(std::function<void()> completion = {});
    void hideActionSheet(std::function<void()> completion) override;
    void didSelectAction(int index) override;
    void dismissActionSheet() override;

    void viewWillAppear() override;
    void viewDidAppear() override;
    // Escape closes the sheet as a click beside it does, choosing nothing.
    void cancelFromKeyboard() override;
    bool takesFocusWhenPresented() const override { return !menuForm_; }

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void animateSheet(qreal height, qreal backdrop, int durationMs, std::function<void()> completion);
    void apply(qreal height, qreal backdrop);
    void touchEnded(QPointF location);
    void openMenu();

    qreal sheetHeight_ = 0;
    qreal backdrop_ = 0;
    bool closing_ = false;
    QPointer<QVariantAnimation> animation_;
    bool menuForm_ = false;
    QPointer<ChoiceMenu> menu_;
    QString menuTitle_;
    std::set<int> disabledRows_;
    std::vector<ChoiceRow> rows_;
    std::shared_ptr<ActionSheetViewControllerDelegate> ownedDelegate_;
    const Localization& texts_;
};

} // namespace fleet
