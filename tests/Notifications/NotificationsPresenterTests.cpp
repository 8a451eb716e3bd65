// The notifications tab's presenter with a recording screen and an interactor whose answers the
// cases give by hand, on a main queue the cases pump; and the details' unit observation over a
// real main store file.
#include "Notifications/NotificationDetailsModule.hpp"
#include "Notifications/NotificationsPresenter.hpp"

#include "Network/ItemUpdate.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/ManualQueue.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/StoreTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace fleet {
namespace {

// uniqueId is built from name and time, "A-20" for row(20, "A"), so two calls with the same
// arguments make the same message. The cases rely on that: a row given again in the next list
// counts as unchanged, and one built afresh for didDelete is found in the list.
NotificationInfo row(std::int64_t time, const std::string& name)
{
    NotificationInfo info;
    info.notification.name = name;
    info.notification.time = time;
    info.notification.text = name + " at " + std::to_string(time);
    info.notification.uniqueId = name + "-" + std::to_string(time);
    info.name = name;
    info.time = time;
    info.text = info.notification.text;
    info.unitName = "Truck";
    return info;
}

// "A" a name, "*" after it unread, "ALL" the entry for every name.
std::vector<NotificationTypeInfo> strip(const std::vector<std::string>& entries)
{
    std::vector<NotificationTypeInfo> types;
    // Each entry is taken by copy because the star is cut off it. That happens before the
    // comparison with "ALL", so "ALL*" becomes the unread entry for every name. The empty check
    // guards back(), which is undefined on an empty string.
    for (auto entry : entries) {
        NotificationTypeInfo type;
        type.hasUnread = !entry.empty() && entry.back() == '*';
        if (type.hasUnread)
            entry.pop_back();
        type.isAll = entry == "ALL";
        type.name = entry;
        types.push_back(type);
    }
    return types;
}

// The time is what tells rows apart in the expected texts: rows at 30 and 20 read "30 20", and an
// empty list gives an empty string.
std::string times(const std::vector<NotificationInfo>& rows)
{
    std::string text;
    for (const auto& row : rows)
        text += (text.empty() ? "" : " ") + std::to_string(row.time);
    return text;
}

// Records requests and answers none by itself. A completion stays in requests after it has been
// called, so the size counts every request of the case and an older one can still be answered
// late.
class FakeInteractor final : public NotificationsInteractorInput {
public:
    struct Request {
        std::optional<std::string> name;
        std::function<void(std::vector<NotificationInfo>)> completion;
    };
    void loadNotifications() override { ++loads; }
    void notifications(std::optional<std::string> name,
                       std::function<void(std::vector<NotificationInfo>)> completion) override
    {
        requests.push_back({std::move(name), std::move(completion)});
    }
    void removeNotifications(std::vector<NotificationInfo> rows) override { removed.push_back(times(rows)); }
    void markAllRead(std::optional<std::string> name) override { marked.push_back(name.value_or("(all)")); }

    int loads = 0;
    std::vector<Request> requests;
    std::vector<std::string> removed;
    std::vector<std::string> marked;
};

// Stands for a table that never reports the end of its drawing: no method here calls the presenter
// back. After a change of the rows the presenter counts an update as running until the case calls
// finish().
class FakeView final : public NotificationsViewInput {
public:
    void showLoading() override { heard.push_back("loading"); }
    void hideLoading() override { heard.push_back("loaded"); }
    void showEmptyState() override { heard.push_back("empty"); }
    void showContentState() override { heard.push_back("content"); }
    void setShowsNotificationName(bool shows) override { showsNames = shows; }
    void updateTypes(const std::vector<NotificationTypeInfo>& shown) override
    {
        types = shown;
        ++typeUpdates;
    }
    void clearNotifications() override
    {
        heard.push_back("clear");
        rows.clear();
    }
    // Builds one line per change, such as "update 30 10 -1": the new list, then the deleted
    // positions with a minus, counted in the old list, then the inserted ones with a plus, counted
    // in the new list. A first list comes with no positions.
    void updateNotifications(NotificationRows shown, std::vector<int> deleted, std::vector<int> inserted) override
    {
        std::string line = "update " + times(*shown);
        for (int i : deleted)
            line += " -" + std::to_string(i);
        for (int i : inserted)
            line += " +" + std::to_string(i);
        updates.push_back(line);
        rows = *shown;
    }
    void setEditing(bool editing) override { heard.push_back(editing ? "edit" : "done"); }
    void refreshRowTexts() override { heard.push_back("texts"); }
    bool isOnScreen() const override { return onScreen; }

    std::vector<std::string> heard;
    std::vector<std::string> updates;
    std::vector<NotificationInfo> rows;
    std::vector<NotificationTypeInfo> types;
    int typeUpdates = 0;
    bool showsNames = false;
    bool onScreen = true;
};

class FakeRouter final : public NotificationsRouterInput {
public:
    void openNotificationDetails(const XJNotification& notification) override { opened.push_back(notification.time); }
    bool canOpenNotificationSettings() const override { return false; }
    void openNotificationSettings() override { ++settings; }
    void setUnreadIndicator(bool visible) override { dots.push_back(visible); }
    std::vector<std::int64_t> opened;
    std::vector<bool> dots;
    int settings = 0;
};

class RecordingAnalytics final : public AnalyticsProvider {
public:
    // Path events are stored by raw value beside the plainly named ones, so one list holds both
    // kinds in the order they came.
    void log(AnalyticsPathEvent event) override { events.push_back(rawValue(event)); }
    void logEvent(const std::string& name, const AnalyticsParameters&) override { events.push_back(name); }
    void setUserProperty(const std::string&, const std::string&) override {}
    void startSession(const std::string&) override {}
    void logMessage(const std::string&) override {}
    std::vector<std::string> events;
};

class NotificationsPresenterTest : public ::testing::Test {
protected:
    NotificationsPresenterTest()
    {
        // Members with initializers are ready before this body runs, so the doubles exist here.
        // With main a manual queue, work the presenter posts there waits until a case pumps it.
        NotificationsPresenterDependencies dependencies{interactor, router, main, analytics};
        presenter = NotificationsPresenter::make(view, std::move(dependencies));
    }
    // The interactor's strip, from its work queue, then the rows it is asked for.
    void firstList(const std::vector<std::string>& entries, std::vector<NotificationInfo> rows)
    {
        presenter->didLoadNotificationTypes(strip(entries));
        // Handling the strip leads to the request for rows, so the queue must run before answer()
        // looks for one.
        main->pump();
        answer(std::move(rows));
    }
    void nextList(const std::vector<std::string>& entries, std::vector<NotificationInfo> rows)
    {
        presenter->didUpdateNotificationTypes(strip(entries));
        main->pump();
        answer(std::move(rows));
    }
    // Answers the latest request for rows.
    void answer(std::vector<NotificationInfo> rows)
    {
        // back() on an empty vector is undefined, so the helper stops here. The failure is
        // recorded, but an ASSERT returns from this function only and the calling test runs on.
        ASSERT_FALSE(interactor->requests.empty());
        interactor->requests.back().completion(std::move(rows));
        main->pump();
    }
    // The table has drawn the change.
    void finish()
    {
        // Lets the presenter start a change it held back while the last one was being drawn. A
        // case that skips this after firstList() keeps the first update running.
        presenter->didFinishUpdating();
        main->pump();
    }
    std::string chosen() const
    {
        for (const auto& type : presenter->types())
            if (type.isSelected)
                return type.name;
        return "(none)";
    }

    std::shared_ptr<ManualQueue> main = std::make_shared<ManualQueue>();
    std::shared_ptr<FakeInteractor> interactor = std::make_shared<FakeInteractor>();
    std::shared_ptr<FakeRouter> router = std::make_shared<FakeRouter>();
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    std::shared_ptr<FakeView> view = std::make_shared<FakeView>();
    std::shared_ptr<NotificationsPresenter> presenter;
};

TEST_F(NotificationsPresenterTest, TheFirstLoadShowsEveryRowAndTheDotWaitsForIt)
{
    EXPECT_FALSE(presenter->isLoadingData());
    presenter->viewIsReady();
    EXPECT_EQ(interactor->loads, 1);
    EXPECT_EQ(view->heard, (std::vector<std::string>{"loading"}));
    // Loading and not yet loaded: the main tabs hold the dot back.
    EXPECT_TRUE(presenter->isLoadingData());
    EXPECT_FALSE(presenter->isLoadedData());
    // Appearing before the first strip changes nothing but the analytics.
    presenter->viewWillAppear();
    EXPECT_TRUE(interactor->requests.empty());
    EXPECT_EQ(analytics->events, (std::vector<std::string>{"path_notifications"}));

    firstList({"ALL*", "A", "B*"}, {row(30, "B"), row(20, "A"), row(10, "B")});
    EXPECT_TRUE(presenter->isLoadedData());
    EXPECT_EQ(interactor->requests.front().name, std::nullopt);
    EXPECT_EQ(view->updates, (std::vector<std::string>{"update 30 20 10"})) << "a first list reloads the table";
    EXPECT_TRUE(view->showsNames);
    // No entry is chosen although every row shows: the appearance that would choose the first
    // entry came before there was a strip.
    EXPECT_EQ(chosen(), "(none)");
    EXPECT_EQ(view->heard.back(), "loaded");
    EXPECT_TRUE(interactor->marked.empty()) << "the interactor marked the first list read itself";

    // An empty strip later is the empty state.
    presenter->didUpdateNotificationTypes({});
    main->pump();
    EXPECT_EQ(view->heard.back(), "loaded");
    // The state is set first and the cover lifted after it, so "empty" is the second entry from
    // the end.
    EXPECT_EQ(view->heard[view->heard.size() - 2], "empty");
}

TEST_F(NotificationsPresenterTest, ChoosingTheChosenTypeReloadsItAndMarksItReadAgain)
{
    presenter->viewIsReady();
    firstList({"ALL*", "A*", "B"}, {row(30, "B"), row(20, "A")});
    // The second pass picks what is already chosen and must do the same as the first: clear,
    // request and mark. With the request for the first list that makes three.
    for (int pick = 0; pick < 2; ++pick) {
        presenter->didSelectType(1);
        EXPECT_EQ(chosen(), "A");
        EXPECT_EQ(interactor->requests.back().name, "A");
        EXPECT_FALSE(view->showsNames) << "only the first entry shows the names";
        answer({row(20, "A")});
    }
    EXPECT_EQ(interactor->marked, (std::vector<std::string>{"A", "A"}));
    EXPECT_EQ(std::count(view->heard.begin(), view->heard.end(), "clear"), 2);
    EXPECT_EQ(interactor->requests.size(), 3u);
    // The strip gave this entry as "A*"; choosing it takes the dot away without waiting for a new
    // strip.
    EXPECT_FALSE(view->types[1].hasUnread);
    EXPECT_EQ(std::count(analytics->events.begin(), analytics->events.end(), "path_notifications_filter"), 2);
}

TEST_F(NotificationsPresenterTest, WithOneNameItsEntryShowsTheNamesAndMarksThatName)
{
    presenter->viewIsReady();
    // This strip has no entry for every name, so index 0 is "A" itself. Hence the request and the
    // mark carry "A", where the ALL entry would ask without a name.
    firstList({"A*"}, {row(20, "A"), row(10, "A")});
    presenter->viewWillAppear();
    EXPECT_EQ(chosen(), "A");
    EXPECT_TRUE(view->showsNames) << "index 0 shows the names, though every row has the same one";
    EXPECT_EQ(interactor->marked, (std::vector<std::string>{"A"}));
    EXPECT_EQ(interactor->requests.back().name, "A");
}

TEST_F(NotificationsPresenterTest, TwoStripsDuringAnUpdateGiveOneUpdateWithTheLatestRows)
{
    presenter->viewIsReady();
    // No finish() follows: the update of this first list stays running, which is what holds the
    // next two lists back.
    firstList({"ALL", "A", "B"}, {row(20, "A"), row(10, "B")});
    ASSERT_EQ(view->updates.size(), 1u);
    // The table is still drawing the first rows when two more lists come.
    nextList({"ALL*", "A*", "B"}, {row(30, "A"), row(20, "A"), row(10, "B")});
    nextList({"ALL*", "A", "B*"}, {row(40, "B"), row(30, "A"), row(20, "A"), row(10, "B")});
    EXPECT_EQ(view->updates.size(), 1u) << "nothing while an update runs";
    finish();
    ASSERT_EQ(view->updates.size(), 2u);
    // The change is worked out from the rows on screen, 20 10, straight to the latest list, so 40
    // and 30 are both inserts. The list in between, with only 30 new, is never drawn.
    EXPECT_EQ(view->updates[1], "update 40 30 20 10 +0 +1");
    finish();
    EXPECT_EQ(view->updates.size(), 2u);
    EXPECT_FALSE(presenter->isUpdatingUI());
}

TEST_F(NotificationsPresenterTest, AnAnswerForAnEarlierChoiceDoesNotReplaceTheRowsOfTheLatest)
{
    presenter->viewIsReady();
    firstList({"ALL", "A", "B"}, {row(20, "A"), row(10, "B")});
    finish();
    presenter->didSelectType(1);
    // The completion of the request for A is copied out before the next choice, because answer()
    // only reaches the latest request. Calling it after B's rows plays the slow reply.
    auto late = interactor->requests.back().completion;
    presenter->didSelectType(2);
    answer({row(10, "B")});
    late({row(20, "A")});
    main->pump();
    EXPECT_EQ(times(view->rows), "10");
    EXPECT_EQ(chosen(), "B");
}

TEST_F(NotificationsPresenterTest, AnOpenedMessagesTypeIsChosenAfterTheNextListElseTheFirstEntry)
{
    // Opened from the desktop before the tab had its strip.
    presenter->setSelectedType("B");
    presenter->viewIsReady();
    // The interactor double does not filter by name, so the rows handed over here hold A as well.
    // What counts is that the remembered name is found in the strip and is then chosen, requested
    // and marked.
    firstList({"ALL", "A", "B"}, {row(20, "A"), row(10, "B")});
    EXPECT_EQ(chosen(), "B");
    EXPECT_EQ(interactor->requests.back().name, "B");
    EXPECT_EQ(interactor->marked, (std::vector<std::string>{"B"}));

    // A name the strip does not hold: the next list chooses the first entry.
    presenter->setSelectedType("Z");
    EXPECT_EQ(chosen(), "B") << "nothing to choose yet";
    // "Z" is not in this strip, so the choice falls to index 0, and since that is the ALL entry
    // the request carries no name, where the earlier one carried "B".
    nextList({"ALL", "A", "B"}, {row(20, "A"), row(10, "B")});
    EXPECT_EQ(chosen(), "ALL");
    EXPECT_EQ(interactor->requests.back().name, std::nullopt) << "the first entry's rows";
}

TEST_F(NotificationsPresenterTest, MessagesComingWhileTheListIsSeenAreMarkedRead)
{
    presenter->viewIsReady();
    firstList({"ALL", "A", "B"}, {row(20, "A")});
    presenter->didSelectType(2);
    answer({row(10, "B")});
    // Choosing B has already marked it once; clearing the record leaves only the marks that the
    // next list causes.
    interactor->marked.clear();
    nextList({"ALL*", "A", "B*"}, {row(15, "B"), row(10, "B")});
    EXPECT_EQ(interactor->marked, (std::vector<std::string>{"B"}));
    EXPECT_FALSE(view->types[2].hasUnread) << "the chosen entry shows no unread dot";
    // Covered by the details: neither read marks nor rows until the list shows again.
    presenter->didSelect(row(15, "B"));
    view->onScreen = false;
    const auto requests = interactor->requests.size();
    // The strip is sent by hand because nextList() ends in answer(), which would complete an
    // earlier request here: a hidden list asks for nothing.
    presenter->didUpdateNotificationTypes(strip({"ALL*", "A", "B*"}));
    main->pump();
    EXPECT_EQ(interactor->requests.size(), requests) << "a hidden list does no work";
    EXPECT_EQ(interactor->marked, (std::vector<std::string>{"B"}));
    view->onScreen = true;
    // The strip that came while the list was covered is caught up with now, by one request for the
    // type still chosen. When no strip came in between, a return from the details asks for
    // nothing.
    presenter->viewWillAppear();
    ASSERT_EQ(interactor->requests.size(), requests + 1);
    EXPECT_EQ(interactor->requests.back().name, "B");
    // Earlier updates were not finished, and finishing one can start another that was held back.
    // The loop runs until none is left, so the answer below is not held up by them.
    while (presenter->isUpdatingUI())
        finish();
    answer({row(16, "B"), row(15, "B"), row(10, "B")});
    EXPECT_EQ(times(view->rows), "16 15 10");
    EXPECT_EQ(chosen(), "B");
}

TEST_F(NotificationsPresenterTest, EditModeHoldsNewerMessagesBackAndInsertsThemOnTopAfterCancel)
{
    presenter->viewIsReady();
    firstList({"ALL", "A", "B"}, {row(20, "A"), row(10, "B")});
    // Without this the first update would still be running, and the case could not tell the hold
    // of edit mode from the hold of an update.
    finish();
    presenter->didTapEdit();
    EXPECT_EQ(view->heard.back(), "edit");
    nextList({"ALL*", "A*", "B"}, {row(30, "A"), row(20, "A"), row(10, "B")});
    EXPECT_EQ(view->updates.size(), 1u) << "a newer message neither shows nor shifts the rows being chosen";
    // Ends edit mode and applies the held list without another pump: 30 goes in at position 0,
    // above the untouched 20 and 10.
    presenter->didTapCancelEditing();
    EXPECT_EQ(view->heard.back(), "done");
    ASSERT_EQ(view->updates.size(), 2u);
    EXPECT_EQ(view->updates[1], "update 30 20 10 +0");
}

TEST_F(NotificationsPresenterTest, DeleteRemovesAtOnceAndTheToolbarsDeleteWhenTheStoreConfirms)
{
    presenter->viewIsReady();
    firstList({"ALL", "A", "B"}, {row(30, "A"), row(20, "A"), row(10, "B")});
    finish();
    // Takes the row out of the shown list and asks for its removal in the same step: 20 is at
    // position 1 of 30 20 10, hence -1.
    presenter->didDelete(row(20, "A"));
    ASSERT_EQ(view->updates.size(), 2u);
    EXPECT_EQ(view->updates[1], "update 30 10 -1");
    EXPECT_EQ(interactor->removed, (std::vector<std::string>{"20"}));
    finish();

    presenter->didTapEdit();
    // Leaves edit mode and asks for the removal, but sends the view no update. 30 goes only with
    // the next list, from position 0 of the remaining 30 10.
    presenter->didDeleteSelected({row(30, "A")});
    EXPECT_EQ(view->heard.back(), "done");
    EXPECT_EQ(interactor->removed.back(), "30");
    EXPECT_EQ(view->updates.size(), 2u) << "the rows stay until the store's list comes";
    nextList({"ALL", "A", "B"}, {row(10, "B")});
    EXPECT_EQ(view->updates.back(), "update 10 -0");
}

TEST_F(NotificationsPresenterTest, ARowOpensItsDetailsOnceAndTheListKeepsItsTypeOnReturn)
{
    presenter->viewIsReady();
    firstList({"ALL", "A", "B"}, {row(20, "A"), row(10, "B")});
    presenter->didSelectType(2);
    answer({row(10, "B")});
    presenter->didSelect(row(10, "B"));
    EXPECT_EQ(router->opened, (std::vector<std::int64_t>{10}));
    EXPECT_EQ(std::count(analytics->events.begin(), analytics->events.end(), "path_notifications_view"), 1);
    const auto requests = interactor->requests.size();
    // Opening the details exempts one appearance from the reset: this one keeps B and asks for
    // nothing, the next one goes back to ALL.
    presenter->viewWillAppear(); // back from the details
    EXPECT_EQ(interactor->requests.size(), requests);
    EXPECT_EQ(chosen(), "B");
    presenter->viewWillAppear(); // a fresh appearance of the tab starts from the first entry
    EXPECT_EQ(chosen(), "ALL");
    // The rules screen is not there: its button does nothing.
    presenter->didTapNotificationSettings();
    EXPECT_EQ(router->settings, 0);
}

TEST_F(NotificationsPresenterTest, ADayChangeDrawsTheRowTextsAgain)
{
    presenter->viewIsReady();
    firstList({"ALL", "A", "B"}, {row(20, "A")});
    presenter->dayDidChange();
    main->pump();
    EXPECT_EQ(view->heard.back(), "texts");
}

TEST(NotificationRowChanges, AreFoundByTheMessagesIds)
{
    struct Case {
        std::vector<std::int64_t> from, to;
        std::vector<int> deleted, inserted;
    };
    // Deleted positions count in the old list, inserted ones in the new. From 4 3 2 1 to 5 3 1,
    // messages 4 and 2 leave positions 0 and 2, and 5 comes in at 0. An empty old list is treated
    // apart: its three new rows give no inserts, while an empty new list still names each deleted
    // row.
    const Case cases[] = {
        {{}, {3, 2, 1}, {}, {}},      // nothing before: the table reloads
        {{2, 1}, {3, 2, 1}, {}, {0}}, // one on top
        {{3, 2, 1}, {3, 1}, {1}, {}}, // one gone
        {{4, 3, 2, 1}, {5, 3, 1}, {0, 2}, {0}},
        {{2, 1}, {2, 1}, {}, {}}, // read marks only
        {{2, 1}, {}, {0, 1}, {}},
    };
    for (const auto& c : cases) {
        std::vector<NotificationInfo> from, to;
        for (auto time : c.from)
            from.push_back(row(time, "A"));
        for (auto time : c.to)
            to.push_back(row(time, "A"));
        const auto [deleted, inserted] = NotificationsPresenter::rowChanges(from, to);
        EXPECT_EQ(deleted, c.deleted) << times(from) << " → " << times(to);
        EXPECT_EQ(inserted, c.inserted) << times(from) << " → " << times(to);
    }
}

// ---- the details' unit, live from a real main store ----------------------------------------

class RecordingDetailsView final : public NotificationDetailsViewInput {
public:
    void setName(const std::string& name) override { heard.add("title " + name); }
    void setUnitName(const std::string& name) override { heard.add("unit " + name); }
    void setIcon(const std::optional<ItemImage>& image) override
    {
        // An image without a uri counts the same as no image: both are recorded as "icon none".
        heard.add("icon " + (image && image->uri ? *image->uri : std::string("none")));
    }
    void setTime(const std::string& time) override { heard.add("time " + time); }
    void setMessage(const std::string& message) override { heard.add("text " + message); }
    void copyToClipboard(const std::string& text) override { heard.add("copy [" + text + "]"); }
    test::Received<std::string> heard;
};

class NoMapRouter final : public NotificationDetailsRouterInput {
public:
    std::shared_ptr<MapsModuleInput> embedMap(std::weak_ptr<MapsModuleOutput>) override
    {
        // The call is counted and null returned, so the details get no map to drive and must still
        // fill in their texts.
        ++maps;
        return nullptr;
    }
    void close() override { ++closes; }
    int maps = 0;
    int closes = 0;
};

TEST(NotificationDetails, ARenameOfTheUnitShowsWhileTheDetailsAreOpen)
{
    // Declared first, so it is destroyed last, after the storage and the presenter that work on
    // the files in it.
    test::TemporaryFolder folder;
    auto storage = DataStorage::create(folder.path());
    // Set before the first update, whose "cls" value 2 it maps to a unit.
    storage->setClassCodeMap([] { return std::map<std::int64_t, ItemTypes>{{2, ItemTypes::unit}}; });
    test::Received<bool> written;
    storage->applyItemUpdates({{10, Json{{"cls", 2}, {"nm", "Truck 10"}, {"uri", "/avl_item_image/10/64/a.png"}}}},
                              [&](bool ok) { written.add(ok); });
    // The callback reports the end of the write. Waiting for it puts the unit in the store before
    // the details open, so the later rename is a change to a stored item.
    ASSERT_TRUE(written.waitFor(1).front());

    XJNotification message;
    message.name = "Speeding";
    message.unitId = 10;
    message.text = "";
    auto main = std::make_shared<ManualQueue>();
    auto view = std::make_shared<RecordingDetailsView>();
    auto router = std::make_shared<NoMapRouter>();
    // The time text is a fixed string handed in from outside, which keeps the check free of the
    // clock and the time zone.
    auto presenter = std::make_shared<NotificationDetailsPresenter>(
        message, view, std::make_shared<NotificationDetailsInteractor>(storage), router,
        NotificationDetailsDependencies{main, [](const XJNotification&) { return std::string("Today, 14:05"); }});
    presenter->viewIsReady();
    EXPECT_EQ(router->maps, 1);
    // Pumps main until the line has been heard, for at most 20 seconds. It searches everything
    // heard so far, so it proves that a line came, not when; the rename check works because its
    // text is new.
    auto until = [&](const std::string& line) {
        return main->pumpUntil(
            [&] {
                const auto heard = view->heard.values();
                return std::find(heard.begin(), heard.end(), line) != heard.end();
            },
            std::chrono::seconds(20));
    };
    EXPECT_TRUE(until("title Speeding"));
    EXPECT_TRUE(until("time Today, 14:05"));
    EXPECT_TRUE(until("unit Truck 10"));
    EXPECT_TRUE(until("icon /avl_item_image/10/64/a.png"));

    // Only the name is sent, and no call to the presenter follows, so the new unit line can come
    // only from watching the store.
    storage->applyItemUpdates({{10, Json{{"nm", "Truck 10 (spare)"}}}}, [&](bool ok) { written.add(ok); });
    EXPECT_TRUE(until("unit Truck 10 (spare)"));

    // Copying an empty text still copies, and the screen shows its banner.
    presenter->copyMessage();
    // The brackets make an empty text visible in the record.
    EXPECT_TRUE(until("copy []"));
    presenter->didTapBack();
    EXPECT_EQ(router->closes, 1);
}

} // namespace
} // namespace fleet
