#include "Network/ItemUpdate.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/RlmReportTemplateBinding.hpp"

#include "StoreTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace fleet {
namespace {

using test::Received;

// The storage service over a real store file, fed the way the session and the monitoring
// service feed it: item data of a resource, a user and units.
class StorageOperationsTest : public ::testing::Test {
protected:
    StorageOperationsTest() : storage(DataStorage::create(folder.path()))
    {
        storage->setClassCodeMap([] {
            return std::map<std::int64_t, ItemTypes>{
                {1, ItemTypes::unit}, {2, ItemTypes::resource}, {3, ItemTypes::user}};
        });
    }

    void apply(std::vector<ItemUpdate> items)
    {
        ASSERT_TRUE(test::committed([&](WriteCompletion done) { storage->applyItemUpdates(std::move(items), done); }));
    }
    void applyEvents(std::vector<EventUpdate> events)
    {
        ASSERT_TRUE(
            test::committed([&](WriteCompletion done) { storage->applyEventUpdates(std::move(events), done); }));
    }
    bool wait(const std::function<void(WriteCompletion)>& operation) { return test::committed(operation); }
    template <class T>
    T waitFor(const std::function<void(std::function<void(T)>)>& read)
    {
        Received<T> values;
        read([&](T value) { values.add(std::move(value)); });
        return values.waitFor(1).at(0);
    }
    static Json resourceData()
    {
        return {{"cls", 2},
                {"nm", "Fleet"},
                {"zl", {{"12", {{"id", 12}, {"n", "Yard"}}}, {"13", {{"id", 13}, {"n", "Depot"}}}}},
                {"rep",
                 {{"1", {{"id", 1}, {"n", "Trips"}, {"ct", "avl_unit"}, {"c", 10}}},
                  {"2", {{"id", 2}, {"n", "Fuel"}, {"ct", "avl_unit"}, {"c", 20}}}}}};
    }
    static Json message(std::int64_t id, std::int64_t time)
    {
        return {{"id", id}, {"t", time}, {"h", "Speed"}, {"d", "over 90"}, {"s", "unit"}};
    }

    test::TemporaryFolder folder;
    std::shared_ptr<DataStorage> storage;
};

TEST_F(StorageOperationsTest, TheResourceIdsAreThoseOfTheResourcesInTheirOrder)
{
    EXPECT_TRUE(storage->getResourceIdsSync().empty());
    // The look-ups read the ids alone: the same resources, in the same order.
    apply({{7, resourceData()}, {3, resourceData()}, {11, resourceData()}});
    std::vector<std::int64_t> ids;
    for (const auto& resource : storage->getResourcesSync())
        ids.push_back(resource.id);
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(storage->getResourceIdsSync(), ids);
}

TEST_F(StorageOperationsTest, ResourcesFromServerDataBringTheirGeofencesAndTemplatesToTheirQueries)
{
    apply({{7, resourceData()}});
    auto resources = storage->getResourcesSync();
    ASSERT_EQ(resources.size(), 1u);
    EXPECT_EQ(resources[0].geofences.size(), 2u);
    EXPECT_EQ(storage->getResourceSync(7)->name, "Fleet");
    auto geofences = waitFor<std::vector<Geofence>>([&](std::function<void(std::vector<Geofence>)> done) {
        storage->getGeofences(7, std::nullopt, std::move(done));
    });
    ASSERT_EQ(geofences.size(), 2u);
    EXPECT_EQ(geofences[0].name, "Depot");
    EXPECT_EQ(storage->getReportTemplateSync(7, 2)->name, "Fuel");
    EXPECT_FALSE(storage->getReportTemplateSync(7, 3));

    Received<QueryCollectionChange<ReportTemplate>> templates;
    DataStorageUpdateToken token;
    storage->observeReportTemplates([&](const QueryCollectionChange<ReportTemplate>& change) { templates.add(change); },
                                    [&](DataStorageUpdateToken given) { token = std::move(given); });
    auto first = templates.waitFor(1);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(first[0].values.size(), 2u);
    EXPECT_EQ(first[0].values[0].name, "Fuel");

    // A poll event removes a zone and renames a template: the resource's lists follow.
    applyEvents({{7, EventUpdateType::update,
                  Json{{"zlu", {12, nullptr}},
                       {"repu", {1, {{"id", 1}, {"n", "All trips"}, {"ct", "avl_unit"}, {"c", 11}}}}}}});
    EXPECT_EQ(storage->getResourceSync(7)->geofences.size(), 1u);
    EXPECT_FALSE(storage->getGeofenceSync(7, 12));
    auto later = templates.waitFor(2);
    ASSERT_EQ(later.size(), 2u);
    ASSERT_EQ(later[1].values.size(), 2u);
    EXPECT_EQ(later[1].values[0].name, "All trips");
    DataStorage::resultThread()->sync([&] { token.reset(); });
}

TEST_F(StorageOperationsTest, AUserObservedForItsMessagesIsToldWhenTheyChange)
{
    apply({{42, Json{{"cls", 3}, {"nm", "dispatcher"}, {"usnf", {{"17", message(9, 100)}}}}}});
    auto user = waitFor<std::optional<User>>(
        [&](std::function<void(std::optional<User>)> done) { storage->getUser(42, std::move(done)); });
    ASSERT_TRUE(user);
    ASSERT_EQ(user->userNotifications.size(), 1u);

    Received<ItemChange<User>> changes;
    DataStorageUpdateToken token;
    storage->observeUserObject(
        42, {User::Observed::usnf, User::Observed::name}, [&](const ItemChange<User>& change) { changes.add(change); },
        [&](DataStorageUpdateToken given) { token = std::move(given); });
    ASSERT_EQ(changes.waitFor(1).size(), 1u);
    applyEvents({{42, EventUpdateType::update, Json{{"usnfu", {18, message(10, 200)}}}}});
    auto all = changes.waitFor(2);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].keys, std::vector<User::Observed>{User::Observed::usnf});
    EXPECT_EQ(all[1].value->userNotifications.size(), 2u);
    DataStorage::resultThread()->sync([&] { token.reset(); });
    EXPECT_EQ(storage->getUserNotificationsSync(42)->size(), 2u);
}

TEST_F(StorageOperationsTest, BindingsBecomeExactlyTheGivenListAndOneObservationFollowsOne)
{
    auto binding = [](std::int64_t id, std::string name) {
        ReportTemplateBinding value;
        value.id = id;
        value.resourceId = 7;
        value.bindedIds = {5};
        value.name = std::move(name);
        return value;
    };
    ASSERT_TRUE(wait([&](WriteCompletion done) {
        storage->replaceReportTemplateBindings({binding(1, "a"), binding(3, "c")}, done);
    }));
    Received<ItemChange<ReportTemplateBinding>> changes;
    DataStorageUpdateToken token;
    storage->observeReportTemplateBinding(
        7, 1, [&](const ItemChange<ReportTemplateBinding>& change) { changes.add(change); },
        [&](DataStorageUpdateToken given) { token = std::move(given); });
    ASSERT_EQ(changes.waitFor(1).size(), 1u);

    ReportTemplateBinding updated = binding(1, "a2");
    updated.bindedIds = {5, 6};
    ASSERT_TRUE(wait([&](WriteCompletion done) {
        storage->replaceReportTemplateBindings({updated, binding(2, "b")}, done);
    }));
    auto bindings = storage->getReportTemplateBindingsSync();
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_EQ(bindings[0].name, "a2");
    EXPECT_EQ(bindings[1].name, "b");
    auto all = changes.waitFor(2);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].kind, ItemChange<ReportTemplateBinding>::Kind::change);
    EXPECT_EQ(all[1].value->bindedIds, (std::vector<std::int64_t>{5, 6}));
    EXPECT_TRUE(all[1].keys.empty());

    ASSERT_TRUE(wait([&](WriteCompletion done) { storage->replaceReportTemplateBindings({}, done); }));
    EXPECT_TRUE(storage->getReportTemplateBindingsSync().empty());
    EXPECT_EQ(changes.waitFor(3).at(2).kind, ItemChange<ReportTemplateBinding>::Kind::deleted);
    DataStorage::resultThread()->sync([&] { token.reset(); });
}

TEST_F(StorageOperationsTest, TemplatesAndMessagesAreSavedOverThoseOfTheSameKey)
{
    CommandTemplateModel block;
    block.typeName = "block";
    block.name = "Block";
    CommandTemplateModel unblock = block;
    unblock.typeName = "unblock";
    EXPECT_TRUE(storage->saveCommandTemplates({block, unblock}));
    block.name = "Block engine";
    EXPECT_TRUE(storage->saveCommandTemplates({block}));
    auto templates = storage->getCommandTemplatesSync();
    ASSERT_TRUE(templates);
    ASSERT_EQ(templates->size(), 2u);
    std::set<std::string> names;
    for (const auto& stored : *templates)
        names.insert(stored.name);
    EXPECT_EQ(names, (std::set<std::string>{"Block engine", "Block"}));

    UserNotification speed;
    speed.id = 1;
    speed.itemId = 42;
    speed.header = "Speed";
    speed.time = 100;
    UserNotification read = speed;
    read.isRead = true;
    UserNotification other = speed;
    other.id = 12;
    EXPECT_TRUE(storage->addUserNotifications({speed, other}));
    EXPECT_TRUE(storage->addUserNotification(read));
    auto messages = storage->getUserNotificationsSync(42);
    ASSERT_TRUE(messages);
    ASSERT_EQ(messages->size(), 2u);
    EXPECT_TRUE(messages->at(0).isRead);
    EXPECT_EQ(storage->getUserNotificationsSync(43), std::vector<UserNotification>{});
}

// The look-up of places reads the positions alone: the units and the positions that converting
// the whole records gives, whether the item data or a poll wrote them last, in the order of the
// units' ids (the look-up's outcome depends on none).
TEST_F(StorageOperationsTest, UnitPositionsAreThoseOfTheWholeRecords)
{
    auto at = [](double x, double y, std::int64_t time) {
        return Json{{"x", x}, {"y", y}, {"z", 150}, {"s", 42}, {"c", 90}, {"sc", 9}, {"t", time}};
    };
    apply({{7, Json{{"cls", 1}, {"nm", "c"}, {"pos", at(30.1, 59.9, 1700000000)}}},
           {5, Json{{"cls", 1}, {"nm", "a"}, {"pos", at(37.5, 55.7, 1700000000)}}},
           {6, Json{{"cls", 1}, {"nm", "no position"}}},
           {8, Json{{"cls", 1}, {"nm", "moved later"}}},
           {9, Json{{"cls", 2}, {"nm", "a resource"}}}});
    applyEvents({{7, EventUpdateType::update, Json{{"pos", at(30.2, 60.1, 1700000100)}}, {}},
                 {8, EventUpdateType::update, Json{{"pos", at(10.5, 51.25, 1700000100)}}, {}}});
    const std::vector<std::int64_t> ids = {5, 6, 7, 8, 9, 40};
    auto whole = waitFor<std::vector<Unit>>([&](auto done) { storage->getUnits(ids, std::move(done)); });
    std::erase_if(whole, [](const Unit& unit) { return !unit.position; });
    std::sort(whole.begin(), whole.end(), [](const Unit& a, const Unit& b) { return a.id < b.id; });
    const auto positions =
        waitFor<std::vector<Unit>>([&](auto done) { storage->getUnitPositions(ids, std::move(done)); });
    ASSERT_EQ(positions.size(), 3u);
    ASSERT_EQ(positions.size(), whole.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        EXPECT_EQ(positions[i].id, whole[i].id);
        EXPECT_EQ(positions[i].position, whole[i].position);
    }
    EXPECT_DOUBLE_EQ(positions[1].position->latitude, 60.1);
}

TEST_F(StorageOperationsTest, AfterDeleteAllEveryQueryFindsNothing)
{
    apply({{7, resourceData()}, {42, Json{{"cls", 3}, {"nm", "u"}}}, {5, Json{{"cls", 1}, {"nm", "unit"}}}});
    ReportTemplateBinding binding;
    binding.id = 1;
    binding.resourceId = 7;
    ASSERT_TRUE(wait([&](WriteCompletion done) { storage->replaceReportTemplateBindings({binding}, done); }));
    EXPECT_TRUE(storage->saveCommandTemplates({CommandTemplateModel{"t", std::nullopt, "T", 0, std::nullopt}}));
    Settings settings;
    settings.id = 42;
    EXPECT_TRUE(storage->saveSettings(settings));
    ASSERT_FALSE(storage->getResourcesSync().empty());

    ASSERT_TRUE(wait([&](WriteCompletion done) { storage->deleteAll(done); }));
    EXPECT_TRUE(waitFor<std::vector<Unit>>([&](auto done) { storage->getUnits(std::move(done)); }).empty());
    EXPECT_FALSE(waitFor<std::optional<Unit>>([&](auto done) { storage->getUnit(5, std::move(done)); }));
    EXPECT_FALSE(waitFor<std::optional<User>>([&](auto done) { storage->getUser(42, std::move(done)); }));
    EXPECT_TRUE(waitFor<std::vector<Group>>([&](auto done) { storage->getGroups(std::move(done)); }).empty());
    EXPECT_TRUE(waitFor<std::vector<Geofence>>([&](auto done) {
                    storage->getGeofences(7, std::nullopt, std::move(done));
                }).empty());
    EXPECT_TRUE(storage->getResourcesSync().empty());
    EXPECT_TRUE(storage->getResourceIdsSync().empty());
    EXPECT_FALSE(storage->getResourceSync(7));
    EXPECT_FALSE(storage->getUnitSync(5));
    EXPECT_FALSE(storage->getSettingsSync(42));
    EXPECT_FALSE(storage->getReportTemplateSync(7, 1));
    EXPECT_TRUE(storage->getReportTemplateBindingsSync().empty());
    EXPECT_TRUE(storage->getReportObjectIds(7, 1).empty());
    EXPECT_EQ(storage->getCommandTemplatesSync(), std::vector<CommandTemplateModel>{});
    EXPECT_FALSE(storage->getBoundItem(7, 1, 5, ItemTypes::unit));
}

TEST_F(StorageOperationsTest, WithoutAStoreFileEveryReadGivesItsEmptyValueAndEveryCompletionIsCalled)
{
    apply({{5, Json{{"cls", 1}, {"nm", "unit"}}}});
    std::filesystem::remove_all(folder.path());
    EXPECT_TRUE(waitFor<std::vector<Unit>>([&](auto done) { storage->getUnits({5}, std::move(done)); }).empty());
    EXPECT_FALSE(waitFor<std::optional<Unit>>([&](auto done) { storage->getUnit(5, std::move(done)); }));
    EXPECT_FALSE(storage->getUnitSync(5));
    EXPECT_FALSE(storage->getCommandTemplatesSync());
    EXPECT_FALSE(storage->getUserNotificationsSync(42));
    EXPECT_FALSE(storage->saveCommandTemplates({}));
    EXPECT_FALSE(wait([&](WriteCompletion done) { storage->saveGeofenceGroups({}, true, done); }));
    EXPECT_FALSE(wait([&](WriteCompletion done) { storage->replaceReportTemplateBindings({}, done); }));
    EXPECT_FALSE(wait([&](WriteCompletion done) { storage->updateTripsAndIgnition({}, {}, done); }));
    Received<bool> registered;
    storage->observeUnitObject(
        5, {}, [](const ItemChange<Unit>&) {},
        [&](DataStorageUpdateToken token) { registered.add(static_cast<bool>(token)); });
    EXPECT_EQ(registered.waitFor(1), std::vector<bool>{false});
}

} // namespace
} // namespace fleet
