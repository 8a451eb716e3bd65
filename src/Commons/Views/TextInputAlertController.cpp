/*
 * Asks for one line of text in an alert card and hands the typed text, or nothing when cancelled,
 * to a completion. An inner AlertController supplies the title and the two actions; viewDidLoad
 * moves its card into this screen's view and adds the text field, and layoutCard then sets the
 * size and position of both. The two actions report through one shared function, which finds the
 * screen through a weak pointer. Every change of the text runs the acceptance test again, which
 * enables or disables the confirm action.
 */
#include "TextInputAlertController.hpp"

#include "Platform/Qt/QtColors.hpp"
#include "Platform/Qt/QtText.hpp"
#include "Theme.hpp"
#include "ViewHelpers.hpp"

#include <QKeyEvent>

namespace fleet {

namespace {

constexpr int fieldSideMargin = 16;

} // namespace

TextInputAlertController::TextInputAlertController(const QString& title, const QString& text,
                                                   const QString& confirmTitle, const QString& cancelTitle,
                                                   std::function<bool(const QString&)> acceptable,
                                                   std::function<void(const std::optional<QString>&)> completion)
    : alertController(std::make_shared<AlertController>(title, QString())), text_(text),
      acceptable_(std::move(acceptable)), completion_(std::move(completion))
{
    modalTransitionStyle = ModalTransitionStyle::crossDissolve;
    // The dimming behind the card comes from this screen's own backgroundView_.
    alertController->dimsBackground = false;
    // Each outcome is handed over once, while this screen exists.
    auto answer = [self = self_](std::optional<QString> typed) {
        // The closures share the holder self_, because no weak pointer to this object can be had
        // during construction. viewDidLoad fills it; until then, and once the screen is gone,
        // lock() gives null and the answer is dropped.
        auto alert = std::static_pointer_cast<TextInputAlertController>(self->lock());
        if (!alert || alert->answered_)
            return;
        // Set before the completion runs, so an action triggered from inside it cannot report a
        // second time.
        alert->answered_ = true;
        if (alert->completion_)
            alert->completion_(typed);
    };
    // Cancelling passes nullopt, which the completion can tell apart from a confirmed empty text.
    auto cancel = std::make_shared<AlertAction>(cancelTitle, AlertAction::Style::cancel,
                                                [answer](AlertAction&) { answer(std::nullopt); });
    confirm_ = std::make_shared<AlertAction>(
        confirmTitle, AlertAction::Style::defaultStyle, [self = self_, answer](AlertAction&) {
            if (auto alert = std::static_pointer_cast<TextInputAlertController>(self->lock()))
                answer(alert->textField()->text());
        });
    alertController->addAction(cancel);
    alertController->addAction(confirm_);
    alertController->setPreferredAction(confirm_);
}

QLineEdit* TextInputAlertController::textField()
{
    // Whichever method asks first creates the field. It has no parent until viewDidLoad puts it
    // into the card.
    if (!textField_) {
        textField_ = new QLineEdit;
        textField_->setText(text_);
        textField_->selectAll();
        textField_->setFixedHeight(fieldHeight);
        QFont font = systemFont(15);
        textField_->setFont(font);
        textField_->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid %1; "
                                                 "border-radius: 6px; padding: 0 6px; }")
                                      .arg(namedQColor("light_gray_4").name()));
        // A widget with a style sheet takes no palette from its parent: the kit's goes on directly.
        applyKitPalette(*textField_);
        textField_->setAccessibleName(alertController->title());
    }
    return textField_;
}

void TextInputAlertController::loadView()
{
    auto* root = new View;
    // Whatever lies behind the screen shows through around the card. viewWillAppear casts the root
    // back to View, so it has to remain one.
    root->setBackgroundColor(Qt::transparent);
    setView(root);
}

void TextInputAlertController::viewDidLoad()
{
    QWidget* root = view();
    closeOnEscape();
    backgroundView_ = new View(root);
    backgroundView_->setBackgroundColor(namedQColor("dark_gray_5"));
    setAlpha(*backgroundView_, 0.3);
    fillParent(backgroundView_);
    backgroundView_->show();

    // The alert's card moves into this view; the alert closes this screen when tapped.
    alertController->view();
    View* card = alertController->alertView();
    card->setParent(root);
    // setParent hides a widget, so the card and the field each need a show() after the move.
    card->show();
    textField()->setParent(card);
    textField()->show();
    // The field first, then the buttons, for Tab.
    QWidget* previous = textField();
    for (const auto& action : alertController->actions())
        if (QAbstractButton* button = alertController->button(*action)) {
            QWidget::setTabOrder(previous, button);
            previous = button;
        }
    *self_ = weak_from_this();

    QObject::connect(textField(), &QLineEdit::textChanged, textField(), [this] { check(); });
    installEventHandler(*textField(), [this](QEvent& event) {
        if (event.type() != QEvent::KeyPress)
            return false;
        const auto& key = static_cast<QKeyEvent&>(event);
        if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
            return false;
        // Return takes the same path as a tap on the button, through the alert, instead of calling
        // the completion directly.
        alertController->tap(confirm_);
        return true;
    });
    onResize(*root, [this] { layoutCard(); });
    // The initial text was set before textChanged was connected, so the confirm action needs this
    // first check.
    check();
    layoutCard();
}

void TextInputAlertController::check()
{
    // Without an acceptance test any text will do, including an empty one.
    confirm_->setEnabled(!acceptable_ || acceptable_(textField()->text()));
}

void TextInputAlertController::layoutCard()
{
    View* card = alertController->alertView();
    if (!card)
        return;
    const int width = isPresentedAsDialog() ? AlertController::dialogWidth : AlertController::alertWidth;
    const QString title = alertController->title();
    const int titleHeight =
        title.isEmpty() ? 0 : textHeight(title, AlertController::textWidth(width), alertController->titleFont);
    // A title 20 high puts the field at 52; with no title it starts at 32.
    const int fieldTop = titleHeight + 32;
    cardHeight_ = fieldTop + fieldHeight + 16 + AlertController::buttonHeight;
    card->setFixedSize(width, cardHeight_);
    textField()->setGeometry(fieldSideMargin, fieldTop, width - 2 * fieldSideMargin, fieldHeight);
    card->move((view()->width() - card->width()) / 2, (view()->height() - card->height()) / 2);
}

std::optional<QSize> TextInputAlertController::dialogSize()
{
    // Loading the view first makes sure that the card exists, as layoutCard returns without
    // setting cardHeight_ when there is none.
    view();
    layoutCard();
    return QSize(AlertController::dialogWidth, cardHeight_);
}

void TextInputAlertController::viewWillAppear()
{
    if (isPresentedAsDialog()) {
        if (backgroundView_)
            backgroundView_->hide();
        // In a dialog the window itself is the frame: the dimming goes, the root turns white and
        // the card loses its rounded corners.
        static_cast<View*>(view())->setBackgroundColor(Qt::white);
        if (View* card = alertController->alertView())
            card->setCornerRadius(0);
    }
    // The width depends on how the screen is presented, so the layout from viewDidLoad is done
    // again here.
    layoutCard();
}

void TextInputAlertController::viewDidAppear()
{
    textField()->setFocus(Qt::OtherFocusReason);
    // With the whole text selected, the first key typed replaces it.
    textField()->selectAll();
}

void TextInputAlertController::cancelFromKeyboard()
{
    alertController->cancelFromKeyboard();
}

} // namespace fleet
