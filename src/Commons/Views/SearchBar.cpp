/*
 * Wraps a line edit in a bar that reports to a weakly held delegate and takes over some of the
 * field's keys. Signals of the field and events caught by the bar's filter both end in tell(),
 * while key presses go through handleKey() first and reach the line edit only if it declines them.
 * Colours are pushed down into the field's palette, its layer and its two icons.
 * applyDefaultStyle() sets the whole look and registers applyAccent() to renew the tinted parts
 * with the theme.
 */
#include "SearchBar.hpp"

#include "TableView.hpp"

#include "ImageDrawing.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Theme.hpp"
#include "ViewHelpers.hpp"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>

namespace fleet {

namespace {

constexpr int iconSide = 16;

// The magnifier, drawn in the colour: a ring and its handle.
QIcon magnifier(const QColor& color)
{
    constexpr int scale = 2;
    // The pixmap is 32 by 32 real pixels, but with a ratio of 2 the painter still works in 16 by
    // 16 units, so the shapes below stay sharp on dense screens.
    QPixmap pixmap(iconSide * scale, iconSide * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(QRectF(2, 2, 9, 9));
    painter.drawLine(QPointF(10, 10), QPointF(14, 14));
    return QIcon(pixmap);
}

} // namespace

SearchTextField::SearchTextField(const Localization& texts, QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    // This has to come before the lookup below, because enabling the button is what creates the
    // action.
    setClearButtonEnabled(true);
    setFont(systemFont(15));
    setAccessibleName(QString::fromStdString(texts.text("SEARCH")));
    // The clear button shows only an icon: its action's text names it for assistive technologies.
    if (auto* clear = findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction")))
        clear->setText(QString::fromStdString(texts.text("A11Y_CLEAR")));
    // The line edit would otherwise fill its own background over the layer that paintEvent() draws
    // first.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
}

void SearchTextField::setPlaceholderColor(const QColor& color)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::PlaceholderText, color);
    setPalette(palette);
}

void SearchTextField::setTextColor(const QColor& color)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, color);
    setPalette(palette);
}

QAction* SearchTextField::clearButton() const
{
    return findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"));
}

// Tinting starts from the untouched icon, kept in a property on the action at the first call.
// Later calls would otherwise tint an already tinted picture.
void SearchTextField::setClearButtonColor(const QColor& color)
{
    QAction* clear = clearButton();
    if (!clear)
        return;
    // The button's own picture, drawn again as a template in the colour.
    const QIcon original = clear->property("fleet.originalIcon").isValid()
                               ? clear->property("fleet.originalIcon").value<QIcon>()
                               : clear->icon();
    clear->setProperty("fleet.originalIcon", QVariant::fromValue(original));
    const QImage image = original.pixmap(QSize(iconSide, iconSide), devicePixelRatioF()).toImage();
    if (image.isNull())
        return;
    clear->setIcon(QIcon(QPixmap::fromImage(tinted(image, color))));
}

// The inner block ends the first painter before QLineEdit opens its own on the same widget; two
// active painters on one widget are not allowed.
void SearchTextField::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        layer_.paint(painter, rect());
    }
    QLineEdit::paintEvent(event);
}

SearchBar::SearchBar(const Localization& texts, QWidget* parent)
    : View(parent), textField_(new SearchTextField(texts, this)), texts_(texts)
{
    setObjectName(QStringLiteral("SearchBar"));
    searchIcon_ = textField_->addAction(magnifier(searchIconColor_), QLineEdit::LeadingPosition);
    searchIcon_->setText(QString::fromStdString(texts_.text("SEARCH")));
    // This also fires for changes made in code, so setText() and the clearing by Escape reach the
    // delegate like typing does.
    connect(textField_, &QLineEdit::textChanged, this, [this](const QString& text) {
        tell([&](SearchBarDelegate& d) { d.searchBarTextDidChange(*this, text); });
    });
    connect(textField_, &QLineEdit::returnPressed, this,
            [this] { tell([&](SearchBarDelegate& d) { d.searchBarSearchButtonClicked(*this); }); });
    // Return emits this signal as well as returnPressed, so one key press tells the delegate of
    // both a search and an end of editing, even if the field keeps the focus.
    connect(textField_, &QLineEdit::editingFinished, this,
            [this] { tell([&](SearchBarDelegate& d) { d.searchBarTextDidEndEditing(*this); }); });
    textField_->installEventFilter(this);
}

template <class F>
void SearchBar::tell(F&& call)
{
    // The locked pointer keeps the delegate alive for the length of the call; once it is gone, the
    // event is silently dropped.
    if (auto receiver = delegate.lock())
        call(*receiver);
}

void SearchBar::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    textField_->setGeometry(rect());
}

bool SearchBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == textField_ && event->type() == QEvent::FocusIn)
        tell([&](SearchBarDelegate& d) { d.searchBarTextDidBeginEditing(*this); });
    if (watched == textField_ && event->type() == QEvent::ShortcutOverride) {
        // The field's Escape goes before the screen's (which would close it).
        auto& key = static_cast<QKeyEvent&>(*event);
        if (key.key() == Qt::Key_Escape && key.modifiers() == Qt::NoModifier) {
            // An accepted override makes Qt deliver the key as an ordinary KeyPress, which the
            // next check passes to handleKey().
            event->accept();
            return true;
        }
    }
    if (watched == textField_ && event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent&>(*event)))
        return true;
    return View::eventFilter(watched, event);
}

bool SearchBar::handleKey(QKeyEvent& key)
{
    // The keypad modifier is let through because arrow keys on the numeric pad carry it.
    if (key.modifiers() != Qt::NoModifier && key.modifiers() != Qt::KeypadModifier)
        return false;
    if (key.key() == Qt::Key_Escape) {
        if (!textField_->text().isEmpty()) {
            textField_->clear();
            return true;
        }
        if (results && results->isVisible())
            goToResults();
        else {
            // The field's own Tab: on to the next control.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            // The Tab passes through this bar's own filter again; handleKey() declines it, so the
            // line edit moves the focus on.
            QApplication::sendEvent(textField_, &tab);
        }
        return true;
    }
    if (key.key() == Qt::Key_Down && results && results->isVisible()) {
        goToResults();
        return true;
    }
    return false;
}

// Callers check that `results` is set and visible first. A table that already has a current row
// keeps it, and the section count is tested before section 0 is asked for its rows.
void SearchBar::goToResults()
{
    results->setFocus(Qt::TabFocusReason);
    if (auto* table = qobject_cast<TableView*>(results.data());
        table && !table->currentRow() && table->numberOfSections() > 0 && table->numberOfRows(0) > 0)
        table->setCurrentRow({0, 0});
}

void SearchBar::setSearchIconColor(const QColor& color)
{
    searchIconColor_ = color;
    searchIcon_->setIcon(magnifier(color));
}

void SearchBar::setTextFieldColor(const QColor& color)
{
    switch (style_) {
    case Style::standard:
    case Style::prominent:
        textField_->layer().backgroundColor = color;
        break;
    case Style::minimal:
        textField_->layer().backgroundColor = color;
        // In the minimal style a new colour also resets the corners, so calling this after
        // applyDefaultStyle() turns its radius of 10 into 6.
        textField_->layer().cornerRadius = 6;
        break;
    }
    textField_->update();
}

void SearchBar::setSearchTextPositionAdjustment(int horizontal)
{
    textField_->setTextMargins(horizontal, 0, 0, 0);
}

void SearchBar::applyDefaultStyle()
{
    setBackgroundColor(Qt::transparent);
    style_ = Style::minimal;
    setSearchTextPositionAdjustment(8);
    if (placeholder().isEmpty())
        setPlaceholder(QString::fromStdString(texts_.text("SEARCH")));
    // The flag keeps a repeated call from registering a second theme callback; the accent is then
    // just applied again.
    if (accentFollowsTheme_) {
        applyAccent();
    } else {
        accentFollowsTheme_ = true;
        followTheme(*this, [this] { applyAccent(); });
    }
    LayerStyle& field = textField_->layer();
    field.borderWidth = 0;
    field.cornerRadius = 10;
    field.backgroundColor = namedQColor("white_with_alpha_10");
    textField_->update();
}

void SearchBar::applyAccent()
{
    const QColor accent = activeColor(*this);
    setTextColor(accent);
    setPlaceholderColor(accent);
    setSearchIconColor(accent);
    setClearButtonColor(accent);
}

} // namespace fleet
