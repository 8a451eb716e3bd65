#include "SessionTestSupport.hpp"

#include "Platform/LibsecretStore.hpp"
#include "Session/KeychainManager.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

using namespace fleet;
using namespace fleet::test;

namespace {

// The saved accounts in the Secret Service of the test run, under a schema of
// their own.
class KeychainTest : public ::testing::Test {
protected:
    KeychainTest()
        : store(uniqueSchemaName()), hosted(makeConfig(folder, {})), local(makeConfig(folder, {{"is_local", true}})),
          keychain(store, *hosted, "com.nexolt.fleet")
    {
        token = keychain.didUpdateKeychainUserList.connect(
            [this](const std::vector<KeychainUser>& users) { notified.push_back(users); });
    }
    ~KeychainTest() override
    {
        for (const char* key : {"accounts", "currentUser", "accounts_com.nexolt.fleet", "currentUser_com.nexolt.fleet"})
            store.remove(key);
    }

    SessionFolder folder;
    LibsecretStore store;
    std::unique_ptr<ConfigManager> hosted;
    std::unique_ptr<ConfigManager> local;
    KeychainManager keychain;
    std::vector<std::vector<KeychainUser>> notified;
    ObservationToken token;
};

std::vector<std::string> tokens(const std::vector<KeychainUser>& users)
{
    std::vector<std::string> result;
    for (const auto& user : users)
        result.push_back(user.name + "|" + user.server + "|" + user.token);
    return result;
}

} // namespace

TEST_F(KeychainTest, ListRoundTripsKeepingOneEntryPerNameAndServer)
{
    EXPECT_EQ(keychain.currentUser(), std::nullopt);
    EXPECT_TRUE(keychain.users().empty());

    ASSERT_EQ(keychain.save({"anna", "https://a.example", "t1"}), std::nullopt);
    ASSERT_EQ(keychain.save({"anna", "https://b.example", "t2"}), std::nullopt);
    ASSERT_EQ(keychain.save({"Anna", "https://a.example", "t3"}), std::nullopt);
    // Characters that once split entries are kept as they are.
    ASSERT_EQ(keychain.save({"x}{y", "https://c.example/}{", "t4"}), std::nullopt);
    ASSERT_EQ(keychain.save({"anna", "https://a.example", "t5"}), std::nullopt);

    EXPECT_EQ(tokens(keychain.users()),
              (std::vector<std::string>{"anna|https://a.example|t5", "anna|https://b.example|t2",
                                        "Anna|https://a.example|t3", "x}{y|https://c.example/}{|t4"}));
    ASSERT_EQ(notified.size(), 5u);
    EXPECT_EQ(tokens(notified.back()), tokens(keychain.users()));

    // A list given with a repeated account is stored once, with the later token.
    ASSERT_EQ(keychain.setUsers({{"b", "s", "1"}, {"c", "s", "2"}, {"b", "s", "3"}}), std::nullopt);
    EXPECT_EQ(tokens(keychain.users()), (std::vector<std::string>{"b|s|3", "c|s|2"}));
    EXPECT_EQ(notified.size(), 6u);
}

TEST_F(KeychainTest, OnPremiseBuildUsesKeysOfItsOwn)
{
    KeychainManager onPremise(store, *local, "com.nexolt.fleet");
    EXPECT_EQ(keychain.accountsKey(), "accounts");
    EXPECT_EQ(keychain.currentUserKey(), "currentUser");
    EXPECT_EQ(onPremise.accountsKey(), "accounts_com.nexolt.fleet");
    EXPECT_EQ(onPremise.currentUserKey(), "currentUser_com.nexolt.fleet");

    ASSERT_EQ(keychain.save({"anna", "s", "t"}), std::nullopt);
    ASSERT_EQ(keychain.setCurrentUser({"anna", "s", "t"}), std::nullopt);
    EXPECT_TRUE(onPremise.users().empty());
    EXPECT_EQ(onPremise.currentUser(), std::nullopt);
}

TEST_F(KeychainTest, ClearTokenOfTheCurrentAccountEmptiesBothItems)
{
    const KeychainUser anna{"anna", "s", "secret-token"};
    keychain.save(anna);
    keychain.save({"bob", "s", "other"});
    keychain.setCurrentUser(anna);

    const auto cleared = keychain.clearToken(anna);
    EXPECT_EQ(cleared.token, "");
    EXPECT_EQ(tokens(keychain.users()), (std::vector<std::string>{"anna|s|", "bob|s|other"}));
    ASSERT_TRUE(keychain.currentUser());
    EXPECT_EQ(keychain.currentUser()->token, "");
    EXPECT_EQ(keychain.currentUser()->name, "anna");
}

TEST_F(KeychainTest, ClearTokenOfAnAccountNotSavedChangesNothing)
{
    const KeychainUser carl{"carl", "s", "kept"};
    keychain.setCurrentUser(carl);
    EXPECT_EQ(keychain.clearToken(carl).token, "kept");
    EXPECT_EQ(keychain.currentUser()->token, "kept");
    EXPECT_TRUE(notified.empty());
}

TEST_F(KeychainTest, RemoveDeletesTheCurrentAccountEvenWhenNotInTheList)
{
    keychain.setCurrentUser({"carl", "s", "t"});
    ASSERT_EQ(keychain.remove({"carl", "s", ""}), std::nullopt);
    EXPECT_EQ(keychain.currentUser(), std::nullopt);
    EXPECT_TRUE(notified.empty());

    keychain.save({"anna", "s", "t"});
    keychain.setCurrentUser({"anna", "s", "t"});
    keychain.remove({"anna", "s", ""});
    EXPECT_TRUE(keychain.users().empty());
    EXPECT_EQ(keychain.currentUser(), std::nullopt);
    EXPECT_EQ(notified.size(), 2u);
}

TEST_F(KeychainTest, FailedWriteKeepsThePreviousListAndIsReported)
{
    FailingSecretStore failing(store);
    KeychainManager manager(failing, *hosted, "com.nexolt.fleet");
    std::vector<SecretStoreError> failures;
    auto failToken = manager.didFail.connect([&](const SecretStoreError& error) { failures.push_back(error); });
    auto listToken = manager.didUpdateKeychainUserList.connect(
        [this](const std::vector<KeychainUser>& users) { notified.push_back(users); });
    ASSERT_EQ(manager.save({"anna", "s", "t1"}), std::nullopt);

    failing.failWrites = true;
    const auto error = manager.save({"bob", "s", "t2"});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, SecretStoreError::Kind::unavailable);
    EXPECT_EQ(manager.clearToken({"anna", "s", ""}).token, "t1");
    failing.failWrites = false;
    EXPECT_EQ(tokens(manager.users()), (std::vector<std::string>{"anna|s|t1"}));
    EXPECT_EQ(failures.size(), 2u);
    EXPECT_EQ(notified.size(), 1u);

    // With the list unreadable nothing is written over it.
    failing.failReads = true;
    EXPECT_TRUE(manager.users().empty());
    EXPECT_TRUE(manager.save({"carl", "s", "t3"}));
    failing.failReads = false;
    EXPECT_EQ(tokens(manager.users()), (std::vector<std::string>{"anna|s|t1"}));
}

TEST_F(KeychainTest, DescriptionNamesUserAndServerOnly)
{
    const KeychainUser anna{"anna", "https://s.example", "secret-token"};
    std::ostringstream out;
    out << anna;
    EXPECT_EQ(out.str(), "KeychainUser name: anna server: https://s.example");
    EXPECT_EQ(anna.description(), out.str());
}

TEST(KeychainFormat, UnreadableItemsReadAsNothing)
{
    EXPECT_EQ(KeychainManager::decodeUser("{\"name\":\"a\",\"server\":\"s\"}")->token, "");
    EXPECT_EQ(KeychainManager::decodeUser("{\"name\":\"a\",\"server\":\"s\",\"token\":5}")->token, "");
    EXPECT_EQ(KeychainManager::decodeUser("{\"name\":\"a\"}"), std::nullopt);
    EXPECT_EQ(KeychainManager::decodeUser("[]"), std::nullopt);
    EXPECT_EQ(KeychainManager::decodeUser("not json"), std::nullopt);
    EXPECT_EQ(KeychainManager::decodeUsers("{\"a}{s\":\"t\"}").size(), 0u);
    EXPECT_EQ(KeychainManager::decodeUsers("[{\"name\":\"a\",\"server\":\"s\"},{\"server\":\"s\"},3]").size(), 1u);
}

// Without any Secret Service on the bus the lists are empty and every failure
// is reported; nothing falls back to another store.
int checkWithoutService()
{
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/fleet-test-bus", 1);
    SessionFolder folder;
    auto config = makeConfig(folder, {});
    LibsecretStore store(uniqueSchemaName());
    KeychainManager keychain(store, *config, "com.nexolt.fleet");
    std::vector<SecretStoreError> failures;
    auto token = keychain.didFail.connect([&](const SecretStoreError& error) { failures.push_back(error); });

    int faults = 0;
    faults += !keychain.users().empty();
    faults += keychain.currentUser().has_value();
    faults += !keychain.setCurrentUser({"anna", "s", "t"}).has_value();
    faults += keychain.save({"anna", "s", "t"}) == std::nullopt;
    faults += failures.size() != 4u;
    faults += failures.empty() || failures.front().kind != SecretStoreError::Kind::unavailable;
    return faults;
}

TEST(KeychainWithoutService, ReadsAsEmptyAndReportsTheFailure)
{
    // A process of its own, whose bus is the missing one from its first call on.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(checkWithoutService()), ::testing::ExitedWithCode(0), "");
}
