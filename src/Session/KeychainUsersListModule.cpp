#include "KeychainUsersListModule.hpp"

#include "IdnUrl.hpp"
#include "KeychainManager.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/IcuSupport.hpp"
#include "Platform/Localization.hpp"

#include <algorithm>

namespace fleet {

namespace {

std::string lowerCased(std::string_view text)
{
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    return toUtf8(unicode);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

int compareNumericAware(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t endA = i;
            std::size_t endB = j;
            while (endA < a.size() && isDigit(a[endA]))
                ++endA;
            while (endB < b.size() && isDigit(b[endB]))
                ++endB;
            // Leading zeros do not make a number larger.
            std::size_t startA = i;
            std::size_t startB = j;
            while (startA + 1 < endA && a[startA] == '0')
                ++startA;
            while (startB + 1 < endB && b[startB] == '0')
                ++startB;
            const auto lengthA = endA - startA;
            const auto lengthB = endB - startB;
            if (lengthA != lengthB)
                return lengthA < lengthB ? -1 : 1;
            if (const int order = a.substr(startA, lengthA).compare(b.substr(startB, lengthB)); order != 0)
                return order < 0 ? -1 : 1;
            i = endA;
            j = endB;
            continue;
        }
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

std::vector<KeychainUser> sortedForDisplay(std::vector<KeychainUser> users)
{
    struct Keyed {
        std::string name;
        std::string server;
        KeychainUser user;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(users.size());
    for (auto& user : users)
        keyed.push_back({lowerCased(user.name), lowerCased(user.server), std::move(user)});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& x, const Keyed& y) {
        if (const int order = compareNumericAware(x.name, y.name); order != 0)
            return order < 0;
        return compareNumericAware(x.server, y.server) < 0;
    });
    std::vector<KeychainUser> sorted;
    sorted.reserve(keyed.size());
    for (auto& entry : keyed)
        sorted.push_back(std::move(entry.user));
    return sorted;
}

std::shared_ptr<KeychainUsersListPresenter>
KeychainUsersListPresenter::make(KeychainProvider& keychain, const ConfigProvider& config, const Localization& texts,
                                 KeychainUsersListOwner owner, std::shared_ptr<DispatchQueue> mainQueue,
                                 std::shared_ptr<DispatchQueue> keychainQueue)
{
    std::shared_ptr<KeychainUsersListPresenter> presenter(
        new KeychainUsersListPresenter(keychain, config, texts, owner, std::move(mainQueue), std::move(keychainQueue)));
    presenter->keychainToken_ = keychain.didUpdateKeychainUserList.connect(
        [weak = std::weak_ptr(presenter)](const std::vector<KeychainUser>& users) {
            if (auto self = weak.lock())
                self->update(users);
        });
    return presenter;
}

KeychainUsersListPresenter::KeychainUsersListPresenter(KeychainProvider& keychain, const ConfigProvider& config,
                                                       const Localization& texts, KeychainUsersListOwner owner,
                                                       std::shared_ptr<DispatchQueue> mainQueue,
                                                       std::shared_ptr<DispatchQueue> keychainQueue)
    : keychain_(keychain), config_(config), texts_(texts), owner_(owner), mainQueue_(std::move(mainQueue)),
      keychainQueue_(std::move(keychainQueue))
{
}

void KeychainUsersListPresenter::viewIsReady()
{
    if (auto v = view.lock())
        v->setupInitialState();
    onKeychainQueue(keychainQueue_, [weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->update(self->keychain_.users());
    });
}

void KeychainUsersListPresenter::update(std::vector<KeychainUser> users)
{
    std::optional<KeychainUser> current;
    if (owner_ == KeychainUsersListOwner::accountScreen) {
        current = keychain_.currentUser();
        if (current && std::find(users.begin(), users.end(), *current) != users.end())
            users.erase(std::remove(users.begin(), users.end(), *current), users.end());
        else
            current.reset();
    }
    auto sorted = sortedForDisplay(std::move(users));
    if (current)
        sorted.insert(sorted.begin(), *current);
    mainQueue_->async([weak = weak_from_this(), sorted = std::move(sorted), current = std::move(current)]() mutable {
        if (auto self = weak.lock())
            self->reload(std::move(sorted), std::move(current));
    });
}

void KeychainUsersListPresenter::reload(std::vector<KeychainUser> users, std::optional<KeychainUser> current)
{
    usersList_ = std::move(users);
    currentUser_ = std::move(current);
    auto v = view.lock();
    if (v) {
        v->reloadData();
        // The loading row follows its account when the rows moved, and ends when it left.
        if (loadingUser_) {
            if (const auto row = rowOf(*loadingUser_)) {
                v->showLoading(*row);
            } else {
                loadingUser_.reset();
                v->hideLoading();
            }
        }
    }
    if (auto output = moduleOutput.lock())
        output->didUpdate(usersList_);
}

std::optional<int> KeychainUsersListPresenter::rowOf(const KeychainUser& user) const
{
    const auto found = std::find(usersList_.begin(), usersList_.end(), user);
    if (found == usersList_.end())
        return std::nullopt;
    return static_cast<int>(found - usersList_.begin());
}

int KeychainUsersListPresenter::numberOfRows() const
{
    return static_cast<int>(usersList_.size());
}

std::string KeychainUsersListPresenter::title(int row) const
{
    if (row < 0 || row >= numberOfRows())
        return {};
    return usersList_[static_cast<std::size_t>(row)].name;
}

bool KeychainUsersListPresenter::isCurrent(int row) const
{
    return currentUser_ && row == 0 && numberOfRows() > 0 && usersList_.front() == *currentUser_;
}

std::optional<std::string> KeychainUsersListPresenter::subtitle(int row) const
{
    if (row < 0 || row >= numberOfRows())
        return std::nullopt;
    std::string server;
    if (config_.isLocal())
        server = idnDecodedUrl(usersList_[static_cast<std::size_t>(row)].server);
    if (isCurrent(row))
        return server.empty() ? texts_.text("SIGNED_IN_ACCOUNT") : texts_.text("SIGNED_IN_ACCOUNT") + " · " + server;
    if (server.empty())
        return std::nullopt;
    return server;
}

bool KeychainUsersListPresenter::isLoading(int row) const
{
    return loadingUser_ && rowOf(*loadingUser_) == row;
}

void KeychainUsersListPresenter::didSelectRow(int row)
{
    // The account signed in is the one in use already.
    if (loadingUser_ || row < 0 || row >= numberOfRows() || isCurrent(row))
        return;
    if (auto output = moduleOutput.lock())
        output->didSelect(usersList_[static_cast<std::size_t>(row)]);
}

void KeychainUsersListPresenter::didRequestRemoval(int row)
{
    if (loadingUser_ || row < 0 || row >= numberOfRows())
        return;
    pendingRemoval_ = usersList_[static_cast<std::size_t>(row)];
    if (auto v = view.lock())
        v->showRemovalConfirmation(row, pendingRemoval_->name, texts_.text("REMOVE_ACCOUNT_ATTENTION"));
}

void KeychainUsersListPresenter::didConfirmRemoval(int row)
{
    // The account asked about, even when the rows moved while the question was shown.
    std::optional<KeychainUser> user = std::exchange(pendingRemoval_, std::nullopt);
    if (!user) {
        if (row < 0 || row >= numberOfRows())
            return;
        user = usersList_[static_cast<std::size_t>(row)];
    }
    onKeychainQueue(keychainQueue_, [weak = weak_from_this(), user = *user] {
        auto self = weak.lock();
        if (!self)
            return;
        const auto current = self->keychain_.currentUser();
        const bool isCurrent = current && *current == user;
        self->keychain_.remove(user);
        auto tell = [weak, user, isCurrent] {
            if (auto self = weak.lock())
                if (auto output = self->moduleOutput.lock())
                    output->didRemove(user, isCurrent);
        };
        if (self->mainQueue_->isCurrent())
            tell();
        else
            self->mainQueue_->async(std::move(tell));
    });
}

void KeychainUsersListPresenter::showLoading(const KeychainUser& user)
{
    mainQueue_->async([weak = weak_from_this(), user] {
        auto self = weak.lock();
        if (!self)
            return;
        const auto row = self->rowOf(user);
        if (!row)
            return;
        auto v = self->view.lock();
        if (self->loadingUser_ && v)
            v->hideLoading();
        self->loadingUser_ = user;
        if (v)
            v->showLoading(*row);
    });
}

void KeychainUsersListPresenter::hideLoading()
{
    mainQueue_->async([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self)
            return;
        self->loadingUser_.reset();
        if (auto v = self->view.lock())
            v->hideLoading();
    });
}

} // namespace fleet
