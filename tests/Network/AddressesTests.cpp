/*
 * Checks with tables of cases how requests and addresses are composed and how a message reply is
 * read. The first two tests compare the JSON of update-flags specs and the messages or error drawn
 * from replies built in place. The GIS tests load a ConfigManager from a short-lived file, pass
 * sign-in values to a fresh GisUrlHelper through update() and then read the address back, so no
 * case inherits an address from the one before. The last test covers when a server resource
 * address carries the session id.
 */
#include "Network/GisUrlHelper.hpp"
#include "Network/ItemEventsManagementSpec.hpp"
#include "Network/MessageApiResponse.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/UrlParts.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

using namespace fleet;

namespace {

// A configuration read from a file of the test's own.
std::unique_ptr<ConfigManager> configWith(const Json& config)
{
    // The process id keeps test processes that run side by side from sharing a file. Calls within
    // one process reuse the name, which works because each call writes, loads and removes the file
    // before it returns. Callers therefore rely on what the manager took in while it was
    // constructed.
    const auto file = std::filesystem::temp_directory_path() / ("fleet-config-" + std::to_string(::getpid()) + ".json");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the manager gets the path.
    std::ofstream(file) << config.dump();
    auto manager = std::make_unique<ConfigManager>(file);
    std::filesystem::remove(file);
    return manager;
}

} // namespace

TEST(SubscriptionSpec, WritesEachTargetWithItsModeFlagsAndLimit)
{
    struct Case {
        ItemEventsManagementSpec spec;
        const char* json;
    };
    // An absent limit leaves `maxItems` out, while a limit of 0 is written as 0. An empty
    // collection stays an empty array. The flags 0x8000000000000001 are 9223372036854775809, above
    // the signed 64-bit range, so they have to stay unsigned all the way into the JSON.
    const std::vector<Case> cases = {
        {{UpdateDataFlagsRequestInfo::type(ItemTypes::unit), UpdateDataFlagsRequestMode::add, 1, 500},
         R"({"type":"type","data":"avl_unit","mode":1,"flags":1,"maxItems":500})"},
        {{UpdateDataFlagsRequestInfo::col({101, 102}), UpdateDataFlagsRequestMode::remove, 1, std::nullopt},
         R"({"type":"col","data":[101,102],"mode":2,"flags":1})"},
        {{UpdateDataFlagsRequestInfo::col({}), UpdateDataFlagsRequestMode::redefine, 0, 0},
         R"({"type":"col","data":[],"mode":0,"flags":0,"maxItems":0})"},
        {{UpdateDataFlagsRequestInfo::id(-5), UpdateDataFlagsRequestMode::redefine, 0x8000000000000001ull,
          std::nullopt},
         R"({"type":"id","data":-5,"mode":0,"flags":9223372036854775809})"},
        {{UpdateDataFlagsRequestInfo::type(ItemTypes::geofenceGroup), UpdateDataFlagsRequestMode::add, 2, std::nullopt},
         R"({"type":"type","data":"avl_geozones_group","mode":1,"flags":2})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.spec.json(), Json::parse(c.json));
    // Unknown raw values give nullopt instead of a default: mode 3 lies beyond the 0, 1 and 2 used
    // above, and an item type matches only with its `avl_` prefix.
    EXPECT_EQ(updateDataFlagsRequestMode(3), std::nullopt);
    EXPECT_EQ(itemTypes::fromRawValue("avl_unit_group"), ItemTypes::unitGroup);
    EXPECT_EQ(itemTypes::fromRawValue("unit"), std::nullopt);
}

TEST(MessageApiResponseTest, ReadsMessagesAndSkipsThoseThatDoNotDecode)
{
    std::optional<std::vector<MessageApiResponse>> messages;
    std::optional<NetworkServiceError> error;
    // Both results are overwritten on each call, so a value left by an earlier reply cannot pass
    // for one of the next.
    auto completion = [&](const auto& m, const auto& e) {
        messages = m;
        error = e;
    };
    // Message 2 has no position and message 3 has a string for `x`, so both are dropped while 1
    // and 4 survive in order. The extra `f` key does no harm.
    MessageApiResponse::readReply(
        NetworkResult::success(Json::parse(R"({"messages":[{"t":1,"pos":{"x":2,"y":3},"f":7},{"t":2},
                                               {"t":3,"pos":{"x":"2","y":3}},{"t":4,"pos":{"x":5.5,"y":-6}}]})")),
        completion);
    EXPECT_FALSE(error);
    ASSERT_TRUE(messages);
    EXPECT_EQ(*messages, (std::vector<MessageApiResponse>{{1, {2, 3}}, {4, {5.5, -6}}}));
    EXPECT_EQ(MessageApiResponse::decode(messages->at(1).encode()), messages->at(1));

    struct Case {
        NetworkResult result;
        std::optional<NetworkServiceError::Kind> kind;
    };
    // An object that does not decode is merely skipped, but an element that is no object, such as
    // the 5 here, fails the whole reply even after a good message. An empty array counts as
    // success; a reply without `messages` does not.
    const std::vector<Case> cases = {
        {NetworkResult::success({{"messages", Json::array()}}), std::nullopt},
        {NetworkResult::success(Json::parse(R"({"messages":[{"t":1,"pos":{"x":2,"y":3}},5]})")),
         NetworkServiceError::Kind::unexpectedNetworkResponse},
        {NetworkResult::success({{"error", 4}}), NetworkServiceError::Kind::unexpectedNetworkResponse},
        {NetworkResult::success(Json::binary({'x'})), NetworkServiceError::Kind::unexpectedNetworkResponse},
        {NetworkResult::failure(NetworkRequestError::networkProblem("x")), NetworkServiceError::Kind::networkError},
    };
    for (const auto& c : cases) {
        MessageApiResponse::readReply(c.result, completion);
        EXPECT_EQ(error.has_value(), c.kind.has_value());
        if (c.kind) {
            EXPECT_EQ(error->kind, *c.kind);
            EXPECT_FALSE(messages);
        } else {
            // Success without messages is an empty list, not nullopt, which is kept for errors.
            EXPECT_EQ(messages, std::vector<MessageApiResponse>{});
        }
    }
}

TEST(GisUrlHelperTest, BuildsTheServiceAddressFromTheServerHost)
{
    struct Case {
        std::string sdkUrl;
        std::string base;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"https://hst-api.example.com", "https://render.example.com/",
         "https://render.example.com/hst-api.example.com"},
        {"https://hst-api.example.com", "https://render.example.com", "https://render.example.com/hst-api.example.com"},
        {"https://host.example.com/path", "https://r.example.com/", "https://r.example.com/host.example.com/path"},
        {"host.example.com", "https://r.example.com/", "https://r.example.com/"},
        {"https://a.example.com//b", "https://r.example.com/", "https://r.example.com/a.example.com"},
    };
    for (const auto& c : cases) {
        auto config = configWith({{"sdk_url", c.sdkUrl}});
        GisUrlHelper helper;
        helper.update({{"gis_render", c.base}}, *config);
        EXPECT_EQ(helper.url(GisServiceType::render, *config), c.expected) << c.sdkUrl << " " << c.base;
    }
}

TEST(GisUrlHelperTest, TakesOnlyWebAddressesFromTheSignInReply)
{
    auto https = configWith({{"sdk_url", "https://api.example.com"}});
    auto http = configWith({{"sdk_url", "http://local.example.com"}});
    struct Case {
        const ConfigManager& config;
        Json value;
        bool taken;
    };
    const std::vector<Case> cases = {
        {*https, "https://gis.example.com/", true},
        {*https, "http://gis.example.com/", false},
        {*http, "http://gis.example.com/", true},
        {*https, "", false},
        {*https, 5, false},
        {*https, "javascript:alert(1)", false},
        {*https, "file:///etc/passwd", false},
        {*https, "https://", false},
        {*https, "not a url", false},
    };
    for (const auto& c : cases) {
        GisUrlHelper helper;
        helper.update({{"gis_search", c.value}}, c.config);
        EXPECT_EQ(helper.gisSearchUrl(),
                  c.taken ? c.value.get<std::string>() : GisUrlHelper::builtInAddress(GisServiceType::search))
            << c.value;
        // A new search address must leave the render address alone.
        EXPECT_EQ(helper.gisRenderUrl(), GisUrlHelper::builtInAddress(GisServiceType::render));
    }
}

TEST(GisUrlHelperTest, OnPremiseServesEverythingFromTheServerAndResetRestores)
{
    auto local = configWith({{"sdk_url", "https://fleet.local.example"}, {"is_local", true}});
    GisUrlHelper helper;
    helper.update({{"gis_geocode", "https://geo.example.com/"}}, *local);
    // This call gets no configuration, so it reports what update() recorded from `is_local`.
    EXPECT_TRUE(helper.internalGis());
    // Each type yields the bare server address: the geocode address from the reply is passed over,
    // and render gets no host appended.
    for (auto type : {GisServiceType::render, GisServiceType::search, GisServiceType::geocode})
        EXPECT_EQ(helper.url(type, *local), "https://fleet.local.example");
    helper.reset();
    EXPECT_FALSE(helper.internalGis());
    EXPECT_EQ(helper.gisGeocodeUrl(), GisUrlHelper::builtInAddress(GisServiceType::geocode));
    EXPECT_EQ(GisUrlHelper::builtInAddress(GisServiceType::render).back(), '/');
}

TEST(ServerResourceUrl, SendsTheSessionIdOnlyToTheConfiguredHost)
{
    struct Case {
        std::string path;
        std::optional<std::string> expected;
    };
    const std::string server = "https://api.example.com";
    // The path is joined to the server without a separator, so its first characters can change the
    // host: `x.png` yields the host `api.example.comx.png`, and a leading `@` turns the configured
    // host into user information. Those addresses are still returned, but without `sid`. In the
    // session id `a+b` the plus becomes `%2B`, since a bare plus in a query is commonly read as a
    // space.
    const std::vector<Case> cases = {
        {"/avl_item_image/5/64/u.png", "https://api.example.com/avl_item_image/5/64/u.png?b=64&sid=a%2Bb"},
        {"//other.example.com/x.png", "https://api.example.com//other.example.com/x.png?b=64"},
        {"@other.example.com/x.png", "https://api.example.com@other.example.com/x.png?b=64"},
        {"x.png", "https://api.example.comx.png?b=64"},
        {".evil.example/x.png", "https://api.example.com.evil.example/x.png?b=64"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(serverResourceUrl(server, c.path, {{"b", "64"}}, "a+b"), c.expected) << c.path;
    EXPECT_EQ(serverResourceUrl(server, "/img.png", {}, std::nullopt), "https://api.example.com/img.png");
    // A path that already has a query is continued with `&` rather than a second `?`.
    EXPECT_EQ(serverResourceUrl(server, "/img.png?v=2", {}, "s"), "https://api.example.com/img.png?v=2&sid=s");
    EXPECT_EQ(serverResourceUrl("not a url", "/x", {}, "s"), std::nullopt);
}
