/*
 * Feeds one decoded JSON value to the readers of server replies, so that a fuzzer can find a value
 * that makes one of them crash. The table returned by replyReaders() pairs a name with a function
 * over the value; ReplyFuzzer runs the whole table on each input, while ReaderFuzzer runs the one
 * entry it was started for. Small cases are lambdas in the table, and the helpers before it go on
 * from the parsed model into the methods that compute on it. Results are dropped, so a fault shows
 * only as a crash, an uncaught exception or a sanitizer report. The value is const and shared by
 * the readers in turn, so a reader that needs to change something works on an object of its own.
 * defaults() and englishTexts() supply the configuration and texts, built once on first use.
 */
#include "ReplyReaders.hpp"

#include "Units/EditUnit/EditUnitModule.hpp"
#include "Units/UnitInfoDetails/UnitInfoDetailsModule.hpp"

#include "Commands/CommandFacade.hpp"
#include "Geofences/GeofenceRequests.hpp"
#include "History/DayTotals.hpp"
#include "History/DstTimeFacade.hpp"
#include "History/EventFormatter.hpp"
#include "History/FollowUpHandlers.hpp"
#include "History/HistoryReplies.hpp"
#include "Maps/PolylineDecoder.hpp"
#include "Maps/TileSourceSettings.hpp"
#include "Models/AccountInfo.hpp"
#include "Models/Group.hpp"
#include "Models/Resource.hpp"
#include "Models/SensorsParser.hpp"
#include "Models/Unit.hpp"
#include "Models/User.hpp"
#include "Models/UserUpdate.hpp"
#include "Monitoring/GeocodeRequest.hpp"
#include "Monitoring/MonitoringRequests.hpp"
#include "Monitoring/ReportTemplateBindings.hpp"
#include "Network/AccountDataRequest.hpp"
#include "Network/ActionFactory.hpp"
#include "Network/CustomPropertyRequest.hpp"
#include "Network/ErrorParser.hpp"
#include "Network/GisUrlHelper.hpp"
#include "Network/MessageApiResponse.hpp"
#include "Network/ReplyParsers.hpp"
#include "Notifications/NotificationInfo.hpp"
#include "Notifications/NotificationMessageLoading.hpp"
#include "Notifications/NotificationReplies.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/Localization.hpp"
#include "Reports/ReportRun.hpp"
#include "Session/IdnUrl.hpp"
#include "Session/KeychainManager.hpp"
#include "Session/LocalVersion.hpp"
#include "Session/OAuthModule.hpp"
#include "Session/Session.hpp"
#include "Settings/CloudStoreService.hpp"
#include "Settings/FeaturesParsingService.hpp"
#include "Settings/RemoteConfigManager.hpp"
#include "Settings/UserInfoMessages.hpp"
#include "Storage/RlmGroup.hpp"
#include "Storage/RlmUnit.hpp"
#include "Units/ItemActionList/LocatorShare.hpp"
#include "Video/PlaybackRequest.hpp"
#include "Video/VideoSettingsReplies.hpp"
#include "Video/VideoToken.hpp"

namespace fleet::fuzz {

namespace {

// Serves parsers that need no constructor arguments; GeozonesInfoParser takes one and so has a
// lambda of its own in the table. The parser is new for each reply, so nothing from an earlier
// input can affect the result.
template <class Parser>
void parseWith(const Json& reply)
{
    Parser parser;
    parser.parse(reply);
}

// An item built from the JSON and then updated with it again, as a later update would.
template <class Item>
std::optional<Item> itemFrom(const Json& reply)
{
    // The update runs on an item whose fields are already filled, which building alone would not
    // cover. When fromJson gives no item there is nothing to update, and the empty result tells
    // the caller to stop.
    auto item = Item::fromJson(reply);
    if (item)
        item->update(reply);
    return item;
}

// The getters are called because each may work on the stored values only when asked: a reply can
// be read without trouble and still break a later computation.
void readUnit(const Json& reply)
{
    auto unit = itemFrom<Unit>(reply);
    if (!unit)
        return;
    (void)unit->lastMessageDate();
    (void)unit->videoChannelMask();
    (void)unit->hasData();
    (void)unit->markerDiffers(unit->copy(), 0);
    // The same bytes as the unit's sensor report.
    SensorsParser::parse(reply, *unit, englishTexts());
}

// Follows the same plan as readUnit: build, update, then ask for the derived values, including
// those of each nested message and app.
void readUser(const Json& reply)
{
    auto user = itemFrom<User>(reply);
    if (!user)
        return;
    (void)user->zoneVisibilityEntries();
    (void)user->zonesVisibilityMode();
    (void)user->umspValues();
    (void)user->monitoredUnitIds();
    (void)user->monitoredGroupIds();
    (void)user->gprsDuration();
    (void)user->moveDuration();
    (void)user->mapLayer(false, true);
    (void)user->isShowDirection();
    for (const auto& message : user->userNotifications)
        (void)message.body();
    for (const auto& app : user->mapps)
        (void)app.propItem();
}

void readResource(const Json& reply)
{
    auto resource = itemFrom<Resource>(reply);
    if (!resource)
        return;
    // The description needs the resource's own measure as well as the notification, so both sides
    // of the computation come from the input.
    for (const auto& notification : resource->notifications) {
        (void)notification.parameterDescription(resource->measure, englishTexts());
        (void)notification.propItem();
    }
    for (const auto& geofence : resource->geofences) {
        (void)geofence.propItem();
        (void)geofence.imageURLString("https://example.invalid", std::string("sid"));
    }
    for (const auto& report : resource->reportTemplates)
        (void)report.propItem();
}

// Server data applied to the stored unit and group records, twice, as two polls would.
template <class Record, class Model>
void updateStored(const Json& reply)
{
    // The record starts from the properties of a newly made model with id 1, not from the reply.
    // The first update therefore changes default values, and the second meets what the first one
    // left.
    Object object{Record::className, 0, Record::init(Model(1)).props};
    (void)Record::update(object, &reply);
    (void)Record::update(object, &reply);
}

// A decoded day run through everything that computes on it, so that odd numbers (huge,
// negative, reversed times) meet the arithmetic.
void computeDay(HistoryModel model)
{
    HistoryContext context;
    // The id is cast before the addition, so the sum is done in floating point, where a huge id
    // cannot overflow as a signed integer could. The server time ends up one hour after the id.
    context.serverTime = static_cast<double>(model.id) + 3600;
    context.gmtOffset = 10800;
    (void)DayTotals::totalTripDistance(model, context);
    (void)DayTotals::totalParkingDuration(model, context);
    (void)DayTotals::totalIgnitionsDurations(model, context);
    // The id is used as the start of the day, and 86399 is one less than the seconds in a day, so
    // the window ends on its last second: an id of 1700006400 gives 1700006400 to 1700092799.
    const double from = static_cast<double>(model.id);
    (void)EventFormatter::formatEvents(model, from, from + 86399, context);
    // The vector holds its own copy of the day, taken before the follow-up steps run. The day then
    // plays every part: its own speedings reply and its own next day. The events are formatted
    // again afterwards, to cover the model as those steps leave it.
    const std::vector<HistoryModel> reply{model};
    FollowUpHandlers::applySpeedings(reply, std::nullopt, 50, model, 60, context);
    FollowUpHandlers::applyNextDayDetails(model, std::nullopt, model);
    (void)EventFormatter::formatEvents(model, from, from + 86399, context);
}

void readHistory(const Json& reply)
{
    auto decoded = HistoryModel::decode(reply);
    // The decoder returns one of several alternatives, and get_if gives null unless it is a model,
    // so a refused reply ends here. The model can be moved out because nothing reads the variant
    // again.
    if (auto* model = std::get_if<HistoryModel>(&decoded))
        computeDay(std::move(*model));
}

// The same reply is tried in every history shape in turn. No failure returns early, so an input
// that suits only one of the parsers still reaches it.
void readHistoryReplies(const Json& reply)
{
    const auto result = NetworkResult::success(reply);
    (void)HistoryReplies::parsePackedTrack(result);
    const auto day = HistoryReplies::parseDayHistory(result, {"trips", "lls", "ignition"}, 1700006400);
    // value() is asked for only after success, a rule the other readers of results here keep too.
    if (day.isSuccess())
        computeDay(day.value());
    Unit unit(1);
    // The unit is given a sensor so that the interval parser does not run with an empty sensor
    // list only.
    unit.sensors = std::vector{Sensor{"1", 11, "Tank", "fuel level", R"({"calc_fuel": 1})", ""}};
    // The loop binds to a member of the returned result, which keeps a temporary result alive
    // until the loop ends. Each model is copied into computeDay, which takes its argument by
    // value.
    for (const auto& model : HistoryReplies::parseIntervalHistory(result, {"trips", "speedings"}, 0, unit).models)
        computeDay(model);
    // The list is checked but its elements are not, so fromMessage also meets numbers, nulls and
    // other values that are not messages.
    if (const Json* messages = json::member(reply, "messages"); messages && messages->is_array())
        for (const auto& message : *messages)
            (void)HistoryModel::NotificationEvent::fromMessage(message);
    (void)DstTimeFacade::intervals(reply);
}

} // namespace

const ConfigManager& defaults()
{
    // The path is one that should not exist, so the settings do not depend on a file of the
    // machine. A static object that takes this reference while it is being constructed is
    // destroyed before the configuration.
    static const ConfigManager config("/nonexistent/config.json");
    return config;
}

const Localization& englishTexts()
{
    // Built on the first call and kept until exit, so the string files are not loaded again for
    // each input.
    static const Localization texts(Localization::defaultStringsFolder(), "en");
    return texts;
}

const std::vector<ReplyReader>& replyReaders()
{
    // The names are part of the target names: "Unit" is run as "reply-Unit". They must stay
    // unique, since ReaderFuzzer keeps the last match and an earlier entry of the same name could
    // not be reached.
    static const std::vector<ReplyReader> readers = {
        {"ErrorParser", parseWith<ErrorParser>},
        {"ItemUpdateParser", parseWith<ItemUpdateParser>},
        {"SearchParser", parseWith<SearchParser>},
        {"PropertyUpdateParser", parseWith<PropertyUpdateParser>},
        {"EventUpdatesParser", parseWith<EventUpdatesParser>},
        {"EventsParser", parseWith<EventsParser>},
        {"decodePolyline",
         [](const Json& reply) {
             // get_ref throws when the value is not a string, so the type is tested first.
             if (reply.is_string())
                 (void)decodePolyline(reply.get_ref<const std::string&>());
         }},
        {"TileSourceSettings", [](const Json& reply) { (void)TileSourceSettings::fromConfig(reply); }},
        {"GeozonesInfoParser", [](const Json& reply) { GeozonesInfoParser(1).parse(reply); }},
        {"GeocodeReply",
         [](const Json& reply) {
             const auto result = NetworkResult::success(reply);
             (void)parseStringArrayResult(result);
             (void)zonesOfPoint(result);
             (void)zoneData(result, 1);
             if (const auto format = json::read(reply, "us_addr_fmt", json::text))
                 (void)addressFormat(*format);
         }},
        {"MessageApiResponse",
         [](const Json& reply) {
             MessageApiResponse::readReply(NetworkResult::success(reply), [](const auto&, const auto&) {});
         }},
        {"parseEventUpdatesResult",
         [](const Json& reply) {
             ActionFactory::parseEventUpdatesResult(NetworkResult::success(reply), [](const auto&) {});
         }},
        {"parseEventsResult",
         [](const Json& reply) {
             ActionFactory::parseEventsResult(NetworkResult::success(reply), [](const auto&) {});
         }},
        {"GisUrlHelper",
         [](const Json& reply) {
             // A new helper for each input keeps a crash reproducible from that input alone. The
             // url is asked for after the update, so it is built from what the reply left in the
             // helper.
             GisUrlHelper helper;
             helper.update(reply, defaults());
             (void)helper.url(GisServiceType::render, defaults());
         }},
        {"Unit", readUnit},
        {"Group", [](const Json& reply) { (void)itemFrom<Group>(reply); }},
        {"Resource", readResource},
        {"User", readUser},
        {"StoredUnit", updateStored<RlmUnit, Unit>},
        {"StoredGroup", updateStored<RlmGroup, Group>},
        {"SessionFill",
         [](const Json& reply) {
             // Declared before the session so that it is destroyed after it. The outcome of fill
             // is ignored on purpose: the time zone update must also run on a session whose fill
             // failed.
             SessionServices services;
             Session session(services);
             (void)session.fill(reply);
             session.updateTimeZone(reply);
             // The session has a user only when one was set, and that same user is then handed
             // back as the changed one.
             if (const auto user = session.user())
                 session.userDidChange(*user);
         }},
        {"AccountInfo", [](const Json& reply) { (void)AccountInfo::fromJson(reply); }},
        {"FeaturesParsingService", [](const Json& reply) { (void)FeaturesParsingServiceImpl::parse(reply); }},
        {"RemoteConfig", [](const Json& reply) { (void)RemoteConfig::fromJson(reply); }},
        {"mergeDocument",
         [](const Json& reply) {
             // A stored document merged with a write, as the outbox does; both from the input.
             const Json* held = json::member(reply, "held");
             const Json* patch = json::member(reply, "patch");
             // The merge writes into a copy, because the reply is const. With {"held": {"a": 1},
             // "patch": {"b": 2}} the patch goes into {"a": 1}; with neither key, the whole reply
             // is merged into an empty object.
             Json document = held ? *held : Json::object();
             mergeDocument(document, patch ? *patch : reply);
         }},
        {"KeychainItems",
         [](const Json& reply) {
             // The replace handler puts a substitute character in place of invalid UTF-8, where
             // the default handler would throw and end the run before the decoders are reached.
             const auto text = reply.dump(-1, ' ', false, Json::error_handler_t::replace);
             (void)KeychainManager::decodeUsers(text);
             (void)KeychainManager::decodeUser(text);
         }},
        {"SignInRedirect",
         [](const Json& reply) {
             // Addresses the web sign-in page navigates to, and servers the user types.
             std::vector<std::string> texts{reply.dump(-1, ' ', false, Json::error_handler_t::replace)};
             if (const auto url = json::read(reply, "url", json::text))
                 texts.push_back(*url);
             OAuthEnvironment environment;
             environment.preferredLanguages = {"en"};
             // The login request has to be made before the presenter is built, because the move
             // into the presenter leaves this pointer empty.
             auto interactor = std::make_unique<OAuthInteractor>(environment);
             (void)interactor->makeLoginRequest("user", "https://fleet.example");
             OAuthPresenter presenter(std::move(interactor), nullptr, std::nullopt, englishTexts());
             for (const auto& text : texts) {
                 (void)RedirectAddress::parse(text);
                 (void)presenter.shouldAllowNavigation(text);
                 (void)OAuthInteractor::normalizedServerAddress(text);
                 (void)idnDecodedUrl(idnEncodedUrl(text));
             }
         }},
        {"LocalVersion",
         [](const Json& reply) {
             // The two texts are read independently, so one input can exercise both. A wsdk
             // version may fail to parse and is tested, while local() returns a version directly.
             if (const auto wsdk = json::read(reply, "wsdk_version", json::text))
                 if (const auto version = LocalVersion::fromWsdkVersion(*wsdk))
                     (void)version->blockDate();
             if (const auto name = json::read(reply, "local_version", json::text))
                 (void)LocalVersion::local(*name, true).alertDate();
         }},
        {"handleEventPollReply",
         [](const Json& reply) { handleEventPollReply(NetworkResult::success(reply), [](auto) {}); }},
        {"handleCheckUpdatesReply",
         [](const Json& reply) { handleCheckUpdatesReply(NetworkResult::success(reply), [](const auto&) {}); }},
        {"reportTemplateBinding",
         [](const Json& reply) {
             auto stored = [](std::int64_t resourceId, std::int64_t id) -> std::optional<std::int64_t> {
                 return resourceId + id;
             };
             (void)reportTemplateBinding(reply, 1, stored, stored);
             // The reply is tried first as one binding and then, if it is an array, element by
             // element, so both shapes are reached without a separate target.
             if (reply.is_array())
                 for (const Json& element : reply)
                     (void)reportTemplateBinding(element, 1, stored, stored);
         }},
        {"analyseExec", [](const Json& reply) { (void)reportRun::analyseExec(NetworkResult::success(reply)); }},
        {"analyseExport", [](const Json& reply) { (void)reportRun::analyseExport(NetworkResult::success(reply)); }},
        {"withStoredMessages", [](const Json& reply) { (void)withStoredMessages(reply); }},
        {"zonesLayerKeys",
         [](const Json& reply) {
             User user(1);
             // Custom properties are texts, so a string is stored as it is and another value as
             // its JSON text: 5 becomes "5". The keys come from the input as well, and a value
             // that is not an object leaves the user without properties.
             if (reply.is_object())
                 for (const auto& [key, value] : reply.items())
                     user.customProps[key] = value.is_string() ? value.get<std::string>() : value.dump();
             Json zones = Json::array();
             for (const auto& key : zonesLayerKeys(user))
                 addZoneKey(key, zones);
             (void)zonesLayerFlags(user);
         }},
        {"HistoryModel", readHistory},
        {"HistoryReplies", readHistoryReplies},
        {"readLocatorTokenReply",
         [](const Json& reply) { (void)readLocatorTokenReply(NetworkResult::success(reply)); }},
        {"parseTypeLibraryReply",
         [](const Json& reply) { (void)unitInfo::parseTypeLibraryReply(NetworkResult::success(reply)); }},
        {"parseUpdateNameReply", [](const Json& reply) { (void)parseUpdateNameReply(NetworkResult::success(reply)); }},
        {"notificationReplies",
         [](const Json& reply) {
             // Both calls that take this variable share it without a reset, so the second may
             // start with an error left by the first.
             std::optional<NetworkServiceError> error;
             (void)notificationReplies::readNotificationsSearchReply(reply, error);
             (void)notificationReplies::readNotificationSaveReply(reply);
             (void)notificationReplies::readNotificationDeleteReply(reply, 7);
             (void)notificationReplies::readNotificationEnableReply(reply, 7);
             (void)notificationReplies::readNotificationDataReply(reply, error);
         }},
        {"readUpdatedProperty", [](const Json& reply) { (void)readUpdatedProperty(NetworkResult::success(reply)); }},
        {"readAccountData", [](const Json& reply) { (void)readAccountData(NetworkResult::success(reply)); }},
        {"GeofenceGroup",
         [](const Json& reply) {
             // A group that can be read is encoded and decoded again, to cover the stored form.
             // The raw reply is then decoded directly, so the decoder also meets data that
             // encoded() would not produce.
             if (auto group = GeofenceGroup::fromJson(reply))
                 (void)GeofenceGroup::decoded(group->encoded());
             (void)GeofenceGroup::decoded(reply);
         }},
        {"zoneReplies",
         [](const Json& reply) {
             const auto result = NetworkResult::success(reply);
             (void)zoneReplies::zone(result, 1);
             (void)zoneReplies::zoneDeleted(result, 1);
             (void)zoneReplies::group(result, 1);
             (void)zoneReplies::groupDeleted(result);
             (void)zoneReplies::search(result);
             // The zone data read goes back out under an update, a copy and a description.
             if (const auto data = zoneReplies::zoneData(result); data.isSuccess()) {
                 (void)zoneParams::update(data.value(), ZoneChange{});
                 (void)zoneParams::copy(data.value(), 1, 1, std::nullopt).dump();
                 (void)zoneParams::description(data.value(), 1, 1, "d");
             }
         }},
        {"readMessagesReply", [](const Json& reply) { (void)readMessagesReply(reply); }},
        {"notificationPosition",
         [](const Json& reply) {
             XJNotification notification;
             // A string reply is used without its quotes, so the input can supply any text as the
             // parameters, including text that is not JSON.
             notification.params = reply.is_string() ? reply.get<std::string>() : reply.dump();
             (void)position(notification);
         }},
        {"readHardwareCommands",
         [](const Json& reply) {
             const auto result = NetworkResult::success(reply);
             (void)CommandFacade::readCallReply(result);
             if (const auto read = readHardwareCommands(result); read.isSuccess())
                 for (const auto& commandTemplate : read.value())
                     (void)CommandTemplateModel::nameKey(commandTemplate.name);
         }},
        {"readVideoTimeline",
         [](const Json& reply) {
             (void)readCommandReply(NetworkResult::success(reply));
             // As a plain string the timeline can be any text, not only valid JSON. The two times
             // span 86400 seconds when both ends are counted.
             const auto text = reply.is_string() ? reply.get<std::string>() : reply.dump();
             (void)readVideoTimeline(text, 1700000000, 1700086399, 2);
         }},
        {"readVideoToken",
         [](const Json& reply) {
             const auto result = NetworkResult::success(reply);
             (void)readVideoTokenList(result);
             (void)readVideoTokenCreate(result);
         }},
        {"readVideoSettings",
         [](const Json& reply) {
             const auto result = NetworkResult::success(reply);
             (void)readVideoSettingsUpdateReply(result);
             const auto read = readVideoSettingsReply(result);
             if (!read.isSuccess())
                 return;
             Unit unit(1);
             // As a binary mask, 5 is 101: two bits set with a clear one between them, so the
             // channels are not simply consecutive.
             unit.customProps = std::vector<CustomProp>{{"video_channel_mask", "5"}};
             for (const auto& entry : renumberedSettings(read.value(), unit, englishTexts()))
                 (void)defaultCameraName(entry.channel, englishTexts());
         }},
        // The platform's messages to the user as the poll brings them, then as the list shows them.
        {"userInfoMessages",
         [](const Json& reply) {
             const UserUpdate update = UserUpdate::decode(reply, 1);
             std::vector<UserNotification> messages;
             // The new and the changed messages are held separately and either may be absent,
             // hence the test before each list is joined to the others.
             for (const auto* read : {&update.userNotifications, &update.changedUserNotification})
                 if (*read)
                     messages.insert(messages.end(), (*read)->messages.begin(), (*read)->messages.end());
             // One formatter serves every input. Its HTML converter returns the text unchanged, so
             // the message body reaches the rest of the formatting as it came.
             static const UserNotificationFormatter formatter(englishTexts(),
                                                              [](const std::string& html) { return html; });
             // The offset function changes at the clock's own time: 1700000000 gives 0 and
             // 1700000001 gives 3600, so messages from before and after a change can both be
             // covered.
             NotificationClock clock{1700000000, 10800, [](double time) { return time > 1700000000 ? 3600.0 : 0.0; }};
             for (const auto& message : newestFirst(std::move(messages))) {
                 (void)formatter.viewModel(message, clock);
                 (void)message.body();
             }
         }},
        {"detectValueLinks",
         [](const Json& reply) {
             if (reply.is_string())
                 (void)detectValueLinks(reply.get<std::string>());
         }},
    };
    return readers;
}

} // namespace fleet::fuzz
