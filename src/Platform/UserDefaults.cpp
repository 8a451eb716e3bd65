/*
 * Holds the settings as one JSON object in memory and rewrites the whole file on each change.
 * Reads copy a value out under the lock and check its type afterwards. set and remove both go
 * through write, which updates memory, saves the file and then calls the key's observers. Values
 * and observers have separate mutexes, and neither is held while handlers run. The state is shared
 * so that an observation token may outlive the object.
 */
#include "UserDefaults.hpp"

#include "Platform/PrivateFile.hpp"

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include <spdlog/spdlog.h>

namespace fleet {

namespace fs = std::filesystem;

struct UserDefaults::State {
    fs::path file;
    mutable std::mutex mutex;
    Json values = Json::object();

    std::mutex observersMutex;
    std::uint64_t nextObserverId = 0;
    // The id tells apart several handlers of one key. The shared pointer lets write keep a handler
    // alive outside the lock.
    std::multimap<std::string, std::pair<std::uint64_t, std::shared_ptr<Handler>>> observers;
};

namespace {

} // namespace

UserDefaults::UserDefaults(fs::path file) : state_(std::make_shared<State>())
{
    state_->file = std::move(file);
    std::error_code error;
    if (!fs::exists(state_->file, error))
        return;
    std::ifstream in(state_->file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, a syntax error yields a discarded value, which is not an object.
    // Valid JSON of another type, such as "[1]", is therefore set aside as damaged too.
    Json parsed = Json::parse(text.str(), nullptr, false);
    if (parsed.is_object()) {
        state_->values = std::move(parsed);
        return;
    }
    auto aside = state_->file;
    aside += ".damaged";
    spdlog::error("User defaults file {} is damaged; it is kept as {} and the defaults start empty",
                  state_->file.string(), aside.string());
    fs::rename(state_->file, aside, error);
}

UserDefaults::~UserDefaults() = default;

std::optional<Json> UserDefaults::object(const std::string& key) const
{
    std::lock_guard lock(state_->mutex);
    auto it = state_->values.find(key);
    if (it == state_->values.end())
        return std::nullopt;
    return *it;
}

std::vector<std::string> UserDefaults::keys() const
{
    std::lock_guard lock(state_->mutex);
    std::vector<std::string> keys;
    keys.reserve(state_->values.size());
    for (const auto& item : state_->values.items())
        keys.push_back(item.key());
    return keys;
}

std::optional<std::string> UserDefaults::string(const std::string& key) const
{
    // object returns a copy, so the conversion runs after the lock is released.
    auto value = object(key);
    return value ? json::text(*value) : std::nullopt;
}

std::optional<double> UserDefaults::number(const std::string& key) const
{
    auto value = object(key);
    return value && value->is_number() ? json::number(*value) : std::nullopt;
}

std::optional<std::int64_t> UserDefaults::integer(const std::string& key) const
{
    auto value = object(key);
    return value && value->is_number() ? json::int64(*value) : std::nullopt;
}

std::optional<bool> UserDefaults::boolean(const std::string& key) const
{
    auto value = object(key);
    if (value && value->is_boolean())
        return value->get<bool>();
    return std::nullopt;
}

void UserDefaults::set(const std::string& key, Json value)
{
    write(key, std::move(value));
}

void UserDefaults::remove(const std::string& key)
{
    write(key, std::nullopt);
}

// No value means removal, which differs from a JSON null: null is stored under the key, though
// observers receive null in both cases.
void UserDefaults::write(const std::string& key, std::optional<Json> value)
{
    {
        std::lock_guard lock(state_->mutex);
        if (value)
            state_->values[key] = *value;
        else
            state_->values.erase(key);
        // The file is written under the lock so that writes reach it in the order they were made.
        if (!writePrivateFile(state_->file, state_->values.dump(2)))
            spdlog::error("Could not write the user defaults file {}", state_->file.string());
    }
    // The handlers are collected under the lock but called without it, so a handler may read or
    // write settings, observe a key or release its own token without deadlock.
    std::vector<std::shared_ptr<Handler>> handlers;
    {
        std::lock_guard lock(state_->observersMutex);
        auto [first, last] = state_->observers.equal_range(key);
        for (auto it = first; it != last; ++it)
            handlers.push_back(it->second.second);
    }
    const Json newValue = value ? *value : Json();
    for (const auto& handler : handlers)
        (*handler)(newValue);
}

ObservationToken UserDefaults::observe(const std::string& key, Handler handler)
{
    std::uint64_t id;
    {
        std::lock_guard lock(state_->observersMutex);
        id = state_->nextObserverId++;
        state_->observers.emplace(key, std::make_pair(id, std::make_shared<Handler>(std::move(handler))));
    }
    // A weak pointer keeps a token from prolonging the state's life; releasing it after the state
    // has gone does nothing.
    std::weak_ptr<State> weak = state_;
    return ObservationToken([weak, key, id] {
        auto state = weak.lock();
        if (!state)
            return;
        std::lock_guard lock(state->observersMutex);
        auto [first, last] = state->observers.equal_range(key);
        for (auto it = first; it != last; ++it) {
            if (it->second.first == id) {
                state->observers.erase(it);
                break;
            }
        }
    });
}

const fs::path& UserDefaults::file() const
{
    // Needs no lock, as the path is set in the constructor and not changed afterwards.
    return state_->file;
}

} // namespace fleet
