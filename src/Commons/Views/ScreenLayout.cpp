/*
 * Turns a list of per-widget anchors into geometry. Placing a widget, changing its top, and a
 * resize or show of the root all run one pass over the entries, which works out a frame from the
 * frames it hangs on and sets it. Because anchors are resolved recursively, the order of placement
 * does not matter. TopConstraint stores no number of its own: it reads and writes through the
 * layout of the widget's parent.
 */
#include "ScreenLayout.hpp"

#include <QEvent>

#include <algorithm>

namespace fleet {

ScreenLayout::ScreenLayout(QWidget& root) : QObject(&root), root_(root)
{
    setObjectName(QStringLiteral("ScreenLayout"));
    root.installEventFilter(this);
}

// The object name set in the constructor is the lookup key here: without it, every call would add
// another layout and event filter. The root, as parent, owns the layout.
ScreenLayout& ScreenLayout::of(QWidget& root)
{
    if (auto* layout = root.findChild<ScreenLayout*>(QStringLiteral("ScreenLayout"), Qt::FindDirectChildrenOnly))
        return *layout;
    return *new ScreenLayout(root);
}

void ScreenLayout::place(QWidget* widget, Placement placement)
{
    // Entries whose widget has been destroyed are dropped along with an older placement of this
    // one.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [widget](const Entry& entry) { return !entry.widget || entry.widget == widget; }),
                   entries_.end());
    entries_.push_back({widget, std::move(placement)});
    apply();
}

// With a root 600 high and a header from 0 to 44, a piece below it with a top of 8 starts at 52
// and is 548 high.
QRectF ScreenLayout::frameOf(const QWidget* widget, std::vector<const QWidget*>& resolving)
{
    for (const auto& [done, frame] : resolved_)
        if (done == widget)
            return frame;
    auto entry =
        std::find_if(entries_.begin(), entries_.end(), [widget](const Entry& e) { return e.widget == widget; });
    // A widget the layout does not place, or a cycle of anchors: its frame as it stands.
    if (entry == entries_.end() || std::find(resolving.begin(), resolving.end(), widget) != resolving.end())
        return widget->geometry();
    resolving.push_back(widget);
    const Placement& p = entry->placement;
    qreal top = p.below ? frameOf(p.below, resolving).bottom() : (p.safeAreaTop ? safeAreaTopInset : 0);
    top += p.top;
    qreal bottom = 0;
    if (p.height)
        bottom = top + *p.height;
    else
        bottom = (p.above ? frameOf(p.above, resolving).top() : root_.height()) - p.bottom;
    const QRectF frame(p.leading, top, std::max<qreal>(0, root_.width() - p.leading - p.trailing),
                       std::max<qreal>(0, bottom - top));
    resolving.pop_back();
    resolved_.emplace_back(widget, frame);
    return frame;
}

void ScreenLayout::apply()
{
    resolved_.clear();
    std::vector<const QWidget*> resolving;
    // Frames stay fractional until this point, so rounding errors do not add up along a chain of
    // anchors.
    for (const Entry& entry : entries_)
        if (entry.widget)
            entry.widget->setGeometry(frameOf(entry.widget, resolving).toRect());
    resolved_.clear();
}

std::optional<qreal> ScreenLayout::top(const QWidget* widget) const
{
    for (const Entry& entry : entries_)
        if (entry.widget && entry.widget == widget)
            return entry.placement.top;
    return std::nullopt;
}

bool ScreenLayout::setTop(const QWidget* widget, qreal top)
{
    for (Entry& entry : entries_) {
        if (entry.widget && entry.widget == widget) {
            entry.placement.top = top;
            apply();
            return true;
        }
    }
    return false;
}

bool ScreenLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &root_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        apply();
    return QObject::eventFilter(watched, event);
}

bool TopConstraint::isValid() const
{
    return widget_ && widget_->parentWidget() && ScreenLayout::of(*widget_->parentWidget()).top(widget_).has_value();
}

qreal TopConstraint::constant() const
{
    if (!widget_ || !widget_->parentWidget())
        return 0;
    return ScreenLayout::of(*widget_->parentWidget()).top(widget_).value_or(0);
}

void TopConstraint::setConstant(qreal top)
{
    if (widget_ && widget_->parentWidget())
        ScreenLayout::of(*widget_->parentWidget()).setTop(widget_, top);
}

} // namespace fleet
