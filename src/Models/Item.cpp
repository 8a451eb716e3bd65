#include "Item.hpp"

#include "Base/PercentEncoding.hpp"
#include "Platform/UrlParts.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <string>

namespace fleet {

void Item::update(const Json&) {}

std::optional<std::int64_t> Item::idFromJson(const Json& json)
{
    return json::read(json, "id", json::int64);
}

std::int64_t makeUniqueId(std::int64_t resourceId, std::int64_t id)
{
    return static_cast<std::int64_t>(stableHash64(std::to_string(resourceId) + "_" + std::to_string(id)));
}

Json PropItem::requestParams(PropItemCallMode mode) const
{
    Json request;
    if (mode == PropItemCallMode::delete_) {
        request = Json::object();
        for (const char* key : {"id", "itemId"}) {
            const Json* value = json::member(params, key);
            request[key] = value ? *value : Json("0");
        }
    } else {
        request = params.is_object() ? params : Json::object();
    }
    request["callMode"] = rawValue(mode);
    return request;
}

std::optional<MeasureUnitsType> measureUnitsType(std::int64_t rawValue)
{
    if (rawValue < 0 || rawValue > 3)
        return std::nullopt;
    return static_cast<MeasureUnitsType>(rawValue);
}

std::optional<MeasureUnitsType> readMeasureUnits(const Json& value)
{
    auto raw = json::int64(value);
    if (!raw)
        return std::nullopt;
    return measureUnitsType(*raw).value_or(MeasureUnitsType::si);
}

std::optional<std::uint64_t> readAccessRights(const Json& value)
{
    if (auto bits = json::uint64(value))
        return bits;
    if (json::int64(value) == -1)
        return ~std::uint64_t{0};
    return std::nullopt;
}

std::optional<std::vector<CustomProp>> readCustomProps(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    std::vector<CustomProp> props;
    props.reserve(value.size());
    for (const auto& [name, member] : value.items())
        props.push_back({name, json::textForm(member)});
    return props;
}

std::optional<std::string> changedPropText(const Json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    return json::numberText(value);
}

std::optional<Position> Position::fromJson(const Json& json)
{
    return fromMembers(json::members<8>(json, memberNames));
}

std::optional<Position> Position::fromMembers(const std::array<const Json*, 8>& members)
{
    const auto [y, x, z, s, c, sc, t, f] = members;
    auto latitude = json::read(y, json::number);
    auto longitude = json::read(x, json::number);
    auto altitude = json::read(z, json::number);
    auto speed = json::read(s, json::int64);
    auto course = json::read(c, json::int64);
    auto satellites = json::read(sc, json::int64);
    if (!latitude || !longitude || !altitude || !speed || !course || !satellites)
        return std::nullopt;
    return Position{json::read(t, json::number), *latitude, *longitude, *altitude, *speed, *course, *satellites,
                    json::read(f, json::uint64)};
}

std::optional<Sensor> Sensor::fromEntry(const std::string& key, const Json& object)
{
    return fromMembers(key, json::members<5>(object, memberNames));
}

std::optional<Sensor> Sensor::fromMembers(const std::string& key, const std::array<const Json*, 5>& members)
{
    Sensor sensor;
    sensor.sequenceNumber = key;
    if (!readMembers(sensor, members))
        return std::nullopt;
    return sensor;
}

bool Sensor::readMembers(Sensor& sensor, const std::array<const Json*, 5>& members)
{
    const auto [idValue, nameValue, typeValue, configurationValue, value] = members;
    const auto isText = [](const Json* member) { return member && member->is_string(); };
    auto id = json::read(idValue, json::int64);
    if (!id || !isText(nameValue) || !isText(typeValue) || !isText(configurationValue))
        return false;
    // Each text is copied once, from the value read straight into its place.
    sensor.id = *id;
    sensor.name = nameValue->get_ref<const std::string&>();
    sensor.type = typeValue->get_ref<const std::string&>();
    sensor.configuration = configurationValue->get_ref<const std::string&>();
    if (isText(value))
        sensor.value = value->get_ref<const std::string&>();
    else
        sensor.value.clear();
    return true;
}

MessageParam MessageParam::fromEntry(const std::string& key, const Json& object)
{
    return fromMembers(key, json::members<2>(object, memberNames));
}

MessageParam MessageParam::fromMembers(const std::string& key, const std::array<const Json*, 2>& members)
{
    MessageParam param{key, std::nullopt, std::nullopt};
    readMembers(param, members);
    return param;
}

void MessageParam::readMembers(MessageParam& param, const std::array<const Json*, 2>& members)
{
    if (const Json* value = members[0]) {
        if (value->is_string())
            param.value.emplace(value->get_ref<const std::string&>());
        else
            param.value = json::numberText(*value);
    } else {
        param.value.reset();
    }
    param.time = json::read(members[1], json::number);
}

std::optional<CustomField> CustomField::fromJson(const Json& object)
{
    auto name = json::read(object, "n", json::text);
    auto value = json::read(object, "v", json::text);
    if (!name || !value)
        return std::nullopt;
    return CustomField{*name, *value};
}

std::optional<Command> Command::fromJson(const Json& json)
{
    auto name = json::read(json, "n", json::text);
    auto accessLevel = json::read(json, "a", json::uint64);
    auto linkType = json::read(json, "t", json::text);
    auto commandType = json::read(json, "c", json::text);
    auto params = json::read(json, "p", json::text);
    if (!name || !accessLevel || !linkType || !commandType || !params)
        return std::nullopt;
    return Command{*name, *accessLevel, *linkType, *commandType, *params};
}

bool operator<(const Command& a, const Command& b)
{
    auto left = icu::UnicodeString::fromUTF8(a.name);
    auto right = icu::UnicodeString::fromUTF8(b.name);
    return left.caseCompare(right, U_FOLD_CASE_DEFAULT) < 0;
}

std::optional<ItemImage> ItemImage::fromJson(const Json& json)
{
    ItemImage image{json::read(json, "uri", json::text), json::read(json, "ugi", json::int64)};
    if (!image.uri && !image.ugi)
        return std::nullopt;
    return image;
}

namespace {
// What a server's path keeps as it is: the URL query character set.
constexpr PercentEncodingSet serverPathKept("!$&'()*+,-./:;=?@_~");
} // namespace

std::string serverPathEncoded(std::string_view path)
{
    std::string encoded;
    appendPercentEncoded(encoded, path, serverPathKept);
    return encoded;
}

std::optional<std::string> makeIconURLString(const ItemImage& image, std::string_view sdkUrl,
                                             const std::optional<std::string>& sessionId, double screenScale)
{
    if (!image.uri)
        return std::nullopt;
    const char* size = screenScale < 2 ? "64" : screenScale == 2 ? "128" : "150";
    return serverResourceUrl(std::string(sdkUrl), serverPathEncoded(*image.uri), {{"b", size}}, sessionId);
}

IconURLBuilder::IconURLBuilder(std::string_view sdkUrl, std::optional<std::string> sessionId, double screenScale)
    : server_(sdkUrl)
{
    const auto configured = UrlParts::parse(server_);
    serverIsUrl_ = configured.has_value();
    hasHost_ = configured && !configured->host.empty();
    sizeItem_ = std::string("b=") + (screenScale < 2 ? "64" : screenScale == 2 ? "128" : "150");
    if (sessionId)
        sessionItem_ = "&sid=" + percentEncoded(*sessionId);
}

std::optional<std::string> IconURLBuilder::operator()(const ItemImage& image) const
{
    if (!image.uri || !serverIsUrl_)
        return std::nullopt;
    const std::string& path = *image.uri;
    // Made in one piece of memory: a list of thousands of units makes its addresses at each delivery.
    std::string address;
    address.reserve(server_.size() + path.size() + 1 + sizeItem_.size() + sessionItem_.size());
    address += server_;
    appendPercentEncoded(address, path, serverPathKept);
    // An encoded path after the server's address keeps its host; the session id goes only there.
    const bool onePathSlash = !path.empty() && path[0] == '/' && (path.size() < 2 || path[1] != '/');
    if (!onePathSlash && !UrlParts::parse(address))
        return std::nullopt;
    address += address.find('?') == std::string::npos ? "?" : "&";
    address += sizeItem_;
    if (onePathSlash && hasHost_)
        address += sessionItem_;
    return address;
}

} // namespace fleet
