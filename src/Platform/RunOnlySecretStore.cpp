/*
 * Passes calls on to the desktop's store until runOnly_ is set, then serves them from the map
 * kept_. The flag is set by keepForThisRunOnly() or by a read, write or remove that returns an
 * error, and nothing clears it. mutex_ guards the flag and the map, but is let go around desktop
 * calls, which may block.
 */
#include "RunOnlySecretStore.hpp"

namespace fleet {

RunOnlySecretStore::RunOnlySecretStore(std::shared_ptr<SecretStore> desktop) : desktop_(std::move(desktop)) {}

void RunOnlySecretStore::keepForThisRunOnly()
{
    std::lock_guard lock(mutex_);
    runOnly_ = true;
}

bool RunOnlySecretStore::keepsForThisRunOnly() const
{
    std::lock_guard lock(mutex_);
    return runOnly_;
}

SecretStoreReadiness RunOnlySecretStore::readiness()
{
    if (keepsForThisRunOnly())
        return SecretStoreReadiness::ready;
    return desktop_->readiness();
}

Result<std::optional<std::string>, SecretStoreError> RunOnlySecretStore::read(const std::string& key)
{
    std::unique_lock lock(mutex_);
    if (!runOnly_) {
        lock.unlock();
        auto stored = desktop_->read(key);
        // A missing item is a success holding nothing, so it does not cause the switch.
        if (!stored.errorIf())
            return stored;
        lock.lock();
        runOnly_ = true;
        // Reported once, as the desktop gave it; every later call is served here.
        return stored;
    }
    // Secrets the desktop gave earlier are not copied here: a key is found only after a write kept
    // it.
    const auto found = kept_.find(key);
    return Result<std::optional<std::string>, SecretStoreError>::success(
        found == kept_.end() ? std::nullopt : std::optional<std::string>(found->second));
}

std::optional<SecretStoreError> RunOnlySecretStore::write(const std::string& key, const std::string& secret)
{
    std::unique_lock lock(mutex_);
    if (!runOnly_) {
        lock.unlock();
        auto error = desktop_->write(key, secret);
        if (!error)
            return std::nullopt;
        lock.lock();
        runOnly_ = true;
        // Kept although the error is returned, so a later read finds the secret.
        kept_[key] = secret;
        return error;
    }
    kept_[key] = secret;
    return std::nullopt;
}

std::optional<SecretStoreError> RunOnlySecretStore::remove(const std::string& key)
{
    std::unique_lock lock(mutex_);
    if (!runOnly_) {
        lock.unlock();
        auto error = desktop_->remove(key);
        if (!error)
            return std::nullopt;
        lock.lock();
        runOnly_ = true;
        return error;
    }
    kept_.erase(key);
    return std::nullopt;
}

} // namespace fleet
