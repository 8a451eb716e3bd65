/*
 * Checks that a typed setting returns a stored value only if it has the expected kind, and its
 * default otherwise. The tests plant wrong kinds by writing to defaults() directly, past the typed
 * wrapper. runOnce is checked apart from this, by token, by call site, nested and from several
 * threads.
 */
#include "../Platform/AppLanguageFixture.hpp"
#include "Models/RunOnce.hpp"
#include "Models/UserDefault.hpp"

#include <gtest/gtest.h>

#include <thread>

using namespace fleet;

using UserDefaultTest = AppLanguageTest;

TEST_F(UserDefaultTest, ReadsOnlyExactValues)
{
    UserDefault<bool> flag(defaults(), "flag", true);
    defaults().set("flag", "false");
    EXPECT_TRUE(flag.value()) << "a text is no Boolean";
    flag.setValue(false);
    EXPECT_FALSE(flag.value());
    defaults().set("flag", 1);
    EXPECT_TRUE(flag.value());
    defaults().set("flag", 2);
    EXPECT_TRUE(flag.value()) << "2 is no Boolean, so the default";

    UserDefault<std::int64_t> counter(defaults(), "counter", 5);
    defaults().set("counter", 2.5);
    EXPECT_EQ(counter.value(), 5);
    counter.setValue(9);
    EXPECT_EQ(counter.value(), 9);

    UserDefault<std::string> text(defaults(), "text", "none");
    defaults().set("text", 3);
    EXPECT_EQ(text.value(), "none");
}

TEST_F(UserDefaultTest, OptionalDatesComeAndGo)
{
    UserDefault<std::optional<Date>> created(defaults(), "sessionCreationDate", std::nullopt);
    EXPECT_EQ(created.value(), std::nullopt);
    Date when = Date(std::chrono::seconds(1600000000));
    created.setValue(when);
    EXPECT_EQ(created.value(), when);
    created.setValue(std::nullopt);
    // Setting no date removes the key instead of storing an empty value.
    EXPECT_FALSE(defaults().object("sessionCreationDate"));
    EXPECT_EQ(created.value(), std::nullopt);
    // The same instant as above in seconds, yet it is not converted.
    defaults().set("sessionCreationDate", 1600000000);
    EXPECT_EQ(created.value(), std::nullopt) << "a number is no date";
}

TEST(RunOnce, EachTokenAndCallSiteRunsOnce)
{
    int runs = 0;
    runOnce("token-a", [&] { ++runs; });
    runOnce("token-a", [&] { ++runs; });
    runOnce("token-b", [&] { ++runs; });
    EXPECT_EQ(runs, 2);

    int nested = 0;
    // The nested "outer" must neither run nor block, so the token is spent before its body runs;
    // otherwise nested would reach 11.
    runOnce("outer", [&] {
        runOnce("outer", [&] { nested += 10; });
        runOnce("inner", [&] { ++nested; });
    });
    EXPECT_EQ(nested, 1);

    // Without a token the call site is the key, so three passes run the body once.
    int site = 0;
    for (int i = 0; i < 3; ++i)
        runOnce([&] { ++site; });
    EXPECT_EQ(site, 1);

    std::atomic<int> raced{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] { runOnce("raced", [&] { ++raced; }); });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(raced, 1);
}
