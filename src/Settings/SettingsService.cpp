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
    settingsDict_[std::move(key)] = std::move(value);
    return *this;
}

std::shared_ptr<SettingsServiceImplementation> SettingsServiceImplementation::make(Dependencies dependencies)
{
    return std::shared_ptr<SettingsServiceImplementation>(new SettingsServiceImplementation(std::move(dependencies)));
}

SettingsServiceImplementation::SettingsServiceImplementation(Dependencies dependencies)
    : dependencies_(std::move(dependencies))
{
}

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

void SettingsServiceImplementation::updateSettings(std::map<std::string, std::string> settings)
{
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
    // What each key held, to give it back when the server refuses the new value; an absent
    // property is removed again by an empty value.
    std::map<std::string, std::string> previousProperties;
    for (const auto& [key, value] : settings) {
        auto held = user->customProps.find(key);
        previousProperties[key] = held == user->customProps.end() ? std::string() : held->second;
    }

    struct Outcome {
        std::mutex mutex;
        std::set<std::string> refused;
        std::optional<Settings> previous;
    };
    auto outcome = std::make_shared<Outcome>();
    std::vector<std::shared_ptr<NetworkRequestAction>> actions;
    for (const auto& [key, value] : settings)
        actions.push_back(updateCustomProperty(*dependencies_.actionFactory, user->id, key, value,
                                               [outcome, key = key](const CustomPropertyResult& result) {
                                                   if (result.isSuccess())
                                                       return;
                                                   std::lock_guard lock(outcome->mutex);
                                                   outcome->refused.insert(key);
                                               }));

    const std::int64_t userId = user->id;
    auto batch =
        dependencies_.actionFactory->makeBatchAction(std::move(actions), BatchRequest::BatchRequestFlag::executeAll,
                                                     [weak = weak_from_this(), outcome, settings, previousProperties,
                                                      userId](const std::optional<NetworkRequestError>& failure) {
                                                         std::map<std::string, std::string> failed;
                                                         std::optional<Settings> previous;
                                                         {
                                                             std::lock_guard lock(outcome->mutex);
                                                             for (const auto& [key, value] : previousProperties)
                                                                 if (failure || outcome->refused.count(key))
                                                                     failed[key] = value;
                                                             previous = outcome->previous;
                                                         }
                                                         if (failed.empty()) {
                                                             spdlog::debug(successLine);
                                                             return;
                                                         }
                                                         spdlog::warn(failureLine);
                                                         if (auto self = weak.lock())
                                                             self->restoreFailed(userId, failed, previous);
                                                     });

    // The store off the caller's thread: the record and the user take the new values first,
    // then the batch goes, so that a refusal always finds them to give back.
    storage->performOnIOQueue([outcome, settings = std::move(settings), userId, batch,
                               weakStorage = dependencies_.storage](auto) {
        if (auto self = weakStorage.lock()) {
            if (auto record = self->getSettingsSync(userId)) {
                {
                    std::lock_guard lock(outcome->mutex);
                    outcome->previous = record;
                }
                for (const auto& [key, value] : settings)
                    if (!apply(key, value, *record))
                        spdlog::debug("Action for key {} not specified in fleet::SettingsServiceImplementation.", key);
                self->saveSettings(*record);
            }
            self->updateItem(userId, settings);
        }
        batch->execute();
    });
}

void SettingsServiceImplementation::restoreFailed(std::int64_t userId, const std::map<std::string, std::string>& failed,
                                                  const std::optional<Settings>& previous) const
{
    auto storage = dependencies_.storage.lock();
    if (!storage)
        return;
    storage->performOnIOQueue([userId, failed, previous, weakStorage = dependencies_.storage](auto) {
        auto self = weakStorage.lock();
        if (!self)
            return;
        if (auto record = self->getSettingsSync(userId); record && previous) {
            bool changed = false;
            for (const auto& [key, value] : failed)
                changed = restore(key, *previous, *record) || changed;
            if (changed)
                self->saveSettings(*record);
        }
        self->updateItem(userId, failed);
    });
}

} // namespace fleet
