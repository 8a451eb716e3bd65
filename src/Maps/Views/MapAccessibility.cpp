/*
 * Builds the tree of items a screen reader sees for the map: AccessibleMap lists the map's widget
 * children and then the markers, and AccessibleMarker speaks for one marker by its key. refresh()
 * takes a new look at the map's markers, rebuilds the key index and drops the items whose markers
 * left; the lookups in between work on that last look. Markers keep no copy of their data but ask
 * the map's interface through shown(), so both sides share one state. Qt reaches the code through
 * an installed factory, and the map view reports changes through announce().
 */
#include "Maps/Views/MapAccessibility.hpp"

#include "Maps/Views/TileMapView.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

#include <unordered_map>

namespace fleet {

namespace {

class AccessibleMap;

// A marker's key among the map's items: a unit's id, or a cluster's id below zero.
std::int64_t keyOf(const TileMapView::ShownUnit& shown)
{
    // The extra -1 is undone in doAction(): cluster 1 gets key -2 and cluster 7 gets -8, so
    // clusters stay clear of the positive unit ids in the same map.
    return shown.clusterId ? -static_cast<std::int64_t>(shown.clusterId) - 1 : shown.id;
}

// One unit marker or cluster in view. It has no object of its own: it reads the map's latest
// look at its markers through the map's interface, and stops being valid once it leaves it.
class AccessibleMarker final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    AccessibleMarker(TileMapView* map, std::int64_t key) : map_(map), key_(key) {}

    bool isValid() const override { return shown() != nullptr; }
    QObject* object() const override { return nullptr; }
    // Null while the map's top-level widget has no native window yet.
    QWindow* window() const override { return map_ ? map_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return map_ ? QAccessible::queryAccessibleInterface(map_) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text kind) const override
    {
        const TileMapView::ShownUnit* unit = shown();
        return unit && kind == QAccessible::Name ? unit->name : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        const TileMapView::ShownUnit* unit = shown();
        if (!unit || !map_)
            return {};
        // The marker's rect is in the map's coordinates, whereas Qt expects screen coordinates
        // here. Just the corner needs mapping, as the size stays the same.
        return QRect(map_->mapToGlobal(unit->rect.topLeft().toPoint()), unit->rect.size().toSize());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        const TileMapView::ShownUnit* unit = shown();
        state.invisible = !unit;
        // Cluster keys are negative, so a cluster is not offered as selectable.
        state.selectable = key_ > 0;
        state.selected = unit && unit->selected;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: with two base classes, the action part lies at another address than
        // the object itself, and a void pointer would carry the wrong one.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        // A reader may act on an item whose marker has meanwhile left the view; such a press does
        // nothing.
        if (action != pressAction() || !map_ || !shown())
            return;
        // The sign picks the target. For key -8 the cluster opened is -(-8 + 1) = 7, the reverse
        // of keyOf().
        if (key_ > 0)
            map_->openUnit(key_);
        else
            map_->openCluster(static_cast<std::uint64_t>(-(key_ + 1)));
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Defined below AccessibleMap, whose full type it needs. The result points into the map's last
    // look, so use it at once and don't store it.
    const TileMapView::ShownUnit* shown() const;

    // Turns null when the map is destroyed, which makes the item invalid instead of leaving it
    // with a dangling pointer.
    QPointer<TileMapView> map_;
    std::int64_t key_;
};

// The map: its widget children first, then one item for each unit marker in view. Which
// markers are in view is looked at again each time the number of children is asked, which
// is how a reader starts to walk them.
class AccessibleMap final : public QAccessibleWidget {
public:
    explicit AccessibleMap(TileMapView* map) : QAccessibleWidget(map, QAccessible::List) {}
    // Qt's registry owns the marker interfaces and markers_ holds their ids, so they have to be
    // removed there.
    ~AccessibleMap() override
    {
        for (const auto& [unitId, id] : markers_)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override
    {
        refresh();
        return QAccessibleWidget::childCount() + static_cast<int>(shown_.size());
    }
    // Does not refresh, so that indices stay steady during a walk that began with childCount().
    // With one child widget, index 3 is the marker at position 2.
    QAccessibleInterface* child(int index) const override
    {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        const auto marker = static_cast<std::size_t>(index - widgets);
        return marker < shown_.size() ? markerFor(keyOf(shown_[marker])) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Markers have no QObject, which tells them apart from child widgets; those go to the base
        // class.
        if (child && !child->object()) {
            for (std::size_t i = 0; i < shown_.size(); ++i)
                if (markerFor(keyOf(shown_[i])) == child)
                    return QAccessibleWidget::childCount() + static_cast<int>(i);
            return -1;
        }
        return QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        if (QAccessibleInterface* widgetChild = QAccessibleWidget::childAt(x, y))
            return widgetChild;
        // A point can be asked about without a preceding count, so the markers are looked at again
        // here.
        refresh();
        const QPointF local = widget()->mapFromGlobal(QPointF(x, y));
        // Searched from the end, so where markers overlap the later one in the list wins.
        for (auto it = shown_.rbegin(); it != shown_.rend(); ++it)
            if (it->rect.contains(local))
                return markerFor(keyOf(*it));
        return nullptr;
    }

    // The pointer holds until the next refresh(), which replaces the vector it points into.
    const TileMapView::ShownUnit* shownUnit(std::int64_t key) const
    {
        const auto found = index_.find(key);
        return found == index_.end() ? nullptr : &shown_[found->second];
    }

    // What came into view, left it or changed its name since the last look, told to readers.
    void announce(const std::function<void(QAccessibleEvent&)>& tell)
    {
        std::unordered_map<std::int64_t, QString> before;
        for (const auto& shown : shown_)
            before.emplace(keyOf(shown), shown.name);
        refresh(&tell);
        for (const auto& shown : shown_) {
            const std::int64_t key = keyOf(shown);
            const auto was = before.find(key);
            if (was != before.end() && was->second == shown.name)
                continue;
            QAccessibleEvent news(markerFor(key),
                                  was == before.end() ? QAccessible::ObjectCreated : QAccessible::NameChanged);
            tell(news);
        }
    }

private:
    TileMapView* map() const { return static_cast<TileMapView*>(widget()); }

    void refresh(const std::function<void(QAccessibleEvent&)>* tell = nullptr) const
    {
        // A hidden map counts as showing no markers, so its items go as well.
        shown_ = map()->isVisible() ? map()->shownUnits() : std::vector<TileMapView::ShownUnit>{};
        index_.clear();
        for (std::size_t i = 0; i < shown_.size(); ++i)
            index_.emplace(keyOf(shown_[i]), i);
        // The items no longer in view go; a reader that still holds one finds it gone.
        for (auto it = markers_.begin(); it != markers_.end();) {
            // Needs the index just rebuilt from the new look. Items that stay keep their interface
            // and id, so a reader's place in the list survives a refresh.
            if (index_.contains(it->first)) {
                ++it;
                continue;
            }
            // Told before the deletion below, since the event is made from the interface that is
            // about to go.
            if (tell) {
                QAccessibleEvent gone(QAccessible::accessibleInterface(it->second), QAccessible::ObjectDestroyed);
                (*tell)(gone);
            }
            QAccessible::deleteAccessibleInterface(it->second);
            it = markers_.erase(it);
        }
    }

    // Makes a marker's interface on first request and hands out the same one afterwards;
    // indexOfChild() compares pointers and relies on that.
    QAccessibleInterface* markerFor(std::int64_t key) const
    {
        auto found = markers_.find(key);
        if (found == markers_.end())
            found =
                markers_.emplace(key, QAccessible::registerAccessibleInterface(new AccessibleMarker(map(), key))).first;
        return QAccessible::accessibleInterface(found->second);
    }

    // Mutable because Qt's const queries, such as childCount(), refresh them. index_ holds
    // positions in shown_, so the two must change together.
    mutable std::vector<TileMapView::ShownUnit> shown_;
    mutable std::unordered_map<std::int64_t, std::size_t> index_;
    mutable std::unordered_map<std::int64_t, QAccessible::Id> markers_;
};

const TileMapView::ShownUnit* AccessibleMarker::shown() const
{
    if (!map_)
        return nullptr;
    // Qt keeps one interface per object, so this finds the AccessibleMap that made the marker. The
    // cast gives null if the map has an interface of another kind.
    auto* map = dynamic_cast<AccessibleMap*>(QAccessible::queryAccessibleInterface(map_));
    return map ? map->shownUnit(key_) : nullptr;
}

QAccessibleInterface* mapAccessibleInterface(const QString& className, QObject* object)
{
    // The name has to match the class's full name with its namespace, or the map gets Qt's plain
    // widget interface. Null lets Qt go on to its other factories.
    if (className == QLatin1String("fleet::TileMapView") && object && object->isWidgetType())
        return new AccessibleMap(static_cast<TileMapView*>(object));
    return nullptr;
}

} // namespace

void tellReadersWhatTheMapShows(TileMapView& map, const std::function<void(QAccessibleEvent&)>& tell)
{
    // Creates the map's interface if there is none yet; without the factory installed the cast
    // fails and nothing is told.
    auto* accessible = dynamic_cast<AccessibleMap*>(QAccessible::queryAccessibleInterface(&map));
    if (!accessible)
        return;
    if (tell)
        accessible->announce(tell);
    else
        accessible->announce([](QAccessibleEvent& news) { QAccessible::updateAccessibility(&news); });
}

void installMapAccessibility()
{
    // A static's initialiser runs once, which makes repeated calls harmless.
    static const bool installed = [] {
        QAccessible::installFactory(mapAccessibleInterface);
        return true;
    }();
    (void)installed;
}

} // namespace fleet
