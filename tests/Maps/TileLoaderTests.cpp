/*
 * Runs TileLoader against a real HTTP server on the local machine, a real disk cache in a
 * temporary folder and a clock that the tests move by hand. A request goes from load through the
 * loader to TileTestServer, and the outcome comes back through a callback that fulfils a promise.
 * The tests then compare that outcome with the list of requests the server saw, which shows
 * whether a tile travelled, came from the disk, was refused or was shared. Options have to be
 * changed before the first call to loader(), because that call builds the loader from them.
 */
#include "Maps/TileLoader.hpp"

#include "Platform/CurlHttpClient.hpp"
#include "Platform/SerialQueue.hpp"
#include "TileTestServer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>

namespace fleet {
namespace {

using namespace std::chrono_literals;
using Outcome = Result<ImageData, TileLoadError>;

// Holds the parts that outlive a single loader. Dropping loader_ alone imitates a restart of the
// app, since the folder, the cache object, the queue and the server's request list stay as they
// were.
class TileLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep test processes that run side by side out of each
        // other's folders.
        folder_ =
            std::filesystem::temp_directory_path() / ("tile-loader-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        disk_ = std::make_shared<ImageCache>(folder_);
        options_.userAgent = "nexolt-fleet/0.1 (tests)";
        options_.retryDelay = 20s;
    }
    void TearDown() override
    {
        // The loader goes first because it shares the queue: while it holds its reference,
        // resetting queue_ here would not destroy the queue. The folder is removed last, so that
        // no late write can land in it again.
        loader_.reset();
        queue_.reset(); // joins the disk thread after its last write
        // With an error_code, remove_all reports a failure there and does not throw out of the
        // teardown.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Creates the loader on first use, and again after loader_ was reset. This lets a test adjust
    // options_ in its own body, after SetUp has run.
    TileLoader& loader()
    {
        if (!loader_)
            loader_ = std::make_unique<TileLoader>(http_, disk_, queue_, options_, [this] {
                // The loader's time is now_ in seconds, so a test can pass a 20 second delay by
                // adding to a number, without sleeping.
                return TileLoader::Clock::time_point(std::chrono::seconds(now_.load()));
            });
        return *loader_;
    }

    TileUrlContext context() const
    {
        TileUrlContext c;
        c.renderBase = server_.baseUrl() + "/render";
        c.serverAddress = server_.baseUrl();
        c.userId = 9;
        // The plus sign is there on purpose: it has to be percent-encoded in an address, so the
        // tests can tell a session sent as %2B from one sent raw.
        c.sessionId = "secret+sid";
        return c;
    }

    // Turns the asynchronous load into a blocking call. The callback refers to the local promise,
    // so this method must not return before the outcome is there, and get() sees to that.
    Outcome load(MapTileType type, TileId tile)
    {
        std::promise<Outcome> promise;
        auto future = promise.get_future();
        loader().load(type, tile, context(), [&promise](Outcome outcome) { promise.set_value(std::move(outcome)); });
        EXPECT_EQ(future.wait_for(5s), std::future_status::ready);
        return future.get();
    }

    void drainDisk()
    {
        // queue_ is created as a SerialQueue, which makes this cast valid. The empty task waits
        // its turn behind the disk work queued earlier, so that work is done when sync returns.
        static_cast<SerialQueue&>(*queue_).sync([] {});
    }

    test::TileTestServer server_;
    CurlHttpClient http_;
    std::filesystem::path folder_;
    std::shared_ptr<ImageCache> disk_;
    std::shared_ptr<DispatchQueue> queue_ = std::make_shared<SerialQueue>("tiles.disk");
    TileLoaderOptions options_;
    // Atomic because the test thread changes it while the loader may read the clock on another
    // thread.
    std::atomic<long> now_{1000};
    std::unique_ptr<TileLoader> loader_;
};

TEST_F(TileLoaderTest, ATileComesOnceFromTheServerThenFromTheDisk)
{
    const auto first = load(MapTileType::nexolt, {12, 5, 6});
    ASSERT_TRUE(first.isSuccess());
    // The server answers with the path it was asked for, so the tile's content shows its address.
    // For tile {12, 5, 6} that is x 5, y 6 and 17 - 12 = 5, followed by user id 9.
    EXPECT_EQ(*first.value(), "/render/gis_render/5_6_5/9/tile.png");
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(server_.requests()[0].userAgent, "nexolt-fleet/0.1 (tests)");
    EXPECT_EQ(server_.requests()[0].query, "density=1&sid=secret+sid");
    // Without this wait the next loader could look for the tile before it was written, and would
    // ask the server a second time.
    drainDisk();

    // A new loader (a new start of the app) reads it from the disk.
    loader_.reset();
    const auto again = load(MapTileType::nexolt, {12, 5, 6});
    ASSERT_TRUE(again.isSuccess());
    EXPECT_EQ(*again.value(), *first.value());
    EXPECT_EQ(server_.requests().size(), 1u);

    // Nothing on the disk names the session.
    for (const auto& file : std::filesystem::directory_iterator(folder_))
        EXPECT_EQ(file.path().filename().string().find("secret"), std::string::npos);
}

TEST_F(TileLoaderTest, AFailedTileIsAskedForAgainOnlyAfterTheRetryDelay)
{
    server_.setResponder([](const test::TileTestServer::Request&) { return test::TileTestServer::Reply{500, "no"}; });
    const auto failed = load(MapTileType::osm, {3, 1, 2});
    ASSERT_FALSE(failed.isSuccess());
    EXPECT_EQ(failed.error(), TileLoadError::noAddress); // no OpenStreetMap address configured

    const auto refused = load(MapTileType::nexolt, {3, 1, 2});
    ASSERT_FALSE(refused.isSuccess());
    EXPECT_EQ(refused.error(), TileLoadError::failed);
    // One request for two loads: the OpenStreetMap tile failed for want of an address before
    // anything was sent.
    EXPECT_EQ(server_.requests().size(), 1u);

    // The clock still stands at 1000, within the 20 seconds after the failure, so the loader
    // refuses without asking the server.
    const auto soon = load(MapTileType::nexolt, {3, 1, 2});
    ASSERT_FALSE(soon.isSuccess());
    EXPECT_EQ(soon.error(), TileLoadError::retryLater);
    EXPECT_EQ(server_.requests().size(), 1u);

    server_.setResponder({});
    // 1021 lies past 1000 + 20, so the tile may be asked for again.
    now_ += 21;
    const auto later = load(MapTileType::nexolt, {3, 1, 2});
    ASSERT_TRUE(later.isSuccess());
    EXPECT_EQ(server_.requests().size(), 2u);
}

TEST_F(TileLoaderTest, TheSameTileAskedTwiceTravelsOnce)
{
    server_.setResponder([](const test::TileTestServer::Request& request) {
        // Keeps the first request open long enough for the second load to find it still under way.
        std::this_thread::sleep_for(100ms);
        return test::TileTestServer::Reply{200, request.path};
    });
    std::promise<Outcome> a, b;
    loader().load(MapTileType::nexolt, {4, 1, 1}, context(), [&](Outcome o) { a.set_value(o); });
    loader().load(MapTileType::nexolt, {4, 1, 1}, context(), [&](Outcome o) { b.set_value(o); });
    EXPECT_TRUE(a.get_future().get().isSuccess());
    EXPECT_TRUE(b.get_future().get().isSuccess());
    EXPECT_EQ(server_.requests().size(), 1u);

    // The same tile for a denser screen is another address: it travels on its own, even while
    // the first is on its way, and each asker gets the reply to its own address.
    server_.setResponder([](const test::TileTestServer::Request& request) {
        std::this_thread::sleep_for(100ms);
        // Replies with the first query parameter alone, such as "density=1", so the body tells
        // which of the two addresses was answered.
        return test::TileTestServer::Reply{200, request.query.substr(0, request.query.find('&'))};
    });
    TileUrlContext dense = context();
    dense.screenScale = 2;
    std::promise<Outcome> plain, sharp;
    loader().load(MapTileType::nexolt, {4, 2, 2}, context(), [&](Outcome o) { plain.set_value(o); });
    loader().load(MapTileType::nexolt, {4, 2, 2}, dense, [&](Outcome o) { sharp.set_value(o); });
    const Outcome plainTile = plain.get_future().get(), sharpTile = sharp.get_future().get();
    ASSERT_TRUE(plainTile.isSuccess());
    ASSERT_TRUE(sharpTile.isSuccess());
    EXPECT_EQ(*plainTile.value(), "density=1");
    // A screenScale of 2 is sent as density 3, while a scale of 1 is sent as density 1: the number
    // in the address is not the scale itself.
    EXPECT_EQ(*sharpTile.value(), "density=3");
    EXPECT_EQ(server_.requests().size(), 3u);
}

TEST_F(TileLoaderTest, GeofenceTilesAreNeverCached)
{
    ASSERT_TRUE(load(MapTileType::geofences, {10, 1, 1}).isSuccess());
    // Gives any disk write time to finish, so the empty folder at the end means that nothing was
    // stored, not that a write was late.
    drainDisk();
    ASSERT_TRUE(load(MapTileType::geofences, {10, 1, 1}).isSuccess());
    ASSERT_EQ(server_.requests().size(), 2u);
    // The target is the address as sent, so the plus sign shows as %2B. The last number is 17 - 10
    // = 7.
    EXPECT_EQ(server_.requests()[0].target, "/adfurl1/avl_render/1_1_7/secret%2Bsid.png");
    EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

TEST_F(TileLoaderTest, AGeofenceTileAskedForAfterARebuildGetsTheNewLayer)
{
    // The old layer's tile is still on its way when the layer is rebuilt and the map asks for
    // the same tile again: the new ask travels on its own and gets the new layer's image.
    std::promise<void> release;
    // A shared future can be copied into the responder and waited on by several requests, neither
    // of which a plain future allows.
    auto released = release.get_future().share();
    server_.setResponder([released](const test::TileTestServer::Request& request) {
        // Holds back the old layer only. The new layer's request, under /adfurl2/, is answered at
        // once.
        if (request.path.starts_with("/adfurl1/"))
            released.wait();
        return test::TileTestServer::Reply{200, request.path};
    });
    TileUrlContext rebuilt = context();
    rebuilt.rendererCount = 2;
    std::promise<Outcome> old, fresh;
    loader().load(MapTileType::geofences, {10, 1, 1}, context(), [&](Outcome o) { old.set_value(o); });
    // The server records a request before it calls the responder, so a non-empty list means that
    // the old tile is on its way.
    while (server_.requests().empty())
        std::this_thread::sleep_for(1ms);
    loader().load(MapTileType::geofences, {10, 1, 1}, rebuilt, [&](Outcome o) { fresh.set_value(o); });
    auto freshFuture = fresh.get_future();
    // The old request is still held here, so an answer proves that the new ask did not join or
    // wait for it.
    ASSERT_EQ(freshFuture.wait_for(5s), std::future_status::ready);
    const Outcome freshTile = freshFuture.get();
    release.set_value();
    const Outcome oldTile = old.get_future().get();
    ASSERT_TRUE(freshTile.isSuccess());
    ASSERT_TRUE(oldTile.isSuccess());
    EXPECT_EQ(*freshTile.value(), "/adfurl2/avl_render/1_1_7/secret+sid.png");
    EXPECT_EQ(*oldTile.value(), "/adfurl1/avl_render/1_1_7/secret+sid.png");
}

TEST_F(TileLoaderTest, QueuedTilesThatLeftTheViewAreDropped)
{
    // With a single slot the first tile occupies it while the server holds the reply, and the
    // second has to stay in the queue.
    options_.maxParallel = 1;
    std::promise<void> release;
    auto released = release.get_future().share();
    server_.setResponder([released](const test::TileTestServer::Request& request) {
        released.wait();
        return test::TileTestServer::Reply{200, request.path};
    });
    std::promise<Outcome> first, second;
    loader().load(MapTileType::geofences, {5, 0, 0}, context(), [&](Outcome o) { first.set_value(o); });
    loader().load(MapTileType::geofences, {5, 1, 0}, context(), [&](Outcome o) { second.set_value(o); });
    while (loader().queued() != 1)
        std::this_thread::sleep_for(1ms);
    // The predicate says what to keep. Tile x 1 fails it and its caller is told at once, while the
    // first tile, already travelling, still succeeds.
    loader().prune([](MapTileType, const TileId& tile) { return tile.x == 0; });
    auto dropped = second.get_future().get();
    ASSERT_FALSE(dropped.isSuccess());
    EXPECT_EQ(dropped.error(), TileLoadError::cancelled);
    release.set_value();
    EXPECT_TRUE(first.get_future().get().isSuccess());
    EXPECT_EQ(server_.requests().size(), 1u);
}

} // namespace
} // namespace fleet
