#include "Models/Unit.hpp"
#include "Models/User.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace fleet;

namespace {

Unit unitFrom(const char* json)
{
    auto unit = Unit::fromJson(Json::parse(json));
    EXPECT_TRUE(unit) << json;
    return unit.value_or(Unit(0));
}

const char* fullUnit = R"({
    "id": 42, "nm": "Truck 1", "uri": "/avl_item_image/42/64/a.png", "ugi": 7, "uacl": 5,
    "pos": {"t": 1000, "y": 50.5, "x": 30.5, "z": 100, "s": 0, "c": 90, "sc": 8},
    "cmds": [{"n": "Lock", "a": 1, "t": "tcp", "c": "lock", "p": ""}, {"n": "broken"}],
    "prp": {"img_rot": "1", "video_channel_mask": "3", "weight": 2.5},
    "vp": {"axles": 3},
    "sens": {"1": {"id": 1, "n": "Fuel", "t": "fuel level", "c": "{}", "v": "10"}, "2": {"id": "x"}},
    "prms": {"in1": {"v": 1, "at": 900}},
    "cnm": 100.5, "cneh": 20, "cnkb": 3,
    "hw": 77, "ph": "+100", "ph2": "+200", "uid": "IMEI",
    "flds": {"1": {"n": "Owner", "v": "Me"}, "2": "bad"},
    "aflds": {"1": {"n": "Secret", "v": "S"}},
    "mu": 1, "netconn": 1
})";

} // namespace

TEST(Unit, BuiltFromTheFullItemJson)
{
    Unit unit = unitFrom(fullUnit);
    EXPECT_EQ(unit.id, 42);
    EXPECT_EQ(unit.name, "Truck 1");
    EXPECT_EQ(unit.imageInfo, (ItemImage{"/avl_item_image/42/64/a.png", 7}));
    EXPECT_EQ(unit.uacl, 5u);
    ASSERT_TRUE(unit.position);
    EXPECT_EQ(unit.position->course, 90);
    ASSERT_TRUE(unit.commands);
    EXPECT_EQ(unit.commands->size(), 1u) << "commands that do not read are skipped";
    ASSERT_TRUE(unit.customProps);
    auto weight = std::find_if(unit.customProps->begin(), unit.customProps->end(),
                               [](const CustomProp& p) { return p.name == "weight"; });
    ASSERT_NE(weight, unit.customProps->end());
    EXPECT_EQ(weight->value, "2.5");
    EXPECT_EQ(unit.vpProps, (std::vector<VPProp>{{"axles", 3}}));
    ASSERT_TRUE(unit.sensors);
    EXPECT_EQ(unit.sensors->size(), 1u);
    EXPECT_EQ(unit.messageParams, (std::vector<MessageParam>{{"in1", "1", 900}}));
    ASSERT_TRUE(unit.counter);
    EXPECT_EQ(unit.counter->distance, 100.5);
    EXPECT_EQ(unit.counter->engineHours, 20);
    EXPECT_EQ(unit.hw, 77);
    EXPECT_EQ(unit.phone2, "+200");
    EXPECT_EQ(unit.fields, (std::vector<CustomField>{{"Owner", "Me"}}));
    EXPECT_EQ(unit.adminFields, (std::vector<CustomField>{{"Secret", "S"}}));
    EXPECT_EQ(unit.measureUnits, MeasureUnitsType::us);
    EXPECT_TRUE(unit.isConnected);
    EXPECT_FALSE(unit.profileFields);
    EXPECT_TRUE(unit.isIconRotated());
}

TEST(Unit, PartialUpdatesReplaceOnlyWhatReads)
{
    struct Case {
        const char* name;
        const char* update;
        std::function<void(const Unit& before, const Unit& after)> check;
    };
    const Case cases[] = {
        {"only nm", R"({"nm": "New"})",
         [](const Unit& b, const Unit& a) {
             EXPECT_EQ(a.name, "New");
             EXPECT_EQ(a.position->latitude, b.position->latitude);
             EXPECT_EQ(a.customProps, b.customProps);
             EXPECT_EQ(a.counter->engineHours, b.counter->engineHours);
         }},
        {"only cnm", R"({"cnm": 5})",
         [](const Unit&, const Unit& a) {
             EXPECT_EQ(a.counter->distance, 5);
             EXPECT_EQ(a.counter->engineHours, std::nullopt);
             EXPECT_EQ(a.counter->gprsTrafficKBs, std::nullopt);
         }},
        {"uri without ugi", R"({"uri": "/new.png"})",
         [](const Unit&, const Unit& a) {
             EXPECT_EQ(a.imageInfo, (ItemImage{"/new.png", std::nullopt}));
         }},
        {"uacl -1", R"({"uacl": -1})", [](const Unit&, const Unit& a) { EXPECT_EQ(a.uacl, ~std::uint64_t{0}); }},
        {"uacl -2", R"({"uacl": -2})", [](const Unit& b, const Unit& a) { EXPECT_EQ(a.uacl, b.uacl); }},
        {"mu 7", R"({"mu": 7})", [](const Unit&, const Unit& a) { EXPECT_EQ(a.measureUnits, MeasureUnitsType::si); }},
        {"mu 3", R"({"mu": 3})",
         [](const Unit&, const Unit& a) { EXPECT_EQ(a.measureUnits, MeasureUnitsType::siGal); }},
        {"netconn 2", R"({"netconn": 2})", [](const Unit&, const Unit& a) { EXPECT_TRUE(a.isConnected); }},
        {"netconn 0", R"({"netconn": 0})", [](const Unit&, const Unit& a) { EXPECT_FALSE(a.isConnected); }},
        {"pos without sc", R"({"pos": {"y": 1, "x": 2, "z": 3, "s": 4, "c": 5}})",
         [](const Unit&, const Unit& a) { EXPECT_FALSE(a.position); }},
        {"pos not an object", R"({"pos": 5})",
         [](const Unit& b, const Unit& a) { EXPECT_EQ(a.position->time, b.position->time); }},
        {"empty sens", R"({"sens": {}})",
         [](const Unit&, const Unit& a) { EXPECT_EQ(a.sensors, std::vector<Sensor>{}); }},
        {"sens with a non-object", R"({"sens": {"5": 1}})",
         [](const Unit& b, const Unit& a) { EXPECT_EQ(a.sensors->size(), b.sensors->size()); }},
        {"vp with a text", R"({"vp": {"a": 1, "b": "2"}})",
         [](const Unit& b, const Unit& a) { EXPECT_EQ(a.vpProps, b.vpProps); }},
        {"cmds with a non-object", R"({"cmds": [1]})",
         [](const Unit& b, const Unit& a) { EXPECT_EQ(a.commands->size(), b.commands->size()); }},
        {"aflds only", R"({"aflds": {}})",
         [](const Unit& b, const Unit& a) {
             EXPECT_EQ(a.adminFields, std::vector<CustomField>{});
             EXPECT_EQ(a.fields, b.fields);
         }},
        {"hw as text", R"({"hw": "77"})", [](const Unit& b, const Unit& a) { EXPECT_EQ(a.hw, b.hw); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Unit before = unitFrom(fullUnit);
        Unit after = before;
        after.update(Json::parse(c.update));
        c.check(before, after);
    }
}

TEST(Unit, ChangeKeysAreTheStoredPropertyNames)
{
    EXPECT_EQ(rawValue(Unit::Observed::lastGeofences), "lastGeofences");
    EXPECT_EQ(fromRawValue<Unit::Observed>("ignitionState"), Unit::Observed::ignitionState);
    EXPECT_EQ(fromRawValue<Unit::Observed>("uacl"), std::nullopt);
    EXPECT_EQ(fromRawValue<Unit::Observed>("Name"), std::nullopt);
    EXPECT_EQ(allCases<Unit::Observed>().size(), 12u);
}

TEST(Unit, LastMessageDate)
{
    Unit unit(1);
    EXPECT_EQ(unit.lastMessageDate(), std::nullopt);
    unit.position = Position{0.0, 1, 2, 3, 0, 0, 0, {}};
    EXPECT_EQ(unit.lastMessageDate(), std::nullopt);
    unit.position->time = 100;
    EXPECT_EQ(unit.lastMessageDate(), 100);
    unit.lastUpdateTime = 200;
    EXPECT_EQ(unit.lastMessageDate(), 200);
    unit.lastUpdateTime = 50;
    EXPECT_EQ(unit.lastMessageDate(), 100);
    unit.position.reset();
    unit.lastUpdateTime = 0;
    EXPECT_EQ(unit.lastMessageDate(), std::nullopt);
}

TEST(Unit, VideoChannelMaskAndCameras)
{
    struct Case {
        std::vector<CustomProp> props;
        std::string mask;
    };
    const Case cases[] = {
        {{{"video_channel_mask_user_override", "0"}, {"video_channel_mask", "3"}}, "3"},
        {{{"video_channel_mask_user_override", "5"}, {"video_channel_mask", "3"}}, "5"},
        {{{"video_channel_mask_user_override", ""}, {"video_channel_mask", "3"}}, ""},
        {{{"video_channel_mask", "0"}}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        Unit unit(1);
        unit.customProps = c.props;
        EXPECT_EQ(unit.videoChannelMask(), c.mask);
    }

    Unit unit(1);
    EXPECT_TRUE(unit.cameras().empty());
    unit.videoSettings = VideoSettings{{{1, 1, "Front"}, {2, 0, "Off"}, {3, 3, "Cabin"}}};
    EXPECT_EQ(unit.enabledVideoChannels(), (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(unit.cameras(), (std::vector<CameraModel>{{1, "Front", false, "Front"}, {3, "Cabin", true, "Cabin"}}));
}

TEST(Unit, MarkerRedrawDecision)
{
    Unit unit = unitFrom(fullUnit);
    EXPECT_FALSE(unit.copy().markerDiffers(unit, 1000));

    Unit faster = unit;
    faster.position->speed = 10;
    EXPECT_TRUE(faster.markerDiffers(unit, 1000));

    Unit addressed = unit;
    addressed.lastAddress = "Main street";
    EXPECT_FALSE(addressed.markerDiffers(unit, 1000));

    Unit turned = unit;
    turned.position->course = 91;
    EXPECT_TRUE(turned.markerDiffers(unit, 1000));

    // Both moving: only the direction arrow differs, and it follows the time.
    Unit moving = faster;
    Unit stale = faster;
    EXPECT_FALSE(moving.markerDiffers(stale, 1000));
    moving.position->time = 1000;
    stale.position->time = -5000;
    EXPECT_TRUE(moving.markerDiffers(stale, 1000));
}

TEST(Unit, CopyKeepsOnlyTheSharedFields)
{
    Unit unit = unitFrom(fullUnit);
    unit.trip = Trip{42, TripState::trip, 10, {}, {}, {}, {}, {}, {}, {}, {}, 0};
    unit.lastAddress = "Somewhere";
    unit.videoSettings = VideoSettings{{{1, 1, "Front"}}};
    unit.ignitionState = IgnitionState::on;
    Unit copy = unit.copy();
    EXPECT_EQ(copy.name, unit.name);
    EXPECT_EQ(copy.customProps, unit.customProps);
    EXPECT_EQ(copy.uacl, unit.uacl);
    EXPECT_FALSE(copy.trip);
    EXPECT_FALSE(copy.lastAddress);
    EXPECT_FALSE(copy.videoSettings);
    EXPECT_FALSE(copy.ignitionState);
    EXPECT_FALSE(copy.hw);
    EXPECT_FALSE(copy.fields);
}

// Snapshots of one unit share its long lists, so a change made to one of them must not reach the
// others, whichever way it is made.
TEST(Unit, SnapshotsShareTheirListsUntilOneOfThemChanges)
{
    const Unit unit = unitFrom(fullUnit);
    ASSERT_TRUE(unit.sensors);
    const auto sensors = *unit.sensors;

    Unit updated = unit;
    EXPECT_TRUE(updated.sensors.sharesWith(unit.sensors));
    UnitUpdate change;
    change.changedSensor = UnitUpdate::SensorChange{"1", Sensor{"1", 1, "Fuel", "fuel level", "{}", "99"}};
    updated.apply(change);
    EXPECT_EQ(updated.sensors->back().value, "99");

    Unit edited = unit;
    edited.sensors.edit().front().value = "55";
    Unit cleared = unit;
    cleared.sensors.reset();

    EXPECT_EQ(*unit.sensors, sensors);
    EXPECT_EQ(edited.sensors->front().value, "55");
    EXPECT_FALSE(cleared.sensors);
    // A list no one else holds is changed where it is.
    const auto* list = &*edited.sensors;
    edited.sensors.edit().front().value = "56";
    EXPECT_EQ(&*edited.sensors, list);
}

TEST(Unit, DataAndOutdatedPosition)
{
    Unit unit(1);
    EXPECT_FALSE(unit.hasData());
    EXPECT_FALSE(unit.isPositionOutdated(100000));
    unit.trip = Trip{};
    unit.trip->timeFrom = 0;
    EXPECT_FALSE(unit.hasData());
    unit.trip->timeFrom = 5;
    EXPECT_TRUE(unit.hasData());

    unit.position = Position{1000.0, 1, 2, 3, 0, 0, 0, {}};
    EXPECT_FALSE(unit.isPositionOutdated(4600));
    EXPECT_TRUE(unit.isPositionOutdated(4601));
}

TEST(Unit, DriversAndTrailersNeedEveryKeyAsText)
{
    auto drivers = json::list(Json::parse(R"([{"id": "1", "ph": "+1", "nm": "Ann"}])"), Driver::fromJson);
    ASSERT_TRUE(drivers);
    EXPECT_EQ(drivers->front().name, "Ann");
    EXPECT_FALSE(json::list(Json::parse(R"([{"id": "1", "ph": "+1", "nm": "Ann"}, {"id": 2, "ph": "", "nm": ""}])"),
                            Driver::fromJson))
        << "one bad driver fails the whole reply";
    EXPECT_TRUE(Trailer::fromJson(Json::parse(R"({"id": "t", "nm": "Box"})")));
    EXPECT_FALSE(Trailer::fromJson(Json::parse(R"({"id": "t"})")));
}
