#include "Accessibility.hpp"

#include "CheckboxView.hpp"
#include "CompactItemCell.hpp"
#include "CustomSegmentedControl.hpp"
#include "Gestures.hpp"
#include "HeaderView.hpp"
#include "ResultView.hpp"
#include "TableView.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>

#include <algorithm>
#include <functional>

namespace fleet {

namespace {

constexpr const char* actsOnReturnProperty = "fleetActsOnReturn";
constexpr const char* expandedProperty = "fleetExpanded";

bool actsOnReturn(const QWidget& widget);

template <class T>
T* ancestor(QWidget* widget)
{
    for (QWidget* parent = widget ? widget->parentWidget() : nullptr; parent; parent = parent->parentWidget())
        if (auto* found = qobject_cast<T*>(parent))
            return found;
    return nullptr;
}

// A widget with a role of its own and, when it can be used, one press action.
class KitAccessible : public QAccessibleWidget {
public:
    // The name, when the widget has none of its own, is read at each question: a header's
    // title changes while the header lives.
    using Name = std::function<QString(QWidget&)>;
    KitAccessible(QWidget* widget, QAccessible::Role role, Name fallbackName = {})
        : QAccessibleWidget(widget, role), fallbackName_(std::move(fallbackName))
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        QString value = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && value.trimmed().isEmpty() && fallbackName_)
            value = fallbackName_(*widget());
        return value;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (pressable())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& action) override
    {
        if (action == pressAction() && pressable())
            press();
        else
            QAccessibleWidget::doAction(action);
    }

protected:
    virtual bool pressable() const { return false; }
    virtual void press() {}

private:
    Name fallbackName_;
};

} // namespace

QString shownTexts(QWidget& widget)
{
    QStringList parts;
    for (const QLabel* label : widget.findChildren<QLabel*>())
        if (label->isVisibleTo(&widget) && !label->text().isEmpty() && label->textFormat() != Qt::RichText)
            parts << label->text();
    return parts.join(QStringLiteral(", "));
}

namespace {

// A row of a table, or a cell shown on its own: a list item named after what it shows.
class AccessibleRow final : public KitAccessible {
public:
    explicit AccessibleRow(QWidget* widget) : KitAccessible(widget, QAccessible::ListItem, shownTexts) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = KitAccessible::state();
        auto* cell = static_cast<TableViewCell*>(widget());
        TableView* table = ancestor<TableView>(cell);
        state.selectable = true;
        state.selected = cell->isSelected();
        state.focusable = table && table->focusPolicy() != Qt::NoFocus;
        if (table) {
            const auto row = table->indexPathForCell(*cell);
            state.focused = row && table->hasFocus() && table->currentRow() == row;
        }
        if (auto* item = qobject_cast<CompactItemCell*>(cell); item && !item->isEnabled)
            state.disabled = true;
        if (const QVariant expanded = cell->property(expandedProperty); expanded.isValid()) {
            state.expandable = true;
            state.expanded = expanded.toBool();
            state.collapsed = !expanded.toBool();
        }
        return state;
    }

protected:
    bool pressable() const override { return !state().disabled && ancestor<TableView>(widget()); }
    void press() override
    {
        auto* cell = static_cast<TableViewCell*>(widget());
        if (TableView* table = ancestor<TableView>(cell))
            if (const auto row = table->indexPathForCell(*cell))
                table->chooseRow(*row);
    }
};

// One choice of a single-choice list.
class AccessibleChoice final : public KitAccessible {
public:
    explicit AccessibleChoice(QWidget* widget) : KitAccessible(widget, QAccessible::RadioButton) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = KitAccessible::state();
        state.checkable = true;
        state.checked = static_cast<CheckboxView*>(widget())->isChecked;
        return state;
    }

protected:
    bool pressable() const override { return widget()->isEnabled(); }
    void press() override { static_cast<CheckboxView*>(widget())->tapPressed(); }
};

// One segment of a segmented control: a tab, checked while it is the selected one.
class AccessibleSegment final : public KitAccessible {
public:
    explicit AccessibleSegment(QWidget* widget) : KitAccessible(widget, QAccessible::PageTab) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<QAbstractButton*>(widget())->text();
        return KitAccessible::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = KitAccessible::state();
        state.checkable = true;
        if (auto* control = qobject_cast<CustomSegmentedControl*>(widget()->parentWidget())) {
            const auto& buttons = control->buttons();
            const auto at = std::find(buttons.begin(), buttons.end(), widget());
            state.checked = at != buttons.end() && at - buttons.begin() == control->selectedIndex();
        }
        // A reader tells the chosen tab by its selected state.
        state.selectable = true;
        state.selected = state.checked;
        return state;
    }

protected:
    bool pressable() const override { return widget()->isEnabled(); }
    void press() override { static_cast<QAbstractButton*>(widget())->click(); }
};

// A view the keyboard reaches and a tap acts on: a button named after what it shows.
class AccessibleTappable final : public KitAccessible {
public:
    explicit AccessibleTappable(QWidget* widget) : KitAccessible(widget, QAccessible::Button, shownTexts) {}

protected:
    bool pressable() const override { return widget()->isEnabled() && (gesture() || actsOnReturn(*widget())); }
    void press() override
    {
        if (TapGesture* tap = gesture()) {
            tap->tap();
        } else {
            // What the key does: the view's owner watches it for Return.
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(widget(), &down);
            QCoreApplication::sendEvent(widget(), &up);
        }
    }

private:
    TapGesture* gesture() const { return widget()->findChild<TapGesture*>(QString(), Qt::FindDirectChildrenOnly); }
};

bool actsOnReturn(const QWidget& widget)
{
    return widget.property(actsOnReturnProperty).toBool();
}

QAccessibleInterface* kitAccessibleInterface(const QString& className, QObject* object)
{
    // Qt asks about every object, those of libraries built without run-time type information
    // too (the web view's); a call on one of them is one the sanitizers cannot check, so only
    // the kit's own classes are touched.
    if (!className.startsWith(QLatin1String("fleet::")))
        return nullptr;
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("fleet::TableViewCell"))
        return new AccessibleRow(widget);
    if (className == QLatin1String("fleet::TableView"))
        return new KitAccessible(widget, QAccessible::List);
    if (className == QLatin1String("fleet::CheckboxView"))
        return new AccessibleChoice(widget);
    if (className == QLatin1String("fleet::SegmentButton"))
        return new AccessibleSegment(widget);
    if (className == QLatin1String("fleet::CustomSegmentedControl"))
        return new KitAccessible(widget, QAccessible::PageTabList);
    if (className == QLatin1String("fleet::CollectionView"))
        return new KitAccessible(widget, QAccessible::List);
    // A plain view is a panel, unless the keyboard reaches it and a tap acts on it.
    if (className == QLatin1String("fleet::View") &&
        (((widget->focusPolicy() & Qt::TabFocus) &&
          widget->findChild<TapGesture*>(QString(), Qt::FindDirectChildrenOnly)) ||
         actsOnReturn(*widget)))
        return new AccessibleTappable(widget);
    if (className == QLatin1String("fleet::HeaderView"))
        return new KitAccessible(widget, QAccessible::ToolBar,
                                 [](QWidget& header) { return static_cast<HeaderView&>(header).titleLabel->text(); });
    if (className == QLatin1String("fleet::ResultView"))
        return new KitAccessible(widget, QAccessible::AlertMessage, [](QWidget& banner) {
            const auto& label = static_cast<ResultView&>(banner).titleLabel;
            return label ? label->text() : QString();
        });
    if (className == QLatin1String("fleet::ActivityView") || className == QLatin1String("fleet::ActivityIndicatorView"))
        return new KitAccessible(widget, QAccessible::Animation); // named "A11Y_LOADING" when made
    return nullptr;
}

} // namespace

void setExpandedState(QWidget& row, bool expanded)
{
    const QVariant before = row.property(expandedProperty);
    row.setProperty(expandedProperty, expanded);
    if (before.isValid() && before.toBool() != expanded && QAccessible::isActive()) {
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(&row, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void setActsOnReturn(QWidget& view)
{
    view.setProperty(actsOnReturnProperty, true);
}

void installKitAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(kitAccessibleInterface);
        return true;
    }();
    (void)installed;
}

} // namespace fleet
