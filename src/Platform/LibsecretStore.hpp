#pragma once

#include "SecretStore.hpp"

#include <string>

namespace fleet {

// The secret store over libsecret: items of the schema `schemaName` in the
// default collection, found by the attribute "key". The item's label is the
// key; the secret is never written anywhere else, and no other store is tried
// when the service is missing.
class LibsecretStore final : public SecretStore {
public:
    explicit LibsecretStore(std::string schemaName = defaultSchemaName);

    static constexpr const char* defaultSchemaName = "com.nexolt.Fleet.Account";

    Result<std::optional<std::string>, SecretStoreError> read(const std::string& key) override;
    std::optional<SecretStoreError> write(const std::string& key, const std::string& secret) override;
    std::optional<SecretStoreError> remove(const std::string& key) override;
    SecretStoreReadiness readiness() override;

private:
    std::string schemaName_;
};

} // namespace fleet
