#pragma once

#include "../Network/FixedRequestContext.hpp"
#include "../Network/NetworkTestSupport.hpp"
#include "../Session/SessionTestSupport.hpp"

#include "Network/ActionFactory.hpp"
#include "Network/ItemUpdate.hpp"
#include "Platform/UserDefaults.hpp"
#include "Storage/DataStorage.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>

namespace fleet::test {

// The signed-in user in a real store file, and the calls about it going over real HTTP to the
// loopback server, with the session id "sid-1".
class StoredUserFixture : public NetworkFixture {
public:
    static constexpr std::int64_t userId = 42;

protected:
    StoredUserFixture()
        : storage(DataStorage::create(storeFolder.path)),
          defaults(std::make_shared<UserDefaults>(storeFolder.path / "defaults.json")),
          factory(FixedRequestContext::make(server.baseUrl(), "sid-1"), performer)
    {
        storage->setClassCodeMap([] { return std::map<std::int64_t, ItemTypes>{{1, ItemTypes::user}}; });
    }
    ~StoredUserFixture() override
    {
        DataStorage::resultThread()->sync([] {});
    }

    // Stores the user's item data (a "cls" of the user kind is added) and takes it as the
    // session's user.
    void storeUser(Json data)
    {
        data["cls"] = 1;
        std::promise<bool> done;
        storage->applyItemUpdates({ItemUpdate{userId, data}}, [&](bool committed) { done.set_value(committed); });
        ASSERT_TRUE(done.get_future().get());
        sessionUser = storedUser();
        ASSERT_TRUE(sessionUser);
    }
    // The stored user as a read after every write queued so far finds it.
    std::optional<User> storedUser() const
    {
        std::promise<std::optional<User>> read;
        storage->getUser(userId, [&](std::optional<User> user) { read.set_value(std::move(user)); });
        auto future = read.get_future();
        if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
            return std::nullopt;
        return future.get();
    }

    SessionFolder storeFolder;
    std::shared_ptr<DataStorage> storage;
    std::shared_ptr<UserDefaults> defaults;
    ActionFactory factory;
    std::optional<User> sessionUser;
};

} // namespace fleet::test
