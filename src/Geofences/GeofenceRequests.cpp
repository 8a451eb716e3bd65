/*
 * Builds the geofence and group requests, turns the server's replies into typed results and hands
 * these to the caller on the main queue. zoneParams makes the parameters, zoneReplies reads the
 * answers, and onMain joins a reader with a completion. The methods only return an action; nothing
 * is sent until the caller executes it. Changes to an existing zone start from the data that
 * zoneData fetched, so that keys this code does not know go back unchanged. Readers report a
 * transport or server failure before they judge the shape of a reply.
 */
#include "GeofenceRequests.hpp"

#include "Monitoring/GeocodeRequest.hpp"
#include "Network/ActionFactory.hpp"
#include "Network/ErrorParser.hpp"
#include "Platform/DispatchQueue.hpp"

#include <mutex>
#include <stdexcept>

namespace fleet {

namespace {

// Creating, updating and deleting share one service per kind of object; "callMode" in the
// parameters tells them apart.
constexpr const char* zoneSvc = "resource/update_zone";
constexpr const char* groupSvc = "resource/update_zones_group";

// A circle is sent as a list of one point. Longitude 30, latitude 50 and radius 100 give [{"x":
// 30, "y": 50, "r": 100}]; x is the longitude, so swapping the two would move the zone.
Json pointOf(const ZoneCircle& circle)
{
    return Json::array({{{"x", circle.longitude}, {"y", circle.latitude}, {"r", circle.radius}}});
}

NetworkServiceError serviceError(NetworkServiceError::Kind kind)
{
    return NetworkServiceError::of(kind);
}

// The failure a reply reports before its shape is looked at: the transport's, or the server's.
std::optional<NetworkServiceError> replyFailure(const NetworkResult& result)
{
    // The transport's error comes first, because only a result without one has a reply to parse.
    if (result.errorIf())
        return NetworkServiceError::transportFailure(*result.errorIf());
    ErrorParser parser;
    parser.parse(result.value());
    if (parser.error)
        return NetworkServiceError::errorInResponse(*parser.error);
    return std::nullopt;
}

} // namespace

namespace zoneParams {

// An id of 0 goes with "create", as the server assigns the real one and returns it in the reply.
// The radius is sent twice, in the point and as "w", and both must agree. A missing description is
// sent as an empty text.
Json create(const NewZone& zone)
{
    return {
        {"itemId", zone.resourceId},
        {"id", 0},
        {"callMode", "create"},
        {"n", zone.name},
        {"d", zone.description.value_or("")},
        {"c", zone.color},
        {"min", zone.minZoom},
        {"max", zone.maxZoom},
        {"t", static_cast<int>(zone.type)},
        {"tc", 0xFF5500},
        {"w", zone.circle.radius},
        {"f", 112},
        {"ts", 12},
        {"libId", ""},
        {"path", ""},
        {"p", pointOf(zone.circle)},
    };
}

Json update(Json zoneData, const ZoneChange& change)
{
    // Data that is not an object is replaced by an empty one, since setting a key on another JSON
    // type would throw. Otherwise every key not overwritten below stays as the server sent it.
    Json params = zoneData.is_object() ? std::move(zoneData) : Json::object();
    params["id"] = change.id;
    params["itemId"] = change.resourceId;
    params["callMode"] = "update";
    params["oldItemId"] = change.resourceId;
    params["oldZoneId"] = change.id;
    params["n"] = change.name;
    // No description removes the key that came with the data; leaving it would send the old text
    // back.
    if (change.description)
        params["d"] = *change.description;
    else
        params.erase("d");
    params["c"] = change.color;
    params["min"] = change.minZoom;
    params["max"] = change.maxZoom;
    params["t"] = static_cast<int>(change.type);
    // Without a circle the points and width from the data are kept, so a zone of another shape
    // does not lose its outline. With one, both are replaced together.
    if (change.circle) {
        params["p"] = pointOf(*change.circle);
        params["w"] = change.circle->radius;
    }
    return params;
}

Json copy(Json zoneData, std::int64_t zoneId, std::int64_t resourceId, const std::optional<std::string>& name)
{
    // The data still carries the source zone's values, so the id and the mode must be overwritten
    // to get a new zone; the source is named in "oldItemId" and "oldZoneId". Without a new name
    // the copy keeps the one in the data.
    Json params = zoneData.is_object() ? std::move(zoneData) : Json::object();
    params["itemId"] = resourceId;
    params["id"] = 0;
    params["callMode"] = "create";
    params["oldItemId"] = resourceId;
    params["oldZoneId"] = zoneId;
    if (name)
        params["n"] = *name;
    return params;
}

Json description(Json zoneData, std::int64_t zoneId, std::int64_t resourceId, const std::string& text)
{
    // Only the text changes; the ids and the mode merely address the zone. An empty text is sent
    // as such, so it clears the description.
    Json params = zoneData.is_object() ? std::move(zoneData) : Json::object();
    params["id"] = zoneId;
    params["itemId"] = resourceId;
    params["callMode"] = "update";
    params["d"] = text;
    return params;
}

Json groupUpdate(const GeofenceGroup& group, const std::optional<std::string>& name,
                 const std::optional<std::string>& description, const std::optional<std::vector<std::int64_t>>& zoneIds)
{
    // The whole group is sent each time, and an absent argument means the group's present value.
    // For a group with zones 3 and 5, no zoneIds sends [3, 5], while an empty list sends [] and
    // empties the group.
    return {
        {"itemId", group.resourceId},
        {"id", group.id},
        {"callMode", "update"},
        {"n", name.value_or(group.name)},
        {"d", description ? *description : group.description.value_or("")},
        {"zns", zoneIds.value_or(group.geofenceIDs)},
    };
}

} // namespace zoneParams

namespace zoneReplies {

// Reads a reply of the form [id, zone]. The resource's id is not taken from it, so the caller
// passes the one it asked for.
GeofenceResult zone(const NetworkResult& result, std::int64_t resourceId)
{
    if (auto failure = replyFailure(result))
        return GeofenceResult::failure(*failure);
    const Json& reply = result.value();
    // The order of the tests matters: front() and back() must not be called on an empty array, and
    // a missing id stops the next line before it gets to back(). A lone [17] fails too, because
    // its last element is the number and not an object.
    const auto zoneId = reply.is_array() && !reply.empty() ? json::int64(reply.front()) : std::nullopt;
    if (!zoneId || !reply.back().is_object())
        return GeofenceResult::failure(serviceError(NetworkServiceError::Kind::unexpectedNetworkResponse));
    // The zone is put under its id as a key, the form fromKeyedZone takes: [17, {"n": "Depot"}]
    // becomes {"17": {"n": "Depot"}}.
    auto geofence = Geofence::fromKeyedZone(Json{{std::to_string(*zoneId), reply.back()}}, resourceId);
    if (!geofence)
        return GeofenceResult::failure(serviceError(NetworkServiceError::Kind::responseConvertingFailed));
    return GeofenceResult::success(std::move(*geofence));
}

// None means the zone was deleted. For zone 17 the reply must be [17, null]; another id or a last
// element that is not null counts as an error, even though the server reported none.
std::optional<NetworkServiceError> zoneDeleted(const NetworkResult& result, std::int64_t zoneId)
{
    if (auto failure = replyFailure(result))
        return failure;
    const Json& reply = result.value();
    if (reply.is_array() && !reply.empty() && json::int64(reply.front()) == zoneId && reply.back().is_null())
        return std::nullopt;
    return NetworkServiceError::errorInResponse(ParsingError::unexpectedJson);
}

GeofenceGroupResult group(const NetworkResult& result, std::int64_t resourceId)
{
    if (auto failure = replyFailure(result))
        return GeofenceGroupResult::failure(*failure);
    const Json& reply = result.value();
    if (reply.is_array() && !reply.empty()) {
        // The last element holds the group, and its id is read from there and not from the front
        // of the array.
        const Json& object = reply.back();
        auto id = json::read(object, "id", json::int64);
        auto name = json::read(object, "n", json::text);
        auto description = json::read(object, "d", json::text);
        const Json* zones = json::member(object, "zns");
        auto members = zones ? json::list(*zones, json::int64) : std::nullopt;
        // All four values are required, the description included; a reply lacking one is refused
        // and not filled with defaults.
        if (id && name && description && members)
            return GeofenceGroupResult::success(
                GeofenceGroup::make(std::move(*name), *id, resourceId, std::move(*description), std::move(*members)));
    }
    return GeofenceGroupResult::failure(serviceError(NetworkServiceError::Kind::unexpectedNetworkResponse));
}

// Success needs no more than the absence of an error; the shape of the reply is not looked at.
std::optional<NetworkServiceError> groupDeleted(const NetworkResult& result)
{
    return replyFailure(result);
}

ZoneDataResult zoneData(const NetworkResult& result)
{
    if (auto failure = replyFailure(result))
        return ZoneDataResult::failure(*failure);
    const Json& reply = result.value();
    // Tested before the loop, since iterating over a JSON object would visit its values as if they
    // were zones.
    if (!reply.is_array())
        return ZoneDataResult::failure(serviceError(NetworkServiceError::Kind::unexpectedNetworkResponse));
    // A reply such as [null] or an empty array means there is no data for the zone, which is kept
    // apart from a reply of the wrong type.
    for (const Json& element : reply)
        if (!element.is_object())
            return ZoneDataResult::failure(serviceError(NetworkServiceError::Kind::noDataInResponse));
    if (reply.empty())
        return ZoneDataResult::failure(serviceError(NetworkServiceError::Kind::noDataInResponse));
    // Given out as raw JSON and not as a Geofence, so that it can be sent back whole in an update
    // or a copy.
    return ZoneDataResult::success(reply.front());
}

// There are three outcomes: an error without a list, neither of them when the reply has an
// unexpected shape, or a list, which may be empty, without an error.
GeofenceSearchResult search(const NetworkResult& result)
{
    if (auto failure = replyFailure(result))
        return {std::nullopt, failure};
    const Json* items = json::member(result.value(), "items");
    if (!items || !items->is_array())
        return {};
    // One element that is not an object rejects the whole reply, and this is settled before any
    // zone is read.
    for (const Json& resource : *items)
        if (!resource.is_object())
            return {};
    std::vector<Geofence> geofences;
    for (const Json& resource : *items) {
        auto resourceId = json::read(resource, "id", json::int64);
        const Json* zones = json::member(resource, "zl");
        // A resource without a readable id or without zones is skipped, and the others still
        // count.
        if (!resourceId || !zones || !zones->is_object())
            continue;
        for (const Json& entry : *zones) {
            if (!entry.is_object())
                continue;
            // The reply is const, so the resource's id is added to a copy. Without it the zone
            // would not say which resource it belongs to.
            Json zone = entry;
            zone["rid"] = *resourceId;
            // A zone that cannot be read is left out; it does not fail the search.
            if (auto geofence = Geofence::fromJson(zone))
                geofences.push_back(std::move(*geofence));
        }
    }
    return {std::move(geofences), std::nullopt};
}

} // namespace zoneReplies

GeofenceRequests::GeofenceRequests(std::shared_ptr<const ActionFactory> actions,
                                   std::shared_ptr<DispatchQueue> mainQueue)
    : actions_(std::move(actions)), mainQueue_(std::move(mainQueue))
{
    // Tests the members, because the parameters have been moved from. The methods use both without
    // a test, so a null is stopped here.
    if (!actions_ || !mainQueue_)
        throw std::invalid_argument("the geofence requests need the action factory and the main queue");
}

// Makes the handler the network layer calls. It holds the queue, the reader and the completion but
// not this object, so a reply may come after the requests object is gone.
template <class Value>
NetworkCompletionHandler GeofenceRequests::onMain(std::function<Value(const NetworkResult&)> read,
                                                  std::function<void(const Value&)> completion) const
{
    return
        [main = mainQueue_, read = std::move(read), completion = std::move(completion)](const NetworkResult& result) {
            // Without a completion the reply is not even read.
            if (!completion)
                return;
            // The reply is read at once on the calling thread, as the result is only a reference
            // there; just the finished value travels to the main queue.
            main->async([completion, value = read(result)] { completion(value); });
        };
}

std::shared_ptr<NetworkRequestAction>
GeofenceRequests::createZone(const NewZone& zone, std::function<void(const GeofenceResult&)> completion) const
{
    // The resource's id is copied into the reader, since the zone is a reference that need not
    // last until the reply.
    return actions_->makeAction(
        zoneSvc, zoneParams::create(zone),
        onMain<GeofenceResult>([resourceId = zone.resourceId](
                                   const NetworkResult& result) { return zoneReplies::zone(result, resourceId); },
                               std::move(completion)));
}

// Sends the parameters as they are, so their "callMode" decides what happens; copyZone passes a
// "create" through here. The resource id must be the one in the parameters, because the geofence
// that is read back is given it.
std::shared_ptr<NetworkRequestAction>
GeofenceRequests::updateZone(Json params, std::int64_t resourceId,
                             std::function<void(const GeofenceResult&)> completion) const
{
    return actions_->makeAction(
        zoneSvc, std::move(params),
        onMain<GeofenceResult>(
            [resourceId](const NetworkResult& result) { return zoneReplies::zone(result, resourceId); },
            std::move(completion)));
}

std::shared_ptr<NetworkRequestAction>
GeofenceRequests::copyZone(std::int64_t zoneId, std::int64_t resourceId, const std::optional<std::string>& name,
                           Json zoneData, std::function<void(const GeofenceResult&)> completion) const
{
    // A copy is answered in the same form as an update, so sending and reading are shared. The
    // data must be the source zone's own, as fetched by zoneData.
    return updateZone(zoneParams::copy(std::move(zoneData), zoneId, resourceId, name), resourceId,
                      std::move(completion));
}

std::shared_ptr<NetworkRequestAction>
GeofenceRequests::updateZoneDescription(Json zoneData, std::int64_t zoneId, std::int64_t resourceId,
                                        const std::string& text,
                                        std::function<void(const GeofenceResult&)> completion) const
{
    // The data should be freshly fetched: everything in it is written back along with the new
    // text.
    return updateZone(zoneParams::description(std::move(zoneData), zoneId, resourceId, text), resourceId,
                      std::move(completion));
}

std::shared_ptr<NetworkRequestAction>
GeofenceRequests::deleteZone(std::int64_t resourceId, std::int64_t zoneId,
                             std::function<void(const std::optional<NetworkServiceError>&)> completion) const
{
    // The id goes to the reader as well, which checks that the server confirmed this very zone.
    return actions_->makeAction(
        zoneSvc, Json{{"itemId", resourceId}, {"id", zoneId}, {"callMode", "delete"}},
        onMain<std::optional<NetworkServiceError>>(
            [zoneId](const NetworkResult& result) { return zoneReplies::zoneDeleted(result, zoneId); },
            std::move(completion)));
}

std::shared_ptr<NetworkRequestAction>
GeofenceRequests::createZonesGroup(std::int64_t resourceId, const std::string& name,
                                   const std::optional<std::string>& description,
                                   const std::optional<std::vector<std::int64_t>>& zoneIds,
                                   std::function<void(const GeofenceGroupResult&)> completion) const
{
    // Absent zones are sent as an empty list and an absent description as an empty text, so all
    // the keys are present.
    Json params = {{"itemId", resourceId},          {"id", 0},
                   {"callMode", "create"},          {"n", name},
                   {"d", description.value_or("")}, {"zns", zoneIds.value_or(std::vector<std::int64_t>{})}};
    return actions_->makeAction(
        groupSvc, std::move(params),
        onMain<GeofenceGroupResult>(
            [resourceId](const NetworkResult& result) { return zoneReplies::group(result, resourceId); },
            std::move(completion)));
}

std::shared_ptr<NetworkRequestAction>
GeofenceRequests::updateZonesGroup(const GeofenceGroup& group, const std::optional<std::string>& name,
                                   const std::optional<std::string>& description,
                                   const std::optional<std::vector<std::int64_t>>& zoneIds,
                                   std::function<void(const GeofenceGroupResult&)> completion) const
{
    // The reply's group replaces the one passed in; that one is not changed here.
    return actions_->makeAction(
        groupSvc, zoneParams::groupUpdate(group, name, description, zoneIds),
        onMain<GeofenceGroupResult>([resourceId = group.resourceId](
                                        const NetworkResult& result) { return zoneReplies::group(result, resourceId); },
                                    std::move(completion)));
}

std::shared_ptr<NetworkRequestAction>
GeofenceRequests::deleteZonesGroup(const GeofenceGroup& group,
                                   std::function<void(const std::optional<NetworkServiceError>&)> completion) const
{
    return actions_->makeAction(
        groupSvc, Json{{"itemId", group.resourceId}, {"id", group.id}, {"callMode", "delete"}},
        onMain<std::optional<NetworkServiceError>>(zoneReplies::groupDeleted, std::move(completion)));
}

std::shared_ptr<NetworkRequestAction>
GeofenceRequests::zoneData(std::int64_t zoneId, std::int64_t resourceId,
                           std::function<void(const ZoneDataResult&)> completion) const
{
    // Asks for a single zone, which is why the reader takes the first element of the reply.
    return makeZoneDataAction(*actions_, resourceId, {zoneId},
                              onMain<ZoneDataResult>(zoneReplies::zoneData, std::move(completion)));
}

std::shared_ptr<NetworkRequestAction>
GeofenceRequests::zoneGeofences(std::int64_t resourceId, const std::vector<std::int64_t>& zoneIds,
                                std::function<void(const std::optional<std::vector<Geofence>>&)> completion) const
{
    // The namespace is spelled out because inside the class the plain name zoneData finds the
    // member function, which hides the free one.
    return makeZoneDataAction(
        *actions_, resourceId, zoneIds,
        onMain<std::optional<std::vector<Geofence>>>(
            [resourceId](const NetworkResult& result) { return fleet::zoneData(result, resourceId); },
            std::move(completion)));
}

std::shared_ptr<NetworkRequestAction>
GeofenceRequests::zoneGeofences(const std::map<std::int64_t, std::vector<std::int64_t>>& zoneIdsByResource,
                                std::function<void(const std::vector<Geofence>&)> completion) const
{
    // The batch splits its reply on one thread, call after call, before its own completion.
    struct Collected {
        // Guards the list between the thread that reads the replies and the main queue that copies
        // it.
        std::mutex mutex;
        std::vector<Geofence> geofences;
    };
    // Shared by every call's handler and the batch's completion, so it lives until the last of
    // them is done.
    auto collected = std::make_shared<Collected>();
    std::vector<std::shared_ptr<NetworkRequestAction>> calls;
    // One call per resource. Each keeps its resource's id, as the geofences are read with it.
    for (const auto& entry : zoneIdsByResource) {
        const std::int64_t resourceId = entry.first;
        calls.push_back(makeZoneDataAction(
            *actions_, resourceId, entry.second, [collected, resourceId](const NetworkResult& result) {
                // A call whose reply gives no list adds nothing, and the geofences of the other
                // calls are kept.
                if (auto geofences = fleet::zoneData(result, resourceId)) {
                    std::lock_guard lock(collected->mutex);
                    collected->geofences.insert(collected->geofences.end(), geofences->begin(), geofences->end());
                }
            }));
    }
    // The batch's own error is not passed on. The completion gets whatever the calls collected,
    // which may be an empty list.
    return actions_->makeBatchAction(
        std::move(calls), BatchRequest::BatchRequestFlag::executeAll,
        [main = mainQueue_, collected, completion = std::move(completion)](const std::optional<NetworkRequestError>&) {
            if (!completion)
                return;
            main->async([collected, completion] {
                std::vector<Geofence> geofences;
                {
                    // The list is copied under the lock, which is released before the completion
                    // runs, so the caller's code never runs while holding it.
                    std::lock_guard lock(collected->mutex);
                    geofences = collected->geofences;
                }
                completion(geofences);
            });
        });
}

std::shared_ptr<NetworkRequestAction>
GeofenceRequests::searchResourceGeofences(std::function<void(const GeofenceSearchResult&)> completion) const
{
    // The mask "*" matches any geofence name, so the search is not narrowed by text. The reply
    // lists resources with their zones inside, which the reader flattens into one list.
    Json params = {{"spec",
                    {{"itemsType", "avl_resource"},
                     {"propName", "geofence"},
                     {"propType", "propitemname"},
                     {"propValueMask", "*"},
                     {"sortType", "geofence"}}},
                   {"force", 1},
                   {"flags", 0x1001},
                   {"from", 0},
                   {"to", 0}};
    return actions_->makeAction("core/search_items", std::move(params),
                                onMain<GeofenceSearchResult>(zoneReplies::search, std::move(completion)));
}

} // namespace fleet
