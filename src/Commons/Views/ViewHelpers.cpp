#include "ViewHelpers.hpp"

#include "Commons/Views/MainWindow.hpp"
#include "ImageDrawing.hpp"
#include "Theme.hpp"
#include "ViewController.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QVariantAnimation>
#include <QWidget>

namespace fleet {

namespace {

class FillParentFilter final : public QObject {
public:
    static constexpr const char* name = "fleet.fillParent";

    explicit FillParentFilter(QWidget* widget) : QObject(widget), widget_(widget)
    {
        setObjectName(QString::fromLatin1(name));
        widget->parentWidget()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && watched == widget_->parentWidget())
            widget_->setGeometry(widget_->parentWidget()->rect());
        return false;
    }

private:
    QWidget* widget_;
};

class EventHandler final : public QObject {
public:
    EventHandler(QObject& object, std::function<bool(QEvent&)> handler) : QObject(&object), handler_(std::move(handler))
    {
        object.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override { return watched == parent() && handler_(*event); }

private:
    std::function<bool(QEvent&)> handler_;
};

bool isTextInput(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget) ||
           qobject_cast<const QTextEdit*>(widget);
}

class DismissKeyboardFilter final : public QObject {
public:
    explicit DismissKeyboardFilter(QWidget& view) : QObject(&view), view_(view) { qApp->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
            return false;
        auto* target = static_cast<QWidget*>(watched);
        QWidget* focused = QApplication::focusWidget();
        if (!focused || (!view_.isAncestorOf(target) && target != &view_))
            return false;
        // The text input (or a child of it, such as its viewport) keeps the focus.
        for (QWidget* input = focused; input; input = input->parentWidget()) {
            if (isTextInput(input)) {
                if (input != target && !input->isAncestorOf(target))
                    focused->clearFocus();
                break;
            }
        }
        return false;
    }

private:
    QWidget& view_;
};

} // namespace

QFont systemFont(qreal size, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(qRound(size));
    font.setWeight(weight);
    return font;
}

void setTextColor(QWidget& widget, const QColor& color)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget.setPalette(palette);
}

QColor withAlpha(QColor color, qreal fraction)
{
    color.setAlphaF(std::clamp(color.alphaF() * fraction, 0.0, 1.0));
    return color;
}

void layoutTitleAndDetail(QLabel& title, QLabel& detail, const QRect& area)
{
    const int detailWidth = std::min(detail.sizeHint().width(), area.width() / 2);
    detail.setGeometry(area.right() + 1 - detailWidth, area.top(), detailWidth, area.height());
    title.setGeometry(area.left(), area.top(), std::max(0, area.width() - detailWidth - 8), area.height());
}

QLabel* makeLabel(const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Names and messages from the server or the user show as they are: a tag in them is text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setTextColor(*label, color);
    return label;
}

void installEventHandler(QObject& object, std::function<bool(QEvent&)> handler)
{
    new EventHandler(object, std::move(handler));
}

void onResize(QWidget& widget, std::function<void()> callback)
{
    installEventHandler(widget, [callback = std::move(callback)](QEvent& event) {
        if (event.type() == QEvent::Resize || event.type() == QEvent::Show)
            callback();
        return false;
    });
}

void onShownOrHidden(QWidget& widget, std::function<void(bool shown)> changed)
{
    installEventHandler(widget, [changed = std::move(changed)](QEvent& event) {
        if (event.type() == QEvent::Show || event.type() == QEvent::Hide)
            changed(event.type() == QEvent::Show);
        return false;
    });
}

void fillParent(QWidget* widget)
{
    QWidget* parent = widget->parentWidget();
    if (!parent)
        return;
    // Found by name: the filter has no meta-object of its own for findChildren to tell it apart.
    for (QObject* old :
         widget->findChildren<QObject*>(QString::fromLatin1(FillParentFilter::name), Qt::FindDirectChildrenOnly))
        delete old;
    widget->setGeometry(parent->rect());
    new FillParentFilter(widget);
}

namespace {

// Qt's drop shadow renders the widget and blurs its picture at every paint of anything under the
// shadow: the map tab's header casts its shadow over the map, so each frame of the map blurred the
// header again. The shadow of a widget that fills its rectangle opaque is the blurred silhouette
// of that rectangle: it depends on the widget's size, the pixel density and the effect's colour,
// offset and blur, not on what the widget shows. That shadow alone is made once (by Qt's own
// effect, the widget's picture cut out of it) and kept; each paint draws it, then the widget's
// picture rendered at that paint, which gives the pixels Qt's effect gives. A paint that reaches
// only the shadow (the map under it) renders nothing of the widget. The picture is never kept:
// the widget is not told when its children change while it is hidden or when it moves with its
// parent, and a kept picture then showed them as and where they were. drawSource is no way to
// paint it either: while Qt's effect still holds the picture it last rendered, drawSource draws
// that one, at the place it was rendered (the map tab's search field once ran to the window's
// edge so, drawn where the header was while the tab slid in). Any other widget, and a turned or
// scaled painter, gets Qt's drawing.
class KeptShadowEffect final : public QGraphicsDropShadowEffect {
public:
    using QGraphicsDropShadowEffect::QGraphicsDropShadowEffect;

protected:
    void draw(QPainter* painter) override
    {
        const auto* widget = qobject_cast<const QWidget*>(parent());
        const QTransform placed = painter->worldTransform();
        const QPoint origin(qRound(placed.dx()), qRound(placed.dy())); // the widget's place in the device
        if (!widget || !fillsItselfOpaque(*widget) || placed.type() > QTransform::TxTranslate ||
            QPointF(origin) != QPointF(placed.dx(), placed.dy()) || (blurRadius() <= 0 && offset().isNull())) {
            QGraphicsDropShadowEffect::draw(painter);
            return;
        }
        const qreal scale = painter->device()->devicePixelRatioF();
        const Look look{widget->size(), scale, color(), offset(), blurRadius()};
        if (shadow_.isNull() || !(look == kept_))
            keepShadow(*widget, origin, look);
        // The system clip is the region this paint covers, in the device's own pixels; none: all.
        const QRegion covered = painter->paintEngine() ? painter->paintEngine()->systemClip() : QRegion();
        QPixmap picture; // rendered where the painter places the widget, so before it is moved
        QPoint at;
        if (covered.isEmpty() || covered.intersects(QRect(origin * scale, widget->size() * scale)))
            picture = sourcePixmap(Qt::DeviceCoordinates, &at, NoPad);
        painter->save();
        painter->setWorldTransform(QTransform());
        painter->drawImage(origin + shadowAt_, shadow_);
        if (!picture.isNull())
            painter->drawPixmap(at, picture);
        painter->restore();
    }

private:
    struct Look {
        QSize size;
        qreal scale = 0;
        QColor color;
        QPointF offset;
        qreal radius = 0;
        bool operator==(const Look&) const = default;
    };

    static bool fillsItselfOpaque(const QWidget& widget)
    {
        return widget.autoFillBackground() && widget.palette().window().isOpaque() && widget.mask().isEmpty();
    }

    // Qt's drawing over nothing, placed as this paint places it (its shadow depends on the place
    // within a pixel only, and the place is whole pixels here), without the widget's picture.
    void keepShadow(const QWidget& widget, QPoint origin, const Look& look)
    {
        const QRect own(origin, widget.size());
        const QRect area = boundingRectFor(QRectF(own)).toAlignedRect();
        QImage drawn(area.size() * look.scale, QImage::Format_ARGB32_Premultiplied);
        drawn.setDevicePixelRatio(look.scale);
        drawn.fill(Qt::transparent);
        QPainter on(&drawn);
        // Qt's effect draws in the device's coordinates: the window maps them onto the image.
        on.setWindow(area);
        on.setViewport(QRect(QPoint(), area.size()));
        QGraphicsDropShadowEffect::draw(&on); // renders the widget where `painter` places it
        on.setCompositionMode(QPainter::CompositionMode_Clear);
        on.fillRect(own, Qt::transparent);
        on.end();
        shadow_ = std::move(drawn);
        shadowAt_ = area.topLeft() - origin;
        kept_ = look;
    }

    QImage shadow_;
    QPoint shadowAt_; // of the shadow's image, from the widget's top left
    Look kept_;
};

} // namespace

void addShadow(QWidget& widget, const QColor& color, QPointF offset, qreal opacity, qreal radius)
{
    auto* effect = new KeptShadowEffect(&widget);
    QColor shadow = color;
    shadow.setAlphaF(std::clamp(opacity, 0.0, 1.0) * color.alphaF());
    effect->setColor(shadow);
    effect->setOffset(offset);
    // A layer's shadow radius is a blur radius; Qt's blur radius spans about twice as far.
    effect->setBlurRadius(radius * 2);
    widget.setGraphicsEffect(effect);
}

void removeShadow(QWidget& widget)
{
    if (qobject_cast<QGraphicsDropShadowEffect*>(widget.graphicsEffect()))
        widget.setGraphicsEffect(nullptr);
}

void setAlpha(QWidget& widget, qreal alpha)
{
    alpha = std::clamp(alpha, 0.0, 1.0);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget.graphicsEffect());
    if (alpha >= 1) {
        if (effect)
            widget.setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(&widget);
        widget.setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
}

qreal alpha(const QWidget& widget)
{
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget.graphicsEffect()))
        return effect->opacity();
    return 1;
}

QVariantAnimation* progressAnimation(QObject& owner, int durationMs, QEasingCurve easing,
                                     std::function<void(qreal progress)> step)
{
    auto* animation = new QVariantAnimation(&owner);
    animation->setDuration(durationMs);
    animation->setEasingCurve(easing);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    QObject::connect(animation, &QVariantAnimation::valueChanged, animation,
                     [step = std::move(step)](const QVariant& value) { step(value.toReal()); });
    return animation;
}

QVariantAnimation* alphaAnimation(QWidget& widget, qreal to, int durationMs, QObject* owner)
{
    const qreal from = alpha(widget);
    QPointer<QWidget> target(&widget);
    return progressAnimation(owner ? *owner : widget, durationMs, QEasingCurve::Linear, [target, from, to](qreal t) {
        if (target)
            setAlpha(*target, from + (to - from) * t);
    });
}

void addDismissKeyboardTapGesture(QWidget& view)
{
    new DismissKeyboardFilter(view);
}

QImage snapshotImage(QWidget& widget, qreal scale)
{
    QImage image(widget.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void tintButtonImages(QWidget& widget, const QColor& color)
{
    for (auto* button : widget.findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (button->icon().isNull())
            continue;
        const QSize size = button->iconSize();
        const QImage image = button->icon().pixmap(size, widget.devicePixelRatioF()).toImage();
        button->setIcon(QIcon(QPixmap::fromImage(tinted(image, color))));
    }
}

ViewController* parentViewController(const QWidget* widget)
{
    return ViewController::owning(widget);
}

QWidget* keyWindow()
{
    return QApplication::activeWindow();
}

qreal topInset()
{
    return 20;
}

QSize mainScreenSize()
{
    if (QWidget* window = keyWindow())
        return window->size();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<MainWindow*>(top) && top->isVisible())
            return top->size();
    return {MainWindow::defaultWidth, MainWindow::defaultHeight};
}

void setScreenBackground(QWidget& root, const QColor& color)
{
    applyKitPalette(root);
    root.setAutoFillBackground(true);
    QPalette palette = root.palette();
    palette.setColor(QPalette::Window, color);
    root.setPalette(palette);
}

} // namespace fleet
