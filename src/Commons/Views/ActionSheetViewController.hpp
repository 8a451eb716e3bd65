#pragma once

#include "CustomActionSheetView.hpp"
#include "ViewController.hpp"

#include <QPointer>
#include <QStringList>

#include <memory>

class QVariantAnimation;

namespace fleet {

class Localization;

class ActionSheetViewControllerDelegate {
public:
    virtual ~ActionSheetViewControllerDelegate() = default;
    // The index of the chosen row in the titles; never the cancel row.
    virtual void actionSheetDidSelectAction(int index) = 0;
};

// The app's own action sheet: rows of titles that slide up from the bottom edge over a
// dimmed screen (0.1 s), the last one the cancel row. A tap on a row closes the sheet (0.3 s)
// and then tells the owner its index; the cancel row and a click outside the sheet close it
// and tell nobody. Present it without animation. Once it closes, further taps are ignored,
// so the owner hears of one choice at most.
class ActionSheetViewController final : public ViewController, public CustomActionSheetViewDelegate {
public:
    static constexpr int showDurationMs = 100;
    static constexpr int hideDurationMs = 300;

    ActionSheetViewController(const Localization& texts, QStringList titles,
                              std::weak_ptr<ActionSheetViewControllerDelegate> delegate);

    QPointer<CustomActionSheetView> actionSheetView;
    const QStringList titles;
    std::weak_ptr<ActionSheetViewControllerDelegate> delegate;
    // The sheet's height: 0 while hidden, rows × 64 when shown.
    qreal actionSheetViewHeight() const { return sheetHeight_; }

    void showActionSheet(std::function<void()> completion = {});
    void hideActionSheet(std::function<void()> completion) override;
    void didSelectAction(int index) override;
    void dismissActionSheet() override;

    void viewDidAppear() override;
    // Escape closes the sheet as a click beside it does, choosing nothing.
    void cancelFromKeyboard() override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void animateSheet(qreal height, qreal backdrop, int durationMs, std::function<void()> completion);
    void apply(qreal height, qreal backdrop);
    void touchEnded(QPointF location);

    qreal sheetHeight_ = 0;
    qreal backdrop_ = 0;
    bool closing_ = false;
    QPointer<QVariantAnimation> animation_;
    const Localization& texts_;
};

} // namespace fleet
