/*
 * Declares the account screen as a view that holds widgets and passes decisions to `output`. Calls
 * arrive through the `LogoutViewInput` overrides, while the header's back button and the keyboard
 * come in through their own overrides.
 */
#pragma once

#include "Commons/Views/CustomButton.hpp"
#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/ScreenScaffolding.hpp"
#include "Commons/Views/TextButton.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Session/LogoutModule.hpp"

#include <QPointer>

#include <memory>

namespace fleet {

class Localization;

// The account screen: the "ACCOUNTS" header with its back button, the other saved accounts,
// and the two buttons "SIGN_IN_WITH_ANOTHER" and "LOGOUT" at the bottom. Escape goes back.
class LogoutViewController final : public ViewController,
                                   public LogoutViewInput,
                                   public HeaderViewDelegate,
                                   public HeaderViewProtocol<LogoutViewController>,
                                   public SafeAreaLayoutGuideViewProtocol<LogoutViewController> {
public:
    // Keeps only a reference, so `texts` must outlive the screen.
    explicit LogoutViewController(const Localization& texts) : texts_(texts) {}

    // Upper limit in pixels for the content column; a wider view splits the rest evenly, 220 on
    // each side at 1000.
    static constexpr int maxContentWidth = 560;

    // May be null: each use in the screen checks it first.
    std::shared_ptr<LogoutViewOutput> output;

    QPointer<CustomButton> anotherUserButton;
    QPointer<TextButton> logoutButton;
    // Null until `addUsersList` runs, and again once the widget is destroyed, as a QPointer does
    // not own its target.
    QPointer<QWidget> usersListView;

    void addUsersList(std::shared_ptr<ViewController> list);

    // LogoutViewInput
    void setControlsEnabled(bool enabled) override;
    void showAlert(const std::string& message) override;
    void showWindowPopUp(const std::string& message) override;
    void showResultBanner(const std::string& text, ResultViewState state, double durationSeconds,
                          std::function<void()> completion) override;

    void didPressBackButton(HeaderView&) override;
    void cancelFromKeyboard() override;

protected:
    void viewDidLoad() override;

private:
    void layout();
    // Holds the list's controller for as long as the screen shows its view; `usersListView` alone
    // would not keep it alive.
    std::shared_ptr<ViewController> usersList_;
    const Localization& texts_;
};

} // namespace fleet
