#include "ActionSheetViewController.hpp"

#include "Platform/Qt/QtColors.hpp"
#include "ViewHelpers.hpp"

#include <QEvent>
#include <QMouseEvent>
#include <QVariantAnimation>

namespace fleet {

ActionSheetViewController::ActionSheetViewController(const Localization& texts, QStringList titles,
                                                     std::weak_ptr<ActionSheetViewControllerDelegate> delegate)
    : titles(std::move(titles)), delegate(std::move(delegate)), texts_(texts)
{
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
    auto* sheet = new CustomActionSheetView(texts_, root);
    sheet->actionSheetViewDelegate = weakAs<CustomActionSheetViewDelegate>();
    sheet->setDataSource(source);
    actionSheetView = sheet;
    onResize(*root, [this] { apply(sheetHeight_, backdrop_); });
    installEventHandler(*root, [this](QEvent& event) {
        if (event.type() == QEvent::MouseButtonRelease)
            touchEnded(static_cast<QMouseEvent&>(event).position());
        return false;
    });
    apply(0, 0);
    closeOnEscape();
}

void ActionSheetViewController::viewDidAppear()
{
    showActionSheet();
}

void ActionSheetViewController::apply(qreal height, qreal backdrop)
{
    sheetHeight_ = height;
    backdrop_ = backdrop;
    auto* root = static_cast<View*>(view());
    QColor dimmed = namedQColor("dark_gray_5_with_alpha_50");
    dimmed.setAlphaF(dimmed.alphaF() * backdrop);
    root->setBackgroundColor(dimmed);
    if (actionSheetView)
        actionSheetView->setGeometry(0, qRound(root->height() - height), root->width(), qRound(height));
}

void ActionSheetViewController::animateSheet(qreal height, qreal backdrop, int durationMs,
                                             std::function<void()> completion)
{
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
    animateSheet(titles.size() * CustomActionSheetView::rowHeight, 1, showDurationMs, std::move(completion));
}

void ActionSheetViewController::hideActionSheet(std::function<void()> completion)
{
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
    if (!actionSheetView || actionSheetView->geometry().contains(location.toPoint()))
        return;
    cancelFromKeyboard();
}

void ActionSheetViewController::cancelFromKeyboard()
{
    std::weak_ptr<ViewController> weak = weak_from_this();
    hideActionSheet([weak] {
        if (auto controller = weak.lock())
            controller->dismiss(false);
    });
}

} // namespace fleet
