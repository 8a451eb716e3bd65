#include "Session/SignInReply.hpp"

#include "Session/Session.hpp"

namespace fleet {

std::optional<SignInReply> SignInReply::read(const Json& reply)
{
    const auto eid = json::read(reply, "eid", json::text);
    const Json* classes = json::member(reply, "classes");
    const Json* userJson = json::member(reply, "user");
    if (!eid || !classes || !classes->is_object() || !userJson || !userJson->is_object())
        return std::nullopt;
    SignInReply signIn{*eid, {}, User(0)};
    for (const auto& [name, code] : classes->items()) {
        const auto value = json::int64(code);
        if (!value)
            return std::nullopt;
        if (const auto type = itemTypes::fromRawValue(name))
            signIn.classCodes[*value] = *type;
    }
    auto user = User::fromJson(*userJson);
    if (!user)
        return std::nullopt;
    signIn.user = std::move(*user);
    signIn.userItem = *userJson;
    if (const Json* prp = json::member(*userJson, "prp"); prp && prp->is_object())
        signIn.customProps = *prp;
    signIn.serverTime = json::read(reply, "tm", json::number);
    signIn.wsdkVersion = json::read(reply, "wsdk_version", json::text);
    signIn.localVersion = json::read(reply, "local_version", json::text);
    signIn.accountName = json::read(reply, "au", json::text);
    if (const Json* tz = json::member(reply, "tz"))
        signIn.timeZone = Session::timeZoneValue(*tz);
    if (!signIn.timeZone)
        if (const Json* tz = json::member(signIn.customProps, "tz"))
            signIn.timeZone = Session::timeZoneValue(*tz);
    return signIn;
}

} // namespace fleet
