/*
 * Drives the service that registers this installation for push messages, from building the request
 * to updating the stored user. The fixture stores a user with two registrations and a push token
 * that matches the first. Most tests take an action from the service, send it to the scripted
 * server and wait for its completion, then look at what was sent and which entries the store still
 * holds. The token, the session user and the installation data are shared state that a test
 * changes before it asks for the next action.
 */
#include "SettingsTestSupport.hpp"

#include "Settings/MobileAppsService.hpp"

#include <future>

using namespace fleet;
using namespace fleet::test;

namespace {

// This installation's own registration (token "token-1") and one of the same app on another
// device, as the server keeps them in the user.
Json registrations()
{
    return {{"5",
             {{"id", 5},
              {"n", "Nexolt Fleet"},
              {"uid", "token-1"},
              {"e", ""},
              {"cp", {{"ui", StoredUserFixture::userId}, {"un", "anna"}}},
              {"as", {{"appid", "com.nexolt.fleet"}, {"device", "desk (PC)"}}}}},
            {"6",
             {{"id", 6},
              {"n", "Nexolt Fleet"},
              {"uid", "token-2"},
              {"e", ""},
              {"cp", {{"ui", StoredUserFixture::userId}, {"un", "anna"}}},
              {"as", {{"appid", "com.nexolt.fleet"}, {"device", "laptop (PC)"}}}}}};
}

class MobileAppsServiceTest : public StoredUserFixture {
protected:
    MobileAppsServiceTest()
    {
        installation.displayName = "Nexolt Fleet";
        installation.bundleIdentifier = "com.nexolt.fleet";
        installation.deviceName = "desk (PC)";
        installation.systemVersion = "12.4";
        installation.pushPlatform = "ios";
        installation.pushServiceType = "fcm";
        // The address is read when the callback runs, not when it is set up here. It goes into a
        // registration as the hash "uh" when isLocal is on.
        installation.sdkUrl = [this] { return serverAddress; };
        installation.userDefaults = defaults.get();
        storeUser({{"nm", "anna"}, {"mapps", registrations()}});
        // This token singles out entry 5 as the installation's own. Entry 6 differs from it in
        // token and device name, with the same name and appid.
        defaults->set(std::string(pushTokenDefaultsKey), "token-1");
    }

    MobileAppsService service()
    {
        // Each call builds a new service from the fixture's current state, so a change to
        // installation, defaults or sessionUser counts from the next call on.
        return MobileAppsService([this] { return sessionUser; }, factory, storage, installation);
    }
    // Sends the action, whose completion came from `hear`, and waits for what it hears.
    std::optional<PropItemError> send(const std::shared_ptr<NetworkRequestAction>& action)
    {
        // Without an action nothing would fulfil the future, so the wait is skipped. The nullopt
        // returned then looks like success, but this check has already failed the test.
        EXPECT_TRUE(action);
        if (!action)
            return std::nullopt;
        action->execute();
        EXPECT_EQ(heardFuture.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        return heardFuture.get();
    }
    PropItemCompletion hear()
    {
        // A std::promise cannot be copied, so the completion shares ownership of it and stays
        // copyable. It takes one value: a completion called twice would throw.
        auto promise = std::make_shared<std::promise<std::optional<PropItemError>>>();
        // Replaces the future of the previous send. Call hear() once for each send, as part of
        // building the action, so that the future is in place before the request goes out.
        heardFuture = promise->get_future();
        return [promise](const std::optional<PropItemError>& error) { promise->set_value(error); };
    }
    std::vector<std::int64_t> storedIds() const
    {
        std::vector<std::int64_t> ids;
        const auto user = storedUser();
        for (const auto& app : user->mapps)
            ids.push_back(app.id);
        // Sorted so that the tests can compare ids whatever the order of the stored list.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    AppInstallation installation;
    std::string serverAddress = "https://own.example";
    std::future<std::optional<PropItemError>> heardFuture;
};

} // namespace

TEST_F(MobileAppsServiceTest, RegistrationDescribesThisInstallationAndItsReplyJoinsTheStoredList)
{
    struct Case {
        const char* name;
        std::optional<std::string> storedSound;
        bool isLocal;
        Json cp;
    };
    // The default sound stands in for a missing setting only: a stored empty string is sent as "".
    // The last case adds "uh", the hash of serverAddress, because isLocal is on.
    const Case cases[] = {
        {"no stored sound",
         std::nullopt,
         false,
         {{"un", "anna"}, {"ui", 42}, {"sl", 1}, {"sn", "arpeggio.mp3"}, {"pl", "ios"}}},
        {"an empty stored sound", "", false, {{"un", "anna"}, {"ui", 42}, {"sl", 1}, {"sn", ""}, {"pl", "ios"}}},
        {"on premise",
         "chime.mp3",
         true,
         {{"un", "anna"}, {"ui", 42}, {"sl", 1}, {"sn", "chime.mp3"}, {"pl", "ios"}, {"uh", 798129734}}},
    };
    // The store is not reset between cases, so each reply needs an id of its own. With 10, 11 and
    // 12, none of them in the fixture's user, finding the id proves that this very reply was
    // stored.
    std::int64_t nextId = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the requests of the previous case, so that exactly one is expected below.
        server.clear();
        const std::string soundKey = notificationSoundDefaultsKey("anna");
        if (c.storedSound)
            defaults->set(soundKey, *c.storedSound);
        else
            defaults->remove(soundKey);
        installation.isLocal = c.isLocal;
        const std::int64_t id = nextId++;
        Json entry = {{"id", id},         {"n", "Nexolt Fleet"},
                      {"uid", "token-1"}, {"e", ""},
                      {"cp", c.cp},       {"as", {{"appid", "com.nexolt.fleet"}, {"device", "desk (PC)"}}}};
        // The reply is a pair of id and entry. A removal is answered with null in the entry's
        // place.
        server.script("user/update_mobile_app", {ScriptedReply::json(Json::array({id, entry}))});

        EXPECT_EQ(send(service().mobileAppAction(true, hear())), std::nullopt);
        const auto sent = server.requests("user/update_mobile_app");
        ASSERT_EQ(sent.size(), 1u);
        // The session and the service name travel in the query, with the slash escaped as %2F. The
        // record's fields are compared separately as params.
        EXPECT_EQ(sent[0].rawQuery, "sid=sid-1&svc=user%2Fupdate_mobile_app");
        // A new registration goes out with id 0 and gets its real id from the reply. The user's id
        // appears twice in different forms: as the text "42" in itemId and as the number 42 in cp.
        // "type" and "version" are sent, although the scripted entry comes back without them.
        EXPECT_EQ(
            sent[0].params,
            (Json{
                {"n", "Nexolt Fleet"},
                {"id", 0},
                {"uid", "token-1"},
                {"e", ""},
                {"cp", c.cp},
                {"as", {{"appid", "com.nexolt.fleet"}, {"device", "desk (PC)"}, {"type", "fcm"}, {"version", "12.4"}}},
                {"itemId", "42"},
                {"callMode", "create"}}));
        // The server's new entry is in the stored user before the caller hears of success.
        const auto ids = storedIds();
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end());
    }
    // The low 32 bits of the address's 64-bit FNV-1a, as the received messages name their server.
    EXPECT_EQ(serverUrlHash("https://own.example"), 798129734);
}

TEST_F(MobileAppsServiceTest, RemovalSendsOnlyTheEntrysIdsAndItsReplyLeavesTheStoredList)
{
    server.script("user/update_mobile_app", {ScriptedReply::json(Json::array({5, nullptr}))});
    EXPECT_EQ(send(service().mobileAppAction(false, hear())), std::nullopt);
    const auto sent = server.requests("user/update_mobile_app");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].params, (Json{{"id", 5}, {"itemId", "42"}, {"callMode", "delete"}}));
    // The null in the reply takes out entry 5 and leaves the other device's entry where it was.
    EXPECT_EQ(storedIds(), std::vector<std::int64_t>{6});

    // Another token: this installation has no registration with it, and nothing is sent.
    defaults->set(std::string(pushTokenDefaultsKey), "token-3");
    EXPECT_FALSE(service().mobileAppAction(false));
    // Without a session user there is no action even for registering, which otherwise needs no
    // existing entry.
    sessionUser.reset();
    EXPECT_FALSE(service().mobileAppAction(true));
}

TEST_F(MobileAppsServiceTest, RepliesOtherThanTheEntryReachTheCompletionAndLeaveTheStoreAlone)
{
    struct Case {
        const char* name;
        ScriptedReply reply;
        std::function<bool(const PropItemError&)> expected;
    };
    // A reply can fail at different depths: no usable answer from the server (503), a body that is
    // not JSON, JSON that is not the expected pair, or an error code, where 7 becomes
    // accessDenied. The last case accepts whichever network error arrives.
    const Case cases[] = {
        {"an object", ScriptedReply::json({{"id", 5}}),
         [](const PropItemError& e) { return e == PropItemError(ParsingError::unexpectedJson); }},
        {"a server code", ScriptedReply::json({{"error", 7}}),
         [](const PropItemError& e) { return e == PropItemError(TolvarJsonError::accessDenied); }},
        {"not JSON", ScriptedReply::text("<html>"),
         [](const PropItemError& e) { return e == PropItemError(ParsingError::unexpectedJson); }},
        {"a failed call", ScriptedReply::text("down", 503),
         [](const PropItemError& e) { return std::holds_alternative<NetworkRequestError>(e); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.script("user/update_mobile_app", {c.reply});
        const auto error = send(service().mobileAppAction(false, hear()));
        ASSERT_TRUE(error);
        EXPECT_TRUE(c.expected(*error));
        // Entry 5 has to survive for the next case too: without it mobileAppAction(false) would
        // return no action to send.
        EXPECT_EQ(storedIds(), (std::vector<std::int64_t>{5, 6}));
    }
}

TEST_F(MobileAppsServiceTest, AnotherDevicesEntryIsNeitherRemovedNorCounted)
{
    EXPECT_TRUE(service().isCurrentDeviceRegistered());
    // A batch is answered with one element for each call in it. One registration is removed here,
    // so the array holds a single pair of id and null.
    server.script("core/batch", {ScriptedReply::json(Json::array({Json::array({5, nullptr})}))});
    std::promise<std::optional<NetworkRequestError>> done;
    // The service is a temporary that is gone when this statement ends, while the answer may come
    // later. The promise is captured by reference and has to live until the wait below is over.
    service().removeRegistrations([&](const std::optional<NetworkRequestError>& error) { done.set_value(error); });
    EXPECT_EQ(done.get_future().get(), std::nullopt);
    const auto batches = server.requests("core/batch");
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].params, (Json{{"params",
                                        {{{"svc", "user/update_mobile_app"},
                                          {"params", {{"id", 5}, {"itemId", "42"}, {"callMode", "delete"}}}}}},
                                       {"flags", 0}}));

    // With only the other device's entry left: nothing counts, and nothing is sent.
    storeUser({{"nm", "anna"}, {"mapps", {{"6", registrations()["6"]}}}});
    EXPECT_FALSE(service().isCurrentDeviceRegistered());
    EXPECT_TRUE(service().removeRegistrationActions().empty());
    // Becomes true only if the callback runs before the call returns and carries no error, so it
    // shows both at once.
    bool toldAtOnce = false;
    service().removeRegistrations([&](const std::optional<NetworkRequestError>& error) { toldAtOnce = !error; });
    EXPECT_TRUE(toldAtOnce);
    // Still the one batch from the first half of the test, since the requests were not cleared in
    // between.
    EXPECT_EQ(server.requests("core/batch").size(), 1u);
}

TEST_F(MobileAppsServiceTest, ABuildWithoutANameOrIdentifierFindsTheEntriesItMade)
{
    installation.displayName.reset();
    installation.bundleIdentifier.reset();
    // A missing name and identifier are written as empty strings. Matching has to treat them the
    // same way, or such a build would not recognise its own registration.
    const auto own = sessionUser->makeMobileAppEntity(installation, "anna");
    EXPECT_EQ(own.name, "");
    EXPECT_EQ(own.as["appid"], "");
    EXPECT_TRUE(own.isCurrentDevice(installation));
    // An entry without the appid key counts the same as one whose appid is empty.
    auto withoutAppId = own;
    withoutAppId.as.erase("appid");
    EXPECT_TRUE(withoutAppId.isCurrentDevice(installation));
    // An empty name is no wildcard: an entry that has a name belongs to another build.
    auto named = own;
    named.name = "Nexolt Fleet";
    EXPECT_FALSE(named.isCurrentDevice(installation));
}
