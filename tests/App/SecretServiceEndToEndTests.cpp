// The saved accounts live in the Secret Service, whose calls wait for D-Bus and, with a locked
// keyring, for the user. Walked as a user walks the sign-in screens, the app calls it only off
// the main queue: a slow keyring never freezes the window.
#include "AppEndToEndFixture.hpp"

#include "Commons/Views/TableView.hpp"
#include "Platform/LibsecretStore.hpp"

#include <thread>

namespace fleet::test {
namespace {

// The session bus's Secret Service, slowed down, noting every call made on the main thread.
class WatchedSecretStore final : public SecretStore {
public:
    explicit WatchedSecretStore(const std::string& schema) : store_(schema) {}

    Result<std::optional<std::string>, SecretStoreError> read(const std::string& key) override
    {
        note("read");
        return store_.read(key);
    }
    std::optional<SecretStoreError> write(const std::string& key, const std::string& secret) override
    {
        note("write");
        return store_.write(key, secret);
    }
    std::optional<SecretStoreError> remove(const std::string& key) override
    {
        note("remove");
        return store_.remove(key);
    }

    std::atomic<bool> watching = false;
    std::atomic<int> calls = 0;
    std::vector<std::string> onMainThread() const
    {
        std::lock_guard lock(mutex_);
        return onMain_;
    }

private:
    void note(const char* call)
    {
        if (!watching)
            return;
        ++calls;
        // A keyring that takes its time, as one that asks to be unlocked does.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        if (std::this_thread::get_id() == main_) {
            std::lock_guard lock(mutex_);
            onMain_.push_back(call);
        }
    }

    LibsecretStore store_;
    const std::thread::id main_ = std::this_thread::get_id();
    mutable std::mutex mutex_;
    std::vector<std::string> onMain_;
};

class SecretServiceEndToEndTest : public AppEndToEndTest {
protected:
    void adjust(AppServicesOptions& options) override
    {
        secrets = std::make_shared<WatchedSecretStore>(options.secretSchema);
        options.secretStore = secrets;
    }
    std::shared_ptr<WatchedSecretStore> secrets;
};

TEST_F(SecretServiceEndToEndTest, TheSignInScreensCallTheSecretServiceOnlyOffTheMainQueue)
{
    // Two saved accounts, the demo one current: the app starts signed in.
    services->keychain().save(KeychainUser{"nolist", server.baseUrl(), "fleet-sim-nolist-token"});
    const KeychainUser demo{DemoServer::demoUser, server.baseUrl(), DemoServer::demoToken};
    services->keychain().save(demo);
    services->keychain().setCurrentUser(demo);
    secrets->watching = true;
    start();
    waitForTabs();

    // The account screen lists the one signed in and the other; logging out leaves the login
    // screen's list.
    ASSERT_TRUE(openAccountsFromSettings());
    settle();
    auto* others = topAs<LogoutViewController>()->usersListView->findChild<TableView*>();
    ASSERT_TRUE(others);
    ASSERT_TRUE(QTest::qWaitFor([&] { return others->numberOfRows(0) == 2; }, 5000)) << "the other account";
    ASSERT_TRUE(click(topAs<LogoutViewController>()->logoutButton));
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return controller->navigation()->viewControllers().size() == 1 &&
                   std::dynamic_pointer_cast<LoginViewController>(top()) != nullptr;
        },
        20000));
    auto* saved = topAs<LoginViewController>()->usersListView->findChild<TableView*>();
    ASSERT_TRUE(saved);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved->numberOfRows(0) == 2; }, 5000));

    // An account is removed from the list by the Delete key, and the question answered by a click.
    activate();
    ASSERT_TRUE(keyToRow(*saved, {0, 1}));
    press(Qt::Key_Delete);
    auto* list = ViewController::owning(saved);
    ASSERT_TRUE(list);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->presentedViewController() != nullptr; }, 5000))
        << "no question before the removal";
    ASSERT_TRUE(clickButton(textOf("OK")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved->numberOfRows(0) == 1; }, 5000)) << "the account stayed";

    // Signing in again on the server's page saves the account it hands back.
    ASSERT_TRUE(click(topAs<LoginViewController>()->loginButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return webSignIn() && webSignIn()->webView->isVisible(); }, longWait));
    submitSignInPage("demo", "demo");
    waitForTabs();

    secrets->watching = false;
    EXPECT_GT(secrets->calls.load(), 0);
    EXPECT_EQ(secrets->onMainThread(), std::vector<std::string>{}) << "calls of the Secret Service on the main queue";
    EXPECT_EQ(services->keychain().users().size(), 1u);
}

} // namespace
} // namespace fleet::test
