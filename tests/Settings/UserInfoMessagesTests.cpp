/*
 * Tests how user notifications become list rows, and how the messages screen and the settings
 * choice screen answer input. The formatter gets notifications and a fixed clock, and its date,
 * title and subtitle are compared. The presenters are driven by direct calls, with recording
 * objects as their router, view and module output. The recordings build up within a test, so later
 * counts include what earlier steps left.
 */
#include "../AppTexts.hpp"

#include "Settings/SettingsDetail.hpp"
#include "Settings/UserInfoMessages.hpp"

#include <gtest/gtest.h>

using namespace fleet;

namespace {

// 2026-12-19 12:00:00 UTC.
constexpr double noon = 1'797'681'600;

// The header repeats the time, so a row or title can be traced to its message: 300 gives "Message
// 300". The default description is JSON whose body holds markup, which has to be unpacked and
// stripped.
UserNotification userMessage(std::int64_t time, std::string description = R"({"body":"<b>Fuel</b> low"})")
{
    UserNotification each;
    each.time = time;
    each.header = "Message " + std::to_string(time);
    each.description = std::move(description);
    return each;
}

TEST(UserNotificationFormatterTest, TimesAreShiftedOnceByTheUsersZoneAndTodayAndYesterdayNamed)
{
    const auto texts = test::appTexts();
    // An opening bracket starts a tag and a closing one ends it; neither bracket is copied. The
    // default body comes out as "Fuel low".
    UserNotificationFormatter formatter(texts, [](const std::string& html) {
        std::string plain;
        bool inTag = false;
        for (char c : html) {
            if (c == '<' || c == '>')
                inTag = c == '<';
            else if (!inTag)
                plain += c;
        }
        return plain;
    });
    // Three hours east, one more of daylight saving: 10:05 UTC shows as 14:05.
    NotificationClock clock{noon, 3 * 3600, [](double) { return 3600.0; }};
    // Noon less two hours plus five minutes is 10:05 UTC. Adding the four hours twice would show
    // 18:05.
    const auto today = static_cast<std::int64_t>(noon - 2 * 3600 + 5 * 60);
    struct Case {
        std::int64_t time;
        std::string date;
    };
    // A day is 86,400 seconds, so the cases fall on December 19, 18 and 16.
    const std::vector<Case> cases{
        {today, texts.text("TODAY") + ", 14:05"},
        {today - 86'400, texts.text("YESTERDAY") + ", 14:05"},
        {today - 3 * 86'400, "Dec 16, 14:05"},
    };
    for (const auto& each : cases)
        EXPECT_EQ(formatter.viewModel(userMessage(each.time), clock).date, each.date) << each.time;

    const auto row = formatter.viewModel(userMessage(today), clock);
    EXPECT_EQ(row.title, "Message " + std::to_string(today));
    EXPECT_EQ(row.subtitle, "Fuel low");
    EXPECT_FALSE(row.isRead);
    // A description that is not JSON, or JSON without a body, is no error: the subtitle stays
    // empty.
    EXPECT_EQ(formatter.viewModel(userMessage(today, "plain words"), clock).subtitle, "");
    EXPECT_EQ(formatter.viewModel(userMessage(today, R"({"head":"x"})"), clock).subtitle, "");
}

TEST(UserNotificationFormatterTest, NewestComeFirst)
{
    // The input neither rises nor falls, so handing it back unchanged or merely reversed would
    // fail.
    const auto sorted = newestFirst({userMessage(100), userMessage(300), userMessage(200)});
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].time, 300);
    EXPECT_EQ(sorted[1].time, 200);
    EXPECT_EQ(sorted[2].time, 100);
}

// Keeps the flag of each close and the time of each opened message, in call order. The parameter
// of openMessage hides the member of the same name, hence the this->.
class RecordingMessagesRouter final : public UserInfoMessagesRouterInput {
public:
    void close(bool toMainTabs) override { closes.push_back(toMainTabs); }
    void openMessage(const UserNotification& opened) override { this->opened.push_back(opened.time); }
    std::vector<bool> closes;
    std::vector<std::int64_t> opened;
};

class RecordingMessagesView final : public UserInfoMessagesViewInput {
public:
    void setTitle(const std::string& shown) override { title = shown; }
    void showMessages(const std::vector<UserNotificationViewModel>& shown) override { rows = shown; }
    std::string title;
    std::vector<UserNotificationViewModel> rows;
};

TEST(UserInfoMessagesPresenterTest, AnEmptyListGoesBackToTheTabsAndTheDetailShowsItsMessageAlone)
{
    const auto texts = test::appTexts();
    auto formatter = std::make_shared<UserNotificationFormatter>(texts, nullptr);
    auto router = std::make_shared<RecordingMessagesRouter>();
    auto view = std::make_shared<RecordingMessagesView>();
    // With no message as its last argument the presenter works as the list; the one made further
    // down gets a message and shows just that.
    auto list = std::make_shared<UserInfoMessagesPresenter>(
        texts, formatter,
        [] {
            return NotificationClock{noon, 0, {}};
        },
        std::nullopt);
    list->setRouter(router);
    list->setView(view);
    list->viewDidLoad();
    EXPECT_EQ(view->title, texts.text("MESSAGES"));
    list->didUpdateMessages({userMessage(300), userMessage(100)});
    EXPECT_EQ(view->rows.size(), 2u);
    // An update to no messages closes with true, towards the tabs, while the back button closes
    // with false.
    list->didUpdateMessages({});
    EXPECT_EQ(router->closes, std::vector<bool>{true});
    list->didPressBack();
    EXPECT_EQ(router->closes, (std::vector<bool>{true, false}));

    auto detail = std::make_shared<UserInfoMessagesPresenter>(
        texts, formatter,
        [] {
            return NotificationClock{noon, 0, {}};
        },
        userMessage(300));
    auto detailView = std::make_shared<RecordingMessagesView>();
    detail->setView(detailView);
    // The router is the list's, with two closes already in it. The detail must add none, even when
    // its row is selected or an empty update comes.
    detail->setRouter(router);
    detail->viewDidLoad();
    EXPECT_EQ(detailView->title, "Message 300");
    ASSERT_EQ(detailView->rows.size(), 1u);
    detail->didSelectRow(0);
    detail->didUpdateMessages({});
    EXPECT_TRUE(router->opened.empty());
    EXPECT_EQ(router->closes.size(), 2u);
}

class RecordingDetailOutput final : public SettingsDetailModuleOutput {
public:
    void settingsDetailDidSelect(const SettingsViewModel& row) override { selected.push_back(row.currentValue); }
    void settingsDetailDidFinish(const SettingsViewModel& row) override { finished.push_back(row.currentValue); }
    std::vector<std::string> selected;
    std::vector<std::string> finished;
};

TEST(SettingsDetailPresenterTest, EveryChoiceIsToldAndBackGivesTheLast)
{
    SettingsViewModel row;
    row.key = "autoLock";
    row.currentValue = "Sometimes";
    row.values = std::vector<std::string>{"Allowed", "Never", "Not while charging"};
    auto output = std::make_shared<RecordingDetailOutput>();
    SettingsDetailPresenter list(row, output);
    EXPECT_FALSE(list.checkedIndex()) << "a value none of the choices has no checkmark";
    // Indexes 2, 0 and 1 pick "Not while charging", "Allowed" and "Never". The output hears them
    // in that order, and finishing reports the last.
    for (std::size_t index : {2u, 0u, 1u})
        list.select(index);
    EXPECT_EQ(list.checkedIndex(), 1u);
    int pops = 0;
    list.finish([&] { ++pops; });
    EXPECT_EQ(output->selected, (std::vector<std::string>{"Not while charging", "Allowed", "Never"}));
    EXPECT_EQ(output->finished, std::vector<std::string>{"Never"});
    EXPECT_EQ(pops, 1);

    // The choices made in the first presenter did not change row, so this one starts from
    // "Sometimes" and reports it back. An empty callback is accepted.
    SettingsDetailPresenter untouched(row, output);
    untouched.finish({});
    EXPECT_EQ(output->finished.back(), "Sometimes");
}

} // namespace
