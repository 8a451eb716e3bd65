/*
 * Checks, without a server, the plain functions that turn user settings into request parameters
 * and server replies into values. Custom properties go in as strings and come out as zone keys,
 * flags and zone lists, and a data flags target comes out as a log text and as the JSON to send.
 * The report tests pass two lookup functions where the store would be, so server ids can be turned
 * into stored ids here. Most tests hold a table of inputs with malformed entries among them,
 * because these functions must drop bad data and not fail on it. No state is shared between the
 * tests.
 */
#include "Monitoring/LiveState.hpp"
#include "Monitoring/MonitoringRequests.hpp"
#include "Monitoring/ReportTemplateBindings.hpp"

#include <gtest/gtest.h>

using namespace fleet;

namespace {

User userWith(std::map<std::string, std::string> customProps)
{
    User user(1);
    user.customProps = std::move(customProps);
    return user;
}

// Feeds the keys one by one into the same array, as addZoneKey edits the array it is given and may
// extend an entry made by an earlier key.
Json zonesOf(const std::vector<std::string>& keys)
{
    Json zones = Json::array();
    for (const auto& key : keys)
        addZoneKey(key, zones);
    return zones;
}

} // namespace

TEST(MonitoringRequestsTest, ZoneKeysFollowTheVisibilityModeOrTheList)
{
    struct Case {
        std::map<std::string, std::string> props;
        std::vector<std::string> keys;
    };
    // With "m" 0 the entries valued 2 and 3 are picked, with "m" 1 those valued 1 and 3, and a
    // missing "m" gives the result of 1. A readable "znsvlist" wins over "zlst" even when it picks
    // nothing, so the fourth case stays empty and "2_3" is not used. In "zlst" the number 4 is
    // passed over because only strings count as keys.
    const std::vector<Case> cases = {
        {{{"znsvlist", R"({"m": 0, "e": {"1_5": 1, "1_6": 2, "1_7": 3}})"}}, {"1_6", "1_7"}},
        {{{"znsvlist", R"({"m": 1, "e": {"1_5": 1, "1_6": 2, "1_7": 3}})"}}, {"1_5", "1_7"}},
        {{{"znsvlist", R"({"e": {"1_5": 1, "1_6": 2}})"}}, {"1_5"}},
        {{{"znsvlist", R"({"m": 0, "e": {}})"}, {"zlst", R"(["2_3"])"}}, {}},
        {{{"zlst", R"(["2_3", 4, "2_9"])"}}, {"2_3", "2_9"}},
        {{{"znsvlist", "not json"}, {"zlst", "[oops"}}, {}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zonesLayerKeys(userWith(c.props)), c.keys) << c.props.size();
}

TEST(MonitoringRequestsTest, ZoneKeysGroupByResourceAndSkipMalformedKeys)
{
    // The two keys of resource 7 share one entry although 8_4 stands between them, and the entries
    // keep the order in which their resources first came up.
    EXPECT_EQ(zonesOf({"7_1", "8_4", "7_2"}),
              Json::parse(R"([{"resourceId": 7, "zoneId": [1, 2]}, {"resourceId": 8, "zoneId": [4]}])"));
    // A key needs two numbers, so none of these adds an entry, not even one with an empty zone
    // list.
    EXPECT_EQ(zonesOf({"7", "7_x", "", "_"}), Json::array());
    // Pieces that are no numbers are passed over: from 7, x, 3, 9 the first two numbers are 7 and
    // 3, and the 9 is ignored.
    EXPECT_EQ(zonesOf({"7_x_3_9"}), Json::parse(R"([{"resourceId": 7, "zoneId": [3]}])"));
}

TEST(MonitoringRequestsTest, LayerFlagsDensityAndLanguage)
{
    // "znsn" adds 1 and "zlg" adds 2, so both together give 3. The value has to be the string "1";
    // "true" counts as off.
    EXPECT_EQ(zonesLayerFlags(userWith({{"znsn", "1"}, {"zlg", "0"}})), 1);
    EXPECT_EQ(zonesLayerFlags(userWith({{"znsn", "1"}, {"zlg", "1"}})), 3);
    EXPECT_EQ(zonesLayerFlags(userWith({{"zlg", "1"}})), 2);
    EXPECT_EQ(zonesLayerFlags(userWith({{"znsn", "true"}})), 0);
    // The density is a choice between fixed values and not a scale: 1.5 gives 5, although it lies
    // between 1 and 2, whose results are 1 and 3.
    EXPECT_EQ(renderDensity(1), 1);
    EXPECT_EQ(renderDensity(2), 3);
    EXPECT_EQ(renderDensity(3), 5);
    EXPECT_EQ(renderDensity(1.5), 5);
    // Just the first preferred language counts, cut before the hyphen. An empty list and an empty
    // first entry both fall back to "en".
    EXPECT_EQ(languageCode({"pt-BR", "en"}), "pt");
    EXPECT_EQ(languageCode({"de"}), "de");
    EXPECT_EQ(languageCode({}), "en");
    EXPECT_EQ(languageCode({""}), "en");
}

TEST(MonitoringRequestsTest, DataFlagsTargetsAreNamedForTheLog)
{
    EXPECT_EQ(targetDescription(UpdateDataFlagsRequestInfo::col({1, 2})), "col([1, 2])");
    EXPECT_EQ(targetDescription(UpdateDataFlagsRequestInfo::col({})), "col([])");
    // A large fleet must not flood the log: ten ids are written out, followed by the total count.
    std::vector<std::int64_t> fleetIds(10000);
    for (std::size_t i = 0; i < fleetIds.size(); ++i)
        fleetIds[i] = static_cast<std::int64_t>(i + 1);
    EXPECT_EQ(targetDescription(UpdateDataFlagsRequestInfo::col(fleetIds)),
              "col([1, 2, 3, 4, 5, 6, 7, 8, 9, 10, … 10000 ids])");
    EXPECT_EQ(targetDescription(UpdateDataFlagsRequestInfo::id(5)), "id(5)");
    EXPECT_EQ(targetDescription(UpdateDataFlagsRequestInfo::type(ItemTypes::unitGroup)), "type(unitGroup)");
    EXPECT_EQ(modeName(UpdateDataFlagsRequestMode::remove), "remove");

    // 0x11 is 17 in the JSON, and the mode "remove" is sent as 2. The last field is a limit of 0,
    // which is still a limit and must be written as "maxItems".
    ItemEventsManagementSpec spec{UpdateDataFlagsRequestInfo::type(ItemTypes::unitGroup),
                                  UpdateDataFlagsRequestMode::remove, 0x11, 0};
    EXPECT_EQ(spec.json(),
              Json::parse(R"({"type": "type", "data": "avl_unit_group", "mode": 2, "flags": 17, "maxItems": 0})"));
    // Only an unset limit leaves "maxItems" out, so zero and "no limit given" stay apart.
    spec.maxCount.reset();
    EXPECT_FALSE(spec.json().contains("maxItems"));
    // The limit is the largest unsigned 64-bit value. The dumped text is compared because it shows
    // the digits as sent, where a detour through a signed or floating type would give -1 or a
    // rounded number.
    ItemEventsManagementSpec all{UpdateDataFlagsRequestInfo::col({}), UpdateDataFlagsRequestMode::redefine, 0x200633,
                                 18446744073709551615u};
    EXPECT_EQ(all.json().dump(),
              R"({"data":[],"flags":2098739,"maxItems":18446744073709551615,"mode":0,"type":"col"})");
}

TEST(MonitoringRequestsTest, PushingActionsAreRewrittenToStoreTheirMessages)
{
    // Only "mobile_apps" actions whose "p" is an object are changed: "store_msg" becomes the
    // string "1" and other keys such as "x" stay. A text "p", another action type and an entry
    // that is no object pass through untouched and in place, since the whole list is sent back to
    // the server.
    auto rewritten = withStoredMessages(Json::parse(R"({"id": 4, "act": [
        {"t": "mobile_apps", "p": {"store_msg": "0"}}, {"t": "mobile_apps", "p": {"store_msg": "1", "x": 1}},
        {"t": "mobile_apps", "p": "text"}, {"t": "sms", "p": {}}, "odd"]})"));
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(rewritten->first, 4);
    EXPECT_EQ(rewritten->second["act"], Json::parse(R"([
        {"t": "mobile_apps", "p": {"store_msg": "1"}}, {"t": "mobile_apps", "p": {"store_msg": "1", "x": 1}},
        {"t": "mobile_apps", "p": "text"}, {"t": "sms", "p": {}}, "odd"])"));
    // Without a numeric id or an array of actions there is nothing to send back, so the result is
    // empty.
    EXPECT_FALSE(withStoredMessages(Json::parse(R"({"id": "4", "act": []})")));
    EXPECT_FALSE(withStoredMessages(Json::parse(R"({"id": 4, "act": {}})")));
}

TEST(MonitoringRequestsTest, ReportDataBecomesBindings)
{
    // Maps a resource and zone pair to the id the store uses. Zone 98 is unknown here, so the key
    // "7_98" below is dropped, while the key "7" without an underscore has to arrive as the pair 7
    // and 7 to give 7007.
    const StoredZoneLookup geofences = [](std::int64_t resource, std::int64_t zone) -> std::optional<std::int64_t> {
        if (resource == 7 && zone == 99)
            return 7099;
        if (resource == 7 && zone == 7)
            return 7007;
        return std::nullopt;
    };
    const StoredZoneLookup groups = [](std::int64_t resource, std::int64_t group) -> std::optional<std::int64_t> {
        return resource == 7 && group == 3 ? std::optional<std::int64_t>(703) : std::nullopt;
    };
    struct Case {
        const char* data;
        std::optional<std::vector<std::int64_t>> bindedIds;
        std::vector<std::int64_t> bindGr;
    };
    // "p" is JSON packed into a string, hence the escaped quotes. If that string can't be parsed,
    // the binding still exists with empty lists, but a "p" that is an object, an unknown "ct" or a
    // missing id gives no binding. Ids inside must be strings: "x" and the bare number 12 are
    // dropped. For zone groups the looked-up id 703 goes to bindGr, and the "bindGr" of the data
    // is ignored.
    const std::vector<Case> cases = {
        {R"({"id": 1, "n": "a", "ct": "avl_unit", "p": "{\"bind\": {\"avl_unit\": [\"12\", \"x\", \"34\"]}, \"bindGr\": [\"5\"]}"})",
         std::vector<std::int64_t>{12, 34},
         {5}},
        {R"({"id": 1, "n": "a", "ct": "avl_geozone", "p": "{\"bind\": {\"avl_geozone\": [\"7_99\", \"7_98\", \"7\"]}}"})",
         std::vector<std::int64_t>{7099, 7007},
         {}},
        {R"({"id": 1, "n": "a", "ct": "avl_geozones_group", "p": "{\"bind\": {\"avl_geozones_group\": [\"7_3\"]}, \"bindGr\": [\"1\"]}"})",
         std::vector<std::int64_t>{},
         {703}},
        {R"({"id": 1, "n": "a", "ct": "avl_unit_group", "p": "not json"})", std::vector<std::int64_t>{}, {}},
        {R"({"id": 1, "n": "a", "ct": "avl_unit", "p": "{\"bind\": {\"avl_unit\": [12]}}"})",
         std::vector<std::int64_t>{},
         {}},
        {R"({"id": 1, "n": "a", "ct": "avl_other", "p": "{}"})", std::nullopt, {}},
        {R"({"id": 1, "n": "a", "ct": "avl_unit", "p": {}})", std::nullopt, {}},
        {R"({"n": "a", "ct": "avl_unit", "p": "{}"})", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        auto binding = reportTemplateBinding(Json::parse(c.data), 7, geofences, groups);
        // Stops the test on a mismatch, because the expected ids are read below as soon as a
        // binding exists.
        ASSERT_EQ(binding.has_value(), c.bindedIds.has_value());
        if (!binding)
            continue;
        EXPECT_EQ(binding->bindedIds, *c.bindedIds);
        EXPECT_EQ(binding->bindGr, c.bindGr);
        EXPECT_EQ(binding->resourceId, 7);
        EXPECT_EQ(binding->name, "a");
    }
}

TEST(MonitoringRequestsTest, OnlyTemplatesOfObjectKindsAreAskedForByResource)
{
    auto make = [](std::int64_t id, std::int64_t resourceId, ItemTypes type) {
        ReportTemplate reportTemplate;
        reportTemplate.id = id;
        reportTemplate.resourceId = resourceId;
        reportTemplate.type = type;
        return reportTemplate;
    };
    const auto grouped = reportTemplateIdsByResource(
        {make(1, 20, ItemTypes::unit), make(2, 30, ItemTypes::geofence), make(3, 20, ItemTypes::resource),
         make(4, 20, ItemTypes::geofenceGroup), make(5, 40, ItemTypes::user)});
    using Grouped = std::vector<std::pair<std::int64_t, std::vector<std::int64_t>>>;
    // Template 3 is of the resource kind and 5 of the user kind, so both are left out, and
    // resource 40 vanishes with its only template.
    EXPECT_EQ(grouped, (Grouped{{20, {1, 4}}, {30, {2}}}));
    EXPECT_TRUE(reportTemplateIdsByResource({make(3, 20, ItemTypes::resource)}).empty());
}

TEST(LiveStateTest, ClassIdsAndTripEquality)
{
    // The class id must be a JSON number. The string "3" gives no class, and a null pointer is
    // accepted and gives none either.
    const Json item = {{"cls", 3}};
    EXPECT_EQ(itemClassId(&item), 3);
    const Json text = {{"cls", "3"}};
    EXPECT_FALSE(itemClassId(&text));
    EXPECT_FALSE(itemClassId(nullptr));

    // Trips that differ in start time and top speed still compare equal, while a change of state
    // makes them differ. Code that compares trips to find changes will not notice new times or
    // speeds.
    Trip a, b;
    a.unitId = b.unitId = 1;
    a.state = b.state = TripState::trip;
    a.timeFrom = 10;
    b.timeFrom = 20;
    b.maxSpeed = 90;
    EXPECT_EQ(a, b);
    b.state = TripState::stop;
    EXPECT_NE(a, b);
}
