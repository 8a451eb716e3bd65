#include "SignInScreensSupport.hpp"

#include "Platform/Localization.hpp"
#include "Session/KeychainUsersListModule.hpp"

using namespace fleet;
using namespace fleet::test;
using namespace std::chrono_literals;

namespace {

TEST(KeychainUsersListOrder, NamesSortWithNumbersAndWithoutCaseThenByServer)
{
    const std::vector<KeychainUser> users{
        {"name10", "https://a.example", ""}, {"Bob", "https://a.example", ""},    {"name2", "https://a.example", ""},
        {"alice", "https://b.example", ""},  {"alice", "https://A.example", ""},  {"name02", "https://c.example", ""},
        {"Émile", "https://a.example", ""},  {"émile2", "https://a.example", ""}, {"", "https://a.example", ""},
    };
    const auto sorted = sortedForDisplay(users);
    std::vector<std::string> order;
    for (const auto& user : sorted)
        order.push_back(user.name + "@" + user.server);
    EXPECT_EQ(order, (std::vector<std::string>{
                         "@https://a.example", "alice@https://A.example", "alice@https://b.example",
                         "Bob@https://a.example", "name2@https://a.example", "name02@https://c.example",
                         "name10@https://a.example", "Émile@https://a.example", "émile2@https://a.example"}));

    const std::vector<std::tuple<std::string, std::string, int>> pairs{
        {"name2", "name10", -1}, {"a9", "a10b", -1}, {"abc", "abd", -1}, {"x", "x1", -1},
        {"007", "7", 0},         {"10", "9", 1},     {"b", "a", 1},      {"", "", 0},
    };
    for (const auto& [a, b, expected] : pairs)
        EXPECT_EQ(compareNumericAware(a, b), expected) << a << " vs " << b;
}

class KeychainUsersListTest : public SignInFixture {
protected:
    class View final : public KeychainUsersListViewInput {
    public:
        explicit View(CallLog& log) : log_(log) {}
        void setupInitialState() override { log_.add("setup"); }
        void showLoading(int row) override { log_.add("spinner " + std::to_string(row)); }
        void hideLoading() override { log_.add("no spinner"); }
        void reloadData() override { log_.add("reload"); }
        void showRemovalConfirmation(int row, const std::string& title, const std::string& message) override
        {
            log_.add("confirm " + std::to_string(row) + " " + title + ": " + message);
        }

    private:
        CallLog& log_;
    };

    class Owner final : public KeychainUsersListModuleOutput {
    public:
        explicit Owner(CallLog& log) : log_(log) {}
        void didSelect(const KeychainUser& user) override { log_.add("selected " + user.name + " " + user.token); }
        void didUpdate(const std::vector<KeychainUser>& users) override
        {
            std::string names;
            for (const auto& user : users)
                names += " " + user.name;
            log_.add("updated" + names);
        }
        void didRemove(const KeychainUser& user, bool isCurrent) override
        {
            log_.add("removed " + user.name + (isCurrent ? " current" : ""));
        }

    private:
        CallLog& log_;
    };

    KeychainUsersListTest() : main(std::make_shared<ManualQueue>()) {}

    std::shared_ptr<KeychainUsersListPresenter> makeList(KeychainUsersListOwner owner)
    {
        auto presenter = KeychainUsersListPresenter::make(*keychain, *config, texts, owner, main);
        presenter->view = view;
        presenter->moduleOutput = owner_;
        presenter->viewIsReady();
        main->pumpUntil([&] { return calls.count("reload") > 0; }, 5s);
        return presenter;
    }

    const KeychainUser anna{"anna", "https://one.example", "t-anna"};
    const KeychainUser bob{"bob", "https://one.example", "t-bob"};
    const KeychainUser carl{"carl", "https://one.example", ""};
    std::shared_ptr<ManualQueue> main;
    CallLog calls;
    std::shared_ptr<View> view = std::make_shared<View>(calls);
    std::shared_ptr<Owner> owner_ = std::make_shared<Owner>(calls);
};

TEST_F(KeychainUsersListTest, NoAccountsGiveAnEmptyList)
{
    auto list = makeList(KeychainUsersListOwner::loginScreen);
    EXPECT_EQ(calls.calls(), (std::vector<std::string>{"setup", "reload", "updated"}));
    EXPECT_EQ(list->numberOfRows(), 0);
}

TEST_F(KeychainUsersListTest, TheAccountScreenListsTheCurrentAccountFirstAndTheLoginScreenInItsPlace)
{
    for (const auto& user : {carl, bob, anna})
        keychain->save(user);
    keychain->setCurrentUser(bob);
    auto login = makeList(KeychainUsersListOwner::loginScreen);
    EXPECT_TRUE(calls.contains("updated anna bob carl"));
    calls.clear();
    auto account = makeList(KeychainUsersListOwner::accountScreen);
    EXPECT_TRUE(calls.contains("updated bob anna carl"));
    EXPECT_TRUE(account->isCurrent(0));
    EXPECT_FALSE(login->isCurrent(1));

    // A write made elsewhere (a sign-in saving an account) refreshes both lists.
    calls.clear();
    keychain->save({"aaron", "https://one.example", "t"});
    ASSERT_TRUE(main->pumpUntil([&] { return calls.count("reload") == 2; }, 5s));
    EXPECT_TRUE(calls.contains("updated aaron anna bob carl"));
    EXPECT_TRUE(calls.contains("updated bob aaron anna carl"));
    EXPECT_EQ(account->title(1), "aaron");
}

TEST_F(KeychainUsersListTest, TheSpinnerRowLocksTheListAndMovesToAnotherRow)
{
    for (const auto& user : {anna, bob, carl})
        keychain->save(user);
    auto list = makeList(KeychainUsersListOwner::loginScreen);
    calls.clear();

    list->showLoading(bob);
    main->pump();
    EXPECT_EQ(calls.calls(), std::vector<std::string>{"spinner 1"});
    EXPECT_TRUE(list->isLoading(1));
    list->didSelectRow(0);
    list->didRequestRemoval(0);
    EXPECT_EQ(calls.calls(), std::vector<std::string>{"spinner 1"});

    list->showLoading(anna);
    main->pump();
    EXPECT_EQ(calls.calls(), (std::vector<std::string>{"spinner 1", "no spinner", "spinner 0"}));
    // An account that is not listed changes nothing.
    list->showLoading({"zed", "https://one.example", ""});
    main->pump();
    EXPECT_TRUE(list->isLoading(0));

    list->hideLoading();
    main->pump();
    list->didSelectRow(2);
    EXPECT_EQ(calls.calls().back(), "selected carl ");
    list->didSelectRow(0);
    EXPECT_EQ(calls.calls().back(), "selected anna t-anna");
}

TEST_F(KeychainUsersListTest, RemovalAsksFirstAndTellsWhetherItWasTheCurrentAccount)
{
    for (const auto& user : {anna, bob})
        keychain->save(user);
    keychain->setCurrentUser(anna);
    auto list = makeList(KeychainUsersListOwner::loginScreen);
    calls.clear();

    // Asking and not confirming leaves everything as it was.
    list->didRequestRemoval(1);
    EXPECT_EQ(calls.calls(), std::vector<std::string>{"confirm 1 bob: " + texts.text("REMOVE_ACCOUNT_ATTENTION")});
    main->pumpFor(20ms);
    EXPECT_EQ(keychain->users().size(), 2u);

    list->didConfirmRemoval(1);
    EXPECT_TRUE(calls.contains("removed bob"));
    ASSERT_TRUE(main->pumpUntil([&] { return list->numberOfRows() == 1; }, 5s));
    EXPECT_TRUE(calls.contains("updated anna"));

    list->didRequestRemoval(0);
    list->didConfirmRemoval(0);
    EXPECT_TRUE(calls.contains("removed anna current"));
    EXPECT_TRUE(keychain->users().empty());
    EXPECT_EQ(keychain->currentUser(), std::nullopt);
}

TEST_F(KeychainUsersListTest, ServersShowDecodedOnlyInOnPremiseBuilds)
{
    keychain->save({"anna", "https://xn--e1afmkfd.xn--p1ai", "t"});
    auto hosted = makeList(KeychainUsersListOwner::loginScreen);
    EXPECT_EQ(hosted->subtitle(0), std::nullopt);

    reconfigure({{"is_local", true}});
    keychain->save({"anna", "https://xn--e1afmkfd.xn--p1ai", "t"});
    calls.clear();
    auto local = makeList(KeychainUsersListOwner::loginScreen);
    EXPECT_EQ(local->subtitle(0), "https://пример.рф");
}

} // namespace
