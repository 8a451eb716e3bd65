#pragma once

#include "Models/Settings.hpp"
#include "Models/User.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace fleet {

class ActionFactory;
class DataStorage;

// The changed server-side display settings of one step: one value per key, a later one
// replacing an earlier ("m_ml" with the layer's number, "m_gu" and "m_ui" with "1" or "0").
class SettingsUpdateBuilder {
public:
    SettingsUpdateBuilder& set(std::string value, std::string key);
    const std::map<std::string, std::string>& settingsDict() const { return settingsDict_; }

private:
    std::map<std::string, std::string> settingsDict_;
};

// Changes the user's server-side display settings from outside the settings screen (the map's
// layer choice, its own switch to grouping): each key becomes a custom property of the user
// on the server, all in one batch.
class SettingsService {
public:
    virtual ~SettingsService() = default;
    // Returns at once and tells the caller nothing.
    virtual void updateSettings(std::map<std::string, std::string> settings) = 0;
};

// The stored display settings and the stored user's custom properties take the new values at
// once, so that the map follows without waiting; a call the server refuses, or a batch that
// fails, gives its key back its old value in both, and the failure is logged.
//
// Threads: called on any thread (the map's main queue); the store is read and written on its
// input/output queue, the batch completes on the performer's queue.
class SettingsServiceImplementation final : public SettingsService,
                                            public std::enable_shared_from_this<SettingsServiceImplementation> {
public:
    struct Dependencies {
        std::shared_ptr<const ActionFactory> actionFactory;
        std::weak_ptr<DataStorage> storage;
        // The signed-in user; without one nothing is changed.
        std::function<std::optional<User>()> sessionUser;
    };
    static std::shared_ptr<SettingsServiceImplementation> make(Dependencies dependencies);

    void updateSettings(std::map<std::string, std::string> settings) override;

    // Applies one key to the record: "m_ui" and "m_gu" by `boolValue`, "m_ml" by the layer's
    // number (any other number or text gives `nexolt`). False, changing nothing, for a key the
    // record does not hold.
    static bool apply(const std::string& key, const std::string& value, Settings& settings);
    // Copies the field of a key from one record to another; false for a key the record does not hold.
    static bool restore(const std::string& key, const Settings& from, Settings& to);

    static constexpr const char* successLine = "Success update settings via core/batch request!";
    static constexpr const char* failureLine = "Failure update settings via core/batch request!";

private:
    explicit SettingsServiceImplementation(Dependencies dependencies);
    void restoreFailed(std::int64_t userId, const std::map<std::string, std::string>& failed,
                       const std::optional<Settings>& previous) const;

    const Dependencies dependencies_;
};

} // namespace fleet
