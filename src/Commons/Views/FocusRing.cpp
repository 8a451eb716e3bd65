/*
 * Marks the widget that has the keyboard focus with an overlay laid around it in the same window,
 * so the widget's own painting is untouched. An event filter on the application drives it: focus
 * events choose the target through follow(), while moves, resizes, shows and hides of the target
 * or its parents go to place(). byKeys_ remembers how the focus last moved and decides whether a
 * target gets a ring. The filter consumes nothing, so each event still reaches its receiver.
 */
#include "Commons/Views/FocusRing.hpp"

#include "Commons/Views/TableView.hpp"
#include "Commons/Views/Theme.hpp"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include <algorithm>
#include <vector>

namespace fleet {

namespace {

constexpr const char* ownFocusProperty = "fleetDrawsOwnFocus";
constexpr int ringGap = 3; // between the control and the ring

class RingView final : public QWidget {
public:
    explicit RingView(QWidget* window) : QWidget(window)
    {
        setObjectName(QStringLiteral("focusRing"));
        // The ring covers the control it surrounds: clicks have to pass through it, and without a
        // background only the strokes hide what is below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset of 1 keeps the 2-wide coloured stroke inside the widget, from 0 to 2. The
        // white one, painted first and 3 wide, reaches 2.5 and so still shows along the inner
        // side.
        const QRectF outer = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(QPen(Qt::white, 3));
        painter.drawRoundedRect(outer, 4, 4);
        painter.setPen(QPen(baseColor(*this), 2));
        painter.drawRoundedRect(outer, 4, 4);
    }
};

bool showsOwnFocus(const QWidget& widget)
{
    return widget.property(ownFocusProperty).toBool() || qobject_cast<const QLineEdit*>(&widget) ||
           qobject_cast<const QTextEdit*>(&widget) || qobject_cast<const QPlainTextEdit*>(&widget) ||
           qobject_cast<const QAbstractSpinBox*>(&widget) || qobject_cast<const TableView*>(&widget);
}

class FocusRing final : public QObject {
public:
    explicit FocusRing(QObject* application) : QObject(application) {}

    // The application's filter sees every object, those of libraries built without run-time
    // type information too (the web view's), whose calls the vptr check cannot follow.
    __attribute__((no_sanitize("vptr"))) bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn: {
            // Windows that aren't widgets get focus events too, and the cast below needs a widget.
            if (!watched->isWidgetType())
                break;
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Other reasons, such as focus set by code or a window becoming active, leave byKeys_
            // as it was: after Tab the ring goes along, after a click it stays away.
            if (reason == Qt::MouseFocusReason)
                byKeys_ = false;
            else if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                     reason == Qt::ShortcutFocusReason)
                byKeys_ = true;
            follow(static_cast<QWidget*>(watched));
            break;
        }
        case QEvent::FocusOut:
            if (watched == target_)
                follow(nullptr);
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            if (target_ && (watched == target_ || watchedParents_.contains(watched)))
                place();
            break;
        case QEvent::Destroy:
        case QEvent::ParentChange:
            // A parent that changes means the chain of parents has to be collected again for the
            // same target. If the target itself goes or moves to another parent, the ring is given
            // up.
            if (watched == target_ || watchedParents_.contains(watched))
                follow(target_ && watched != target_ ? target_.data() : nullptr);
            break;
        default:
            break;
        }
        return false;
    }

private:
    void follow(QWidget* widget)
    {
        target_ = widget && byKeys_ && !showsOwnFocus(*widget) ? widget : nullptr;
        watchedParents_.clear();
        // The ring is placed in window coordinates, so the window's own moves don't matter and the
        // walk ends below it. For a button in a group on a page, the group and the page are
        // watched.
        if (target_)
            for (QWidget* parent = target_->parentWidget(); parent && !parent->isWindow();
                 parent = parent->parentWidget())
                watchedParents_.push_back(parent);
        place();
    }

    void place()
    {
        QWidget* window = target_ ? target_->window() : nullptr;
        // A hidden target is kept and only the ring goes, so the target's next Show event brings
        // it back.
        if (!target_ || !target_->isVisible() || !window) {
            if (ring_)
                ring_->hide();
            return;
        }
        // The ring is a child of the window and is deleted with it, which empties ring_. A target
        // in another window needs a new one.
        if (!ring_ || ring_->parentWidget() != window) {
            delete ring_;
            ring_ = new RingView(window);
        }
        const QRect area(target_->mapTo(window, QPoint(0, 0)), target_->size());
        // A control of 80 by 24 at (20, 10) gets a ring of 86 by 30 at (17, 7). The ring's own
        // move and resize events pass the filter as well, but it is neither target nor parent, so
        // they don't lead back here.
        ring_->setGeometry(area.adjusted(-ringGap, -ringGap, ringGap, ringGap));
        ring_->raise();
        ring_->show();
        ring_->update();
    }

    struct Parents : std::vector<QObject*> {
        bool contains(QObject* object) const { return std::find(begin(), end(), object) != end(); }
    };

    QPointer<QWidget> target_;
    Parents watchedParents_;
    QPointer<RingView> ring_;
    bool byKeys_ = true;
};

} // namespace

void installFocusRing()
{
    // The application owns it and ends it with itself.
    static const QPointer<FocusRing> ring = [] {
        auto* made = new FocusRing(qApp);
        qApp->installEventFilter(made);
        return QPointer<FocusRing>(made);
    }();
    (void)ring;
}

void drawsOwnFocus(QWidget& widget)
{
    // Read when the focus arrives, so it has to be set before that to keep the ring away.
    widget.setProperty(ownFocusProperty, true);
}

} // namespace fleet
