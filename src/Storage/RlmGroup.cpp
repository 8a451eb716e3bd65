/*
 * Maps a unit group to its stored document and back, and merges item data into an existing
 * document. `update` changes only the fields it can read from the data and collects the parts it
 * displaces, so the caller can deal with them.
 */
#include "Storage/RlmGroup.hpp"

#include "Storage/RlmChildren.hpp"

namespace fleet {

NewObject RlmGroup::init(const Group& group)
{
    return {className,
            {{"id", group.id},
             {"name", group.name},
             {"uacl", storedAccessRights(group.uacl)},
             {"imageInfo", group.imageInfo ? RlmItemImage::init(*group.imageInfo) : Json(nullptr)},
             {"customProps", group.customProps ? storedCustomProps(*group.customProps) : Json::array()},
             {"unitIds", group.unitIds}},
            {}};
}

Group RlmGroup::toGroup(const Object& object)
{
    Group group(json::read(object.props, "id", json::int64).value_or(0));
    group.name = json::read(object.props, "name", json::text).value_or("");
    group.uacl = accessRights(object["uacl"]);
    group.unitIds = object.ids("unitIds");
    if (object["imageInfo"].is_object())
        group.imageInfo = RlmItemImage::toImage(object["imageInfo"]);
    // An empty stored list leaves the group's properties unset, since `init` writes an empty list
    // for a group without any.
    if (auto props = customPropsList(object["customProps"]); !props.empty())
        group.customProps = std::move(props);
    return group;
}

ReplacedChildren RlmGroup::update(Object& object, const Json* data)
{
    ReplacedChildren replaced;
    if (!data || !data->is_object())
        return replaced;
    Json& stored = object.props;
    if (auto name = json::read(*data, "nm", json::text))
        stored["name"] = *name;
    if (auto rights = json::read(*data, "uacl", storedAccessRightsUpdate))
        stored["uacl"] = *rights;
    if (auto image = ItemImage::fromJson(*data)) {
        // The old icon is copied out before the next assignment overwrites it.
        if (stored["imageInfo"].is_object())
            replaced.push_back({"RlmItemImage", stored["imageInfo"]});
        stored["imageInfo"] = RlmItemImage::init(*image);
    }
    // An unreadable unit list leaves the stored ids alone; a readable empty one clears them.
    if (const Json* units = json::member(*data, "u"))
        if (auto ids = json::list(*units, json::int64))
            stored["unitIds"] = *ids;
    if (auto props = json::read(*data, "prp", readCustomProps))
        appendReplaced(replaced, replaceCustomProps(stored["customProps"], *props));
    return replaced;
}

} // namespace fleet
