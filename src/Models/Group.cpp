#include "Group.hpp"

namespace fleet {

Group::Group(std::int64_t id) : Item(id) {}

std::optional<Group> Group::fromJson(const Json& json)
{
    return build<Group>(json);
}

void Group::update(const Json& json)
{
    if (auto image = ItemImage::fromJson(json))
        imageInfo = image;
    if (auto rights = json::read(json, "uacl", readAccessRights))
        uacl = *rights;
    if (auto nm = json::read(json, "nm", json::text))
        name = *nm;
    if (const Json* units = json::member(json, "u"))
        if (auto ids = json::list(*units, json::int64))
            unitIds = std::move(*ids);
}

} // namespace fleet
