#pragma once

#include "Base/Signal.hpp"
#include "KeychainUser.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/SecretStore.hpp"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class ConfigProvider;

// The saved accounts and the current account, the only reader and writer of
// their two secret items. Every operation runs synchronously on the caller's
// thread (a D-Bus round trip each); changes of the list are serialised, so two
// never interleave.
class KeychainProvider {
public:
    virtual ~KeychainProvider() = default;

    // None when there is no item, it cannot be read, or the store failed (then
    // reported).
    virtual std::optional<KeychainUser> currentUser() = 0;
    virtual std::optional<SecretStoreError> setCurrentUser(const KeychainUser& user) = 0;
    virtual std::optional<SecretStoreError> deleteCurrentUser() = 0;

    // The saved accounts in the order they were written; empty when there are
    // none or the store failed (then reported).
    virtual std::vector<KeychainUser> users() = 0;
    virtual std::optional<SecretStoreError> setUsers(const std::vector<KeychainUser>& users) = 0;
    // Adds the account, or replaces the saved one with the same name and server.
    virtual std::optional<SecretStoreError> save(const KeychainUser& user) = 0;
    // Removes the account from the list; deletes the current account when it is
    // this one.
    virtual std::optional<SecretStoreError> remove(const KeychainUser& user) = 0;
    // Forgets the stored token of a saved account; returns the account as stored
    // afterwards (unchanged when it is not saved).
    virtual KeychainUser clearToken(const KeychainUser& user) = 0;

    // After every successful write of the list, on the writer's thread, with the
    // list given.
    Signal<std::vector<KeychainUser>> didUpdateKeychainUserList;
    // Every failure of the secret store, on the caller's thread.
    Signal<SecretStoreError> didFail;
};

// Runs the task on the queue that calls the Secret Service, in order with every other call
// there; at once on the caller's thread without one.
inline void onKeychainQueue(const std::shared_ptr<DispatchQueue>& queue, Task task)
{
    if (queue)
        queue->async(std::move(task));
    else
        task();
}

// The two items hold JSON: the current account as {"name", "server", "token"},
// the list as an array of such objects, so no character of a name or server can
// split an entry. On an on-premise build both keys carry "_" and the app id,
// read at each access.
class KeychainManager final : public KeychainProvider {
public:
    KeychainManager(SecretStore& store, const ConfigProvider& config, std::string bundleIdentifier);

    std::string currentUserKey() const;
    std::string accountsKey() const;

    std::optional<KeychainUser> currentUser() override;
    std::optional<SecretStoreError> setCurrentUser(const KeychainUser& user) override;
    std::optional<SecretStoreError> deleteCurrentUser() override;
    std::vector<KeychainUser> users() override;
    std::optional<SecretStoreError> setUsers(const std::vector<KeychainUser>& users) override;
    std::optional<SecretStoreError> save(const KeychainUser& user) override;
    std::optional<SecretStoreError> remove(const KeychainUser& user) override;
    KeychainUser clearToken(const KeychainUser& user) override;

    // The item formats, for the fuzz readers: none for text that holds no
    // account.
    static std::optional<KeychainUser> decodeUser(const std::string& text);
    static std::vector<KeychainUser> decodeUsers(const std::string& text);
    static std::string encodeUser(const KeychainUser& user);
    static std::string encodeUsers(const std::vector<KeychainUser>& users);

private:
    std::optional<std::vector<KeychainUser>> readUsers();
    std::optional<SecretStoreError> writeUsers(const std::vector<KeychainUser>& users);
    std::optional<SecretStoreError> reported(std::optional<SecretStoreError> error);

    SecretStore& store_;
    const ConfigProvider& config_;
    const std::string bundleIdentifier_;
    std::recursive_mutex listMutex_;
};

} // namespace fleet
