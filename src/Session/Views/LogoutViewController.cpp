/*
 * Builds the account screen and turns its clicks and Escape into calls on `output`, which decides
 * what happens next. `viewDidLoad` creates the widgets, places them and only then reports
 * readiness. The list of accounts comes later through `addUsersList`, and `layout` copes with its
 * absence until then.
 */
#include "LogoutViewController.hpp"

#include "Commons/Views/AlertFactory.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "ViewControllerHelpers.hpp"

namespace fleet {

namespace {
} // namespace

void LogoutViewController::viewDidLoad()
{
    auto* root = view();
    setScreenBackground(*root, namedQColor("light_gray_1"));
    root->setAccessibleName(text(texts_.text("ACCOUNTS")));

    setupSafeAreaLayoutGuideView();
    setupHeaderView(texts_);
    setupSafeAreaLayoutGuideViewConstraints();
    setupHeaderViewConstraints();
    headerView->delegate = weakAs<HeaderViewDelegate>();
    headerView->titleLabel->setText(text(texts_.text("ACCOUNTS")));
    headerView->backButton->show();
    addShadow(*headerView, namedQColor("light_gray_4"), QPointF(0, 3), 1, 9);

    anotherUserButton = new CustomButton(root);
    anotherUserButton->setText(text(texts_.text("SIGN_IN_WITH_ANOTHER")));
    anotherUserButton->setAccessibleName(anotherUserButton->text());
    anotherUserButton->setCornerRadius(4);
    anotherUserButton->setFont(systemFont(16));
    anotherUserButton->setEnabled(true);
    // `root` is the context object, so the connection ends with the view and the captured `this`
    // is not used by a click after that.
    QObject::connect(anotherUserButton, &QPushButton::clicked, root, [this] {
        if (output)
            output->anotherUserButtonPressed();
    });

    logoutButton = new TextButton(root);
    logoutButton->setText(text(texts_.text("LOGOUT")));
    logoutButton->setAccessibleName(logoutButton->text());
    logoutButton->setFont(systemFont(15, QFont::Medium));
    logoutButton->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(logoutButton, &QAbstractButton::clicked, root, [this] {
        if (output)
            output->logoutButtonPressed();
    });

    closeOnEscape();
    onResize(*root, [this] { layout(); });
    layout();
    // Reported last, so that whatever `output` calls back finds the header, both buttons and the
    // first layout in place.
    if (output)
        output->viewIsReady();
}

// Stacks from the bottom up: the list's height depends on the upper button, whose place depends on
// the lower one. In a 1000 by 800 view the column is 560 wide from x = 220, the logout button
// starts at y = 741, the other at 682, and the list ends above 658.
void LogoutViewController::layout()
{
    auto* root = view();
    const int width = std::min(root->width(), maxContentWidth);
    const int left = (root->width() - width) / 2;
    logoutButton->setGeometry(left + width / 4, root->height() - 7 - 52, width / 2, 52);
    anotherUserButton->setGeometry(left + 24, logoutButton->geometry().top() - 7 - 52, width - 48, 52);
    if (usersListView) {
        // QRect's `bottom()` is the last row inside the rectangle, so the first free row is one
        // further.
        const int top = headerView ? headerView->geometry().bottom() + 1 : 0;
        // A window too short for the list gives it height 0 instead of a negative one.
        usersListView->setGeometry(left, top, width, std::max(0, anotherUserButton->geometry().top() - 24 - top));
        // Keeps the list beneath its siblings, so the header's shadow is drawn over it.
        usersListView->lower();
    }
}

// Needs the two buttons to exist already, since the tab order and `layout` use them.
void LogoutViewController::addUsersList(std::shared_ptr<ViewController> list)
{
    usersList_ = std::move(list);
    usersListView = usersList_->view();
    usersListView->setParent(view());
    // `setParent` hides a widget, so it has to be shown again.
    usersListView->show();
    QWidget::setTabOrder(usersListView, anotherUserButton);
    QWidget::setTabOrder(anotherUserButton, logoutButton);
    layout();
}

void LogoutViewController::setControlsEnabled(bool enabled)
{
    // The back button is included, which also blocks Escape through `cancelFromKeyboard`.
    for (QWidget* widget :
         {static_cast<QWidget*>(anotherUserButton), static_cast<QWidget*>(logoutButton),
          headerView ? static_cast<QWidget*>(headerView->backButton) : nullptr, static_cast<QWidget*>(usersListView)})
        if (widget)
            widget->setEnabled(enabled);
}

void LogoutViewController::showAlert(const std::string& message)
{
    auto alert = AlertFactory::makeAlert(std::nullopt, text(message));
    auto ok = std::make_shared<AlertAction>(text(texts_.text("OK")), AlertAction::Style::defaultStyle);
    alert->addAction(ok);
    alert->setPreferredAction(ok);
    present(alert);
}

void LogoutViewController::showWindowPopUp(const std::string& message)
{
    // The qualifier is needed: the member of the same name hides the free function.
    fleet::showWindowPopUp(*view(), text(message), texts_);
}

void LogoutViewController::showResultBanner(const std::string& message, ResultViewState state, double duration,
                                            std::function<void()> completion)
{
    fleet::showResultBanner(*this, text(message), state, std::nullopt, duration, {}, std::move(completion));
}

void LogoutViewController::didPressBackButton(HeaderView&)
{
    if (output)
        output->backButtonPressed();
}

void LogoutViewController::cancelFromKeyboard()
{
    // Escape obeys the back button's enabled state; without a header it goes through.
    if (output && (!headerView || headerView->backButton->isEnabled()))
        output->backButtonPressed();
}

} // namespace fleet
