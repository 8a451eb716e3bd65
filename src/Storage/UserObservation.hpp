#pragma once

#include "Models/User.hpp"
#include "Storage/StoreChanges.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace fleet {

class DataStorage;

// How a long-lived object (the session, the monitoring service, a unit card) follows the
// stored record of the signed-in user: it owns an observer, which holds the token of the
// running observation. The observation lives as long as both the observer and its token; a
// new observation ends the one it replaces.
//
// Threads: tokens and events arrive on the store's result thread; observers that touch a
// screen hop to the main queue themselves. The other members may be called from any thread.
class UserObserver {
public:
    virtual ~UserObserver() = default;

    // Every event of the observation: the initial value, changes, an error, a deletion.
    virtual void userDidChange(const ItemChange<User>& change) = 0;

    // Whether a token is held.
    bool isObservingUser() const;
    // Ends the running observation.
    void stopObservingUser();
    // Ends the observation held, then keeps `token` (an empty one when none was started).
    void replaceUserToken(DataStorageUpdateToken token);

private:
    mutable std::mutex tokenMutex_;
    DataStorageUpdateToken userToken_;
};

// An observer that hands every event to `handler`.
std::shared_ptr<UserObserver> makeUserObserver(std::function<void(const ItemChange<User>&)> handler);

// Starts observing the stored user `userId` for changes of `keys` (an empty list: every
// change, reported with no keys). Returns at once; the observation is registered later on the
// result thread. An observer gone by then gets nothing and the token is let go; a user the
// store does not hold (or a store that cannot be opened) leaves the observer without a token,
// and no event comes.
void observeOnDataStorageThread(const DataStorage& storage, std::int64_t userId, std::vector<User::Observed> keys,
                                std::weak_ptr<UserObserver> observer);

} // namespace fleet
