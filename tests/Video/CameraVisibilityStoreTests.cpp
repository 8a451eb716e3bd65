#include "Video/CameraVisibilityStore.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

using videoEntity::Files;
using videoEntity::Map;
using videoEntity::Streams;

// What one subscription heard.
struct Heard {
    std::vector<std::vector<VideoEntity>> changes;
    int finished = 0;
};

class CameraVisibilityStoreTest : public ::testing::Test {
protected:
    ObservationToken subscribe(std::int64_t unit, Heard& heard, std::optional<double> time = std::nullopt)
    {
        return store.subscribe(
            unit, time,
            {[&heard](const auto& changes) { heard.changes.push_back(changes); }, [&heard] { ++heard.finished; }});
    }
    CameraVisibilityStore store;
};

TEST_F(CameraVisibilityStoreTest, ASaveTellsWhatChangedOrFinishes)
{
    Heard heard;
    auto token = subscribe(7, heard);
    store.save(7, {Streams{{1, 3}}});
    ASSERT_EQ(heard.changes.size(), 1u);
    EXPECT_EQ(heard.changes[0], (std::vector<VideoEntity>{Streams{{1, 3}}}));
    EXPECT_EQ(store.visibleStreams(7), (std::vector<std::int64_t>{1, 3}));

    // The same again changes nothing: the subscription ends, and hears nothing after.
    store.save(7, {Streams{{1, 3}}});
    EXPECT_EQ(heard.finished, 1);
    store.save(7, {Streams{{3, 1}}});
    EXPECT_EQ(heard.changes.size(), 1u);
    EXPECT_EQ(store.visibleStreams(7), (std::vector<std::int64_t>{3, 1})); // stored all the same

    // A new subscription hears only the map, which alone changed; the order counts.
    Heard again;
    token = subscribe(7, again);
    store.save(7, {Map{false, std::nullopt}, Streams{{3, 1}}});
    ASSERT_EQ(again.changes.size(), 1u);
    EXPECT_EQ(again.changes[0], (std::vector<VideoEntity>{Map{false, std::nullopt}}));
    EXPECT_EQ(store.isMapVisible(7, 1234.0, true), false);

    // Files without a time are ignored; alone they change nothing.
    store.save(7, {Files{{1}, std::nullopt}});
    EXPECT_EQ(again.finished, 1);
}

TEST_F(CameraVisibilityStoreTest, AnotherUnitsSaveStoresNothingAndEndsTheSubscription)
{
    Heard heard;
    auto token = subscribe(7, heard);
    store.save(5, {Streams{{2}}});
    EXPECT_EQ(heard.finished, 1);
    EXPECT_FALSE(store.visibleStreams(5));

    Heard earlier, later;
    auto first = subscribe(7, earlier);
    auto second = subscribe(7, later);
    store.save(7, {Streams{{4}}});
    EXPECT_TRUE(earlier.changes.empty());
    EXPECT_EQ(later.changes.size(), 1u);

    // A released subscription hears nothing.
    second.reset();
    store.save(7, {Streams{{5}}});
    EXPECT_EQ(later.changes.size(), 1u);
    EXPECT_EQ(later.finished, 0);
}

TEST_F(CameraVisibilityStoreTest, FilesChoicesAreKeptPerTime)
{
    Heard heard;
    auto token = subscribe(7, heard, 1000.0);
    store.save(7, {Files{{1, 2}, 1000.0}, Map{true, 1000.0}});
    EXPECT_EQ(store.visibleFiles(7, 1000.0), (std::vector<std::int64_t>{1, 2}));
    EXPECT_FALSE(store.visibleFiles(7, 2000.0));
    EXPECT_EQ(store.isMapVisible(7, 1000.0, false), true);
    EXPECT_FALSE(store.isMapVisible(7, 2000.0, false));
    EXPECT_FALSE(store.isMapVisible(7, std::nullopt, true));
    EXPECT_FALSE(store.visibleStreams(7));
}

TEST_F(CameraVisibilityStoreTest, ClearingForgetsEveryChoiceAndEndsTheSubscription)
{
    // A sign-in or logout clears the store: another account's unit 7 starts afresh.
    Heard heard;
    auto token = subscribe(7, heard, 100);
    store.save(7, {Streams{{2}}, Files{{1}, 100}, Map{true, std::nullopt}});
    store.clear();
    EXPECT_EQ(heard.finished, 1);
    EXPECT_FALSE(store.visibleStreams(7));
    EXPECT_FALSE(store.visibleFiles(7, 100));
    EXPECT_FALSE(store.isMapVisible(7, std::nullopt, true));
    store.save(7, {Streams{{1}}}); // no current unit any more: nothing is stored
    EXPECT_FALSE(store.visibleStreams(7));
    EXPECT_EQ(heard.changes.size(), 1u);
}

} // namespace
} // namespace fleet
