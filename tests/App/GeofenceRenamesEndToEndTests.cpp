// Zones the server changes while the app looks, against the simulated fleet: renamed elsewhere
// to names that hold mark-up, a NUL, five thousand characters or another script, several in one
// poll, and deleted. The list and the store follow every one, the store with one row a zone, and
// a name shows as the text it is.
#include "GeofenceScreensFixture.hpp"

#include "Storage/DataStorage.hpp"
#include "Storage/ObjectStore.hpp"
#include "Storage/RlmGeofence.hpp"

#include <map>

namespace fleet::test {
namespace {

class GeofenceRenamesEndToEndTest : public GeofenceScreensTest {
protected:
    // A change of the zone made as another client of the server makes it, which the app hears of
    // in its poll alone.
    void changeOnServer(std::int64_t zoneId, Json change)
    {
        change["itemId"] = account;
        change["id"] = zoneId;
        change["callMode"] = "update";
        auto done = std::make_shared<bool>(false);
        services->geofenceRequests()
            ->updateZone(std::move(change), account, [done](const GeofenceResult&) { *done = true; })
            ->execute();
        ASSERT_TRUE(QTest::qWaitFor([&] { return *done; }, longWait));
    }
    // The names of the account's zones in the store's rows, by zone id; a zone of two rows
    // shows twice.
    std::multimap<std::int64_t, std::string> storedRows() const
    {
        std::multimap<std::int64_t, std::string> rows;
        auto store = services->dataStorage()->openStore();
        if (!store)
            return rows;
        for (const auto& object : store->objects(RlmGeofence::className)) {
            const Geofence zone = RlmGeofence::toGeofence(object.props);
            if (zone.resourceId == account && object.props.value("isRefersToResource", false))
                rows.emplace(zone.id, zone.name);
        }
        return rows;
    }
    std::map<std::int64_t, std::string> listedNames() const
    {
        std::map<std::int64_t, std::string> names;
        if (auto list = geofenceList())
            for (std::size_t i = 0; i < list->rows().size(); ++i)
                names[list->rows().geofence(i).id] = list->rows().geofence(i).name;
        return names;
    }
};

// Four zones renamed one right after the other, so that the poll brings them together; the list
// and the store take each name whole, and the list shows the mark-up as text.
TEST_F(GeofenceRenamesEndToEndTest, EveryRenameOfAPollReachesTheListAndTheStoreWhateverTheNameHolds)
{
    signIn();
    openGeofencesTab();
    ASSERT_EQ(storedRows().size(), 8u);

    const std::map<std::int64_t, std::string> renamed{
        {1, "Zone 01 <b>q</b>"},
        {2, std::string("Zone 02 \0 gate", 14)},
        {3, "Zone 03 " + std::string(4992, 'x')},
        {4, "\u05D0\u05D6\u05D5\u05E8 04 \u05E6\u05E4\u05D5\u05DF"},
    };
    for (const auto& [zone, name] : renamed)
        changeOnServer(zone, {{"n", name}});

    auto expected = listedNames();
    for (const auto& [zone, name] : renamed)
        expected[zone] = name;
    ASSERT_TRUE(QTest::qWaitFor([&] { return listedNames() == expected; }, longWait))
        << "the list did not take every rename";
    std::multimap<std::int64_t, std::string> rows;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            rows = storedRows();
            return std::map<std::int64_t, std::string>(rows.begin(), rows.end()) == expected;
        },
        longWait))
        << "the store did not take every rename";
    EXPECT_EQ(rows.size(), 8u) << "one stored row a zone";

    // Shown as written: the tag is text, not bold.
    auto* row = geofenceRow(renamed.at(1));
    ASSERT_TRUE(row);
    auto* label = findByText(QString::fromStdString(renamed.at(1)), row);
    ASSERT_TRUE(label) << describeShowing(row);
    ASSERT_TRUE(qobject_cast<QLabel*>(label));
    EXPECT_EQ(qobject_cast<QLabel*>(label)->textFormat(), Qt::PlainText);
    shoot("geofences-renamed-1280x800.png", {1280, 800});
}

// Zones deleted together, as a poll brings them: each leaves the list and the store.
TEST_F(GeofenceRenamesEndToEndTest, EveryDeletionOfAPollLeavesTheListAndTheStore)
{
    signIn();
    openGeofencesTab();
    for (std::int64_t zone : {1, 2, 3})
        services->geofenceRequests()
            ->deleteZone(account, zone, [](const std::optional<NetworkServiceError>&) {})
            ->execute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedRows().size() == 5; }, longWait))
        << storedRows().size() << " stored rows";
    EXPECT_TRUE(QTest::qWaitFor([&] { return listedNames().size() == 5; }, longWait));
    EXPECT_EQ(storedRows().count(1) + storedRows().count(2) + storedRows().count(3), 0u);
}

} // namespace
} // namespace fleet::test
