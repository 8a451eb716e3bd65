#pragma once

#include "Base/ObservationToken.hpp"
#include "KeychainUser.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

class Localization;

class ConfigProvider;
class DispatchQueue;
class KeychainProvider;

// The saved accounts list: a table that its owner (the login screen or the account screen)
// embeds. All of its interfaces are called on the main queue.

// Which screen embeds the list: the account screen lists the account signed in first, marked
// as such, and the others to switch to after it.
enum class KeychainUsersListOwner {
    loginScreen,
    accountScreen
};

// The owner's side, held weakly by the list.
class KeychainUsersListModuleOutput {
public:
    virtual ~KeychainUsersListModuleOutput() = default;
    // A row was chosen; the account with its stored token.
    virtual void didSelect(const KeychainUser& user) = 0;
    // The list was (re)loaded; the accounts now shown, in display order.
    virtual void didUpdate(const std::vector<KeychainUser>& users) = 0;
    // The user confirmed the removal; the account is already gone from the keychain.
    virtual void didRemove(const KeychainUser& user, bool isCurrent) = 0;
};

// What the owner asks of the list. Both may be called from any thread; they act on the main
// queue.
class KeychainUsersListModuleInput {
public:
    virtual ~KeychainUsersListModuleInput() = default;
    // A spinner on the account's row (moved from another row), the whole list locked; nothing
    // when the account is not listed.
    virtual void showLoading(const KeychainUser& user) = 0;
    virtual void hideLoading() = 0;
};

class KeychainUsersListViewInput {
public:
    virtual ~KeychainUsersListViewInput() = default;
    virtual void setupInitialState() = 0;
    // The row's spinner, the row scrolled to the middle, the list taking no input.
    virtual void showLoading(int row) = 0;
    virtual void hideLoading() = 0;
    virtual void reloadData() = 0;
    // Asks whether to remove the account of the row ("CANCEL" / "OK"); "OK" answers with
    // didConfirmRemoval.
    virtual void showRemovalConfirmation(int row, const std::string& title, const std::string& message) = 0;
};

class KeychainUsersListViewOutput {
public:
    virtual ~KeychainUsersListViewOutput() = default;
    virtual void viewIsReady() = 0;
    virtual int numberOfRows() const = 0;
    virtual std::string title(int row) const = 0;
    virtual std::optional<std::string> subtitle(int row) const = 0;
    virtual bool isLoading(int row) const = 0;
    virtual void didSelectRow(int row) = 0;
    // The desktop form of the row's swipe action: a right click, the context-menu key or
    // Delete on the row.
    virtual void didRequestRemoval(int row) = 0;
    virtual void didConfirmRemoval(int row) = 0;
};

// Sorting of the list: lower-cased names, digit runs compared as numbers ("name2" before
// "name10"), no locale; equal names by their lower-cased servers the same way.
int compareNumericAware(std::string_view a, std::string_view b);
std::vector<KeychainUser> sortedForDisplay(std::vector<KeychainUser> users);

// Follows the keychain: every write of the saved accounts, whoever made it, reloads the list.
class KeychainUsersListPresenter final : public KeychainUsersListViewOutput,
                                         public KeychainUsersListModuleInput,
                                         public std::enable_shared_from_this<KeychainUsersListPresenter> {
public:
    // The saved accounts are read and removed on `keychainQueue` (inline without one), never
    // on the main queue.
    static std::shared_ptr<KeychainUsersListPresenter> make(KeychainProvider& keychain, const ConfigProvider& config,
                                                            const Localization& texts, KeychainUsersListOwner owner,
                                                            std::shared_ptr<DispatchQueue> mainQueue,
                                                            std::shared_ptr<DispatchQueue> keychainQueue = nullptr);

    std::weak_ptr<KeychainUsersListViewInput> view;
    std::weak_ptr<KeychainUsersListModuleOutput> moduleOutput;

    void viewIsReady() override;
    int numberOfRows() const override;
    std::string title(int row) const override;
    std::optional<std::string> subtitle(int row) const override;
    bool isLoading(int row) const override;
    void didSelectRow(int row) override;
    void didRequestRemoval(int row) override;
    void didConfirmRemoval(int row) override;

    void showLoading(const KeychainUser& user) override;
    void hideLoading() override;

    // The accounts shown, in display order (main queue).
    const std::vector<KeychainUser>& usersList() const { return usersList_; }
    // Whether the row shows the account signed in (account screen only): picking it does nothing.
    bool isCurrent(int row) const;
    // Filters (reading the current account) and sorts on the caller's thread, then shows the
    // result on the main queue.
    void update(std::vector<KeychainUser> users);

private:
    KeychainUsersListPresenter(KeychainProvider& keychain, const ConfigProvider& config, const Localization& texts,
                               KeychainUsersListOwner owner, std::shared_ptr<DispatchQueue> mainQueue,
                               std::shared_ptr<DispatchQueue> keychainQueue);
    void reload(std::vector<KeychainUser> users, std::optional<KeychainUser> current);
    std::optional<int> rowOf(const KeychainUser& user) const;

    KeychainProvider& keychain_;
    const ConfigProvider& config_;
    const Localization& texts_;
    const KeychainUsersListOwner owner_;
    std::shared_ptr<DispatchQueue> mainQueue_;
    std::shared_ptr<DispatchQueue> keychainQueue_;
    ObservationToken keychainToken_;
    std::vector<KeychainUser> usersList_;
    std::optional<KeychainUser> currentUser_; // listed first on the account screen
    std::optional<KeychainUser> loadingUser_;
    std::optional<KeychainUser> pendingRemoval_;
};

} // namespace fleet
