#pragma once

#include "Models/User.hpp"
#include "Network/ActionFactory.hpp"
#include "Network/CustomPropertyRequest.hpp" // the monitored lists are custom properties
#include "Network/ItemEventsManagementSpec.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

class DataStorage;

// The calls of live monitoring. Every builder returns an action and sends nothing; replies are
// handled on the performer's queue unless a builder says otherwise.

// The poll's result is handed over by value: a large fleet's events move on into the store.
using EventPollCompletion = std::function<void(Result<EventUpdatesReply, NetworkServiceError>)>;
using CheckUpdatesCompletion = std::function<void(const Result<EventsReply, NetworkServiceError>&)>;

// The event poll: "/avl_evts?" with the session id, no operation and no params.
std::shared_ptr<NetworkRequestAction> makeEventPollAction(const ActionFactory& factory, EventPollCompletion completion);
// "events/check_updates" {"measure", "detalization": 39, "lang"}.
std::shared_ptr<NetworkRequestAction> makeCheckUpdatesAction(const ActionFactory& factory, int measure,
                                                             std::string language, CheckUpdatesCompletion completion);
// A reply that is not a JSON object (a page, a cut body, nothing at all) is
// `unexpectedNetworkResponse`: it carries no server time and no state, so it must not pass
// for an empty success.
// A reply's events are read by `readEventPoll`, as from the bytes.
void handleEventPollReply(const NetworkResult& result, const EventPollCompletion& completion);
// The same outcome from the reply's bytes, read without a tree of the whole reply; gives the
// performer what the bytes held.
ReplyBytesReading handleEventPollBytes(std::string_view body, const EventPollCompletion& completion);
void handleCheckUpdatesReply(const NetworkResult& result, const CheckUpdatesCompletion& completion);

// The two letters of the first preferred language ("pt-BR" gives "pt"); "en" without one.
std::string languageCode(const std::vector<std::string>& preferredLanguages);

// The ids of the items a subscription reply wrote to the store, in reply order; none when the
// call failed in transport or the server refused it.
using DataFlagsCompletion = std::function<void(const std::optional<std::vector<std::int64_t>>&)>;

// "core/update_data_flags" with the one entry `spec`. Logs "<operation> did update data flags
// <target> <mode>" at debug level when built. The reply's items are applied to `storage` in one
// write before `completion` runs (on the store's queue); a failure completes on the
// performer's queue and writes nothing.
std::shared_ptr<NetworkRequestAction> updateDataFlags(const ActionFactory& factory,
                                                      std::shared_ptr<DataStorage> storage,
                                                      const ItemEventsManagementSpec& spec,
                                                      DataFlagsCompletion completion,
                                                      std::string_view operation = "updateDataFlags(spec:completion:)");
// "col([1, 2])", "type(unitGroup)", "id(5)"; a list longer than `maxDescribedIds` shows its
// first ids and its length ("col([1, 2, … 10000 ids])"). It never holds the session.
inline constexpr std::size_t maxDescribedIds = 10;
std::string targetDescription(const UpdateDataFlagsRequestInfo& info);
std::string_view modeName(UpdateDataFlagsRequestMode mode);

// "core/set_session_property" {"prop_name", "prop_value"}; `completion` runs whatever the reply.
std::shared_ptr<NetworkRequestAction> setSessionProperty(const ActionFactory& factory, std::string name,
                                                         std::string value, std::function<void()> completion);

// "events/update_units" {"mode": "add", "units": [{"id", "detect": {"trips": 0, "ignition": 0}}]}
// and {"mode": "remove", "units": [ids]}; `completion` runs whatever the reply.
std::shared_ptr<NetworkRequestAction> updateUnits(const ActionFactory& factory, const std::vector<std::int64_t>& adding,
                                                  std::function<void()> completion = {});
std::shared_ptr<NetworkRequestAction> updateUnitsRemoving(const ActionFactory& factory,
                                                          const std::vector<std::int64_t>& removing,
                                                          std::function<void()> completion = {});

// The geofence render layer of the session.
inline constexpr const char* geofenceLayerName = "GeoLayer";
// The zone keys ("<resource id>_<zone id>") the user shows on the map: those of "znsvlist" "e"
// whose flags pass its mode (2 or 3 when "m" is 0, else 1 or 3), or without that map the keys
// listed in "zlst".
std::vector<std::string> zonesLayerKeys(const User& user);
// Adds the zone of a key to `zones` ([{"resourceId", "zoneId": [...]}]); a key without two
// decimal parts adds nothing.
void addZoneKey(std::string_view key, Json& zones);
// 1 when "znsn" is "1", plus 2 when "zlg" is "1".
std::int64_t zonesLayerFlags(const User& user);
// "render/create_zones_layer" {"layerName", "flags", "zones"}; the reply is ignored.
std::shared_ptr<NetworkRequestAction> createZonesLayer(const ActionFactory& factory, std::string name, Json zones,
                                                       std::int64_t flags, std::function<void()> completion = {});
// The layer "GeoLayer" of the user's zones; none without a user. `keep`, when given, tells
// which of the user's keys still name a zone: a zone known to be gone is left out.
std::shared_ptr<NetworkRequestAction> makeZonesLayerAction(const ActionFactory& factory,
                                                           const std::optional<User>& user,
                                                           std::function<void()> completion = {},
                                                           const std::function<bool(std::string_view key)>& keep = {});
// "render/remove_layer" {"layerName"}; `completion` runs whatever the reply.
std::shared_ptr<NetworkRequestAction> removeLayer(const ActionFactory& factory, std::string name,
                                                  std::function<void()> completion = {});
// 1 for a screen scale of 1, 3 for 2, 5 for any other.
int renderDensity(double screenScale);
// "render/set_locale" {"tzOffset", "language", "density"}; the reply is ignored.
std::shared_ptr<NetworkRequestAction> setRenderLocale(const ActionFactory& factory, std::int64_t tzOffset,
                                                      std::string language, double screenScale);

// A list of objects from a reply, or none for a transport failure, a server error or another shape.
using ObjectListCompletion = std::function<void(const std::optional<std::vector<Json>>&)>;
// "resource/get_notification_data" {"itemId", "col"}.
std::shared_ptr<NetworkRequestAction> getNotificationData(const ActionFactory& factory, std::int64_t resourceId,
                                                          std::vector<std::int64_t> notificationIds,
                                                          ObjectListCompletion completion);
// "resource/update_notification": every key of `notification` over {"itemId", "id", "store_msg": 1,
// "callMode": "update"}; the reply is ignored.
std::shared_ptr<NetworkRequestAction> updateNotification(const ActionFactory& factory, std::int64_t resourceId,
                                                         std::int64_t notificationId, const Json& notification);
// The notification with every "mobile_apps" action storing its messages ("store_msg" "1" in
// its "p"); none without a numeric "id" or a list "act".
std::optional<std::pair<std::int64_t, Json>> withStoredMessages(const Json& notification);
// "report/get_report_data" {"itemId", "col", "flags": 1}.
std::shared_ptr<NetworkRequestAction> makeReportDataRequest(const ActionFactory& factory, std::int64_t resourceId,
                                                            std::vector<std::int64_t> templateIds,
                                                            ObjectListCompletion completion);

} // namespace fleet
