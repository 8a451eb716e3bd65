/*
 * Ties an observation of a stored user to the life of one observer object.
 * observeOnDataStorageThread gives the storage two callbacks that hold the observer weakly: one
 * forwards changes to userDidChange, the other hands over the token, which replaceUserToken puts
 * in place of the old one under a mutex. Stopping is the same replacement with an empty token.
 */
#include "UserObservation.hpp"

#include "Storage/DataStorage.hpp"

namespace fleet {

bool UserObserver::isObservingUser() const
{
    std::lock_guard lock(tokenMutex_);
    return static_cast<bool>(userToken_);
}

void UserObserver::stopObservingUser()
{
    replaceUserToken({});
}

void UserObserver::replaceUserToken(DataStorageUpdateToken token)
{
    DataStorageUpdateToken old;
    {
        std::lock_guard lock(tokenMutex_);
        old = std::move(userToken_);
    }
    // Ended outside the lock: ending waits for an event being handled, and the handler may
    // ask for this observer's state.
    old.reset();
    std::lock_guard lock(tokenMutex_);
    userToken_ = std::move(token);
}

namespace {

class FunctionUserObserver final : public UserObserver {
public:
    explicit FunctionUserObserver(std::function<void(const ItemChange<User>&)> handler) : handler_(std::move(handler))
    {
    }
    void userDidChange(const ItemChange<User>& change) override
    {
        // Calling an empty std::function throws std::bad_function_call, so an observer made
        // without a handler drops its events here.
        if (handler_)
            handler_(change);
    }

private:
    const std::function<void(const ItemChange<User>&)> handler_;
};

} // namespace

std::shared_ptr<UserObserver> makeUserObserver(std::function<void(const ItemChange<User>&)> handler)
{
    return std::make_shared<FunctionUserObserver>(std::move(handler));
}

void observeOnDataStorageThread(const DataStorage& storage, std::int64_t userId, std::vector<User::Observed> keys,
                                std::weak_ptr<UserObserver> observer)
{
    storage.observeUserObject(
        userId, std::move(keys),
        [observer](const ItemChange<User>& change) {
            // The locked pointer keeps the observer alive until the call returns, while the weak
            // capture lets its owners release it even though the storage still holds this
            // callback.
            if (auto alive = observer.lock())
                alive->userDidChange(change);
        },
        [observer](DataStorageUpdateToken token) {
            if (auto alive = observer.lock())
                alive->replaceUserToken(std::move(token));
            // Otherwise the token goes here, and with it the observation.
        });
}

} // namespace fleet
