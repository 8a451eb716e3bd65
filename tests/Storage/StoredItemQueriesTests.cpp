/*
 * Drives the unit and group queries end to end: item updates are committed to a store in a
 * temporary folder, an observer gets the resulting list, and the test thread waits for it in a
 * Received. An observation answers through two callbacks, one for the changes and one that hands
 * over its token, and the tests keep the token while they expect deliveries. Name sorting and term
 * matching are also tested directly, without a store.
 */
#include "Network/ItemUpdate.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/StoredItemQueries.hpp"

#include "StoreTestSupport.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

using test::Received;

// The shared unit and group queries over a real store file.
class StoredItemQueriesTest : public ::testing::Test {
protected:
    StoredItemQueriesTest() : storage(DataStorage::create(folder.path()))
    {
        // The codes match the "cls" values of the items below: 1 makes an item a unit, 4 a group.
        storage->setClassCodeMap([] {
            return std::map<std::int64_t, ItemTypes>{{1, ItemTypes::unit}, {4, ItemTypes::unitGroup}};
        });
    }

    // Returns once the write has reported its commit, so an observation started afterwards finds
    // the items stored. Moving the items out inside the lambda is fine because committed calls it
    // just once.
    void apply(std::vector<ItemUpdate> items)
    {
        ASSERT_TRUE(test::committed([&](WriteCompletion done) { storage->applyItemUpdates(std::move(items), done); }));
    }
    // A new unit with its class code. Later updates to the same unit in these tests send only the
    // name.
    static ItemUpdate unit(std::int64_t id, std::string name)
    {
        return {id, Json{{"nm", std::move(name)}, {"cls", 1}}};
    }

    // Observes units and keeps every delivery and the token.
    void observe(std::optional<std::vector<std::int64_t>> ids, std::optional<std::string> term)
    {
        Received<bool> registered;
        observeUnitsOnStorageQueue(
            storage, std::move(ids), std::move(term),
            [this](const QueryCollectionChange<Unit>& change) { changes.add(change); },
            [this, &registered](DataStorageUpdateToken received) {
                // The token is stored before the signal, so it is set by the time the wait in
                // observe returns.
                token = std::move(received);
                registered.add(true);
            });
        // The callback refers to the local registered, so observe has to wait here for it to run.
        ASSERT_EQ(registered.waitFor(1).size(), 1u);
    }
    // Ids in the order of the delivered list, so comparing them checks the order as well as the
    // selection.
    std::vector<std::int64_t> namesToIds(const QueryCollectionChange<Unit>& change)
    {
        std::vector<std::int64_t> ids;
        for (const auto& value : change.values)
            ids.push_back(value.id);
        return ids;
    }

    // The order of these members matters: storage is created from the folder's path, and
    // destruction runs backwards, so the token goes before changes, which the observer's callback
    // writes to, and the folder is removed last.
    test::TemporaryFolder folder;
    std::shared_ptr<DataStorage> storage;
    Received<QueryCollectionChange<Unit>> changes;
    DataStorageUpdateToken token;
};

TEST(SortUnitsByName, ComparesFoldedNamesWithDigitRunsByValueThenIds)
{
    std::vector<Unit> units;
    for (auto [id, name] : std::vector<std::pair<std::int64_t, std::string>>{{5, "Truck 10"},
                                                                             {9, "truck 2"},
                                                                             {4, "Truck 2"},
                                                                             {7, "Äpfel"},
                                                                             {3, "apfel"},
                                                                             {8, "Bus 007"},
                                                                             {6, "bus 7"}}) {
        Unit unit(id);
        unit.name = name;
        units.push_back(unit);
    }
    // Digit runs compare as numbers, so "Truck 2" comes before "Truck 10". "bus 7" and "Bus 007"
    // are equal once folded, as are "Truck 2" and "truck 2", and there the lower id goes first: 6
    // before 8, 4 before 9.
    sortUnitsByName(units);
    std::vector<std::int64_t> order;
    for (const auto& unit : units)
        order.push_back(unit.id);
    // "Äpfel" folds to "äpfel", which sorts after every ASCII letter, as the store's collation does.
    EXPECT_EQ(order, (std::vector<std::int64_t>{3, 6, 8, 4, 9, 5, 7}));
}

TEST(NameSearchTerm, IgnoresCaseAndDiacriticsButNotSpaces)
{
    const NameSearchTerm term("ab");
    for (const char* name : {"Cab", "ABC", "Ábaco", "xaBy", "ǍB"})
        EXPECT_TRUE(term.matches(name)) << name;
    // The last name is written in fullwidth letters, which folding case and diacritics does not
    // turn into ASCII ones.
    for (const char* name : {"a b", "ba", "", "Ａｂ"})
        EXPECT_FALSE(term.matches(name)) << name;
    // The term is folded as well as the name: "aba" is found in "cabana".
    EXPECT_TRUE(NameSearchTerm("ÁBA").matches("cabaña"));
    EXPECT_TRUE(NameSearchTerm("").matches("anything"));
    // Characters that mean something to a LIKE pattern are plain text here.
    EXPECT_TRUE(NameSearchTerm("50%_").matches("Load 50%_x"));
    // As a LIKE wildcard this would match every name; as text it needs a percent sign in the name.
    EXPECT_FALSE(NameSearchTerm("%").matches("Truck"));
}

TEST_F(StoredItemQueriesTest, IdsAndTermSelectTheInitialList)
{
    apply({unit(1, "Cab"), unit(2, "ABC"), unit(3, "Ábaco"), unit(4, "a b"), unit(5, "Truck")});
    struct Case {
        std::optional<std::vector<std::int64_t>> ids;
        std::optional<std::string> term;
        std::vector<std::int64_t> expected;
    };
    // Lists come in id order, neither as requested nor by name: by name, ABC would precede Cab. An
    // id with no stored unit, such as 99, is left out without an error. An empty id list selects
    // nothing, while no id list selects every unit. The quote in the last term is ordinary text
    // that neither Cab nor ABC contains.
    const std::vector<Case> cases{
        {std::vector<std::int64_t>{5, 4, 3, 2, 1}, std::string("ab"), {1, 2, 3}},
        {std::vector<std::int64_t>{5, 3}, std::string("ab"), {3}},
        {std::vector<std::int64_t>{5, 3, 99}, std::string(""), {3, 5}},
        {std::vector<std::int64_t>{5, 3}, std::nullopt, {3, 5}},
        {std::nullopt, std::string("ab"), {1, 2, 3, 4, 5}}, // no ids: every unit, the term not applied
        {std::vector<std::int64_t>{}, std::string("ab"), {}},
        {std::vector<std::int64_t>{}, std::nullopt, {}},
        {std::vector<std::int64_t>{1, 2}, std::string("' OR 1=1 --"), {}},
    };
    for (const auto& c : cases) {
        Received<QueryCollectionChange<Unit>> delivered;
        DataStorageUpdateToken held;
        Received<bool> registered;
        observeUnitsOnStorageQueue(
            storage, c.ids, c.term, [&](const QueryCollectionChange<Unit>& change) { delivered.add(change); },
            [&](DataStorageUpdateToken received) {
                held = std::move(received);
                registered.add(true);
            });
        ASSERT_EQ(registered.waitFor(1).size(), 1u);
        auto values = delivered.waitFor(1);
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values[0].kind, QueryCollectionChange<Unit>::Kind::initial);
        EXPECT_EQ(namesToIds(values[0]), c.expected) << (c.term ? *c.term : "(no term)");
        // Lets the token go while delivered, which the observer's callback refers to, still
        // exists.
        held.reset();
    }
}

TEST_F(StoredItemQueriesTest, UpdatesWithATermCountRenamesIntoAndOutOfItAsInsertionsAndDeletions)
{
    apply({unit(1, "Cab"), unit(2, "ABC"), unit(3, "Truck"), unit(4, "Lab")});
    observe(std::vector<std::int64_t>{1, 2, 3, 4}, std::string("ab"));
    ASSERT_EQ(changes.waitFor(1).size(), 1u);
    EXPECT_EQ(namesToIds(changes.values()[0]), (std::vector<std::int64_t>{1, 2, 4}));

    // 1 leaves the term, 3 enters it, 4 changes but stays.
    apply({{1, Json{{"nm", "Car"}}}, {3, Json{{"nm", "Slab"}}}, {4, Json{{"nm", "Lab 2"}}}});
    auto values = changes.waitFor(2);
    // The three renames were applied in one call and arrive as one change after the initial list.
    ASSERT_EQ(values.size(), 2u);
    const auto& update = values[1];
    EXPECT_EQ(update.kind, QueryCollectionChange<Unit>::Kind::update);
    EXPECT_EQ(namesToIds(update), (std::vector<std::int64_t>{2, 3, 4}));
    // Deletions count in the old list 1, 2, 4 and insertions in the new list 2, 3, 4. Unit 4 is at
    // position 2 in both, so the modification check holds for either way of counting.
    EXPECT_EQ(update.deletions, (std::vector<int>{0}));     // 1 at its old place
    EXPECT_EQ(update.insertions, (std::vector<int>{1}));    // 3 at its new place
    EXPECT_EQ(update.modifications, (std::vector<int>{2})); // 4
    EXPECT_EQ(update.values[2].name, "Lab 2");
}

// Whether an update keeps every unit in its place or moves some, the delivered list is the
// one a new observation would start with: changed units have their new values, the others
// keep theirs.
TEST_F(StoredItemQueriesTest, EveryUpdateDeliversTheListANewObservationWouldStartWith)
{
    apply({unit(1, "Alpha"), unit(2, "Bravo"), unit(3, "Charlie"), unit(4, "Delta"), unit(5, "Echo"),
           unit(6, "Foxtrot")});
    observe(std::nullopt, std::nullopt);
    ASSERT_EQ(changes.waitFor(1).size(), 1u);
    // Pairs each id with its name, so a list in the right order but with a stale name still fails.
    auto named = [](const QueryCollectionChange<Unit>& change) {
        std::vector<std::pair<std::int64_t, std::string>> units;
        for (const auto& value : change.values)
            units.emplace_back(value.id, value.name);
        return units;
    };
    const std::vector<std::vector<ItemUpdate>> updates = {
        {{2, Json{{"nm", "Bravo 2"}}}},                                  // in place
        {{5, Json{{"nm", "Aardvark"}}}, {3, Json{{"nm", "Charlie 2"}}}}, // 5 moves to the front
        {{1, Json{{"nm", "Alpha 2"}}}, {6, Json{{"nm", "Foxtrot 2"}}}},  // in place, at both ends
        {{4, Json{{"nm", "Zulu"}}}},                                     // 4 moves to the end
    };
    for (size_t n = 0; n < updates.size(); ++n) {
        apply(updates[n]);
        // Received keeps earlier deliveries: the initial list plus one for each update so far, so
        // two are due after the first update, where n is 0.
        auto values = changes.waitFor(n + 2);
        ASSERT_EQ(values.size(), n + 2);

        Received<QueryCollectionChange<Unit>> fresh;
        DataStorageUpdateToken held;
        observeUnitsOnStorageQueue(
            storage, std::nullopt, std::nullopt, [&](const QueryCollectionChange<Unit>& change) { fresh.add(change); },
            [&](DataStorageUpdateToken received) { held = std::move(received); });
        auto initial = fresh.waitFor(1);
        ASSERT_EQ(initial.size(), 1u);
        // No fixed order is expected here; the list kept up to date through the updates only has
        // to equal the one read afresh.
        EXPECT_EQ(named(values.back()), named(initial[0])) << "after update " << n;
        held.reset();
    }
}

TEST_F(StoredItemQueriesTest, GroupsAreObservedByIdsInIdOrder)
{
    // Both the request order and the name order would put 12 before 11, so the result shows that
    // ids decide. Group 13 is stored but not asked for, and must not appear.
    apply({{12, Json{{"nm", "North"}, {"cls", 4}, {"u", {1, 2}}}},
           {11, Json{{"nm", "South"}, {"cls", 4}, {"u", Json::array()}}},
           {13, Json{{"nm", "West"}, {"cls", 4}}}});
    Received<QueryCollectionChange<Group>> delivered;
    DataStorageUpdateToken held;
    observeGroupsOnStorageQueue(
        storage, std::vector<std::int64_t>{12, 11}, std::nullopt,
        [&](const QueryCollectionChange<Group>& change) { delivered.add(change); },
        [&](DataStorageUpdateToken received) { held = std::move(received); });
    auto values = delivered.waitFor(1);
    ASSERT_EQ(values.size(), 1u);
    ASSERT_EQ(values[0].values.size(), 2u);
    EXPECT_EQ(values[0].values[0].id, 11);
    EXPECT_EQ(values[0].values[1].id, 12);
    // Units 1 and 2 were not stored in this test; the group still keeps their ids.
    EXPECT_EQ(values[0].values[1].unitIds, (std::vector<std::int64_t>{1, 2}));
}

TEST_F(StoredItemQueriesTest, AGoneServiceGivesNoTokenAndNoDelivery)
{
    // Never assigned, so locking it gives null, as it would after the storage had been destroyed.
    std::weak_ptr<const DataStorage> gone;
    Received<bool> empty;
    observeUnitsOnStorageQueue(
        gone, std::nullopt, std::nullopt, [&](const QueryCollectionChange<Unit>&) { ADD_FAILURE() << "delivered"; },
        [&](DataStorageUpdateToken received) { empty.add(!received); });
    // The token callback runs even then, with an empty token, so a caller that waits for it is not
    // left waiting.
    EXPECT_EQ(empty.waitFor(1), (std::vector<bool>{true}));
}

} // namespace
} // namespace fleet
