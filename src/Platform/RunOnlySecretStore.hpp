#pragma once

#include "SecretStore.hpp"

#include <map>
#include <memory>
#include <mutex>

namespace fleet {

// The store the app uses: the desktop's, until it refuses a call or the user chooses not to
// save. From then on, for the rest of the run, the secrets are kept in this process only, so
// that a sign-in goes on without a keyring; nothing of them reaches a file. The first write
// that is kept here carries what the app meant to save, so the run's accounts stay whole.
// Every call may come from any thread.
class RunOnlySecretStore final : public SecretStore {
public:
    explicit RunOnlySecretStore(std::shared_ptr<SecretStore> desktop);

    Result<std::optional<std::string>, SecretStoreError> read(const std::string& key) override;
    std::optional<SecretStoreError> write(const std::string& key, const std::string& secret) override;
    std::optional<SecretStoreError> remove(const std::string& key) override;
    SecretStoreReadiness readiness() override;

    // Keeps everything in this process from now on, without asking the desktop.
    void keepForThisRunOnly();
    bool keepsForThisRunOnly() const;

private:
    const std::shared_ptr<SecretStore> desktop_;
    mutable std::mutex mutex_;
    bool runOnly_ = false;
    std::map<std::string, std::string> kept_;
};

} // namespace fleet
