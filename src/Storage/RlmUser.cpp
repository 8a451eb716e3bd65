/*
 * Converts a user to its stored object and back, and merges server updates into an object already
 * stored. Plain values, custom properties and push registrations are edited in the object's
 * document, while messages are linked objects matched by their compound key. Each update step adds
 * the children it displaced to one list, which is compared at the end with the messages still
 * linked.
 */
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

// The key that identifies a message in the sets below. Messages stored without one read as empty
// text and so count as equal to each other.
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
        // The insertion succeeds for the first message of a key only, so of several with the same
        // key the first is stored and the later ones are dropped.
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

// Messages are loaded through the store because the document does not contain them; everything
// else is read from the object itself, with zero or empty text for a missing id, name or `bact`.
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

// Works in three steps whose order matters: collect the incoming keys, take out the stored
// messages being replaced, then link the incoming ones that are not there yet. With message 7
// stored under key A, an entry for 7 with key B takes A out and links B, while an entry with key A
// leaves the stored object alone and links nothing.
ReplacedChildren RlmUser::updateUserNotifications(Object& object, const UserUpdate::Messages& entries,
                                                  Transaction& transaction)
{
    const std::set<std::int64_t> ids(entries.namedIds.begin(), entries.namedIds.end());
    std::vector<NewObject> incoming;
    incoming.reserve(entries.messages.size());
    for (const auto& notification : entries.messages)
        incoming.push_back(RlmUserNotification::init(notification));
    std::set<std::string> incomingKeys, keptKeys;
    for (const auto& notification : incoming)
        incomingKeys.insert(storedKey(notification.props));
    ReplacedChildren replaced =
        takeChildren(transaction, object, "userNotifications", RlmUserNotification::className, [&](const Json& stored) {
            auto key = storedKey(stored);
            auto id = json::read(stored, "id", json::int64);
            // An id that is named but has no incoming message under the stored key loses its
            // stored message, even when nothing takes its place.
            if (id && ids.contains(*id) && !incomingKeys.contains(key))
                return true;
            // Remembering the key of each message that stays is what lets the step below recognise
            // incoming duplicates, so this has to run first.
            keptKeys.insert(key);
            return false;
        });
    // A message stored already, or sent twice in one object, is kept once.
    std::erase_if(incoming, [&](const NewObject& notification) {
        // One insertion both tests and records the key: it fails for a message that stayed and for
        // an earlier one of the same batch.
        return !keptKeys.insert(storedKey(notification.props)).second;
    });
    appendLinked(transaction, object, "userNotifications", std::move(incoming));
    return replaced;
}

ReplacedChildren RlmUser::update(Object& object, const Json* data, Transaction& transaction)
{
    // Null data leaves the object untouched and replaces nothing.
    if (!data)
        return {};
    return apply(object, UserUpdate::decode(*data, json::read(object.props, "id", json::int64).value_or(0)),
                 transaction);
}

// Applies the parts the update carries and skips the absent ones. A full set of custom properties
// goes in before the partial changes, so when both are present the changes land on the new set.
ReplacedChildren RlmUser::apply(Object& object, const UserUpdate& update, Transaction& transaction)
{
    ReplacedChildren replaced;
    Json& props = object.props;
    if (update.name)
        props["name"] = *update.name;
    if (update.customProps)
        appendReplaced(replaced, replaceCustomProps(props["customProps"], *update.customProps));
    // The store keeps any measurement number; reading the user back turns an unknown one into si.
    if (update.measureUnits)
        props["measureUnits"] = *update.measureUnits;
    if (update.changedCustomProps) {
        std::vector<CustomProp> changed;
        // A changed property that carries no value is passed on with empty text.
        for (const auto& prop : *update.changedCustomProps)
            changed.push_back({prop.name, prop.value.value_or("")});
        appendReplaced(replaced, updateCustomPropsPartially(props["customProps"], changed));
    }
    if (update.userNotifications)
        appendReplaced(replaced, updateUserNotifications(object, *update.userNotifications, transaction));
    if (update.changedUserNotification) {
        appendReplaced(replaced, updateUserNotifications(object, *update.changedUserNotification, transaction));
    } else if (update.removedSequenceNumber) {
        // The stored sequence number is text, so it is converted before comparing: a stored "42"
        // matches 42. This removal is considered only when the update carries no changed message.
        auto numbered = [number = *update.removedSequenceNumber](const Json& stored) {
            return intValue(json::read(stored, "sequenceNumber", json::text).value_or("")) == number;
        };
        appendReplaced(replaced, takeChildren(transaction, object, "userNotifications", RlmUserNotification::className,
                                              numbered, true));
    }
    const StoredList mapps{"mapps", RlmMobileAppEntity::className, "id"};
    appendReplaced(replaced,
                   mergeStoredList(
                       update.mapps, mapps,
                       [](const MobileAppEntity& entity) {
                           // A registration has no linked lists of its own, hence the empty last
                           // part.
                           return NewObject{RlmMobileAppEntity::className, RlmMobileAppEntity::init(entity), {}};
                       },
                       object, transaction));
    if (update.bact)
        props["bact"] = *update.bact;
    // Access rights follow the server like those of the other stored items.
    if (update.accessRights)
        props["uacl"] = storedAccessRights(*update.accessRights);
    // A message that one step replaced and a later one brought back under the same key is the
    // same stored object again, and stays.
    auto linked = object.ids("userNotifications");
    // Runs after every step that links or unlinks messages, since only the final links tell what
    // is still in use; deleting a listed child that is linked again would lose a current message.
    // With 5 and 8 linked and 5, 6 and 0 listed, 5 is dropped from the list, while 6 and 0 remain.
    // A child with oid 0 is not compared with the links.
    std::erase_if(replaced, [&](const ReplacedChild& child) {
        return child.oid != 0 && std::find(linked.begin(), linked.end(), child.oid) != linked.end();
    });
    return replaced;
}

} // namespace fleet
