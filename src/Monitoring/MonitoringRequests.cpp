#include "MonitoringRequests.hpp"

#include "Base/JsonScan.hpp"
#include "Base/RawValue.hpp"
#include "EventPollReader.hpp"
#include "LiveState.hpp"
#include "Models/ZoneVisibility.hpp"
#include "Network/NetworkRequestPerformer.hpp"
#include "Network/ReplyParsers.hpp"
#include "Storage/DataStorage.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace fleet {

namespace {

NetworkServiceError unexpected()
{
    return NetworkServiceError::of(NetworkServiceError::Kind::unexpectedNetworkResponse);
}

// A reply handler that hands on a list of objects.
NetworkCompletionHandler objectList(ObjectListCompletion completion)
{
    return [completion = std::move(completion)](const NetworkResult& result) {
        if (!completion)
            return;
        if (result.errorIf())
            return completion(std::nullopt);
        ErrorParser parser;
        parser.parse(result.value());
        const Json& reply = result.value();
        if (parser.error || !reply.is_array())
            return completion(std::nullopt);
        std::vector<Json> objects;
        objects.reserve(reply.size());
        for (const Json& element : reply) {
            if (!element.is_object())
                return completion(std::nullopt);
            objects.push_back(element);
        }
        completion(objects);
    };
}

NetworkCompletionHandler ignoringReply(std::function<void()> completion)
{
    return [completion = std::move(completion)](const NetworkResult&) {
        if (completion)
            completion();
    };
}

} // namespace

std::shared_ptr<NetworkRequestAction> makeEventPollAction(const ActionFactory& factory, EventPollCompletion completion)
{
    // The factory's record gives the server and the session of the moment; the poll has its own path.
    auto base = factory.makeRequest({}, std::nullopt, {});
    auto request = std::make_shared<NetworkRequest>(
        URLRequestType::default_, base->server(), NetworkRequest::eventsSuffix, base->sid(), std::nullopt, std::nullopt,
        NetworkRequest::defaultTimeout,
        [completion](const NetworkResult& result) { handleEventPollReply(result, completion); });
    // A whole fleet's data: read from the bytes, never built as one tree.
    request->setReplyBytesHandler([completion = std::move(completion)](const std::string& body) {
        return handleEventPollBytes(body, completion);
    });
    return factory.makeAction(request);
}

std::shared_ptr<NetworkRequestAction> makeCheckUpdatesAction(const ActionFactory& factory, int measure,
                                                             std::string language, CheckUpdatesCompletion completion)
{
    Json params = {{"measure", measure}, {"detalization", 39}, {"lang", std::move(language)}};
    return factory.makeAction("events/check_updates", std::move(params),
                              [completion = std::move(completion)](const NetworkResult& result) {
                                  handleCheckUpdatesReply(result, completion);
                              });
}

void handleEventPollReply(const NetworkResult& result, const EventPollCompletion& completion)
{
    using PollResult = Result<EventUpdatesReply, NetworkServiceError>;
    if (!completion)
        return;
    if (const auto* transport = result.errorIf())
        return completion(PollResult::failure(NetworkServiceError::transportFailure(*transport)));
    if (!result.value().is_object())
        return completion(PollResult::failure(unexpected()));
    // A reply handed over as a tree (no bytes reader ran) is read by the one poll reader too.
    handleEventPollBytes(result.value().dump(), completion);
}

ReplyBytesReading handleEventPollBytes(std::string_view body, const EventPollCompletion& completion)
{
    using PollResult = Result<EventUpdatesReply, NetworkServiceError>;
    EventPollReading reading = readEventPoll(body);
    if (completion) {
        if (!reading.isObject)
            completion(PollResult::failure(unexpected()));
        else if (reading.error)
            completion(PollResult::failure(NetworkServiceError::errorInResponse(*reading.error)));
        else
            completion(PollResult::success(EventUpdatesReply{std::move(reading.events), reading.timeServer}));
    }
    return {reading.isJson, reading.serverCode, {}};
}

void handleCheckUpdatesReply(const NetworkResult& result, const CheckUpdatesCompletion& completion)
{
    if (!completion)
        return;
    if (const Json* reply = result.valueIf(); reply && !reply->is_object())
        return completion(Result<EventsReply, NetworkServiceError>::failure(unexpected()));
    ActionFactory::parseEventsResult(result, completion);
}

std::string languageCode(const std::vector<std::string>& preferredLanguages)
{
    if (preferredLanguages.empty() || preferredLanguages.front().empty())
        return "en";
    return preferredLanguages.front().substr(0, 2);
}

std::string targetDescription(const UpdateDataFlagsRequestInfo& info)
{
    if (const auto* one = std::get_if<UpdateDataFlagsRequestInfo::Id>(&info.target))
        return "id(" + std::to_string(one->id) + ")";
    if (const auto* kind = std::get_if<UpdateDataFlagsRequestInfo::Type>(&info.target)) {
        static constexpr const char* names[] = {"unit", "resource", "user", "unitGroup", "geofence", "geofenceGroup"};
        static_assert(std::size(names) == caseCount<ItemTypes>(), "one name per item type");
        return std::string("type(") + names[static_cast<int>(kind->type)] + ")";
    }
    std::string text = "col([";
    const auto& ids = std::get<UpdateDataFlagsRequestInfo::Col>(info.target).ids;
    // A fleet's list would make one line of megabytes: the first ids and the count say enough.
    const std::size_t shown = std::min(ids.size(), maxDescribedIds);
    for (std::size_t i = 0; i < shown; ++i)
        text += (i ? ", " : "") + std::to_string(ids[i]);
    if (shown < ids.size())
        text += ", … " + std::to_string(ids.size()) + " ids";
    return text + "])";
}

std::string_view modeName(UpdateDataFlagsRequestMode mode)
{
    switch (mode) {
    case UpdateDataFlagsRequestMode::redefine:
        return "redefine";
    case UpdateDataFlagsRequestMode::add:
        return "add";
    case UpdateDataFlagsRequestMode::remove:
        return "remove";
    }
    return {};
}

namespace {

// A subscription's reply: its items applied to the store in one write before the completion
// runs. `Reply` is the performer's tree, whose items are copied, or the call's own, moved.
void applyDataFlags(ItemUpdateParser& parser, const std::weak_ptr<DataStorage>& weakStorage,
                    const DataFlagsCompletion& completion)
{
    auto finish = [&](std::optional<std::vector<std::int64_t>> ids) {
        if (completion)
            completion(ids);
    };
    // A refused subscription changed nothing on the server; an empty list would read as
    // "no items" and make callers drop what they monitor.
    if (parser.error)
        return finish(std::nullopt);
    std::vector<std::int64_t> ids;
    ids.reserve(parser.updates.size());
    for (const auto& update : parser.updates)
        ids.push_back(update.id);
    auto storage = weakStorage.lock();
    if (!storage || parser.updates.empty())
        return finish(std::move(ids));
    storage->applyItemUpdates(std::move(parser.updates), [completion, ids = std::move(ids)](bool) {
        if (completion)
            completion(ids);
    });
}

template <class Reply>
void applyDataFlagsReply(Reply&& reply, const std::weak_ptr<DataStorage>& weakStorage,
                         const DataFlagsCompletion& completion)
{
    ItemUpdateParser parser;
    parser.parse(std::forward<Reply>(reply));
    applyDataFlags(parser, weakStorage, completion);
}

} // namespace

std::shared_ptr<NetworkRequestAction> updateDataFlags(const ActionFactory& factory,
                                                      std::shared_ptr<DataStorage> storage,
                                                      const ItemEventsManagementSpec& spec,
                                                      DataFlagsCompletion completion, std::string_view operation)
{
    spdlog::debug("{} did update data flags {} {}", operation, targetDescription(spec.dataFlagsInfo),
                  modeName(spec.mode));
    Json params = {{"spec", Json::array({spec.json()})}};
    std::weak_ptr<DataStorage> weakStorage = storage;
    auto request = factory.makeRequest("core/update_data_flags", std::move(params),
                                       [weakStorage, completion](const NetworkResult& result) {
                                           if (result.errorIf()) {
                                               if (completion)
                                                   completion(std::nullopt);
                                               return;
                                           }
                                           applyDataFlagsReply(result.value(), weakStorage, completion);
                                       });
    // A whole fleet's items are large: a list of them is read from the bytes as the store
    // takes them, each item's data built once, whether the call comes alone or in a batch (as
    // at sign-in, with the other calls' replies, where no tree of the batch's reply is then
    // built to copy them from).
    auto readItems = [weakStorage, completion](std::string_view text) -> std::optional<std::function<void()>> {
        auto parser = std::make_shared<ItemUpdateParser>();
        if (!parser->read(text))
            return std::nullopt;
        return [parser, weakStorage, completion] { applyDataFlags(*parser, weakStorage, completion); };
    };
    // Any other reply is decoded into a tree of the call's own, whose items move to the store
    // rather than being copied out of the performer's. A body that is no JSON reads as the
    // performer hands it on, its bytes.
    request->setReplyBytesHandler([weakStorage, completion, readItems](const std::string& body) {
        const auto first = std::find_if_not(body.begin(), body.end(), json::detail::isSpace);
        if (first != body.end() && *first == '[' &&
            !json::nestsDeeperThan(body, NetworkRequestPerformer::maxReplyDepth)) {
            if (auto step = readItems(body))
                return ReplyBytesReading{true, std::nullopt, std::move(*step)};
        }
        return NetworkRequestPerformer::decodedReading(body, [weakStorage, completion](Json&& reply) {
            applyDataFlagsReply(std::move(reply), weakStorage, completion);
        });
    });
    request->setBatchElementReader(readItems);
    return factory.makeAction(request);
}

std::shared_ptr<NetworkRequestAction> setSessionProperty(const ActionFactory& factory, std::string name,
                                                         std::string value, std::function<void()> completion)
{
    return factory.makeAction("core/set_session_property",
                              Json{{"prop_name", std::move(name)}, {"prop_value", std::move(value)}},
                              ignoringReply(std::move(completion)));
}

std::shared_ptr<NetworkRequestAction> updateUnits(const ActionFactory& factory, const std::vector<std::int64_t>& adding,
                                                  std::function<void()> completion)
{
    Json units = Json::array();
    for (auto id : adding)
        units.push_back({{"id", id}, {"detect", {{"trips", 0}, {"ignition", 0}}}});
    return factory.makeAction("events/update_units", Json{{"mode", "add"}, {"units", std::move(units)}},
                              ignoringReply(std::move(completion)));
}

std::shared_ptr<NetworkRequestAction> updateUnitsRemoving(const ActionFactory& factory,
                                                          const std::vector<std::int64_t>& removing,
                                                          std::function<void()> completion)
{
    return factory.makeAction("events/update_units", Json{{"mode", "remove"}, {"units", removing}},
                              ignoringReply(std::move(completion)));
}

std::vector<std::string> zonesLayerKeys(const User& user)
{
    std::vector<std::string> keys;
    if (auto entries = user.zoneVisibilityEntries()) {
        const bool modeZero = user.zonesVisibilityMode() == std::int64_t{0};
        for (const auto& [key, flags] : *entries)
            if (modeZero ? zoneVisibility::isShownInGroups(flags) : zoneVisibility::isShownAlone(flags))
                keys.push_back(key);
        return keys;
    }
    auto found = user.customProps.find("zlst");
    if (found == user.customProps.end())
        return keys;
    auto list = json::parse(found->second);
    if (!list || !list->is_array())
        return keys;
    for (const Json& element : *list)
        if (element.is_string())
            keys.push_back(element.get<std::string>());
    return keys;
}

void addZoneKey(std::string_view key, Json& zones)
{
    std::vector<std::int64_t> numbers;
    std::size_t start = 0;
    while (start <= key.size()) {
        auto end = key.find('_', start);
        if (end == std::string_view::npos)
            end = key.size();
        if (auto number = decimalId(key.substr(start, end - start)))
            numbers.push_back(*number);
        start = end + 1;
    }
    if (numbers.size() < 2)
        return;
    for (Json& entry : zones) {
        if (entry["resourceId"] == numbers[0]) {
            entry["zoneId"].push_back(numbers[1]);
            return;
        }
    }
    zones.push_back({{"resourceId", numbers[0]}, {"zoneId", Json::array({numbers[1]})}});
}

std::int64_t zonesLayerFlags(const User& user)
{
    auto is = [&](const char* key) {
        auto found = user.customProps.find(key);
        return found != user.customProps.end() && found->second == "1";
    };
    return (is("znsn") ? 1 : 0) + (is("zlg") ? 2 : 0);
}

std::shared_ptr<NetworkRequestAction> createZonesLayer(const ActionFactory& factory, std::string name, Json zones,
                                                       std::int64_t flags, std::function<void()> completion)
{
    Json params = {{"layerName", std::move(name)}, {"flags", flags}, {"zones", std::move(zones)}};
    spdlog::debug("params is {}", params.dump());
    return factory.makeAction("render/create_zones_layer", std::move(params), ignoringReply(std::move(completion)));
}

std::shared_ptr<NetworkRequestAction> makeZonesLayerAction(const ActionFactory& factory,
                                                           const std::optional<User>& user,
                                                           std::function<void()> completion,
                                                           const std::function<bool(std::string_view key)>& keep)
{
    if (!user)
        return nullptr;
    Json zones = Json::array();
    for (const auto& key : zonesLayerKeys(*user))
        if (!keep || keep(key))
            addZoneKey(key, zones);
    return createZonesLayer(factory, geofenceLayerName, std::move(zones), zonesLayerFlags(*user),
                            std::move(completion));
}

std::shared_ptr<NetworkRequestAction> removeLayer(const ActionFactory& factory, std::string name,
                                                  std::function<void()> completion)
{
    Json params = {{"layerName", std::move(name)}};
    spdlog::debug("params is {}", params.dump());
    return factory.makeAction("render/remove_layer", std::move(params), ignoringReply(std::move(completion)));
}

int renderDensity(double screenScale)
{
    if (screenScale == 1)
        return 1;
    if (screenScale == 2)
        return 3;
    return 5;
}

std::shared_ptr<NetworkRequestAction> setRenderLocale(const ActionFactory& factory, std::int64_t tzOffset,
                                                      std::string language, double screenScale)
{
    Json params = {{"tzOffset", tzOffset}, {"language", std::move(language)}, {"density", renderDensity(screenScale)}};
    return factory.makeAction("render/set_locale", std::move(params), ignoringReply({}));
}

std::shared_ptr<NetworkRequestAction> getNotificationData(const ActionFactory& factory, std::int64_t resourceId,
                                                          std::vector<std::int64_t> notificationIds,
                                                          ObjectListCompletion completion)
{
    return factory.makeAction("resource/get_notification_data",
                              Json{{"itemId", resourceId}, {"col", std::move(notificationIds)}},
                              objectList(std::move(completion)));
}

std::shared_ptr<NetworkRequestAction> updateNotification(const ActionFactory& factory, std::int64_t resourceId,
                                                         std::int64_t notificationId, const Json& notification)
{
    Json params = {{"itemId", resourceId}, {"id", notificationId}, {"store_msg", 1}, {"callMode", "update"}};
    for (const auto& [key, value] : notification.items())
        params[key] = value;
    return factory.makeAction("resource/update_notification", std::move(params), ignoringReply({}));
}

std::optional<std::pair<std::int64_t, Json>> withStoredMessages(const Json& notification)
{
    auto id = json::read(notification, "id", json::int64);
    const Json* actions = json::member(notification, "act");
    if (!id || !actions || !actions->is_array())
        return std::nullopt;
    Json rewritten = notification;
    for (Json& action : rewritten["act"]) {
        if (!action.is_object() || json::read(action, "t", json::text) != "mobile_apps")
            continue;
        auto found = action.find("p");
        if (found == action.end() || !found->is_object())
            continue;
        if (json::read(*found, "store_msg", json::text) != "1")
            (*found)["store_msg"] = "1";
    }
    return std::make_pair(*id, std::move(rewritten));
}

std::shared_ptr<NetworkRequestAction> makeReportDataRequest(const ActionFactory& factory, std::int64_t resourceId,
                                                            std::vector<std::int64_t> templateIds,
                                                            ObjectListCompletion completion)
{
    return factory.makeAction("report/get_report_data",
                              Json{{"itemId", resourceId}, {"col", std::move(templateIds)}, {"flags", 1}},
                              objectList(std::move(completion)));
}

} // namespace fleet
