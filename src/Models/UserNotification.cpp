#include "UserNotification.hpp"

#include <spdlog/spdlog.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace fleet {

std::optional<UserNotification> UserNotification::fromEntry(const std::string& key, const Json& object,
                                                           std::int64_t itemId)
{
    if (!object.is_object())
        return std::nullopt;
    UserNotification message;
    message.id = json::read(object, "id", json::int64).value_or(0);
    message.itemId = itemId;
    message.sequenceNumber = key;
    message.time = json::read(object, "t", json::int64).value_or(0);
    message.description = json::read(object, "d", json::text).value_or("");
    message.header = json::read(object, "h", json::text).value_or("");
    message.source = json::read(object, "s", json::text).value_or("");
    return message;
}

std::string UserNotification::body() const
{
    auto parsed = json::parse(description);
    if (!parsed || !parsed->is_object()) {
        spdlog::debug("message description is not a JSON object");
        return description;
    }
    return json::read(*parsed, "body", json::text).value_or(description);
}

PropItem UserNotification::propItem() const
{
    return PropItem{itemId, "user/update_notification", Json{{"id", id}}};
}

bool canonicallyEqual(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return false;
    auto left = nfc->normalize(icu::UnicodeString::fromUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size()))), status);
    auto right = nfc->normalize(icu::UnicodeString::fromUTF8(icu::StringPiece(b.data(), static_cast<int32_t>(b.size()))), status);
    return U_SUCCESS(status) && left == right;
}

bool operator==(const UserNotification& a, const UserNotification& b)
{
    return canonicallyEqual(a.body(), b.body()) && canonicallyEqual(a.description, b.description) &&
           canonicallyEqual(a.header, b.header) && a.id == b.id &&
           canonicallyEqual(a.sequenceNumber, b.sequenceNumber) && canonicallyEqual(a.source, b.source) &&
           a.time == b.time && a.itemId == b.itemId;
}

} // namespace fleet
