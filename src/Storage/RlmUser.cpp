#include "Storage/RlmUser.hpp"

#include "Platform/TextHelpers.hpp"
#include "Storage/RlmChildren.hpp"
#include "Storage/RlmMobileAppEntity.hpp"
#include "Storage/RlmUserNotification.hpp"
#include "Storage/StoredList.hpp"

#include <algorithm>
#include <set>

namespace fleet {
namespace {

std::string storedKey(const Json& stored)
{
    return json::read(stored, "compoundKey", json::text).value_or("");
}

} // namespace

NewObject RlmUser::init(const User& user)
{
    std::vector<NewObject> notifications;
    std::set<std::string> keys;
    for (const auto& notification : user.userNotifications) {
        auto stored = RlmUserNotification::init(notification);
        if (keys.insert(storedKey(stored.props)).second)
            notifications.push_back(std::move(stored));
    }
    return {className,
            {{"id", user.id},
             {"name", user.name},
             {"customProps", storedCustomProps(user.customProps)},
             {"mapps", listOf(user.mapps, RlmMobileAppEntity::init)},
             {"measureUnits", static_cast<int>(user.measureUnits)},
             {"bact", user.bact},
             {"uacl", storedAccessRights(user.uacl)}},
            {{"userNotifications", std::move(notifications)}}};
}

User RlmUser::toUser(const Object& object, const Store& store)
{
    User user(json::int64(object["id"]).value_or(0));
    user.name = json::text(object["name"]).value_or("");
    user.customProps = customPropsMap(object["customProps"]);
    for (const auto& notification : store.linked(object, "userNotifications"))
        user.userNotifications.push_back(RlmUserNotification::toNotification(notification.props));
    user.measureUnits = measureUnits(object["measureUnits"]);
    user.mapps = valuesOf(object["mapps"], RlmMobileAppEntity::toEntity);
    user.bact = json::int64(object["bact"]).value_or(0);
    user.uacl = accessRights(object["uacl"]);
    return user;
}

ReplacedChildren RlmUser::updateUserNotifications(Object& object, const Json& entries, Transaction& transaction)
{
    if (!entries.is_object())
        return {};
    const auto userId = json::read(object.props, "id", json::int64).value_or(0);
    std::set<std::int64_t> ids;
    std::vector<NewObject> incoming;
    for (const auto& [name, entry] : entries.items()) {
        if (auto id = json::read(entry, "id", json::int64))
            ids.insert(*id);
        if (auto notification = UserNotification::fromEntry(name, entry, userId))
            incoming.push_back(RlmUserNotification::init(*notification));
    }
    std::set<std::string> incomingKeys, keptKeys;
    for (const auto& notification : incoming)
        incomingKeys.insert(storedKey(notification.props));
    ReplacedChildren replaced =
        takeChildren(transaction, object, "userNotifications", RlmUserNotification::className, [&](const Json& stored) {
            auto key = storedKey(stored);
            auto id = json::read(stored, "id", json::int64);
            if (id && ids.contains(*id) && !incomingKeys.contains(key))
                return true;
            keptKeys.insert(key);
            return false;
        });
    // A message stored already, or sent twice in one object, is kept once.
    std::erase_if(incoming, [&](const NewObject& notification) { return !keptKeys.insert(storedKey(notification.props)).second; });
    appendLinked(transaction, object, "userNotifications", std::move(incoming));
    return replaced;
}

namespace {

StoredList mobileApps(std::int64_t userId)
{
    return {"mapps", "mapps", RlmMobileAppEntity::className, "id",
            [userId](const std::string&, const Json& entry) -> std::optional<NewObject> {
                auto entity = MobileAppEntity::fromEntry(entry, userId);
                if (!entity)
                    return std::nullopt;
                return NewObject{RlmMobileAppEntity::className, RlmMobileAppEntity::init(*entity), {}};
            }};
}

} // namespace

ReplacedChildren RlmUser::update(Object& object, const Json* data, Transaction& transaction)
{
    ReplacedChildren replaced;
    if (!data)
        return replaced;
    Json& props = object.props;
    if (auto name = json::read(*data, "nm", json::text))
        props["name"] = *name;
    if (const Json* prp = json::member(*data, "prp"); prp && prp->is_object())
        appendReplaced(replaced, replaceCustomProps(props["customProps"], *prp));
    if (auto mu = json::read(*data, "mu", json::int64))
        props["measureUnits"] = *mu;
    if (const Json* prpu = json::member(*data, "prpu"); prpu && prpu->is_object())
        appendReplaced(replaced, updateCustomPropsPartially(props["customProps"], *prpu));
    if (const Json* usnf = json::member(*data, "usnf"); usnf && usnf->is_object())
        appendReplaced(replaced, updateUserNotifications(object, *usnf, transaction));
    if (const Json* change = json::member(*data, "usnfu"); change && change->is_array() && change->size() >= 2) {
        auto number = json::int64((*change)[0]);
        const Json& entry = (*change)[1];
        if (number && entry.is_object()) {
            appendReplaced(replaced, updateUserNotifications(object, Json{{std::to_string(*number), entry}}, transaction));
        } else if (number && entry.is_null()) {
            auto numbered = [&](const Json& stored) {
                return intValue(json::read(stored, "sequenceNumber", json::text).value_or("")) == *number;
            };
            appendReplaced(replaced, takeChildren(transaction, object, "userNotifications", RlmUserNotification::className,
                                                  numbered, true));
        }
    }
    appendReplaced(replaced, mergeStoredList(*data, mobileApps(json::read(props, "id", json::int64).value_or(0)), object, transaction));
    if (auto bact = json::read(*data, "bact", json::int64))
        props["bact"] = *bact;
    // Access rights follow the server like those of the other stored items.
    if (const Json* uacl = json::member(*data, "uacl"))
        if (auto rights = storedAccessRightsUpdate(*uacl))
            props["uacl"] = *rights;
    // A message that one step replaced and a later one brought back under the same key is the
    // same stored object again, and stays.
    auto linked = object.ids("userNotifications");
    std::erase_if(replaced, [&](const ReplacedChild& child) {
        return child.oid != 0 && std::find(linked.begin(), linked.end(), child.oid) != linked.end();
    });
    return replaced;
}

} // namespace fleet
