/*
 * Decodes a user's item data into a `UserUpdate` without touching any user. Each key is read
 * independently, so one malformed value leaves its own member none and the others intact. Both the
 * full message object and the single-message change pass through `messagesOf`, so they yield
 * messages and named ids alike.
 */
#include "Models/UserUpdate.hpp"

namespace fleet {
namespace {

UserUpdate::Messages messagesOf(const Json& entries, std::int64_t userId)
{
    UserUpdate::Messages read;
    for (const auto& [name, entry] : entries.items()) {
        // The id is recorded separately because `fromEntry` turns a missing one into 0, which
        // could no longer be told from an id that was sent.
        if (auto id = json::read(entry, "id", json::int64))
            read.namedIds.push_back(*id);
        if (auto message = UserNotification::fromEntry(name, entry, userId))
            read.messages.push_back(std::move(*message));
    }
    return read;
}

} // namespace

UserUpdate UserUpdate::decode(const Json& data, std::int64_t userId)
{
    UserUpdate update;
    if (!data.is_object())
        return update;
    update.accessRights = json::read(data, "uacl", readAccessRights);
    update.name = json::read(data, "nm", json::text);
    update.customProps = json::read(data, "prp", readCustomProps);
    if (const Json* prpu = json::objectOf(data, "prpu", json::anyValue)) {
        std::vector<ChangedProp> props;
        for (const auto& [name, value] : prpu->items())
            props.push_back({name, changedPropText(value)});
        update.changedCustomProps = std::move(props);
    }
    if (const Json* usnf = json::objectOf(data, "usnf", json::anyValue))
        update.userNotifications = messagesOf(*usnf, userId);
    if (const Json* change = json::member(data, "usnfu"); change && change->is_array() && change->size() >= 2) {
        auto number = json::int64((*change)[0]);
        const Json& entry = (*change)[1];
        if (number && entry.is_object())
            update.changedUserNotification = messagesOf(Json{{std::to_string(*number), entry}}, userId);
        else if (number && entry.is_null())
            update.removedSequenceNumber = number;
    }
    update.mapps =
        KeyedListUpdate<MobileAppEntity>::decode(data, "mapps", [userId](const std::string&, const Json& entry) {
            return MobileAppEntity::fromEntry(entry, userId);
        });
    update.measureUnits = json::read(data, "mu", json::int64);
    update.bact = json::read(data, "bact", json::int64);
    return update;
}

} // namespace fleet
