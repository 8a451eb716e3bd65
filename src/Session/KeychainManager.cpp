/*
 * Stores the saved accounts and the current account as two JSON items in a SecretStore. A change
 * of the list takes the lock, reads and decodes the list, edits it in memory and writes it back
 * whole through writeUsers, which also announces it. Store errors pass through reported, which
 * logs and emits them before the caller gets them. Accounts are matched by name and server, so a
 * differing token still finds the same entry.
 */
#include "KeychainManager.hpp"

#include "Base/Json.hpp"
#include "Platform/ConfigManager.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace fleet {

namespace {

Json toJson(const KeychainUser& user)
{
    return Json{{"name", user.name}, {"server", user.server}, {"token", user.token}};
}

std::optional<KeychainUser> fromJson(const Json& value)
{
    auto name = json::read(value, "name", json::text);
    auto server = json::read(value, "server", json::text);
    // Name and server identify an account, so an entry lacking either is dropped; a missing token
    // merely reads as empty, the same state clearToken leaves.
    if (!name || !server)
        return std::nullopt;
    return KeychainUser{std::move(*name), std::move(*server), json::read(value, "token", json::text).value_or("")};
}

} // namespace

KeychainManager::KeychainManager(SecretStore& store, const ConfigProvider& config, std::string bundleIdentifier)
    : store_(store), config_(config), bundleIdentifier_(std::move(bundleIdentifier))
{
}

std::string KeychainManager::currentUserKey() const
{
    return config_.isLocal() ? "currentUser_" + bundleIdentifier_ : "currentUser";
}

std::string KeychainManager::accountsKey() const
{
    return config_.isLocal() ? "accounts_" + bundleIdentifier_ : "accounts";
}

std::optional<KeychainUser> KeychainManager::decodeUser(const std::string& text)
{
    const auto value = json::parse(text);
    if (!value || !value->is_object())
        return std::nullopt;
    return fromJson(*value);
}

std::vector<KeychainUser> KeychainManager::decodeUsers(const std::string& text)
{
    std::vector<KeychainUser> users;
    const auto value = json::parse(text);
    if (!value || !value->is_array())
        return users;
    // An unreadable element is skipped alone and the accounts around it are kept.
    for (const Json& element : *value)
        if (auto user = fromJson(element))
            users.push_back(std::move(*user));
    return users;
}

std::string KeychainManager::encodeUser(const KeychainUser& user)
{
    return toJson(user).dump();
}

std::string KeychainManager::encodeUsers(const std::vector<KeychainUser>& users)
{
    Json list = Json::array();
    for (const auto& user : users)
        list.push_back(toJson(user));
    return list.dump();
}

// Hands its argument back, so a store call can be wrapped in place; none means success and emits
// nothing.
std::optional<SecretStoreError> KeychainManager::reported(std::optional<SecretStoreError> error)
{
    if (error) {
        spdlog::warn("The secret store failed: {}", error->message);
        didFail.emit(*error);
    }
    return error;
}

std::optional<KeychainUser> KeychainManager::currentUser()
{
    auto stored = store_.read(currentUserKey());
    if (const auto* error = stored.errorIf()) {
        reported(*error);
        return std::nullopt;
    }
    // A successful read may still hold no value: that means there is no item, and it is not
    // reported as a failure.
    if (!stored.value())
        return std::nullopt;
    return decodeUser(*stored.value());
}

std::optional<SecretStoreError> KeychainManager::setCurrentUser(const KeychainUser& user)
{
    return reported(store_.write(currentUserKey(), encodeUser(user)));
}

std::optional<SecretStoreError> KeychainManager::deleteCurrentUser()
{
    return reported(store_.remove(currentUserKey()));
}

// None means the store failed, while an empty list means nothing is saved. Callers that write the
// list back rely on the difference, and they hold listMutex_ during the call.
std::optional<std::vector<KeychainUser>> KeychainManager::readUsers()
{
    auto stored = store_.read(accountsKey());
    if (const auto* error = stored.errorIf()) {
        reported(*error);
        return std::nullopt;
    }
    if (!stored.value())
        return std::vector<KeychainUser>{};
    return decodeUsers(*stored.value());
}

std::vector<KeychainUser> KeychainManager::users()
{
    std::lock_guard lock(listMutex_);
    // A failure becomes an empty list here, so this result must not serve as the base for a later
    // write; save and remove use readUsers instead.
    return readUsers().value_or(std::vector<KeychainUser>{});
}

std::optional<SecretStoreError> KeychainManager::writeUsers(const std::vector<KeychainUser>& users)
{
    // One entry per name and server: a later account gives its token to the
    // earlier entry.
    std::vector<KeychainUser> unique;
    // With tokens t1, t2, t3 for accounts A, B, A, the stored list is A with t3, then B with t2:
    // the first position and the last token win.
    for (const auto& user : users) {
        const auto found = std::find(unique.begin(), unique.end(), user);
        if (found != unique.end())
            found->token = user.token;
        else
            unique.push_back(user);
    }
    // The whole list is written first and replaces the item in one call, so a
    // failed write leaves the previous list readable.
    if (auto error = reported(store_.write(accountsKey(), encodeUsers(unique))))
        return error;
    // The callers still hold listMutex_ here. It is recursive, so a handler on this thread can
    // call users() without deadlock.
    didUpdateKeychainUserList.emit(users);
    return std::nullopt;
}

std::optional<SecretStoreError> KeychainManager::setUsers(const std::vector<KeychainUser>& users)
{
    std::lock_guard lock(listMutex_);
    return writeUsers(users);
}

std::optional<SecretStoreError> KeychainManager::save(const KeychainUser& user)
{
    std::lock_guard lock(listMutex_);
    auto users = readUsers();
    // Stopping here keeps the saved accounts: going on with an empty list would overwrite them
    // with this one. readUsers has already reported the error.
    if (!users)
        return SecretStoreError{SecretStoreError::Kind::failed, "the saved accounts could not be read"};
    // A known account is replaced in place and keeps its position; a new one goes to the end.
    const auto found = std::find(users->begin(), users->end(), user);
    if (found != users->end())
        *found = user;
    else
        users->push_back(user);
    return writeUsers(*users);
}

std::optional<SecretStoreError> KeychainManager::remove(const KeychainUser& user)
{
    std::lock_guard lock(listMutex_);
    auto users = readUsers();
    if (!users)
        return SecretStoreError{SecretStoreError::Kind::failed, "the saved accounts could not be read"};
    const auto found = std::find(users->begin(), users->end(), user);
    if (found != users->end()) {
        users->erase(found);
        // If the list cannot be written, the current account is left alone too, so the account is
        // not removed from just one of the items.
        if (auto error = writeUsers(*users))
            return error;
    }
    // Runs even when the list did not hold the account. An absent current account compares unequal
    // and is left as it is.
    if (currentUser() == user)
        return deleteCurrentUser();
    return std::nullopt;
}

KeychainUser KeychainManager::clearToken(const KeychainUser& user)
{
    std::lock_guard lock(listMutex_);
    auto users = readUsers();
    if (!users)
        return user;
    const auto found = std::find(users->begin(), users->end(), user);
    if (found == users->end())
        return user;
    // Copied before the entry is overwritten, because this is what the caller gets if the write
    // fails.
    const KeychainUser stored = *found;
    KeychainUser cleared{user.name, user.server, ""};
    *found = cleared;
    if (writeUsers(*users))
        return stored; // the list still holds the token
    // The comparison ignores the token, so the current account matches although it still carries
    // its old one. It is cleared only after the list was written.
    if (currentUser() == cleared)
        setCurrentUser(cleared);
    return cleared;
}

} // namespace fleet
