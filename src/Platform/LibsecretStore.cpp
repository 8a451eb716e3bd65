/*
 * Keeps secrets in the desktop's secret service through libsecret's blocking calls. Each operation
 * builds the schema anew from schemaName_, makes its call with the key as the one attribute, and
 * turns a GLib error into a SecretStoreError. Since the calls block, and a locked collection may
 * make the service prompt the user, the calling thread can wait for long. readiness tells
 * beforehand whether such a prompt is to be expected.
 */
#include "LibsecretStore.hpp"

#include <libsecret/secret.h>

#include <memory>

namespace fleet {

namespace {

// GLib hands over ownership of an error it sets; this frees it on every return path.
struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorDeleter>;

// Sorts an error by domain first, because code numbers are only unique within a domain. Trouble in
// reaching the service counts as unavailable, as does any D-Bus error; a cancelled call, for
// example, is in G_IO_ERROR but not among the listed codes, so it becomes failed. A null error
// also gives failed, with the fallback text.
SecretStoreError toError(const GError* error)
{
    SecretStoreError result;
    result.message = error && error->message ? error->message : "the secret service refused the call";
    if (error && error->domain == G_IO_ERROR &&
        (error->code == G_IO_ERROR_NOT_FOUND || error->code == G_IO_ERROR_NOT_CONNECTED ||
         error->code == G_IO_ERROR_FAILED || error->code == G_IO_ERROR_TIMED_OUT))
        result.kind = SecretStoreError::Kind::unavailable;
    else if (error && error->domain == G_DBUS_ERROR)
        result.kind = SecretStoreError::Kind::unavailable;
    else if (error && error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED)
        result.kind = SecretStoreError::Kind::locked;
    else
        result.kind = SecretStoreError::Kind::failed;
    return result;
}

// The schema lives as long as the store; libsecret only reads it during a call.
SecretSchema makeSchema(const std::string& name)
{
    SecretSchema schema{};
    // Borrowed, not copied: the name must outlive the schema, so pass the member string and not a
    // temporary.
    schema.name = name.c_str();
    schema.flags = SECRET_SCHEMA_NONE;
    schema.attributes[0] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
    // A null name ends the attribute list.
    schema.attributes[1] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return schema;
}

} // namespace

LibsecretStore::LibsecretStore(std::string schemaName) : schemaName_(std::move(schemaName)) {}

Result<std::optional<std::string>, SecretStoreError> LibsecretStore::read(const std::string& key)
{
    const SecretSchema schema = makeSchema(schemaName_);
    GError* rawError = nullptr;
    // The attributes are a variable argument list of name and value pairs, and the last nullptr
    // ends it. The names and types must agree with makeSchema.
    gchar* secret = secret_password_lookup_sync(&schema, nullptr, &rawError, "key", key.c_str(), nullptr);
    ErrorPtr error(rawError);
    if (error)
        return Result<std::optional<std::string>, SecretStoreError>::failure(toError(error.get()));
    // Null without an error means that no item matches, which is a success with no value.
    if (!secret)
        return Result<std::optional<std::string>, SecretStoreError>::success(std::nullopt);
    // Copied first, because secret_password_free wipes the memory before it releases it.
    std::string value(secret);
    secret_password_free(secret);
    return Result<std::optional<std::string>, SecretStoreError>::success(std::move(value));
}

std::optional<SecretStoreError> LibsecretStore::write(const std::string& key, const std::string& secret)
{
    const SecretSchema schema = makeSchema(schemaName_);
    GError* rawError = nullptr;
    // An item with the same attributes is replaced in place, so a failed call
    // leaves the previous secret as it was.
    const gboolean stored = secret_password_store_sync(&schema, SECRET_COLLECTION_DEFAULT, key.c_str(), secret.c_str(),
                                                       nullptr, &rawError, "key", key.c_str(), nullptr);
    ErrorPtr error(rawError);
    if (error)
        return toError(error.get());
    // Covers a refusal that came without an error, so that it is not taken for success.
    if (!stored)
        return SecretStoreError{SecretStoreError::Kind::failed, "the secret service did not store the item"};
    return std::nullopt;
}

std::optional<SecretStoreError> LibsecretStore::remove(const std::string& key)
{
    const SecretSchema schema = makeSchema(schemaName_);
    GError* rawError = nullptr;
    // The returned Boolean is ignored on purpose: it is false when nothing matched, and removing
    // an absent key counts as success.
    secret_password_clear_sync(&schema, nullptr, &rawError, "key", key.c_str(), nullptr);
    ErrorPtr error(rawError);
    if (error)
        return toError(error.get());
    return std::nullopt;
}

SecretStoreReadiness LibsecretStore::readiness()
{
    GError* rawError = nullptr;
    // Neither call opens a session with the service or prompts: they only read its properties.
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &rawError);
    ErrorPtr error(rawError);
    if (error || !service)
        return SecretStoreReadiness::missing;
    // GLib calls expect an empty error slot on entry.
    rawError = nullptr;
    SecretCollection* collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                                    SECRET_COLLECTION_NONE, nullptr, &rawError);
    error.reset(rawError);
    // Released before the checks, so that each return below leaves no reference behind.
    g_object_unref(service);
    if (error)
        return SecretStoreReadiness::missing;
    // No error and no collection: the default alias points at nothing yet, so a first write has to
    // create one.
    if (!collection)
        return SecretStoreReadiness::asksToCreate;
    const bool locked = secret_collection_get_locked(collection);
    g_object_unref(collection);
    return locked ? SecretStoreReadiness::asksToUnlock : SecretStoreReadiness::ready;
}

} // namespace fleet
