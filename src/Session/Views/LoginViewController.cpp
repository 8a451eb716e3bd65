/*
 * Builds the sign-in screen and switches it between a centred logo, a welcome text and a list of
 * saved accounts, with a splash that can cover them all. Button presses go to output, and output's
 * side drives the screen through the setter, layout, splash and error methods. setupInitialState()
 * creates the widgets and has to run before the others have much effect. Positions come from one
 * method, layout(), which runs on each resize and after changes that move something; the logo's
 * place is held in logoCentred_ and logoTop_, which the animation also writes.
 */
#include "LoginViewController.hpp"

#include "Commons/Views/AlertFactory.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/BundleInfo.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "SignInImages.hpp"
#include "SplashView.hpp"
#include "ViewControllerHelpers.hpp"

#include <QKeyEvent>
#include <QVariantAnimation>

namespace fleet {

namespace {
// Distances in device-independent pixels. logoTopInset also fixes where the list starts, so the
// list stays put while the logo glides.
constexpr int logoTopInset = 50;
constexpr int buttonHeight = 52;
constexpr int buttonBottomInset = 12;
constexpr int spacing = 24;
constexpr int helpButtonHeight = 36;
} // namespace

void LoginViewController::viewDidLoad()
{
    if (output)
        output->viewIsReady();
}

void LoginViewController::viewDidAppear()
{
    // Takes the focus only if no widget in the view has it, so returning to the screen does not
    // pull the keyboard away from the list.
    if (loginButton && loginButton->isEnabled() && !view()->focusWidget())
        loginButton->setFocus();
}

void LoginViewController::setupInitialState()
{
    auto* root = view();
    setScreenBackground(*root, Qt::white);
    root->setAccessibleName(text(texts_.text("SIGN_IN")));

    welcomeView = new QWidget(root);
    logoImageView = new QLabel(root);
    logoImageView->setPixmap(signInImage(SignInImage::splashLogo, root->devicePixelRatioF()));
    logoImageView->setAccessibleName(text(BundleInfo::main().displayName().value_or(std::string())));

    loginButton = new CustomButton(root);
    loginButton->setCornerRadius(4);
    loginButton->setFont(systemFont(16));
    loginButton->setEnabled(true);
    loginButton->setDefault(true);
    // root is the connection's context object, so the connection ends with the view and the
    // captured controller is not called through it afterwards.
    QObject::connect(loginButton, &QPushButton::clicked, root, [this] {
        if (output)
            output->oauthLoginPressed();
    });

    helpButton = new TextButton(root);
    helpButton->setText(text(texts_.text("NO_ACCOUNT")));
    helpButton->setAccessibleName(helpButton->text());
    helpButton->setFont(systemFont(15, QFont::Medium));
    helpButton->setFocusPolicy(Qt::StrongFocus);
    helpButton->setVisible(offersHelp);
    QObject::connect(helpButton, &QAbstractButton::clicked, root, [this] {
        if (output)
            output->helpPressed();
    });

    errorLabel = makeLabel(systemFont(15), namedQColor("red_1"), root);
    // The message is shown literally; Qt would otherwise guess the format and could render markup
    // found in it.
    errorLabel->setTextFormat(Qt::PlainText);
    errorLabel->setWordWrap(true);
    errorLabel->setAlignment(Qt::AlignCenter);
    errorLabel->hide();

    splashView = new SplashView(texts_, root);
    splashView->hide();
    // Must come before the first layout(), which uses the welcome labels as soon as welcomeView
    // exists.
    setupWelcomeView();
    installLoadingView(*root, texts_);

    // Enter signs in from anywhere but the list, which takes Enter for its row.
    installEventHandler(*root, [this](QEvent& event) {
        if (event.type() != QEvent::KeyPress)
            return false;
        const auto key = static_cast<QKeyEvent&>(event).key();
        // Qt passes an unhandled key press up to the parent, so Enter pressed on the splash could
        // arrive here. The state check keeps it from starting a second sign-in behind the splash.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && loginButton && loginButton->isEnabled() &&
            state_ != State::splash) {
            loginButton->click();
            return true;
        }
        return false;
    });
    onResize(*root, [this] { layout(); });
    layout();
}

void LoginViewController::setupWelcomeView()
{
    welcomeIcon_ = new QLabel(welcomeView);
    welcomeIcon_->setPixmap(signInImage(SignInImage::sideMenuLogo, welcomeView->devicePixelRatioF()));
    welcomeTitle_ = makeLabel(systemFont(42, QFont::Black), namedQColor("dark_gray_5"), welcomeView);
    welcomeTitle_->setWordWrap(true);
    welcomeTitle_->setText(text(BundleInfo::main().displayName().value_or(std::string())));
    welcomeSubtitle_ = makeLabel(systemFont(24), namedQColor("dark_gray_2"), welcomeView);
    welcomeSubtitle_->setWordWrap(true);
    welcomeSubtitle_->setText(text(texts_.text("WELCOME_LOGIN_FLOW")));
    welcomeView->setAccessibleName(welcomeTitle_->text() + QStringLiteral(". ") + welcomeSubtitle_->text());
}

// The centred strip that holds the controls: as wide as the window up to maxContentWidth, with the
// surplus split equally on both sides. The cast is needed because view() is not callable on a
// const controller.
QRect LoginViewController::contentColumn() const
{
    const QWidget* root = const_cast<LoginViewController*>(this)->view();
    const int width = std::min(root->width(), maxContentWidth);
    return {(root->width() - width) / 2, 0, width, root->height()};
}

// Stacks the controls upward from the bottom edge, so each step relies on the geometry set just
// before it. In a view 800 high the sign-in button starts at 736 and the help button at 692. Each
// widget is checked, since this can run before all of them exist.
void LoginViewController::layout()
{
    auto* root = view();
    const QRect column = contentColumn();
    if (logoImageView) {
        // The pixmap's size in device-independent units: 200 pixels at a ratio of 2 count as 100.
        // Using raw pixels would make the logo too large on dense screens.
        const QSize logo = logoImageView->pixmap().deviceIndependentSize().toSize();
        const int top = logoCentred_ ? (root->height() - logo.height()) / 2 : qRound(logoTop_);
        logoImageView->setGeometry((root->width() - logo.width()) / 2, top, logo.width(), logo.height());
    }
    if (loginButton)
        loginButton->setGeometry(column.left() + spacing, root->height() - buttonBottomInset - buttonHeight,
                                 column.width() - 2 * spacing, buttonHeight);
    if (helpButton && loginButton)
        helpButton->setGeometry(column.left() + spacing, loginButton->geometry().top() - 8 - helpButtonHeight,
                                column.width() - 2 * spacing, helpButtonHeight);
    if (errorLabel && loginButton) {
        // The error sits above the help button, or directly above the sign-in button when help is
        // hidden. With the help button at 692 the label ends at 680 and grows upward as its text
        // wraps.
        const int above =
            helpButton && helpButton->isVisible() ? helpButton->geometry().top() : loginButton->geometry().top();
        const int width = column.width() - 2 * spacing;
        const int height = errorLabel->heightForWidth(width);
        errorLabel->setGeometry(column.left() + spacing, above - 12 - height, width, height);
        errorLabel->raise();
    }
    const int listTop = logoImageView ? logoTopInset + logoImageView->height() + 60 : 60;
    const int listBottom = loginButton ? loginButton->geometry().top() - 60 : root->height();
    // The list fills what is left between logo and button. With a logo 40 high in a view 800 high
    // it runs from 150 to 676; in a very low window its height stops at 0 rather than going
    // negative.
    if (usersListView)
        usersListView->setGeometry(column.left(), listTop, column.width(), std::max(0, listBottom - listTop));
    if (welcomeView) {
        const int blockWidth = column.width() - 2 * spacing;
        welcomeIcon_->setGeometry(0, 0, 54, 54);
        welcomeTitle_->setGeometry(0, 54 + spacing, blockWidth, welcomeTitle_->heightForWidth(blockWidth));
        const int subtitleWidth = qRound(column.width() * 0.6);
        // QRect::bottom() is the last row inside the rectangle, hence the 1. A title at 78 with
        // height 50 has its bottom at 127, and the subtitle starts 12 below its end, at 140.
        welcomeSubtitle_->setGeometry(0, welcomeTitle_->geometry().bottom() + 1 + 12, subtitleWidth,
                                      welcomeSubtitle_->heightForWidth(subtitleWidth));
        welcomeView->setGeometry(column.left() + spacing, listTop, blockWidth,
                                 welcomeSubtitle_->geometry().bottom() + 1);
    }
    if (splashView) {
        splashView->setGeometry(root->rect());
        // Raised after everything else, and the loading view after it, so the stacking order is
        // restored on each layout whatever was added since.
        splashView->raise();
    }
    if (loadingView)
        loadingView->raise();
}

// Call after setupInitialState(), as the tab order needs the sign-in button. The controller is
// kept in usersList_ so that it lives as long as its view is in use here.
void LoginViewController::embedUsersList(std::shared_ptr<ViewController> list)
{
    usersList_ = std::move(list);
    usersListView = usersList_->view();
    usersListView->setParent(view());
    usersListView->lower();
    // setParent() hides a widget, so it has to be shown again.
    usersListView->show();
    QWidget::setTabOrder(usersListView, loginButton);
    layout();
}

void LoginViewController::setLoginButtonEnabled(bool enabled)
{
    if (loginButton)
        loginButton->setEnabled(enabled);
}

void LoginViewController::setLoginButtonTitle(const std::string& title)
{
    if (!loginButton)
        return;
    loginButton->setText(text(title));
    loginButton->setAccessibleName(loginButton->text());
}

// Sets which parts are visible, then places the logo, either at once or by animation. The accounts
// layout leaves state_ as it was.
void LoginViewController::applyLayout(LoginLayout layout, bool animated)
{
    const bool accounts = layout == LoginLayout::accounts;
    if (welcomeView)
        welcomeView->setVisible(layout == LoginLayout::welcome);
    if (logoImageView)
        logoImageView->setVisible(layout != LoginLayout::welcome);
    if (usersListView)
        usersListView->setVisible(accounts);
    if (layout == LoginLayout::logo)
        state_ = State::logo;
    else if (layout == LoginLayout::welcome)
        state_ = State::welcome;

    const bool centre = layout == LoginLayout::logo;
    if (!animated || !logoImageView) {
        centre ? centerLogo() : moveLogoToTop();
        return;
    }
    // The logo glides to its place in 0.1 s.
    const QSize logo = logoImageView->pixmap().deviceIndependentSize().toSize();
    const qreal from = logoImageView->y();
    // In a view 800 high a logo 40 high has its centred place at 380 and its top place at 50;
    // halfway between them it is drawn at 215.
    const qreal to = centre ? (view()->height() - logo.height()) / 2.0 : logoTopInset;
    // Off during the glide, because layout() would otherwise ignore logoTop_ and put the logo at
    // the centre straight away.
    logoCentred_ = false;
    auto* animation = progressAnimation(*logoImageView, 100, QEasingCurve::Linear, [this, from, to, centre](qreal p) {
        logoTop_ = from + (to - from) * p;
        if (p >= 1) {
            // Set again at the end, so a centred logo follows later resizes instead of staying at
            // the pixel where the glide stopped.
            logoCentred_ = centre;
            logoTop_ = centre ? logoTop_ : logoTopInset;
        }
        // The parameter named layout hides the method, so the call needs this->.
        this->layout();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Stores the wish to be centred rather than a position; layout() works out the position anew for
// each window size.
void LoginViewController::centerLogo()
{
    logoCentred_ = true;
    layout();
}

void LoginViewController::moveLogoToTop()
{
    logoCentred_ = false;
    logoTop_ = logoTopInset;
    layout();
}

void LoginViewController::showSplash()
{
    // Set even without a splash view, since the Enter handler looks at the state and not at the
    // widget.
    state_ = State::splash;
    if (!splashView)
        return;
    splashView->show();
    splashView->raise();
    splashView->startAnimating();
    // The keyboard leaves the controls the splash covers: no focus frame shows through it.
    splashView->setFocusPolicy(Qt::StrongFocus);
    splashView->setFocus(Qt::OtherFocusReason);
    // Repeated after raising the splash, which would otherwise cover the loading view.
    if (loadingView)
        loadingView->raise();
}

void LoginViewController::hideSplash()
{
    // Lets Enter sign in again. The state stays undefined until applyLayout() is called for the
    // logo or welcome layout.
    state_ = State::undefined;
    if (!splashView)
        return;
    splashView->stopAnimating();
    splashView->hide();
}

// A message that arrives while the screen is not visible is dropped, not kept for later.
void LoginViewController::showSignInError(const std::string& message)
{
    if (!isViewLoaded() || !view()->isVisible() || !errorLabel)
        return;
    errorLabel->setText(text(message));
    errorLabel->setAccessibleName(errorLabel->text());
    errorLabel->show();
    // Runs after the text is set, because the label's height and top edge depend on how the new
    // text wraps.
    layout();
}

void LoginViewController::hideSignInError()
{
    if (errorLabel)
        errorLabel->hide();
}

void LoginViewController::showWindowPopUp(const std::string& message)
{
    // The qualifier reaches the free function; the bare name would find this method instead.
    fleet::showWindowPopUp(*view(), text(message), texts_);
}

void LoginViewController::showAlert(const std::string& message)
{
    auto alert = AlertFactory::makeAlert(std::nullopt, text(message));
    auto ok = std::make_shared<AlertAction>(text(texts_.text("OK")), AlertAction::Style::defaultStyle);
    alert->addAction(ok);
    alert->setPreferredAction(ok);
    present(alert);
}

} // namespace fleet
