/*
 * Carries a choice from its offer to its closing, as a sheet sliding over the screen or as a menu.
 * viewDidLoad builds the sheet at height zero, viewWillAppear settles the form and viewDidAppear
 * opens it. The sheet moves through animateSheet and apply, which share the current height and
 * backdrop, so a resize or a new animation goes on from where the last one stood. closing_ marks
 * that closing has begun; it is not cleared again, so a controller serves one presentation.
 */
#include "ActionSheetViewController.hpp"

#include "KitText.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "ViewHelpers.hpp"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QVariantAnimation>

namespace fleet {

namespace {

// The rows' actions of showChoices. The sheet tells its owner before it dismisses itself;
// an action runs a turn later, once the sheet has gone, so that it may present another.
class RowActions final : public ActionSheetViewControllerDelegate {
public:
    explicit RowActions(std::vector<std::function<void()>> actions) : actions_(std::move(actions)) {}
    void actionSheetDidSelectAction(int index) override
    {
        // The cancel row has no entry in actions_, and a row may carry an empty function; neither
        // runs anything.
        if (index < 0 || std::size_t(index) >= actions_.size() || !actions_[std::size_t(index)])
            return;
        // The queued call holds its own copy of the function and has the application as its
        // context, so it still runs if this object is destroyed first.
        QMetaObject::invokeMethod(qApp, actions_[std::size_t(index)], Qt::QueuedConnection);
    }

private:
    std::vector<std::function<void()>> actions_;
};

} // namespace

ActionSheetViewController::ActionSheetViewController(const Localization& texts, QStringList titles,
                                                     std::weak_ptr<ActionSheetViewControllerDelegate> delegate)
    : titles(std::move(titles)), delegate(std::move(delegate)), texts_(texts)
{
}

std::shared_ptr<ActionSheetViewController>
ActionSheetViewController::showChoices(ViewController& owner, const Localization& texts, std::vector<ChoiceRow> rows,
                                       std::optional<ChoiceAnchor> anchor, QString title)
{
    if (owner.presentedViewController())
        return nullptr;
    QStringList titles;
    std::vector<std::function<void()>> actions;
    std::set<int> destructive;
    std::set<int> disabled;
    for (auto& row : rows) {
        // Taken before the title is appended, so it is the row's own place in the titles and in
        // actions.
        const int index = static_cast<int>(titles.size());
        // The phone's sheet has no check mark of its own: the title carries it.
        titles << (row.isChecked ? QStringLiteral("\u2713 ") + row.title : row.title);
        if (row.isDestructive)
            destructive.insert(index);
        if (!row.isEnabled)
            disabled.insert(index);
        // Moves the function out of the row. The rows are still kept for their other fields, and
        // openMenu gives each copy a new action.
        actions.push_back(std::move(row.action));
    }
    titles << text(texts, "CANCEL");
    auto rowActions = std::make_shared<RowActions>(std::move(actions));
    auto sheet = std::make_shared<ActionSheetViewController>(texts, std::move(titles), rowActions);
    // The delegate is a weak pointer, so the sheet itself must own the actions; otherwise they
    // would be gone when this function returns.
    sheet->ownedDelegate_ = std::move(rowActions);
    sheet->rows_ = std::move(rows);
    // The row sets must be in place before present, because viewDidLoad copies them into the data
    // source.
    sheet->destructiveRows = std::move(destructive);
    sheet->disabledRows_ = std::move(disabled);
    sheet->anchor = std::move(anchor);
    sheet->menuTitle_ = std::move(title);
    owner.present(sheet, false);
    return sheet;
}

ActionSheetViewController::~ActionSheetViewController()
{
    // A menu may still be open when the last reference to the controller goes. Its callbacks hold
    // weak pointers, so they find no controller from here on.
    if (menu_)
        menu_->closeQuietly();
}

void ActionSheetViewController::loadView()
{
    setView(new View);
}

void ActionSheetViewController::viewDidLoad()
{
    auto* root = static_cast<View*>(view());
    root->setBackgroundColor(Qt::transparent);
    auto source = std::make_shared<CustomActionSheetDataSourceImpl>();
    source->titles = titles;
    source->destructiveRows = destructiveRows;
    source->disabledRows = disabledRows_;
    auto* sheet = new CustomActionSheetView(texts_, root);
    sheet->actionSheetViewDelegate = weakAs<CustomActionSheetViewDelegate>();
    sheet->setDataSource(source);
    actionSheetView = sheet;
    // A resize applies the last height and backdrop again, which keeps the sheet on the bottom
    // edge and at full width, even in the middle of an animation.
    onResize(*root, [this] { apply(sheetHeight_, backdrop_); });
    installEventHandler(*root, [this](QEvent& event) {
        if (event.type() == QEvent::MouseButtonRelease)
            touchEnded(static_cast<QMouseEvent&>(event).position());
        return false;
    });
    apply(0, 0);
    closeOnEscape();
}

void ActionSheetViewController::viewWillAppear()
{
    menuForm_ = isDesktopWidth(*view());
    if (!menuForm_)
        return;
    // Filled in here at the latest, so openMenu can dereference the anchor without a check.
    if (!anchor)
        anchor = ChoiceAnchor::lastInput(*view());
    // The menu is a window of its own: the sheet's view stays clear and lets every click
    // through to the screen under it.
    view()->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (actionSheetView)
        actionSheetView->hide();
}

void ActionSheetViewController::viewDidAppear()
{
    if (menuForm_)
        openMenu();
    else
        showActionSheet();
}

void ActionSheetViewController::openMenu()
{
    std::vector<ChoiceRow> rows;
    std::weak_ptr<ViewController> weak = weak_from_this();
    // A menu has no cancel row: Escape and a click beside it cancel.
    const int count = static_cast<int>(titles.size()) - 1;
    for (int index = 0; index < count; ++index) {
        ChoiceRow row;
        // Rows given to showChoices are used as they came. A sheet constructed from bare titles
        // has no rows_, so each row is rebuilt from its title and the two index sets.
        if (std::size_t(index) < rows_.size()) {
            row = rows_[std::size_t(index)];
        } else {
            row.title = titles[index];
            row.isDestructive = destructiveRows.count(index) > 0;
            row.isEnabled = !disabledRows_.count(index);
        }
        // Choosing a row and dismissing the menu both end the presentation. Whichever comes first
        // sets closing_, and the other then does nothing, so the controller is dismissed once.
        row.action = [weak, index] {
            auto self = std::static_pointer_cast<ActionSheetViewController>(weak.lock());
            if (!self || self->closing_)
                return;
            self->closing_ = true;
            self->didSelectAction(index);
        };
        rows.push_back(std::move(row));
    }
    auto* menu = new ChoiceMenu(*view(), menuTitle_, std::move(rows));
    menu->onDismiss = [weak] {
        auto self = std::static_pointer_cast<ActionSheetViewController>(weak.lock());
        if (!self || self->closing_)
            return;
        self->closing_ = true;
        self->dismiss(false);
    };
    menu_ = menu;
    menu->open(*anchor);
}

void ActionSheetViewController::apply(qreal height, qreal backdrop)
{
    sheetHeight_ = height;
    backdrop_ = backdrop;
    auto* root = static_cast<View*>(view());
    QColor dimmed = namedQColor("dark_gray_5_with_alpha_50");
    // The backdrop scales the colour's own alpha: a colour of alpha 0.5 at backdrop 0.5 is drawn
    // at 0.25.
    dimmed.setAlphaF(dimmed.alphaF() * backdrop);
    root->setBackgroundColor(dimmed);
    if (actionSheetView)
        actionSheetView->setGeometry(0, qRound(root->height() - height), root->width(), qRound(height));
}

void ActionSheetViewController::animateSheet(qreal height, qreal backdrop, int durationMs,
                                             std::function<void()> completion)
{
    // An animation stopped before its end does not emit finished, so its completion is dropped.
    // The start values are read after this, from where it stopped.
    if (animation_)
        animation_->stop();
    const qreal fromHeight = sheetHeight_;
    const qreal fromBackdrop = backdrop_;
    QVariantAnimation* animation = progressAnimation(*view(), durationMs, QEasingCurve::OutCubic, [=, this](qreal t) {
        apply(fromHeight + (height - fromHeight) * t, fromBackdrop + (backdrop - fromBackdrop) * t);
    });
    QObject::connect(animation, &QVariantAnimation::finished, view(), [completion = std::move(completion)] {
        if (completion)
            completion();
    });
    animation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ActionSheetViewController::showActionSheet(std::function<void()> completion)
{
    // Four titles, the cancel row included, give 4 × 64 = 256.
    animateSheet(titles.size() * CustomActionSheetView::rowHeight, 1, showDurationMs, std::move(completion));
}

void ActionSheetViewController::hideActionSheet(std::function<void()> completion)
{
    // A second call while the sheet is closing is ignored, and its completion never runs.
    if (closing_)
        return;
    closing_ = true;
    animateSheet(0, 0, hideDurationMs, std::move(completion));
}

void ActionSheetViewController::didSelectAction(int index)
{
    if (auto owner = delegate.lock())
        owner->actionSheetDidSelectAction(index);
    dismiss(false);
}

void ActionSheetViewController::dismissActionSheet()
{
    dismiss(false);
}

void ActionSheetViewController::touchEnded(QPointF location)
{
    // A release inside the sheet's rectangle is not a cancel; the rows deal with it.
    if (!actionSheetView || actionSheetView->geometry().contains(location.toPoint()))
        return;
    cancelFromKeyboard();
}

void ActionSheetViewController::cancelFromKeyboard()
{
    // The menu has no slide to wait for, so the controller is dismissed at once. The sheet below
    // is dismissed only when its hiding animation has finished.
    if (menuForm_) {
        if (menu_)
            menu_->closeQuietly();
        closing_ = true;
        dismiss(false);
        return;
    }
    std::weak_ptr<ViewController> weak = weak_from_this();
    hideActionSheet([weak] {
        if (auto controller = weak.lock())
            controller->dismiss(false);
    });
}

} // namespace fleet
