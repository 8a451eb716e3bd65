/*
 * Checks how a unit is built from its item JSON, changed by partial updates, copied and compared
 * for drawing. Several tests start from unitFrom(fullUnit), change a copy and compare it with the
 * untouched original, which works only because a change detaches the lists that copies share. The
 * last test works on UnitUpdate instead: it splits update data with MovingStateData::take, decodes
 * the parts and expects the same result as from decoding the data whole.
 */
#include "Models/Unit.hpp"
#include "Models/UnitUpdate.hpp"
#include "Models/User.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace fleet;

namespace {

// The check is EXPECT_TRUE because a failing ASSERT returns without a value, which does not
// compile in a function returning a Unit. If building fails, the text is printed and the test goes
// on with Unit(0) instead of reading an empty optional.
Unit unitFrom(const char* json)
{
    auto unit = Unit::fromJson(Json::parse(json));
    EXPECT_TRUE(unit) << json;
    return unit.value_or(Unit(0));
}

// The commands, sensors and fields each hold one good entry and one that does not read: "broken"
// has nothing but a name, sensor "2" has a text id and field "2" is plain text. Expected sizes of
// 1 rely on that, and later tests compare against values set here, such as uacl 5 and position
// time 1000.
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
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    EXPECT_EQ(unit.imageInfo, (ItemImage{"/avl_item_image/42/64/a.png", 7}));
    EXPECT_EQ(unit.uacl, 5u);
    ASSERT_TRUE(unit.position);
    EXPECT_EQ(unit.position->course, 90);
    ASSERT_TRUE(unit.commands);
    EXPECT_EQ(unit.commands->size(), 1u) << "commands that do not read are skipped";
    ASSERT_TRUE(unit.customProps);
    // Found by name, so the order of the properties does not matter. The JSON number 2.5 is stored
    // as text.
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
    // check gets the unit before and after the update, so a case can pin a new value or show that
    // an old one survived.
    struct Case {
        const char* name;
        const char* update;
        std::function<void(const Unit& before, const Unit& after)> check;
    };
    // A value of the wrong kind, such as pos 5 or hw "77", leaves the old one, but a pos object
    // without sc clears the position. An empty sens gives an empty list, while {"5": 1} keeps the
    // old sensors. For uacl, -1 sets all 64 bits and -2 is refused, so 5 stays. One text in vp
    // rejects the whole object, "a" included.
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
             // The counter is replaced as a whole: cnm alone sets the distance to 5 and drops the
             // 20 engine hours and the traffic of 3.
             EXPECT_EQ(a.counter->distance, 5);
             EXPECT_EQ(a.counter->engineHours, std::nullopt);
             EXPECT_EQ(a.counter->gprsTrafficKBs, std::nullopt);
         }},
        {"uri without ugi", R"({"uri": "/new.png"})",
         [](const Unit&, const Unit& a) {
             // The image is one value too, so the old ugi 7 is not paired with the new path.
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
        // after shares its lists with before, so update must not write into a shared list;
        // otherwise both units would change and the comparisons would show nothing.
        Unit after = before;
        after.update(Json::parse(c.update));
        c.check(before, after);
    }
}

TEST(Unit, ChangeKeysAreTheStoredPropertyNames)
{
    EXPECT_EQ(rawValue(Unit::Observed::lastGeofences), "lastGeofences");
    EXPECT_EQ(fromRawValue<Unit::Observed>("ignitionState"), Unit::Observed::ignitionState);
    // uacl is a property of Unit but has no key here, and the match is case-sensitive, so "Name"
    // finds nothing.
    EXPECT_EQ(fromRawValue<Unit::Observed>("uacl"), std::nullopt);
    EXPECT_EQ(fromRawValue<Unit::Observed>("Name"), std::nullopt);
    EXPECT_EQ(allCases<Unit::Observed>().size(), 12u);
}

// The later of the position time and lastUpdateTime wins, and 0 counts as no time: 100 against 200
// gives 200, 100 against 50 gives 100, and a position at 0.0 alone gives nothing.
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
    // An override of "0" gives way to the general mask, so the first case yields "3", but an empty
    // override wins and yields an empty mask. A general mask of "0" reads as empty, just like no
    // property at all.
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
    // The second number decides whether a channel is enabled: 0 leaves out channel 2, while 1 and
    // 3 keep the others. The 3 also sets the flag of its camera to true.
    unit.videoSettings = VideoSettings{{{1, 1, "Front"}, {2, 0, "Off"}, {3, 3, "Cabin"}}};
    EXPECT_EQ(unit.enabledVideoChannels(), (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(unit.cameras(), (std::vector<CameraModel>{{1, "Front", false, "Front"}, {3, "Cabin", true, "Cabin"}}));
}

TEST(Unit, MarkerRedrawDecision)
{
    Unit unit = unitFrom(fullUnit);
    // copy() drops many properties, but losing them must not cause a redraw.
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
    // Speed and course are still equal, but seen from 1000 this position is 6000 old and the other
    // one 0.
    stale.position->time = -5000;
    EXPECT_TRUE(moving.markerDiffers(stale, 1000));
}

// copy() is narrower than the copy constructor. Trip, address, video settings and ignition are set
// by hand first so that their absence in the copy means something; hw and fields come from the
// JSON and must be dropped too.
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
    // A real copy of the vector, so the check further down does not compare the shared list with
    // itself.
    const auto sensors = *unit.sensors;

    Unit updated = unit;
    // Shows that the list is shared before the change; otherwise the later check on unit would
    // hold even without any detaching.
    EXPECT_TRUE(updated.sensors.sharesWith(unit.sensors));
    UnitUpdate change;
    change.changedSensor = UnitUpdate::SensorChange{"1", Sensor{"1", 1, "Fuel", "fuel level", "{}", "99"}};
    updated.apply(change);
    EXPECT_EQ(updated.sensors->back().value, "99");

    Unit edited = unit;
    // unit still holds this list, so edit() must detach before it gives write access.
    edited.sensors.edit().front().value = "55";
    Unit cleared = unit;
    cleared.sensors.reset();

    EXPECT_EQ(*unit.sensors, sensors);
    EXPECT_EQ(edited.sensors->front().value, "55");
    EXPECT_FALSE(cleared.sensors);
    // A list no one else holds is changed where it is.
    const auto* list = &*edited.sensors;
    // edited has been the sole holder since its first edit(), so the list must keep its address.
    edited.sensors.edit().front().value = "56";
    EXPECT_EQ(&*edited.sensors, list);
}

TEST(Unit, DataAndOutdatedPosition)
{
    Unit unit(1);
    EXPECT_FALSE(unit.hasData());
    EXPECT_FALSE(unit.isPositionOutdated(100000));
    unit.trip = Trip{};
    // A trip alone is not enough: timeFrom 0 still means no data, while 5 counts.
    unit.trip.edit().timeFrom = 0;
    EXPECT_FALSE(unit.hasData());
    unit.trip.edit().timeFrom = 5;
    EXPECT_TRUE(unit.hasData());

    // The limit is 3600 and is itself still allowed: 4600 - 1000 = 3600 is current, 4601 - 1000 =
    // 3601 is outdated.
    unit.position = Position{1000.0, 1, 2, 3, 0, 0, 0, {}};
    EXPECT_FALSE(unit.isPositionOutdated(4600));
    EXPECT_TRUE(unit.isPositionOutdated(4601));
}

TEST(Unit, DriversAndTrailersNeedEveryKeyAsText)
{
    auto drivers = json::list(Json::parse(R"([{"id": "1", "ph": "+1", "nm": "Ann"}])"), Driver::fromJson);
    ASSERT_TRUE(drivers);
    EXPECT_EQ(drivers->front().name, "Ann");
    // The second id is a number. json::list then gives nothing at all, unlike a unit's commands
    // and sensors, where a bad entry is skipped and the rest kept.
    EXPECT_FALSE(json::list(Json::parse(R"([{"id": "1", "ph": "+1", "nm": "Ann"}, {"id": 2, "ph": "", "nm": ""}])"),
                            Driver::fromJson))
        << "one bad driver fails the whole reply";
    EXPECT_TRUE(Trailer::fromJson(Json::parse(R"({"id": "t", "nm": "Box"})")));
    EXPECT_FALSE(Trailer::fromJson(Json::parse(R"({"id": "t"})")));
}

namespace {

// The parts of an update that the moving state gives, with every value of the parameters.
void expectSameMovingState(const UnitUpdate& typed, const UnitUpdate& whole)
{
    EXPECT_EQ(typed.flags, whole.flags);
    EXPECT_EQ(typed.lastUpdateTime, whole.lastUpdateTime);
    EXPECT_EQ(typed.lastMessagePosition, whole.lastMessagePosition);
    EXPECT_EQ(typed.position, whole.position);
    EXPECT_EQ(typed.positionGiven, whole.positionGiven);
    EXPECT_EQ(typed.sensors, whole.sensors);
    // A failing ASSERT leaves this helper but not the calling test. It guards the dereference and
    // the indexing below.
    ASSERT_EQ(typed.messageParams.has_value(), whole.messageParams.has_value());
    if (typed.messageParams) {
        ASSERT_EQ(typed.messageParams->size(), whole.messageParams->size());
        for (std::size_t i = 0; i < typed.messageParams->size(); ++i) {
            EXPECT_EQ((*typed.messageParams)[i].name, (*whole.messageParams)[i].name);
            EXPECT_EQ((*typed.messageParams)[i].value, (*whole.messageParams)[i].value);
            EXPECT_EQ((*typed.messageParams)[i].time, (*whole.messageParams)[i].time);
        }
    }
    EXPECT_EQ(typed.counter, whole.counter);
    EXPECT_EQ(typed.isConnected, whole.isConnected);
    // The name is not moving state; comparing it shows that applyTo leaves the rest of the update
    // alone.
    EXPECT_EQ(typed.name, whole.name);
    EXPECT_EQ(typed.isLiveStateOnly(), whole.isLiveStateOnly());
}

} // namespace

// The moving state read apart from the rest of the data, and merged across the events of one
// poll, gives what decoding the whole (merged) data gives.
TEST(Unit, TheMovingStateReadApartAndMergedDecodesAsTheWholeData)
{
    const Json position = {{"x", 1}, {"y", 2}, {"z", 3}, {"s", 4}, {"c", 5}, {"sc", 6}, {"t", 7}};
    // Each pair is two events in order. Between them the pairs cover keys split over both events,
    // a key given twice (cnm 1, then null), values of the wrong kind such as cnkb "4", and events
    // with no moving state.
    const std::vector<std::pair<Json, Json>> cases = {
        {{{"pos", position}, {"lmsg", {{"t", 8}, {"pos", position}}}, {"cnm", 1}, {"netconn", 1}, {"nm", "A"}},
         {{"cneh", 2}, {"f", 3}}},
        // A later record time and a later message: the message's time wins within one data.
        {{{"tp", "ud"}, {"t", 5}}, {{"lmsg", {{"t", 9}}}}},
        {{{"lmsg", {{"t", 9}}}}, {{"tp", "ud"}, {"t", 5}}},
        {{{"tp", "ud"}}, {{"t", 5}}},
        {{{"pos", nullptr}, {"sens", Json::array()}, {"prms", {{"a", 1}}}}, {{"pos", {{"x", 1}}}}},
        {{{"sens", {{"2", {{"id", 2}, {"n", "b"}, {"t", "t"}, {"c", ""}}}, {"1", {{"id", "x"}}}}}},
         {{"prms", {{"b", {{"v", 1.5}, {"at", 2}}}, {"a", {{"v", "x"}}}}}}},
        {{{"cnm", 1}, {"cneh", 2}, {"cnkb", 3}}, {{"cnm", nullptr}, {"cnkb", "4"}}},
        {{{"f", -1}, {"netconn", 0}}, {{"f", 1.5}, {"netconn", "1"}}},
        {Json::object(), {{"nm", "only the name"}, {"uacl", 1}}},
    };
    for (const auto& [first, second] : cases) {
        SCOPED_TRACE(first.dump() + " then " + second.dump());
        for (const Json* data : {&first, &second}) {
            // take() removes the moving keys from its argument, so it gets a copy; the whole data
            // is needed again for the expected result.
            Json rest = *data;
            MovingStateData moving = MovingStateData::take(rest);
            for (const auto& [key, value] : rest.items())
                EXPECT_FALSE(MovingStateData::memberOf(key)) << key;
            UnitUpdate typed = UnitUpdate::decode(rest);
            moving.applyTo(typed);
            expectSameMovingState(typed, UnitUpdate::decode(*data));
        }
        Json merged = first, restFirst = first, restSecond = second;
        // A later key replaces the earlier value whole, and nested objects are not joined. With
        // cnm 1 and then null the merged data holds null, so merge() must carry the null over too.
        for (const auto& [key, value] : second.items())
            merged[key] = value;
        MovingStateData moving = MovingStateData::take(restFirst);
        // The order matters: the later event goes into the earlier one, so that its values win.
        moving.merge(MovingStateData::take(restSecond));
        for (const auto& [key, value] : restSecond.items())
            restFirst[key] = value;
        UnitUpdate typed = UnitUpdate::decode(restFirst);
        // Applied as an rvalue here and as an lvalue in the loop above; both must give the same
        // update.
        std::move(moving).applyTo(typed);
        expectSameMovingState(typed, UnitUpdate::decode(merged));
    }
}
