#pragma once

#include "Base/Result.hpp"

#include <optional>
#include <string>

namespace fleet {

// Why the desktop's secret store did not do what was asked. The text is the
// store's own message and never holds the secret.
struct SecretStoreError {
    enum class Kind {
        unavailable, // no Secret Service answered on the session bus
        locked,      // the collection stays locked (the user refused to unlock it)
        failed,      // any other refusal of the service
    };
    Kind kind = Kind::failed;
    std::string message;

    bool operator==(const SecretStoreError&) const = default;
};

// What using the store will take, found without asking the user anything.
enum class SecretStoreReadiness {
    ready,        // open: reads and writes go through at once
    asksToUnlock, // the desktop will ask for the keyring's password first
    asksToCreate, // there is no keyring yet: the desktop will ask for a password for a new one
    missing,      // no Secret Service answers: nothing can be kept
};

// Small secrets of the app (the saved accounts) kept by the desktop's secret
// service, one item per key. Every call is synchronous on the caller's thread
// and may block for a D-Bus round trip; callers keep it off the main queue.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The secret under the key; none when there is no item.
    virtual Result<std::optional<std::string>, SecretStoreError> read(const std::string& key) = 0;
    // Replaces the item in one call: after a failure the previous secret is still
    // there.
    virtual std::optional<SecretStoreError> write(const std::string& key, const std::string& secret) = 0;
    // Deleting a key that has no item succeeds.
    virtual std::optional<SecretStoreError> remove(const std::string& key) = 0;
    // Asks no one and never prompts.
    virtual SecretStoreReadiness readiness() { return SecretStoreReadiness::ready; }
};

} // namespace fleet
