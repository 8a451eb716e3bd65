#pragma once

#include "Commons/Views/CustomButton.hpp"
#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/TextButton.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Session/LoginModule.hpp"

#include <QLabel>
#include <QPointer>

#include <memory>

namespace fleet {

class Localization;

class SplashView;

// The login screen, the root of the navigation stack: the logo, the welcome block or the
// saved accounts list, and the sign-in button at the bottom; the splash covers it all while
// an expired session is renewed. On a desktop the content stands in a column of at most
// `maxContentWidth` in the middle of the window. Enter signs in (unless the list has the
// focus, where Enter picks the row); Tab moves between the list and the button.
class LoginViewController final : public ViewController, public LoginViewInput, public ViewLoaderContainer {
public:
    explicit LoginViewController(const Localization& texts) : texts_(texts) {}

    enum class State {
        logo,
        welcome,
        splash,
        undefined
    };
    static constexpr int maxContentWidth = 560;

    std::shared_ptr<LoginViewOutput> output;
    // Whether the help button ("NO_ACCOUNT", above the sign-in button) shows; set before the
    // view loads, when the app has a help screen to open.
    bool offersHelp = false;

    State state() const { return state_; }

    QPointer<QWidget> welcomeView;
    QPointer<QLabel> logoImageView;
    QPointer<CustomButton> loginButton;
    QPointer<TextButton> helpButton;
    QPointer<SplashView> splashView;
    QPointer<QWidget> usersListView;
    // Why the last sign-in failed, above the buttons; hidden until one fails.
    QPointer<QLabel> errorLabel;

    // LoginViewInput
    void setupInitialState() override;
    void setLoginButtonEnabled(bool enabled) override;
    void setLoginButtonTitle(const std::string& title) override;
    void applyLayout(LoginLayout layout, bool animated) override;
    void showSignInError(const std::string& text) override;
    void hideSignInError() override;
    void showWindowPopUp(const std::string& message) override;
    void showAlert(const std::string& message) override;
    void showLoading() override { ViewLoaderContainer::showLoading(); }
    void hideLoading() override { ViewLoaderContainer::hideLoading(); }

    // For the router.
    void embedUsersList(std::shared_ptr<ViewController> list);
    void showSplash();
    void hideSplash();
    // The logo's distance below the top (the phone's safe-area top + 50), or centred.
    void centerLogo();
    void moveLogoToTop();

    void viewDidAppear() override;

protected:
    void viewDidLoad() override;

private:
    void setupWelcomeView();
    void layout();
    QRect contentColumn() const;

    State state_ = State::undefined;
    bool logoCentred_ = false;
    qreal logoTop_ = 50;
    std::shared_ptr<ViewController> usersList_;
    QPointer<QLabel> welcomeIcon_;
    QPointer<QLabel> welcomeTitle_;
    QPointer<QLabel> welcomeSubtitle_;
    const Localization& texts_;
};

} // namespace fleet
