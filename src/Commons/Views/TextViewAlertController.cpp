/*
 * Shows a text prompt by borrowing the card of an inner AlertController and putting a text view
 * into it. viewDidLoad moves the card under this screen and ties edits to the confirm button, and
 * resizes and the on-screen keyboard to the card's place. Placement rests on two stored numbers,
 * the card's height and its bottom offset, which placeAlert turns into a position. The height has
 * to be set first, since the centred offset is worked out from it.
 */
#include "TextViewAlertController.hpp"

#include "Platform/Qt/QtColors.hpp"
#include "Platform/Qt/QtText.hpp"
#include "Theme.hpp"
#include "ViewHelpers.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QVariantAnimation>

namespace fleet {

namespace {

constexpr int textViewWidth = 240;
constexpr int textViewHeight = 80;

} // namespace

TextViewAlertController::TextViewAlertController(const QString& title, const QString& confirmTitle,
                                                 const std::optional<QString>& cancelTitle,
                                                 std::function<void(const std::optional<QString>&)> completion)
    : alertController(std::make_shared<AlertController>(title, QString())), completion_(std::move(completion))
{
    modalTransitionStyle = ModalTransitionStyle::crossDissolve;
    alertController->dimsBackground = false;
    auto cancel = std::make_shared<AlertAction>(cancelTitle.value_or(QString()), AlertAction::Style::cancel);
    // The confirm handler hands the text over while this screen exists.
    auto confirm =
        std::make_shared<AlertAction>(confirmTitle, AlertAction::Style::defaultStyle, [self = self_](AlertAction&) {
            // weak_from_this() is still empty in a constructor, so the handler shares a box that
            // viewDidLoad fills; until then lock() gives null and nothing is reported. The box
            // holds a weak pointer, so the action does not keep its own screen alive.
            if (auto alert = std::static_pointer_cast<TextViewAlertController>(self->lock()))
                if (alert->completion_)
                    alert->completion_(alert->textView()->toPlainText());
        });
    alertController->addAction(cancel);
    alertController->addAction(confirm);
    alertController->setPreferredAction(confirm);
    confirm->setEnabled(false);
}

TextViewAlertController::~TextViewAlertController()
{
    // The input method outlives this screen, and the connection's context is the root view, which
    // the base destructor deletes only after this class's members are gone. Cutting the connection
    // here keeps a late signal from reaching them.
    QObject::disconnect(keyboardConnection_);
}

View* TextViewAlertController::backgroundView()
{
    if (!backgroundView_) {
        backgroundView_ = new View;
        // view() may load the screen here, and viewDidLoad asks for this backdrop again; it finds
        // the pointer already stored and builds no second one.
        backgroundView_->setGeometry(view()->rect());
        backgroundView_->setBackgroundColor(namedQColor("dark_gray_5"));
        setAlpha(*backgroundView_, 0.3);
    }
    return backgroundView_;
}

QPlainTextEdit* TextViewAlertController::textView()
{
    if (!textView_) {
        textView_ = new QPlainTextEdit;
        textView_->setGeometry(15, 75, textViewWidth, textViewHeight);
        QFont font(QStringLiteral("Helvetica"));
        font.setPixelSize(15);
        textView_->setFont(font);
        textView_->document()->setDocumentMargin(5);
        textView_->setFrameShape(QFrame::NoFrame);
        textView_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; border: 1px solid %1; "
                                                "border-radius: 10px; }")
                                     .arg(namedQColor("light_gray_4").name()));
        textView_->setFixedSize(textViewWidth, textViewHeight);
        // A widget with a style sheet takes no palette from its parent: the kit's goes on directly.
        applyKitPalette(*textView_);
    }
    return textView_;
}

void TextViewAlertController::loadView()
{
    auto* root = new View;
    root->setBackgroundColor(Qt::transparent);
    setView(root);
}

void TextViewAlertController::viewDidLoad()
{
    QWidget* root = view();
    closeOnEscape();
    backgroundView()->setParent(root);
    fillParent(backgroundView());
    backgroundView()->show();

    // The alert's card moves into this view; the alert closes this screen when tapped.
    alertController->view();
    View* card = alertController->alertView();
    card->setParent(root);
    card->show();
    textView()->setParent(card);
    textView()->show();
    *self_ = weak_from_this();

    addDismissKeyboardTapGesture(*root);
    // While the keyboard shows, updateHeightForTitle still places the card anew, keeping the
    // keyboard's offset; centring it then could put it behind the keyboard.
    onResize(*root, [this] {
        updateHeightForTitle();
        if (!keyboardShown_)
            updateBottomConstraint();
    });
    installEventHandler(*textView(), [this](QEvent& event) {
        if (event.type() != QEvent::KeyPress)
            return false;
        const auto& key = static_cast<QKeyEvent&>(event);
        // Enter on the keypad carries KeypadModifier and counts as Return; with Shift or another
        // modifier the key goes on to the text view.
        if ((key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) || (key.modifiers() & ~Qt::KeypadModifier))
            return false;
        if (textViewShouldChangeText(QStringLiteral("\n")))
            textView_->insertPlainText(QStringLiteral("\n"));
        // The line break is already in, so the key stops here; the text view would add a second
        // one.
        return true;
    });
    // The caret signal alone could miss an edit: Delete pressed in front of the only character
    // empties the text and leaves the caret where it was.
    QObject::connect(textView(), &QPlainTextEdit::textChanged, textView(), [this] { textViewDidChangeSelection(); });
    QObject::connect(textView(), &QPlainTextEdit::cursorPositionChanged, textView(),
                     [this] { textViewDidChangeSelection(); });

    // An on-screen keyboard, where the platform has one, moves the alert.
    if (QInputMethod* input = QGuiApplication::inputMethod())
        keyboardConnection_ = QObject::connect(input, &QInputMethod::visibleChanged, root, [this, input] {
            if (input->isVisible())
                keyboardWillShow(input->keyboardRectangle());
            else
                keyboardWillHide();
        });

    updateHeightForTitle();
    updateBottomConstraint();
}

void TextViewAlertController::updateHeightForTitle()
{
    View* card = alertController->alertView();
    if (!card)
        return;
    const QFont& font = alertController->titleFont;
    const QString title = alertController->title();
    // Measured at the width the card wraps the title at, so a title of two lines gets both.
    const int titleHeight =
        title.isEmpty() ? 0 : textHeight(title, AlertController::textWidth(AlertController::alertWidth), font);
    // A title 18 high gives a card of 80 + 18 + 100 = 198 and a text view from 53 to 133, with 65
    // left under it. Without a title the card is 180 high and the same 65 remain.
    alertHeight_ = textViewHeight + titleHeight + 100;
    textViewTop_ = titleHeight + 35;
    card->setFixedSize(AlertController::alertWidth, qRound(*alertHeight_));
    textView()->move((card->width() - textViewWidth) / 2, qRound(*textViewTop_));
    placeAlert(false);
}

void TextViewAlertController::updateBottomConstraint()
{
    // Half the free height, negative because it counts up from the view's bottom edge: a card of
    // 198 in a view of 600 gets -201, and placeAlert puts its top at 600 - 201 - 198 = 201.
    alertBottom_ = -((view()->height() - alertHeight_.value_or(0)) * 0.5);
    placeAlert(false);
}

void TextViewAlertController::placeAlert(bool animated)
{
    View* card = alertController->alertView();
    if (!card || !alertBottom_)
        return;
    const QPoint target((view()->width() - card->width()) / 2,
                        qRound(view()->height() + *alertBottom_ - alertHeight_.value_or(card->height())));
    if (!animated) {
        card->move(target);
        return;
    }
    const QPointF from = card->pos();
    QVariantAnimation* move = progressAnimation(*card, keyboardAnimationMs, QEasingCurve::InOutQuad, [=](qreal t) {
        card->move((from + (QPointF(target) - from) * t).toPoint());
    });
    move->start(QAbstractAnimation::DeleteWhenStopped);
}

void TextViewAlertController::keyboardWillShow(const std::optional<QRectF>& keyboardEndFrame)
{
    if (!keyboardEndFrame || !isViewLoaded())
        return;
    keyboardShown_ = true;
    // Just the height of the frame counts, taken from the bottom of the view: a keyboard of 250
    // gives -260, so in a view of 600 a card of 198 runs from 142 to 340 and the keyboard starts
    // at 350.
    alertBottom_ = -10 - keyboardEndFrame->height();
    placeAlert(true);
}

void TextViewAlertController::keyboardWillHide()
{
    if (!isViewLoaded())
        return;
    keyboardShown_ = false;
    alertBottom_ = -((view()->height() - alertHeight_.value_or(0)) * 0.5);
    placeAlert(true);
}

bool TextViewAlertController::textViewShouldChangeText(const QString& replacementText)
{
    if (replacementText == QLatin1String("\n"))
        textView()->clearFocus();
    return true;
}

void TextViewAlertController::textViewDidChangeSelection()
{
    const bool hasText = !textView()->toPlainText().isEmpty();
    for (const auto& action : alertController->actions()) {
        if (action->style() == AlertAction::Style::defaultStyle) {
            action->setEnabled(hasText);
            break;
        }
    }
}

std::optional<QSize> TextViewAlertController::dialogSize()
{
    // Loading the view measures the title; before that the height is unset and the dialog would
    // get 0.
    view();
    return QSize(AlertController::alertWidth, qRound(alertHeight_.value_or(0)));
}

void TextViewAlertController::viewWillAppear()
{
    if (!isPresentedAsDialog())
        return;
    // The dialog has the card's own size, so the card fills it and rounded corners would show at
    // the edges. The cast below relies on loadView making the root a View.
    backgroundView()->hide();
    static_cast<View*>(view())->setBackgroundColor(Qt::white);
    if (View* card = alertController->alertView())
        card->setCornerRadius(0);
}

void TextViewAlertController::cancelFromKeyboard()
{
    // The base class would dismiss at once; here Escape and the dialog's close button are left to
    // the alert to answer.
    alertController->cancelFromKeyboard();
}

} // namespace fleet
