/*
 * Reads push registrations out of a user's data, turns them back into an update command, and tells
 * whether one belongs to the running app. "cp" and "as" stay raw JSON from reading to sending, and
 * the two matching methods look up the members they need inside them. One match goes by app and
 * device names, the other by push token, app identifier and user.
 */
#include "MobileAppEntity.hpp"

#include "Models/User.hpp"
#include "Platform/TextHelpers.hpp"
#include "Platform/UserDefaults.hpp"

namespace fleet {

std::string notificationSoundDefaultsKey(const std::optional<std::string>& sessionUserName)
{
    return "NOTIFICATIONS_SOUND_KEY_" + sessionUserName.value_or("");
}

std::int32_t serverUrlHash(std::string_view sdkUrl)
{
    // The unsigned cast keeps the low 32 bits, and the signed one gives them a sign: low bits
    // 0xFFFFFFFF become -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(stableHash64(sdkUrl)));
}

std::optional<MobileAppEntity> MobileAppEntity::fromEntry(const Json& object, std::int64_t itemId)
{
    auto id = json::read(object, "id", json::int64);
    auto uid = json::read(object, "uid", json::text);
    auto name = json::read(object, "n", json::text);
    const Json* cp = json::member(object, "cp");
    const Json* as = json::member(object, "as");
    if (!id || !uid || !name || !cp || !cp->is_object() || !as || !as->is_object())
        return std::nullopt;
    // The values are positional and must follow the order of the struct's fields. Only "e" may be
    // missing; it becomes an empty text.
    return MobileAppEntity{*name, *id, *uid, json::read(object, "e", json::text).value_or(""), *cp, *as, itemId};
}

PropItem MobileAppEntity::propItem() const
{
    Json params = {
        {"as", as}, {"cp", cp}, {"e", e}, {"id", id}, {"n", name}, {"uid", uid}, {"itemId", std::to_string(itemId)}};
    return PropItem{itemId, "user/update_mobile_app", std::move(params)};
}

namespace {

bool canonicallyEqual(std::string_view a, std::string_view b)
{
    // Equal bytes settle it at once, so canonicalText runs only for texts that differ.
    return a == b || canonicalText(a) == canonicalText(b);
}

bool textMemberEquals(const Json& object, std::string_view key, std::string_view expected)
{
    auto value = json::read(object, key, json::text);
    return value && canonicallyEqual(*value, expected);
}

} // namespace

bool MobileAppEntity::isCurrentDevice(const AppInstallation& installation) const
{
    // A build without a display name or identifier registers empty texts for them, so its own
    // entries are found by the same empty texts.
    const auto appId = json::read(as, "appid", json::text);
    // An absent "appid" counts as empty here, but an absent "device" never matches.
    return canonicallyEqual(name, installation.displayName.value_or("")) &&
           canonicallyEqual(appId.value_or(""), installation.bundleIdentifier.value_or("")) &&
           textMemberEquals(as, "device", installation.deviceName);
}

bool MobileAppEntity::isCurrentInstallation(const User& user, const AppInstallation& installation) const
{
    auto token =
        installation.userDefaults ? installation.userDefaults->string(std::string(pushTokenDefaultsKey)) : std::nullopt;
    if (!token || !canonicallyEqual(uid, *token))
        return false;
    auto appId = json::read(as, "appid", json::text);
    // Two absent identifiers match, while one absent and one present do not, even if the present
    // one is empty.
    bool sameApp = appId && installation.bundleIdentifier ? canonicallyEqual(*appId, *installation.bundleIdentifier)
                                                          : !appId && !installation.bundleIdentifier;
    return sameApp && json::read(cp, "ui", json::int64) == user.id;
}

} // namespace fleet
