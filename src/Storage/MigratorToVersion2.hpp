#pragma once

#include "Base/Json.hpp"
#include "Models/XJNotification.hpp"
#include "Storage/RlmXJNotification.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

struct AppPaths;
class PushStorage;
class UserDefaults;

// Moves the received messages of the older store into the received-push store, once per
// installation, and then deletes the older data. The older store is the object store's default
// file in the data folder, whose class "QVNotification" holds one object per message; the SQLite
// files "Model" in the documents folder belong to the older data too and are not read.
class MigratorToVersion2 {
public:
    static constexpr const char* migratedDefaultsKey = "isMigratedTo2.0.0_key";
    static constexpr const char* oldStoreFileName = "default.realm";
    static constexpr const char* oldClassName = "QVNotification";
    // Files of this schema version and later hold no messages to move.
    static constexpr std::int64_t oldSchemaVersion = 3;

    // Runs at launch, before the first window, on the caller's thread. The old data is deleted
    // and the flag set only once the messages are committed in the received-push store; until
    // then the old file is only read, and every failure leaves it for the next launch.
    static void migrate(UserDefaults& defaults, const AppPaths& paths, const PushStorage& pushStorage,
                        const PushRecordContext& context);

    // The message of one old object; none when "name", "user_id", "unit_id", "time", "text" or
    // "readed" is missing or of another type.
    static std::optional<XJNotification> carryOver(const Json& oldObject);
    // Adds the messages to the received-push store in one write transaction that notifies no
    // observer, replacing stored ones of the same unique id; false when it was not committed.
    static bool save(const std::vector<XJNotification>& notifications, const PushStorage& pushStorage,
                     const PushRecordContext& context);

    struct OldStore {
        enum class State {
            read,
            notAStore,
            failed
        };
        State state = State::failed;
        std::int64_t schemaVersion = 0;
        // The objects of the old class, when the schema version is below `oldSchemaVersion`.
        std::vector<Json> objects;
        std::string error;
    };
    // Reads the old store without changing it.
    static OldStore openOldStore(const std::filesystem::path& file);
};

} // namespace fleet
