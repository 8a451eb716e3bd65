/*
 * Builds the JSON entry of a data-flags subscription: the target's "type" and "data" come first,
 * then the mode, the flags and the optional limit join the same object.
 */
#include "ItemEventsManagementSpec.hpp"

namespace fleet {

Json UpdateDataFlagsRequestInfo::dictionary() const
{
    if (const auto* one = std::get_if<Id>(&target))
        return {{"type", "id"}, {"data", one->id}};
    if (const auto* kind = std::get_if<Type>(&target))
        return {{"type", "type"}, {"data", std::string(itemTypes::rawValue(kind->type))}};
    return {{"type", "col"}, {"data", Json(std::get<Col>(target).ids)}};
}

std::optional<UpdateDataFlagsRequestMode> updateDataFlagsRequestMode(std::int64_t rawValue)
{
    // The range must follow the enumerators, 0 to 2: a cast of 3 would give a mode without a name.
    if (rawValue >= 0 && rawValue <= 2)
        return static_cast<UpdateDataFlagsRequestMode>(rawValue);
    return std::nullopt;
}

Json ItemEventsManagementSpec::json() const
{
    Json entry = dataFlagsInfo.dictionary();
    entry["mode"] = static_cast<int>(mode);
    entry["flags"] = flags;
    // Tests presence, not value: a limit of 0 is still sent.
    if (maxCount)
        entry["maxItems"] = *maxCount;
    return entry;
}

} // namespace fleet
