#pragma once

#include "Models/Settings.hpp"
#include "Models/User.hpp"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace fleet {

class ActionFactory;
class DataStorage;
class NetworkRequestAction;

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
// fails, gives its key back its old value in both, and the failure is logged. The batches go
// one at a time, in the order of the calls, so that the server keeps the last choice; a key
// changed again meanwhile is left to its later change, which then gives back, if it fails too,
// what the key held before both.
//
// Threads: called on any thread (the map's main queue); the store is read and written on its
// input/output queue, where the batches are sent from too; a batch completes on the
// performer's queue.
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
    struct Change;
    explicit SettingsServiceImplementation(Dependencies dependencies);
    // On the store's input/output queue, as are the members below.
    void write(const std::shared_ptr<Change>& change, std::shared_ptr<NetworkRequestAction> batch);
    void didFinish(const std::shared_ptr<Change>& change, const std::set<std::string>& failed);
    void sendNext();

    const Dependencies dependencies_;
    // The user the changes below are of.
    std::int64_t userId_ = 0;
    // What this service last wrote to the stored user, by key.
    std::map<std::string, std::string> written_;
    // The last change of each key, until it is answered.
    std::map<std::string, std::shared_ptr<Change>> latest_;
    std::deque<std::shared_ptr<NetworkRequestAction>> waiting_;
    bool sending_ = false;
};

} // namespace fleet
