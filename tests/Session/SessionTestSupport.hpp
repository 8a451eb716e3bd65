#pragma once

#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/SecretStore.hpp"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

namespace fleet::test {

// A folder of the test's own, removed with it.
struct SessionFolder {
    SessionFolder()
        : path(std::filesystem::temp_directory_path() /
               ("fleet-session-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++)))
    {
        std::filesystem::create_directories(path);
    }
    ~SessionFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    static std::atomic<int>& counter()
    {
        static std::atomic<int> value{0};
        return value;
    }
    std::filesystem::path path;
};

// A configuration read from the given JSON, as the build's file would give it.
inline std::unique_ptr<ConfigManager> makeConfig(const SessionFolder& folder, const nlohmann::json& config)
{
    const auto file = folder.path / ("config-" + std::to_string(SessionFolder::counter()++) + ".json");
    std::ofstream(file) << config.dump();
    return std::make_unique<ConfigManager>(file);
}

// A schema of the test's own, so that tests running side by side against one
// Secret Service never see each other's items.
inline std::string uniqueSchemaName()
{
    return "com.nexolt.Fleet.Test.p" + std::to_string(::getpid()) + ".n" + std::to_string(SessionFolder::counter()++);
}

// Forwards to a real store until told to fail, as a Secret Service that goes
// away does.
class FailingSecretStore final : public SecretStore {
public:
    explicit FailingSecretStore(SecretStore& store) : store_(store) {}

    Result<std::optional<std::string>, SecretStoreError> read(const std::string& key) override
    {
        if (failReads)
            return Result<std::optional<std::string>, SecretStoreError>::failure(error());
        return store_.read(key);
    }
    std::optional<SecretStoreError> write(const std::string& key, const std::string& secret) override
    {
        if (failWrites)
            return error();
        return store_.write(key, secret);
    }
    std::optional<SecretStoreError> remove(const std::string& key) override
    {
        if (failWrites)
            return error();
        return store_.remove(key);
    }

    std::atomic<bool> failReads{false};
    std::atomic<bool> failWrites{false};

private:
    static SecretStoreError error() { return {SecretStoreError::Kind::unavailable, "the service went away"}; }
    SecretStore& store_;
};

// Keeps what the app reports to analytics.
class RecordingAnalytics final : public AnalyticsProvider {
public:
    void log(AnalyticsPathEvent) override {}
    void logEvent(const std::string& name, const AnalyticsParameters& parameters) override
    {
        std::lock_guard lock(mutex);
        events.push_back(name + ":" + (parameters.count("server_name") ? toString(parameters.at("server_name")) : ""));
    }
    void setUserProperty(const std::string& value, const std::string& name) override
    {
        std::lock_guard lock(mutex);
        properties[name] = value;
    }
    void startSession(const std::string& userId) override
    {
        std::lock_guard lock(mutex);
        userIds.push_back(userId);
    }
    void logMessage(const std::string&) override {}

    std::vector<std::string> recordedEvents()
    {
        std::lock_guard lock(mutex);
        return events;
    }

    std::mutex mutex;
    std::vector<std::string> events;
    std::map<std::string, std::string> properties;
    std::vector<std::string> userIds;
};

} // namespace fleet::test
