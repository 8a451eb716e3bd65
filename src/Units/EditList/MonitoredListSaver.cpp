/*
 * Builds the custom property values for an edited unit or group list, sends them as one batch and
 * copies the confirmed values into the stored user. Both save methods take the same path: check
 * the user, build the property map, then pass it to `write` with a completion that hands the
 * result to the main queue. The handlers of the single writes and the handler of the batch share
 * one locked record. The callbacks hold the queue and a weak store pointer, not the saver, so a
 * save that is under way does not need the saver to live on.
 */
#include "Units/EditList/MonitoredListSaver.hpp"

#include "Network/CustomPropertyRequest.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Storage/DataStorage.hpp"

#include <spdlog/spdlog.h>

#include <mutex>
#include <stdexcept>

namespace fleet {
namespace {

// Adds "m_mm" only when the user has no value for it or a different one. A user whose "m_mm" is
// "0" who saves with `isMobile` true gets no entry here, and only the list text is sent.
void switchProperty(const User& user, bool isMobile, std::map<std::string, std::string>& properties)
{
    const std::string value = isMobile ? "0" : "1";
    auto current = user.customProps.find("m_mm");
    if (current == user.customProps.end() || current->second != value)
        properties["m_mm"] = value;
}

// An empty completion is dropped here, because calling an empty std::function throws. `write`
// calls its completion unchecked: it is handed lambdas that end here.
void completeOnMain(DispatchQueue& main, std::optional<EditListError> error, ListSaveCompletion completion)
{
    if (!completion)
        return;
    main.async([error = std::move(error), completion = std::move(completion)] { completion(error); });
}

} // namespace

MonitoredListSaver::MonitoredListSaver(std::shared_ptr<const ActionFactory> actions, std::weak_ptr<DataStorage> storage,
                                       std::shared_ptr<DispatchQueue> mainQueue)
    : actions_(std::move(actions)), storage_(std::move(storage)), mainQueue_(std::move(mainQueue))
{
    // The save methods dereference the queue without a check, so a null one is refused at
    // construction.
    if (!mainQueue_)
        throw std::invalid_argument("the list saver needs the main queue");
}

std::map<std::string, std::string>
MonitoredListSaver::unitsListProperties(const User& user, const std::vector<std::int64_t>& ids, bool isMobile)
{
    std::map<std::string, std::string> properties;
    switchProperty(user, isMobile, properties);
    // With `isMobile` false the ids are not used, and the map stays empty when "m_mm" is already
    // "1".
    if (isMobile)
        properties["m_monu"] = Json(ids).dump();
    return properties;
}

std::map<std::string, std::string> MonitoredListSaver::groupsListProperties(
    const User& user, const std::map<std::int64_t, std::vector<std::int64_t>>& unitIdsByGroupId, bool isMobile)
{
    std::map<std::string, std::string> properties;
    switchProperty(user, isMobile, properties);
    if (isMobile) {
        // Starting from an object makes an empty selection come out as "{}"; a default Json would
        // give "null".
        Json groups = Json::object();
        for (const auto& [groupId, unitIds] : unitIdsByGroupId)
            groups[std::to_string(groupId)] = unitIds;
        properties["m_mongr"] = groups.dump();
    }
    return properties;
}

void MonitoredListSaver::saveMonitoredUnits(const std::optional<User>& user, const std::vector<std::int64_t>& ids,
                                            bool isMobile, ListSaveCompletion completion) const
{
    if (!user)
        return dispatchUnitsListSaveResultOnMain(*mainQueue_, EditListError::of(EditListError::Kind::notSignedIn),
                                                 std::move(completion));
    write(*user, unitsListProperties(*user, ids, isMobile),
          [main = mainQueue_, completion = std::move(completion)](const auto& error) {
              dispatchUnitsListSaveResultOnMain(*main, error, completion);
          });
}

void MonitoredListSaver::saveMonitoredGroups(const std::optional<User>& user,
                                             const std::map<std::int64_t, std::vector<std::int64_t>>& unitIdsByGroupId,
                                             bool isMobile, ListSaveCompletion completion) const
{
    if (!user)
        return dispatchGroupsListSaveResultOnMain(*mainQueue_, EditListError::of(EditListError::Kind::notSignedIn),
                                                  std::move(completion));
    write(*user, groupsListProperties(*user, unitIdsByGroupId, isMobile),
          [main = mainQueue_, completion = std::move(completion)](const auto& error) {
              dispatchGroupsListSaveResultOnMain(*main, error, completion);
          });
}

void MonitoredListSaver::write(const User& user, std::map<std::string, std::string> properties,
                               ListSaveCompletion completion) const
{
    // Nothing differs from what the user already has, so the save succeeds without a request.
    if (properties.empty())
        return completion(std::nullopt);
    // What the server confirmed, by name; a write it did not confirm fails the save.
    struct Saved {
        std::mutex mutex;
        std::map<std::string, std::string> values;
        std::optional<NetworkServiceError> failure; // the first write's that failed
    };
    auto saved = std::make_shared<Saved>();
    std::vector<std::shared_ptr<NetworkRequestAction>> writes;
    for (const auto& [name, value] : properties) {
        spdlog::debug("Saving the user property {}", name);
        // These handlers only record their result; the batch handler below decides how the save
        // ends, so it relies on them having run before it.
        writes.push_back(
            updateCustomProperty(*actions_, user.id, name, value, [saved](const CustomPropertyResult& result) {
                std::lock_guard lock(saved->mutex);
                if (const auto* stored = result.valueIf())
                    saved->values[stored->name] = stored->value;
                else if (!saved->failure)
                    saved->failure = result.error();
            }));
    }
    // Copied because `user` is a reference and the batch handler can run after this call has
    // returned.
    const std::int64_t userId = user.id;
    auto batch = actions_->makeBatchAction(
        std::move(writes), BatchRequest::BatchRequestFlag::executeAll,
        [saved, userId, storage = storage_,
         completion = std::move(completion)](const std::optional<NetworkRequestError>& failure) {
            // A failure of the batch itself is reported first, then the first failed write. Either
            // one leaves the stored user as it was: if "m_mm" is confirmed and "m_monu" fails,
            // neither value is applied locally.
            if (failure)
                return completion(EditListError::network(*failure));
            std::map<std::string, std::string> values;
            {
                std::lock_guard lock(saved->mutex);
                if (saved->failure)
                    return completion(EditListError::call(*saved->failure));
                // Copied out so that the lock is released before the store is called.
                values = saved->values;
            }
            // The store is held weakly, so a pending save does not keep it alive. If it is gone,
            // the save fails with `store` even though the server has confirmed the values.
            auto service = storage.lock();
            if (!service)
                return completion(EditListError::of(EditListError::Kind::store));
            service->updateItem(userId, std::move(values), [completion](bool committed) {
                completion(committed ? std::nullopt : std::optional(EditListError::of(EditListError::Kind::store)));
            });
        });
    batch->execute();
}

void dispatchUnitsListSaveResultOnMain(DispatchQueue& main, std::optional<EditListError> error,
                                       ListSaveCompletion completion)
{
    completeOnMain(main, std::move(error), std::move(completion));
}

void dispatchGroupsListSaveResultOnMain(DispatchQueue& main, std::optional<EditListError> error,
                                        ListSaveCompletion completion)
{
    completeOnMain(main, std::move(error), std::move(completion));
}

} // namespace fleet
