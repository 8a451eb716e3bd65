// A poll that carries several changes of one item: the store must end as it would after the same
// events arrived in polls of their own, one at a time. Single changes of a list ("zlu", "zgu",
// "unfu", "sensu") and changed custom properties ("prpu") of one item add up; none may hide
// another.
#include "Network/ItemUpdate.hpp"
#include "Storage/DataStorage.hpp"

#include "StoreTestSupport.hpp"

#include <gtest/gtest.h>

#include <map>

namespace fleet {
namespace {

constexpr std::int64_t pollUnit = 5, pollResource = 7, pollUser = 42;

Json zone(std::int64_t id, const std::string& name)
{
    return {{"id", id}, {"n", name}, {"t", 3}, {"p", {{{"x", 10.0 + id}, {"y", 51.0}, {"r", 100}}}}};
}

Json sensor(std::int64_t id, const std::string& name)
{
    return {{"id", id}, {"n", name}, {"t", "custom"}, {"c", ""}, {"m", ""}, {"p", ""}};
}

// One state of the store: the unit, the resource and the user, through the service's reads.
class PollStore {
public:
    PollStore() : storage(DataStorage::create(folder.path()))
    {
        storage->setClassCodeMap([] {
            return std::map<std::int64_t, ItemTypes>{
                {1, ItemTypes::unit}, {2, ItemTypes::resource}, {3, ItemTypes::user}};
        });
        const Json zones = {{"1", zone(1, "Yard")}, {"2", zone(2, "Gate")}, {"3", zone(3, "Dock")}};
        const Json groups = {{"4", {{"id", 4}, {"n", "North"}, {"d", ""}, {"zns", {1, 2}}}}};
        const Json sensors = {{"1", sensor(1, "Fuel")}, {"2", sensor(2, "Door")}};
        EXPECT_TRUE(test::committed([&](WriteCompletion done) {
            storage->applyItemUpdates(
                {{pollUnit, Json{{"cls", 1}, {"nm", "Truck"}, {"sens", sensors}, {"prp", {{"a", "1"}}}}},
                 {pollResource, Json{{"cls", 2}, {"nm", "Fleet"}, {"zl", zones}, {"zg", groups}}},
                 {pollUser, Json{{"cls", 3}, {"nm", "demo"}, {"prp", {{"a", "1"}}}}}},
                done);
        }));
    }
    void poll(std::vector<EventUpdate> events)
    {
        EXPECT_TRUE(
            test::committed([&](WriteCompletion done) { storage->applyEventUpdates(std::move(events), done); }));
    }
    void deleteZone(std::int64_t zoneId)
    {
        const auto resource = storage->getResourceSync(pollResource);
        ASSERT_TRUE(resource);
        for (const auto& geofence : resource->geofences)
            if (geofence.id == zoneId)
                EXPECT_TRUE(test::committed([&](WriteCompletion done) { storage->deleteGeofence(geofence, done); }));
    }
    // What a reader of each item sees, in one line.
    std::string state() const
    {
        std::string text;
        if (auto resource = storage->getResourceSync(pollResource)) {
            for (const auto& geofence : resource->geofences)
                text += " zone " + std::to_string(geofence.id) + "=" + geofence.name;
            for (const auto& group : resource->geofenceGroups) {
                text += " group " + std::to_string(group.id) + "=" + group.name + ":";
                for (auto member : group.geofenceIDs)
                    text += std::to_string(member) + ",";
            }
        }
        if (auto unit = storage->getUnitSync(pollUnit)) {
            if (unit->sensors)
                for (const auto& shown : *unit->sensors)
                    text += " sensor " + shown.sequenceNumber + "=" + shown.name;
            // By name: a changed property may move to the end of the list, which means nothing.
            std::map<std::string, std::string> props;
            if (unit->customProps)
                for (const auto& prop : *unit->customProps)
                    props[prop.name] = prop.value;
            for (const auto& [name, value] : props)
                text += " unit " + name + "=" + value;
        }
        test::Received<std::optional<User>> users;
        storage->getUser(pollUser, [&](std::optional<User> user) { users.add(std::move(user)); });
        if (const auto user = users.waitFor(1).at(0))
            for (const auto& [name, value] : user->customProps)
                text += " user " + name + "=" + value;
        return text;
    }

private:
    test::TemporaryFolder folder;
    std::shared_ptr<DataStorage> storage;
};

EventUpdate change(std::int64_t id, Json data)
{
    return {id, EventUpdateType::update, std::move(data)};
}

TEST(PollChanges, SeveralChangesOfOneItemInAPollEndAsTheyWouldOneAPoll)
{
    const std::vector<EventUpdate> events{
        change(pollResource, {{"zlu", {1, zone(1, "Yard <b>q</b>")}}}),
        change(pollUnit, {{"sensu", {1, sensor(1, "Fuel level")}}}),
        change(pollResource, {{"zlu", {2, zone(2, std::string("Gate \0 two", 10))}}}),
        change(pollUser, {{"prpu", {{"b", "2"}}}}),
        change(pollResource, {{"zlu", {3, nullptr}}}),
        change(pollUnit, {{"sensu", {2}}}),
        change(pollResource, {{"zgu", {4, {{"id", 4}, {"n", "North"}, {"d", ""}, {"zns", {2}}}}}}),
        change(pollUser, {{"prpu", {{"c", "3"}}}}),
        change(pollUnit, {{"prpu", {{"b", "2"}}}}),
        change(pollResource, {{"zlu", {5, zone(5, "New")}}}),
        change(pollUnit, {{"prpu", {{"a", "9"}}}}),
    };
    PollStore together;
    together.poll(events);
    PollStore apart;
    for (const auto& event : events)
        apart.poll({event});

    EXPECT_EQ(together.state(), apart.state());
    EXPECT_NE(apart.state().find("zone 1=Yard <b>q</b>"), std::string::npos) << apart.state();
    EXPECT_EQ(apart.state().find("zone 3="), std::string::npos) << apart.state();
}

// The server takes a deleted zone out of its groups' zones without a word of them: the stored
// groups follow, whether the poll brings the deletion or the app made it.
TEST(PollChanges, ADeletedZoneLeavesTheStoredGroupsOfItsResource)
{
    PollStore polled;
    polled.poll({change(pollResource, {{"zlu", {1, nullptr}}})});
    EXPECT_NE(polled.state().find("group 4=North:2,"), std::string::npos) << polled.state();

    PollStore deleted;
    deleted.deleteZone(2);
    EXPECT_NE(deleted.state().find("group 4=North:1,"), std::string::npos) << deleted.state();
    EXPECT_EQ(deleted.state().find("zone 2="), std::string::npos) << deleted.state();
}

} // namespace
} // namespace fleet
