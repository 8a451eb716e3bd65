// The first start as a new user meets it, against the simulated fleet server: what the sign-in
// says when it does not go through (a wrong password, an address that is none, a server that
// does not answer or is unknown, a refused certificate), in plain words and until the user
// tries again, the sign-in page of an app that runs as root, and a desktop keyring that is
// locked, missing or refused.
#include "AppEndToEndFixture.hpp"

#include "Platform/RunOnlySecretStore.hpp"
#include "Platform/TextHelpers.hpp"
#include "Session/SignInMessages.hpp"
#include "WindowInput.hpp"

#include <QLineEdit>

#include <atomic>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fleet::test {
namespace {

class FirstStartTest : public AppEndToEndTest {
protected:
    QString text(const std::string& key) const { return QString::fromStdString(services->texts().text(key)); }
    // The sign-in page from the login screen's button, once it shows.
    void openSignInPage()
    {
        auto login = std::dynamic_pointer_cast<LoginViewController>(top());
        ASSERT_TRUE(login) << "the login screen is the first screen";
        QPointer<CustomButton> button = login->loginButton;
        login.reset();
        ASSERT_TRUE(QTest::qWaitFor([&] { return button && !button->text().isEmpty(); }, longWait));
        ASSERT_TRUE(click(button));
        // In place once its close button can be pointed at (it slides up over the login screen).
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QWidget* close = webSignIn() ? webSignIn()->closeButton.data() : nullptr;
                return close && reachable(close);
            },
            longWait));
    }
    // What the sign-in shows as its reason: the one message a user reads, or nothing.
    QString shownReason(const QString& startingWith) const
    {
        QWidget* shown = findByName(startingWith, nullptr, true);
        return shown ? accessibleName(*shown) : QString();
    }
    static bool holdsEngineWords(const QString& message)
    {
        return message.contains(QStringLiteral("net::")) || message.contains(QStringLiteral("ERR_"));
    }
    std::string shownServer() const { return displayedServer(services->config().sdkUrl()); }
};

TEST_F(FirstStartTest, AWrongPasswordIsSaidOverTheEmptyFormUntilTheNextTry)
{
    start();
    openSignInPage();
    submitSignInPage("demo", "not-the-password");
    const QString wrong = text("SIGN_IN_WRONG_PASSWORD");
    QPointer<QWidget> reason = waitForName(wrong, longWait);
    ASSERT_TRUE(reason) << describeShowing();
    // Read at leisure: the message stays while the user types again.
    QTest::qWait(10000);
    EXPECT_TRUE(reason && reason->isVisible()) << "the message went before the user did anything";
    shoot("sign-in-wrong-password-1024x768.png", {1024, 768});

    // The right password this time: the tabs.
    submitSignInPage("demo", "demo");
    waitForTabs();
}

// The build of an on-premise server, whose users type the server's address.
class OwnServerFirstStartTest : public FirstStartTest {
protected:
    void adjust(AppServicesOptions& options) override
    {
        std::ifstream stream(options.configFile, std::ios::binary);
        Json configuration = Json::parse(stream);
        configuration["is_local"] = true;
        configuration["show_server_field"] = true;
        options.configFile = folder.path / "own-server-config.json";
        std::ofstream(options.configFile, std::ios::binary) << configuration.dump();
    }
    // A port of this machine where nothing listens.
    static int closedPort()
    {
        const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(socket);
        return ntohs(address.sin_port);
    }
    void enterServer(const QString& address)
    {
        QPointer<QLineEdit> field;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                field = find<QLineEdit>(text("SERVER_ADDRESS_TITLE"));
                return field && reachable(field) && field->isEnabled();
            },
            longWait))
            << describeShowing();
        ASSERT_TRUE(click(field));
        ASSERT_TRUE(pressSequence(QStringLiteral("Ctrl+A")));
        ASSERT_TRUE(press(Qt::Key_Backspace));
        ASSERT_TRUE(type(address));
        ASSERT_TRUE(click(findByName(text("OAUTH_CHECK_SERVER"))));
    }
};

TEST_F(OwnServerFirstStartTest, WhatIsWrongWithTheTypedServerIsSaidInPlainWords)
{
    start();
    openSignInPage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return webSignIn() && webSignIn()->webView->isVisible(); }, longWait));
    struct Case {
        QString typed;
        std::string expected; // the message's first words
        bool offersRetry;
    };
    const std::string closed = "127.0.0.1:" + std::to_string(closedPort());
    const Case cases[] = {
        {QStringLiteral(" "), withText(services->texts().text("SIGN_IN_NOT_AN_ADDRESS"), " "), false},
        {QString::fromStdString(closed), withText(services->texts().text("SIGN_IN_SERVER_UNREACHABLE"), closed), true},
        {QStringLiteral("fleet.invalid"), withText(services->texts().text("SIGN_IN_NO_SUCH_SERVER"), "fleet.invalid"),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        enterServer(c.typed);
        const QString expected = QString::fromStdString(c.expected);
        QPointer<QWidget> reason = waitForName(expected, longWait);
        ASSERT_TRUE(reason) << describeShowing();
        EXPECT_FALSE(holdsEngineWords(accessibleName(*reason)));
        QWidget* retry = findByName(text("TRY_AGAIN"), reason);
        EXPECT_EQ(retry != nullptr, c.offersRetry);
        QTest::qWait(2500);
        EXPECT_TRUE(reason && reason->isVisible()) << "the message went before the user did anything";
    }
    shoot("sign-in-unknown-server-1024x768.png", {1024, 768});
}

// A machine that does not trust the server's certificate (the simulated server's own).
class UntrustedServerFirstStartTest : public FirstStartTest {
protected:
    void adjust(AppServicesOptions& options) override { options.caFile.reset(); }
    std::string refused() const
    {
        return withText(withText(services->texts().text("SIGN_IN_CERTIFICATE_REFUSED"), shownServer()),
                        services->texts().text("CERTIFICATE_UNTRUSTED"));
    }
};

TEST_F(UntrustedServerFirstStartTest, TheSignInPageSaysTheCertificateWasRefusedAndWhy)
{
    start();
    openSignInPage();
    QPointer<QWidget> reason = waitForName(QString::fromStdString(refused()), longWait);
    ASSERT_TRUE(reason) << describeShowing();
    EXPECT_TRUE(findByName(text("TRY_AGAIN"), reason));
    shoot("sign-in-certificate-refused-1024x768.png", {1024, 768});
}

TEST_F(UntrustedServerFirstStartTest, ASavedAccountSaysTheCertificateWasRefusedAndWhyOnTheLoginScreen)
{
    const KeychainUser account{DemoServer::demoUser, server.baseUrl(), DemoServer::demoToken};
    services->keychain().save(account);
    services->keychain().setCurrentUser(account);
    start();
    QPointer<QWidget> reason = waitForName(QString::fromStdString(refused()), longWait);
    ASSERT_TRUE(reason) << describeShowing();
    QTest::qWait(5000);
    EXPECT_TRUE(reason && reason->isVisible()) << "the message went before the user did anything";
    shoot("login-certificate-refused-800x600.png", {800, 600});
}

// Run as root without switching the web engine's sandbox off, as a user who starts the program
// by hand would.
class AsRootFirstStartTest : public FirstStartTest {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the web engine refuses only root";
        if (const char* value = std::getenv("QTWEBENGINE_DISABLE_SANDBOX"))
            saved_ = value;
        unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        FirstStartTest::SetUp();
    }
    void TearDown() override
    {
        if (saved_)
            setenv("QTWEBENGINE_DISABLE_SANDBOX", saved_->c_str(), 1);
        FirstStartTest::TearDown();
    }
    std::optional<std::string> saved_;
};

TEST_F(AsRootFirstStartTest, TheSignInPageSaysWhyItCannotOpenAndTheAppStays)
{
    start();
    openSignInPage();
    QPointer<QWidget> reason = waitForName(text("SIGN_IN_AS_ROOT"), longWait);
    ASSERT_TRUE(reason) << describeShowing();
    // Closed, the page leaves the login screen, which still signs in with a saved account.
    ASSERT_TRUE(click(findByName(text("A11Y_CLOSE"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return webSignIn() == nullptr; }, longWait));
    EXPECT_TRUE(window->isVisible());
}

// The desktop's keyring as the first start meets it where none is open: its readiness as the
// desktop tells it, and its prompt, here always cancelled (every call refused as locked).
class CancelledKeyring final : public SecretStore {
public:
    explicit CancelledKeyring(SecretStoreReadiness readiness) : readiness_(readiness) {}
    Result<std::optional<std::string>, SecretStoreError> read(const std::string&) override
    {
        return Result<std::optional<std::string>, SecretStoreError>::failure(refused());
    }
    std::optional<SecretStoreError> write(const std::string&, const std::string&) override { return refused(); }
    std::optional<SecretStoreError> remove(const std::string&) override { return refused(); }
    SecretStoreReadiness readiness() override { return readiness_; }

    std::atomic<int> calls = 0; // the prompts the desktop showed

private:
    SecretStoreError refused()
    {
        ++calls;
        if (readiness_ == SecretStoreReadiness::missing)
            return {SecretStoreError::Kind::unavailable, "The name org.freedesktop.secrets was not provided"};
        return {SecretStoreError::Kind::locked, "Cannot create an item in a locked collection"};
    }
    const SecretStoreReadiness readiness_;
};

class KeyringFirstStartTest : public FirstStartTest, public ::testing::WithParamInterface<SecretStoreReadiness> {
protected:
    void adjust(AppServicesOptions& options) override
    {
        keyring = std::make_shared<CancelledKeyring>(GetParam());
        options.secretStore = keyring;
    }
    // As main() starts the demo.
    void startTheDemo()
    {
        start([this] {
            const KeychainUser account{DemoServer::demoUser, server.baseUrl(), DemoServer::demoToken};
            services->keychain().setUsers({account});
            services->keychain().setCurrentUser(account);
        });
    }
    void expectSignedInWithTheNote()
    {
        waitForTabs();
        QPointer<QWidget> note = waitForName(text("ACCOUNT_NOT_SAVED"), longWait);
        ASSERT_TRUE(note) << describeShowing();
        shoot("keyring-account-not-saved-1024x768.png", {1024, 768});
        ASSERT_TRUE(click(findByName(text("OK"))));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !note; }, longWait));
        EXPECT_TRUE(mainTabs());
    }
    std::shared_ptr<CancelledKeyring> keyring;
};

TEST_P(KeyringFirstStartTest, TheDemoSaysWhatTheKeyringIsForAndSignsInWhenItIsRefused)
{
    startTheDemo();
    const bool asks = GetParam() != SecretStoreReadiness::missing;
    const QString why =
        text(GetParam() == SecretStoreReadiness::asksToCreate ? "KEYRING_WILL_BE_CREATED" : "KEYRING_WILL_BE_UNLOCKED");
    if (asks) {
        QPointer<QWidget> explanation = waitForName(why, longWait);
        ASSERT_TRUE(explanation) << describeShowing();
        EXPECT_EQ(keyring->calls, 0) << "the desktop asked before the app said why";
        shoot("keyring-explained-1024x768.png", {1024, 768});
        // On: the desktop's prompt comes, and is cancelled.
        ASSERT_TRUE(click(findByName(text("KEYRING_CONTINUE"))));
    } else {
        EXPECT_FALSE(findByName(why));
    }
    expectSignedInWithTheNote();
    if (asks)
        EXPECT_GT(keyring->calls, 0);
}

TEST_P(KeyringFirstStartTest, DontSaveSignsInWithoutAskingTheDesktop)
{
    if (GetParam() == SecretStoreReadiness::missing)
        GTEST_SKIP() << "nothing to ask without a keyring";
    startTheDemo();
    QPointer<QWidget> dontSave = waitForName(text("KEYRING_DONT_SAVE"), longWait);
    ASSERT_TRUE(dontSave) << describeShowing();
    // Once the dialog has come in and takes clicks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dontSave && reachable(dontSave); }, longWait));
    QTest::qWait(300);
    ASSERT_TRUE(click(dontSave));
    expectSignedInWithTheNote();
    EXPECT_EQ(keyring->calls, 0);
}

INSTANTIATE_TEST_SUITE_P(Keyrings, KeyringFirstStartTest,
                         ::testing::Values(SecretStoreReadiness::asksToCreate, SecretStoreReadiness::asksToUnlock,
                                           SecretStoreReadiness::missing),
                         [](const auto& info) {
                             switch (info.param) {
                             case SecretStoreReadiness::asksToCreate:
                                 return std::string("NoKeyringYet");
                             case SecretStoreReadiness::asksToUnlock:
                                 return std::string("LockedKeyring");
                             default:
                                 return std::string("NoSecretService");
                             }
                         });

} // namespace
} // namespace fleet::test
