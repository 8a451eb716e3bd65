/*
 * Shows two values as rows of a table cell, each with a label at rest that gives way to a line
 * edit while it is edited. A tap or Tab on a row shows and focuses its field; gaining focus
 * empties the label, and losing it hides the field and writes the result back into the label. Each
 * edit by the user sends both texts to the delegate. setup() has to come before setPlaceholders(),
 * which adds the suffix that setup() stored. Rows are placed by hand, so a change of what is
 * hidden needs layoutContent() after it.
 */
#include "FromToTableViewCell.hpp"

#include "Gestures.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Platform/Qt/QtText.hpp"
#include "ViewHelpers.hpp"

#include <QEvent>
#include <QKeyEvent>

namespace fleet {

namespace {

constexpr int sideMargin = 16;
constexpr int valueRowHeight = 44;
constexpr int sectionTitleHeight = 32;

View* separator(QWidget* parent)
{
    auto* view = new View(parent);
    view->setBackgroundColor(namedQColor("light_gray_3"));
    return view;
}

} // namespace

FromToTableViewCell::FromToTableViewCell(const Localization& texts, const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent),
      defaultPlaceholderText(firstUppercased(QString::fromStdString(texts.text("NOTIFICATIONS_NONE"))))
{
    QWidget* content = contentView();
    const QColor dark = namedQColor("dark_gray_5");
    const QColor grey = namedQColor("dark_gray_2");
    sectionTitleLabel = makeLabel(systemFont(13), grey, content);
    // Title, label, field and line are children of their row's view: hiding the row hides them
    // all, and their positions count from its corner.
    fromContentView = new View(content);
    toContentView = new View(content);
    descriptionContentView = new View(content);
    fromTitleLabel = makeLabel(systemFont(15), dark, fromContentView);
    toTitleLabel = makeLabel(systemFont(15), dark, toContentView);
    fromPlaceholderLabel = makeLabel(systemFont(15), grey, fromContentView);
    toPlaceholderLabel = makeLabel(systemFont(15), grey, toContentView);
    fromTextField = new QLineEdit(fromContentView);
    toTextField = new QLineEdit(toContentView);
    fromSeparatorView = separator(fromContentView);
    toSeparatorView = separator(toContentView);
    descriptionLabel = makeLabel(systemFont(13), grey, descriptionContentView);
    descriptionLabel->setWordWrap(true);
    descriptionContentView->hide();

    for (QLabel* label : {fromPlaceholderLabel.data(), toPlaceholderLabel.data()}) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setText(defaultPlaceholderText);
    }
    for (QLineEdit* field : {fromTextField.data(), toTextField.data()}) {
        field->setAlignment(Qt::AlignRight);
        field->setFont(systemFont(15));
        field->setFrame(false);
        field->hide();
        // textEdited comes from the user's typing only, so the setText() and clear() calls in this
        // class don't reach the delegate.
        connect(field, &QLineEdit::textEdited, this, [this] { textDidChanged(); });
        // Return only gives up the focus; the focus-out handler below then ends the edit.
        connect(field, &QLineEdit::returnPressed, field, [field] { field->clearFocus(); });
        installEventHandler(*field, [this, field](QEvent& event) {
            if (event.type() == QEvent::FocusIn)
                textFieldDidBeginEditing(field);
            else if (event.type() == QEvent::FocusOut)
                textFieldDidEndEditing(field);
            // The handler just listens: the field still has to process its own focus events.
            return false;
        });
    }
    new TapGesture(*fromContentView, [this] { fromContentViewPressed(); });
    new TapGesture(*toContentView, [this] { toContentViewPressed(); });

    // Tab reaches each value: the row takes the focus and hands it to its field at once, as a
    // click on the row does; Shift+Tab from a field goes on to what comes before the row.
    for (auto [area, field] : {std::pair{fromContentView.data(), fromTextField.data()},
                               std::pair{toContentView.data(), toTextField.data()}}) {
        area->setFocusPolicy(Qt::TabFocus);
        installEventHandler(*area, [this, area](QEvent& event) {
            const auto reason =
                event.type() == QEvent::FocusIn ? static_cast<QFocusEvent&>(event).reason() : Qt::OtherFocusReason;
            // Other reasons are left alone, so focus set on the row by code doesn't open its
            // field.
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
                area == fromContentView ? fromContentViewPressed() : toContentViewPressed();
            }
            return false;
        });
        installEventHandler(*field, [this, area, field](QEvent& event) {
            if (event.type() != QEvent::KeyPress)
                return false;
            const int key = static_cast<QKeyEvent&>(event).key();
            // Goes straight to the second field if its row is shown. Otherwise Tab takes its usual
            // way out of the cell.
            if (key == Qt::Key_Tab && field == fromTextField && !toContentView->isHidden()) {
                toContentViewPressed();
                return true;
            }
            if (key != Qt::Key_Backtab)
                return false;
            // The usual step back could land on this field's own row, which would hand the focus
            // straight back. The walk therefore starts before the row and skips its children and
            // whatever can't take Tab focus now. If it comes full circle, the key is left to the
            // default handling.
            for (QWidget* widget = area->previousInFocusChain(); widget && widget != area;
                 widget = widget->previousInFocusChain()) {
                if (area->isAncestorOf(widget) || !(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisible() ||
                    !widget->isEnabled())
                    continue;
                // The reason matters: when the widget found is the cell's other row, Backtab makes
                // that row open its field.
                widget->setFocus(Qt::BacktabFocusReason);
                return true;
            }
            return false;
        });
    }
}

void FromToTableViewCell::setup(const std::optional<QString>& fromTitle, const std::optional<QString>& toTitle,
                                const std::optional<QString>& suffix, const std::optional<QString>& sectionTitle,
                                const std::optional<QString>& description)
{
    sectionTitleLabel->setText(sectionTitle.value_or(QString()));
    fromTitleLabel->setText(fromTitle.value_or(QString()));
    toTitleLabel->setText(toTitle.value_or(QString()));
    descriptionLabel->setText(description.value_or(QString()));
    // Without a second title the whole second row goes, while the first row loses only its line.
    // An empty title is still a title and keeps its row.
    toContentView->setHidden(!toTitle);
    fromSeparatorView->setHidden(!fromTitle);
    toSeparatorView->setHidden(!toTitle);
    descriptionContentView->setHidden(!description);
    this->suffix = suffix;
    // Names are built from the label texts and the suffix, so those have to be set first. The
    // layout comes last because hidden rows take up no height.
    nameFields();
    layoutContent();
}

QString FromToTableViewCell::withSuffix(const QString& text) const
{
    return suffix ? text + QLatin1Char(' ') + *suffix : text;
}

void FromToTableViewCell::nameFields()
{
    const QString section = sectionTitleLabel->text();
    // With section "Price", title "From" and suffix "EUR" the name is "Price, From (EUR)". Row and
    // field both get it, since either can hold the focus.
    for (auto [area, title, field] : {std::tuple{fromContentView.data(), fromTitleLabel.data(), fromTextField.data()},
                                      std::tuple{toContentView.data(), toTitleLabel.data(), toTextField.data()}}) {
        QString name = title->text();
        if (!section.isEmpty())
            name = section + QStringLiteral(", ") + name;
        if (suffix)
            name += QStringLiteral(" (") + *suffix + QLatin1Char(')');
        area->setAccessibleName(name);
        field->setAccessibleName(name);
    }
}

void FromToTableViewCell::setPlaceholders(const QString& from, const QString& to)
{
    // The label carries the suffix, but the field and the kept value don't: "100" with suffix "km"
    // reads "100 km" at rest and is edited as "100".
    fromPlaceholderLabel->setText(withSuffix(from));
    toPlaceholderLabel->setText(withSuffix(to));
    fromValue = from;
    toValue = to;
    fromTextField->setText(from);
    toTextField->setText(to);
    fromTextField->hide();
    toTextField->hide();
}

void FromToTableViewCell::fromContentViewPressed()
{
    // A hidden field takes no focus: it shows first, as editing would show it anyway.
    fromTextField->show();
    // With the mouse reason QLineEdit leaves its text unselected, where a Tab reason would select
    // all of it.
    fromTextField->setFocus(Qt::MouseFocusReason);
}

void FromToTableViewCell::toContentViewPressed()
{
    toTextField->show();
    toTextField->setFocus(Qt::MouseFocusReason);
}

void FromToTableViewCell::textDidChanged()
{
    // The delegate is held weakly: once it is gone, edits are dropped. Both texts go out each
    // time, whichever field changed, and without the suffix.
    if (auto owner = delegate.lock())
        owner->fromToCell(*this, {fromTextField->text().toStdString(), toTextField->text().toStdString()});
}

// The label is emptied, not hidden. It lies in the same half of the row as the field, so its text
// would otherwise show around the one being typed.
void FromToTableViewCell::textFieldDidBeginEditing(QLineEdit* textField)
{
    textField->show();
    (textField == fromTextField ? fromPlaceholderLabel : toPlaceholderLabel)->clear();
}

void FromToTableViewCell::textFieldDidEndEditing(QLineEdit* textField)
{
    const bool from = textField == fromTextField;
    textField->hide();
    QString candidate = textField->text();
    // An emptied field falls back to the kept value, and without one to the default placeholder,
    // which takes no suffix. With "100" kept and suffix "km", clearing the field and leaving it
    // shows "100 km" again, though the field stays empty.
    if (candidate.isEmpty())
        candidate = (from ? fromValue : toValue).value_or(QString());
    if (candidate.isEmpty())
        candidate = defaultPlaceholderText;
    if (candidate != defaultPlaceholderText)
        candidate = withSuffix(candidate);
    (from ? fromPlaceholderLabel : toPlaceholderLabel)->setText(candidate);
}

void FromToTableViewCell::prepareForReuse()
{
    TableViewCell::prepareForReuse();
    fromTextField->clear();
    toTextField->clear();
    fromPlaceholderLabel->setText(defaultPlaceholderText);
    toPlaceholderLabel->setText(defaultPlaceholderText);
    // Undoes what an earlier setup() may have hidden, and the layout at the end gives those rows
    // their height back.
    toContentView->show();
    fromSeparatorView->show();
    toSeparatorView->show();
    descriptionLabel->clear();
    descriptionContentView->hide();
    layoutContent();
}

void FromToTableViewCell::resizeEvent(QResizeEvent* event)
{
    TableViewCell::resizeEvent(event);
    layoutContent();
}

void FromToTableViewCell::layoutContent()
{
    const int w = width();
    const int inner = std::max(0, w - 2 * sideMargin);
    int y = 0;
    sectionTitleLabel->setGeometry(sideMargin, 8, inner, sectionTitleHeight - 8);
    // The title's 32 pixels are kept even when its text is empty. With both rows shown the
    // description starts at 32 + 44 + 44 = 120, with only the first at 76.
    y = sectionTitleHeight;
    for (auto [area, title, placeholder, field, line] :
         {std::tuple{fromContentView.data(), fromTitleLabel.data(), fromPlaceholderLabel.data(), fromTextField.data(),
                     fromSeparatorView.data()},
          std::tuple{toContentView.data(), toTitleLabel.data(), toPlaceholderLabel.data(), toTextField.data(),
                     toSeparatorView.data()}}) {
        // isHidden() tells whether the row itself was hidden. isVisible() would also be false
        // while the cell isn't on screen yet, and the rows would then get no geometry.
        if (area->isHidden())
            continue;
        area->setGeometry(0, y, w, valueRowHeight);
        title->setGeometry(sideMargin, 0, inner / 2, valueRowHeight);
        // The right half takes the odd pixel: a width of 375 leaves 343 inside the margins, 171
        // for the title and 172 for the value.
        placeholder->setGeometry(sideMargin + inner / 2, 0, inner - inner / 2, valueRowHeight);
        field->setGeometry(sideMargin + inner / 2, 6, inner - inner / 2, valueRowHeight - 12);
        line->setGeometry(sideMargin, valueRowHeight - 1, w - sideMargin, 1);
        y += valueRowHeight;
    }
    if (!descriptionContentView->isHidden()) {
        // Measured at the same width and font as the label gets, so the wrapped lines fit. The 16
        // added are 8 above and 8 below.
        const int text = textHeight(descriptionLabel->text(), inner, descriptionLabel->font());
        descriptionContentView->setGeometry(0, y, w, text + 16);
        descriptionLabel->setGeometry(sideMargin, 8, inner, text);
    }
}

} // namespace fleet
