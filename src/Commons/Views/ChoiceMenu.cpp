#include "ChoiceMenu.hpp"

#include "MainWindow.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "TableView.hpp"
#include "TableViewCell.hpp"
#include "ViewHelpers.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionMenuItem>

#include <algorithm>
#include <utility>

namespace fleet {

namespace {

// The icon as the current row draws it: a row's glyph is tinted in the theme colour, which is
// also the current row's band, so on it the glyph takes the band's text colour.
QIcon onHighlight(const QIcon& icon, const QColor& colour)
{
    if (icon.isNull())
        return icon;
    QIcon made = icon;
    for (const QSize& size : icon.availableSizes()) {
        const QPixmap source = icon.pixmap(size);
        QPixmap tinted(source.size());
        tinted.setDevicePixelRatio(source.devicePixelRatio());
        tinted.fill(Qt::transparent);
        QPainter painter(&tinted);
        painter.drawPixmap(0, 0, source);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRect(QPoint(0, 0), tinted.size()), colour);
        painter.end();
        made.addPixmap(tinted, QIcon::Active);
    }
    return made;
}

constexpr const char* headerProperty = "fleet.choiceHeader";
constexpr int menuMinimumWidth = 220;

} // namespace

bool isDesktopWidth(const QWidget& widget)
{
    return widget.window()->width() >= phoneWidthLimit;
}

QString menuText(const QString& text)
{
    QString shown = text;
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    shown.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return shown;
}

ChoiceAnchor ChoiceAnchor::below(const QWidget& control)
{
    ChoiceAnchor anchor;
    anchor.target_ = QRect(control.mapToGlobal(QPoint(0, 0)), control.size());
    anchor.isPoint_ = false;
    const QWidget* window = control.window();
    const int middle = control.mapTo(window, control.rect().center()).x();
    anchor.alignsRight_ = middle > window->width() / 2;
    return anchor;
}

ChoiceAnchor ChoiceAnchor::at(QPoint globalPoint)
{
    ChoiceAnchor anchor;
    anchor.target_ = QRect(globalPoint, QSize(1, 1));
    return anchor;
}

ChoiceAnchor ChoiceAnchor::lastInput(const QWidget& inWindow)
{
    const QWidget* window = inWindow.window();
    if (const auto* main = qobject_cast<const MainWindow*>(window); main && main->lastInput().isPointer) {
        // A button's menu hangs under the button; anything else opens at the pointer.
        const auto& pressed = main->lastInput().pressed;
        for (const QWidget* widget = pressed; widget && widget != window; widget = widget->parentWidget())
            if (auto* button = qobject_cast<const QAbstractButton*>(widget); button && button->isVisible())
                return below(*button);
        return at(main->lastInput().globalPosition);
    }
    QWidget* focused = QApplication::focusWidget();
    if (focused && focused->window() == window) {
        // A table has the focus as a whole; the row it shows as current is what was acted on.
        for (QWidget* widget = focused; widget && widget != window; widget = widget->parentWidget())
            if (auto* table = qobject_cast<TableView*>(widget)) {
                if (auto row = table->currentRow())
                    if (TableViewCell* cell = table->cellForRow(*row); cell && cell->isVisible())
                        return below(*cell);
                break;
            }
        return below(*focused);
    }
    return at(window->mapToGlobal(window->rect().center()));
}

QPoint ChoiceAnchor::topLeft(QSize menuSize) const
{
    if (isPoint_)
        return target_.topLeft();
    const int x = alignsRight_ ? target_.right() + 1 - menuSize.width() : target_.left();
    return {x, target_.bottom() + 1};
}

ChoiceMenu::ChoiceMenu(QWidget& context, QString title, std::vector<ChoiceRow> rows)
    : QMenu(context.window()), title_(std::move(title)), rows_(std::move(rows))
{
    // A menu is a window of its own and inherits nothing: it takes the palette of the window
    // it opens over, which is the kit's with the theme.
    setPalette(context.window()->palette());
    setFont(systemFont(15));
    setMinimumWidth(menuMinimumWidth);
    // The click that closes the menu is spent on closing it.
    setAttribute(Qt::WA_NoMouseReplay);
    setAccessibleName(title_);
    build();
    connect(this, &QMenu::aboutToHide, this, &ChoiceMenu::closed);
}

void ChoiceMenu::build()
{
    actions_.clear();
    if (!title_.isEmpty()) {
        QAction* header = addAction(menuText(title_));
        header->setEnabled(false);
        header->setProperty(headerProperty, true);
        addSeparator();
    }
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        const ChoiceRow& row = rows_[index];
        if (row.startsSection && index > 0)
            addSeparator();
        QAction* action =
            addAction(onHighlight(row.icon, palette().color(QPalette::HighlightedText)), menuText(row.title));
        action->setEnabled(row.isEnabled);
        if (row.isChecked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        connect(action, &QAction::triggered, this, [this, index] { choose(index); });
        actions_.push_back(action);
    }
}

std::vector<QAction*> ChoiceMenu::rowActions() const
{
    return actions_;
}

void ChoiceMenu::open(const ChoiceAnchor& anchor)
{
    ensurePolished();
    popup(anchor.topLeft(sizeHint()));
    const auto first =
        std::find_if(actions_.begin(), actions_.end(), [](QAction* action) { return action->isEnabled(); });
    if (first != actions_.end())
        setActiveAction(*first);
}

void ChoiceMenu::setRows(std::vector<ChoiceRow> rows)
{
    std::optional<std::size_t> current;
    if (QAction* active = activeAction())
        if (auto found = std::find(actions_.begin(), actions_.end(), active); found != actions_.end())
            current = std::size_t(found - actions_.begin());
    clear();
    rows_ = std::move(rows);
    build();
    if (isVisible()) {
        resize(sizeHint());
        if (current && *current < actions_.size() && actions_[*current]->isEnabled())
            setActiveAction(actions_[*current]);
    }
}

void ChoiceMenu::closeQuietly()
{
    quiet_ = true;
    if (isVisible())
        hide();
    else
        deleteLater();
}

void ChoiceMenu::choose(std::size_t index)
{
    if (chosen_ || index >= rows_.size())
        return;
    chosen_ = true;
    // The menu is still inside its own event handling here; the action may delete what
    // opened it, so it runs on a later turn, with the window it belongs to as its context.
    if (auto action = rows_[index].action)
        QMetaObject::invokeMethod(parentWidget() ? static_cast<QObject*>(parentWidget()) : qApp, std::move(action),
                                  Qt::QueuedConnection);
}

void ChoiceMenu::closed()
{
    // A choice, when there is one, is made right after the menu hides: the dismissal waits a
    // turn to see whether one came.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!chosen_ && !quiet_ && onDismiss)
                onDismiss();
            deleteLater();
        },
        Qt::QueuedConnection);
}

void ChoiceMenu::keyPressEvent(QKeyEvent* event)
{
    // Space chooses as Return does, whatever the style says.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        QKeyEvent chosen(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QMenu::keyPressEvent(&chosen);
        return;
    }
    QMenu::keyPressEvent(event);
}

void ChoiceMenu::enterEvent(QEnterEvent* event)
{
    pointerInside_ = true;
    QMenu::enterEvent(event);
}

void ChoiceMenu::leaveEvent(QEvent* event)
{
    // A menu opened by keys away from the pointer hears of a leave as its window maps; the row
    // the keys made current stays until the pointer has been over the menu.
    if (!std::exchange(pointerInside_, false))
        return;
    QMenu::leaveEvent(event);
}

void ChoiceMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    QMenu::initStyleOption(option, action);
    if (action->property(headerProperty).toBool()) {
        option->font = systemFont(13, QFont::DemiBold);
        option->fontMetrics = QFontMetrics(option->font);
        option->palette.setColor(QPalette::Disabled, QPalette::Text, namedQColor("dark_gray_2"));
        option->palette.setColor(QPalette::Disabled, QPalette::WindowText, namedQColor("dark_gray_2"));
        return;
    }
    const auto found = std::find(actions_.begin(), actions_.end(), action);
    if (found == actions_.end() || !rows_[std::size_t(found - actions_.begin())].isDestructive || !action->isEnabled())
        return;
    const QColor red = namedQColor("red_1");
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        option->palette.setColor(group, QPalette::Text, red);
        option->palette.setColor(group, QPalette::WindowText, red);
        option->palette.setColor(group, QPalette::ButtonText, red);
        option->palette.setColor(group, QPalette::Highlight, red);
        option->palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
}

} // namespace fleet
