/*
 * Interprets and updates a geofence's visibility flags, where 1 means shown alone, 2 shown in
 * groups and 3 both. The functions keep no state; each setter returns the new flags for the caller
 * to store.
 */
#include "ZoneVisibility.hpp"

namespace fleet::zoneVisibility {

std::string key(std::int64_t resourceId, std::int64_t zoneId)
{
    return std::to_string(resourceId) + "_" + std::to_string(zoneId);
}

bool isShownAlone(std::optional<std::int64_t> flags)
{
    return flags == 1 || flags == 3;
}

bool isShownInGroups(std::optional<std::int64_t> flags)
{
    return flags == 2 || flags == 3;
}

std::optional<std::int64_t> settingAlone(std::optional<std::int64_t> flags, bool isVisible)
{
    if (isVisible)
        return flags ? *flags | shownAlone : shownAlone | shownInGroups;
    if (!flags)
        return std::nullopt;
    // Clearing the bit, where flipping it would show a geofence that was asked to hide.
    const std::int64_t cleared = *flags & ~shownAlone;
    // Hiding turns 3 into 2, while 1 becomes none instead of 0.
    return cleared == 0 ? std::nullopt : std::optional(cleared);
}

std::int64_t settingInGroups(std::optional<std::int64_t> flags, bool isVisible)
{
    // Unlike `settingAlone`, this returns a number even when nothing is shown: hiding turns 3 into
    // 1, and 2 into 0.
    const bool aloneOff = !flags || *flags == 0 || *flags == 2;
    if (isVisible)
        return aloneOff ? shownInGroups : shownAlone | shownInGroups;
    return aloneOff ? 0 : shownAlone;
}

} // namespace fleet::zoneVisibility
