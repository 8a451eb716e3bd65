/*
 * Writes changed display settings into the stored record and the stored user at once, sends them
 * to the server as one batch per call, and gives back the old values of the keys that fail. A call
 * builds a shared Change and its batch on the caller's thread, then `write` stores the values and
 * queues the batch. `sendNext` lets one batch out at a time; its completion returns to the
 * input/output queue as `didFinish`, which undoes what failed and sends the next. The queue, the
 * written values and the latest change per key are touched on that queue alone, so they carry no
 * lock.
 */
#include "SettingsService.hpp"

#include "Network/ActionFactory.hpp"
#include "Network/CustomPropertyRequest.hpp"
#include "Platform/TextHelpers.hpp"
#include "Storage/DataStorage.hpp"

#include <spdlog/spdlog.h>

#include <mutex>
#include <set>

namespace fleet {

SettingsUpdateBuilder& SettingsUpdateBuilder::set(std::string value, std::string key)
{
    // Assignment through the index is what lets a second call with the same key replace the first
    // value.
    settingsDict_[std::move(key)] = std::move(value);
    return *this;
}

std::shared_ptr<SettingsServiceImplementation> SettingsServiceImplementation::make(Dependencies dependencies)
{
    // The constructor is private, so `std::make_shared` could not reach it. Shared ownership is
    // required, because `updateSettings` calls `shared_from_this`.
    return std::shared_ptr<SettingsServiceImplementation>(new SettingsServiceImplementation(std::move(dependencies)));
}

SettingsServiceImplementation::SettingsServiceImplementation(Dependencies dependencies)
    : dependencies_(std::move(dependencies))
{
}

// The keys here must match those in `restore`: a key applied but not restored would keep a refused
// value in the record.
bool SettingsServiceImplementation::apply(const std::string& key, const std::string& value, Settings& settings)
{
    if (key == "m_ui")
        settings.isUnitIcons = boolValue(value);
    else if (key == "m_gu")
        settings.isGroupUnits = boolValue(value);
    else if (key == "m_ml")
        settings.mapLayer = mapLayerType(intValue(value).value_or(0)).value_or(MapLayerType::nexolt);
    else
        return false;
    return true;
}

bool SettingsServiceImplementation::restore(const std::string& key, const Settings& from, Settings& to)
{
    if (key == "m_ui")
        to.isUnitIcons = from.isUnitIcons;
    else if (key == "m_gu")
        to.isGroupUnits = from.isGroupUnits;
    else if (key == "m_ml")
        to.mapLayer = from.mapLayer;
    else
        return false;
    return true;
}

// One call's change: the keys' new values and what they held before it, and the keys the
// server refused.
struct SettingsServiceImplementation::Change {
    std::int64_t userId = 0;
    std::map<std::string, std::string> settings;
    // An absent property is removed again by an empty value. Set on the input/output queue.
    std::map<std::string, std::string> previousProperties;
    std::optional<Settings> previous;
    std::mutex mutex;
    std::set<std::string> refused;
};

void SettingsServiceImplementation::updateSettings(std::map<std::string, std::string> settings)
{
    // An empty call counts as a success and sends no batch.
    if (settings.empty()) {
        spdlog::debug(successLine);
        return;
    }
    const auto user = dependencies_.sessionUser ? dependencies_.sessionUser() : std::nullopt;
    auto storage = dependencies_.storage.lock();
    if (!user || !storage || !dependencies_.actionFactory) {
        spdlog::debug("The settings were not updated: nobody is signed in");
        return;
    }
    auto change = std::make_shared<Change>();
    change->userId = user->id;
    change->settings = settings;
    // What the session's copy holds; a key this service wrote since holds what it wrote.
    for (const auto& [key, value] : settings) {
        // Every key of the change gets an entry here, which the `at(key)` lookups in `didFinish`
        // rely on. `write` may replace the entry with a newer value.
        auto held = user->customProps.find(key);
        change->previousProperties[key] = held == user->customProps.end() ? std::string() : held->second;
    }

    std::vector<std::shared_ptr<NetworkRequestAction>> actions;
    for (const auto& [key, value] : settings)
        actions.push_back(updateCustomProperty(*dependencies_.actionFactory, user->id, key, value,
                                               [change, key = key](const CustomPropertyResult& result) {
                                                   if (result.isSuccess())
                                                       return;
                                                   // The answers to the single properties arrive on the
                                                   // performer's queue, so the set of refused keys is
                                                   // shared between threads and needs the lock.
                                                   std::lock_guard lock(change->mutex);
                                                   change->refused.insert(key);
                                               }));
    // With `executeAll` a refused property is noted by its own callback, while a failure of the
    // whole batch marks every key as failed. The completion holds the service weakly, so a batch
    // under way does not keep it alive.
    auto batch = dependencies_.actionFactory->makeBatchAction(
        std::move(actions), BatchRequest::BatchRequestFlag::executeAll,
        [weak = weak_from_this(), change,
         weakStorage = dependencies_.storage](const std::optional<NetworkRequestError>& failure) {
            std::set<std::string> failed;
            {
                std::lock_guard lock(change->mutex);
                for (const auto& [key, value] : change->settings)
                    if (failure || change->refused.count(key))
                        failed.insert(key);
            }
            if (failed.empty())
                spdlog::debug(successLine);
            else
                spdlog::warn(failureLine);
            if (auto storage = weakStorage.lock())
                storage->performOnIOQueue([weak, change, failed](auto) {
                    if (auto self = weak.lock())
                        self->didFinish(change, failed);
                });
        });

    // The store off the caller's thread: the record and the user take the new values first,
    // then the batch goes, so that a refusal always finds them to give back.
    storage->performOnIOQueue(
        [self = shared_from_this(), change, batch](auto) mutable { self->write(change, std::move(batch)); });
}

void SettingsServiceImplementation::write(const std::shared_ptr<Change>& change,
                                          std::shared_ptr<NetworkRequestAction> batch)
{
    // Values remembered for another user must not serve as old values for this one, so both maps
    // start afresh. Batches already waiting stay in the queue.
    if (change->userId != userId_) {
        userId_ = change->userId;
        written_.clear();
        latest_.clear();
    }
    for (const auto& [key, value] : change->settings) {
        // The session's copy of the user may not show an earlier change yet.
        if (auto earlier = written_.find(key); earlier != written_.end())
            change->previousProperties[key] = earlier->second;
        // Runs after the earlier value has been read; the other way round, the change would record
        // its own new value as the old one.
        written_[key] = value;
        latest_[key] = change;
    }
    if (auto storage = dependencies_.storage.lock()) {
        if (auto record = storage->getSettingsSync(change->userId)) {
            // Copied before `apply` alters the record, since these fields are what a refusal
            // restores.
            change->previous = record;
            for (const auto& [key, value] : change->settings)
                if (!apply(key, value, *record))
                    spdlog::debug("Action for key {} not specified in fleet::SettingsServiceImplementation.", key);
            storage->saveSettings(*record);
        }
        // The user takes every key as a custom property, including those the record has no field
        // for.
        storage->updateItem(change->userId, change->settings);
    }
    // While a batch is out this one only waits; the `sendNext` at the end of `didFinish` picks it
    // up.
    waiting_.push_back(std::move(batch));
    if (!sending_)
        sendNext();
}

void SettingsServiceImplementation::sendNext()
{
    // The flag drops only when nothing waits, which lets the next `write` start the sending again.
    sending_ = !waiting_.empty();
    if (!sending_)
        return;
    auto batch = std::move(waiting_.front());
    waiting_.pop_front();
    batch->execute();
}

void SettingsServiceImplementation::didFinish(const std::shared_ptr<Change>& change,
                                              const std::set<std::string>& failed)
{
    // After a change of user the two maps belong to someone else. An old change then skips them
    // but still gives its values back to its own user, by the id it carries.
    const bool current = change->userId == userId_;
    std::map<std::string, std::string> givenBack;
    std::vector<std::string> restored;
    for (const auto& key : failed) {
        auto latest = current ? latest_.find(key) : latest_.end();
        // For example, a key held a, this change wrote b and a later one wrote c. When this change
        // fails, the stored c stays and the later change's old value turns from b to a, so that
        // its own failure brings back a.
        if (latest != latest_.end() && latest->second != change) {
            // Changed again since: the later change gives back, should it fail too, what the key
            // held before this one, which the server still has.
            Change& later = *latest->second;
            later.previousProperties[key] = change->previousProperties.at(key);
            // Both records exist only if the store had one at the time of each write. The later
            // change has already run through `write`, as that is where it entered `latest_`.
            if (later.previous && change->previous)
                restore(key, *change->previous, *later.previous);
            continue;
        }
        givenBack[key] = change->previousProperties.at(key);
        restored.push_back(key);
        // Keeps the memory in step with the store, so the next change of this key takes the
        // restored value as its old one.
        if (current)
            written_[key] = givenBack[key];
    }
    // Answered keys leave the map whether they succeeded or failed, but an entry that a later
    // change has taken over stays for that change.
    if (current)
        for (const auto& [key, value] : change->settings)
            if (auto latest = latest_.find(key); latest != latest_.end() && latest->second == change)
                latest_.erase(latest);
    auto storage = dependencies_.storage.lock();
    if (storage && !givenBack.empty()) {
        // The record is read afresh and only the failed keys are copied into it, so fields changed
        // meanwhile keep their values.
        if (auto record = storage->getSettingsSync(change->userId); record && change->previous) {
            bool changed = false;
            // `restore` stands on the left of `||` so that it runs for every key; on the right it
            // would be skipped once one key had changed.
            for (const auto& key : restored)
                changed = restore(key, *change->previous, *record) || changed;
            if (changed)
                storage->saveSettings(*record);
        }
        storage->updateItem(change->userId, givenBack);
    }
    // Reached after success and failure alike, and for a former user too, otherwise the waiting
    // batches would stand still.
    sendNext();
}

} // namespace fleet
