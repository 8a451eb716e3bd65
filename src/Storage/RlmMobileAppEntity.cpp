/*
 * Converts a push registration to and from its stored JSON, turning the two maps into key-value
 * lists on the way in and back into objects on the way out.
 */
#include "Storage/RlmMobileAppEntity.hpp"

#include "Storage/RlmChildren.hpp"

namespace fleet {

Json RlmMobileAppEntity::init(const MobileAppEntity& entity)
{
    return {{"name", entity.name},
            {"id", entity.id},
            {"uid", entity.uid},
            {"e", entity.e},
            {"cp", RlmKeyValue::list(entity.cp)},
            {"as", RlmKeyValue::list(entity.as)},
            {"itemId", entity.itemId}};
}

MobileAppEntity RlmMobileAppEntity::toEntity(const Json& stored)
{
    auto text = [&](const char* key) { return json::read(stored, key, json::text).value_or(""); };
    auto map = [&](const char* key) {
        // A missing list reads as an empty object.
        const Json* list = json::member(stored, key);
        return list ? RlmKeyValue::object(*list) : Json::object();
    };
    // The values are positional and must follow the member order of `MobileAppEntity`.
    return {text("name"), json::read(stored, "id", json::int64).value_or(0),    text("uid"), text("e"), map("cp"),
            map("as"),    json::read(stored, "itemId", json::int64).value_or(0)};
}

} // namespace fleet
