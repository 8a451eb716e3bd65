/*
 * Checks the image cache and the download path on top of it, against a real HTTP server on the
 * loopback address. An image's key is its address with the session id taken out, so one stored
 * image serves any session. A load looks in memory, then on disk, then goes to the downloader, and
 * its completion arrives on the queue that the test pumps. The tests cover the keys, eviction and
 * expiry, damaged files, what the cache files may contain, and how many downloads run at once and
 * in which order.
 */
#include "Network/ImageManager.hpp"

#include "Platform/CurlHttpClient.hpp"
#include "Platform/ManualQueue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <thread>

#include <sys/stat.h>

#include <httplib.h>
#include <unistd.h>

namespace fleet {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A loopback server of images: GET /img/<name> answers the bytes "image:<name>" after the
// delay, and counts the requests and the most that ran at once. While held, the requests wait
// in the server until let go, so that a test sees which ones run at once however slowly a
// loaded machine hands them over.
class ImageServer {
public:
    // The routes are set before the socket is bound, and the constructor returns only once the
    // server runs, so a test can send its first request straight away.
    ImageServer()
    {
        server_.set_tcp_nodelay(true);
        // The shared manager's client outlives the server; its kept-alive connection would
        // hold the server's end for the default five seconds.
        server_.set_keep_alive_timeout(1);
        // Sixteen threads are more than the twelve loads that a test asks for, so a peak of five
        // is the downloader's limit and not the server's.
        server_.new_task_queue = [] { return new httplib::ThreadPool(16); };
        server_.Get(R"(/img/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
            const int now = ++running_;
            int seen = peak_.load();
            // Raises the peak to now unless it is already as high. When another request changes
            // peak_ in between, the exchange fails and puts the current value in seen, and the
            // comparison is made again.
            while (now > seen && !peak_.compare_exchange_weak(seen, now)) {
            }
            {
                std::unique_lock lock(mutex_);
                paths_.push_back(request.path);
                // Wakes a test that waits for this path or for a number of running requests. Held
                // requests wake too, find held_ still set and go on waiting; the wait gives up the
                // mutex, so further requests can get in.
                changed_.notify_all();
                // Bounded, so that a test that fails while holding still ends.
                changed_.wait_for(lock, 30s, [this] { return !held_; });
            }
            std::this_thread::sleep_for(delay_.load());
            // Counted down before the answer is sent. Otherwise the client could start its next
            // download while this one still counted, and the peak would come out too high.
            --running_;
            response.set_content("image:" + std::string(request.matches[1]), "image/png");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
        // The system picks a free port, so test runs do not compete for a fixed one.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(1ms);
    }
    // Held requests are let go first, since they would otherwise keep their server threads busy
    // for up to 30 seconds. Stopping the server then ends the listening call, and the thread can
    // be joined.
    ~ImageServer()
    {
        release();
        server_.stop();
        thread_.join();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    std::vector<std::string> paths() const
    {
        // Returns a copy made under the lock, because server threads may still be adding paths.
        std::lock_guard lock(mutex_);
        return paths_;
    }
    int peak() const { return peak_; }
    void setDelay(std::chrono::milliseconds delay) { delay_ = delay; }

    void hold()
    {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release()
    {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        changed_.notify_all();
    }
    // Waits until this many requests are in the server at once.
    bool waitForRunning(int count)
    {
        std::unique_lock lock(mutex_);
        // The count goes up outside the mutex, but the request then takes the mutex and notifies,
        // so a rise is not missed between this check and the wait.
        return changed_.wait_for(lock, 10s, [&] { return running_ >= count; });
    }
    // Waits until a request for the path has come.
    bool waitForPath(const std::string& path)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s,
                                 [&] { return std::find(paths_.begin(), paths_.end(), path) != paths_.end(); });
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // This flag and the list of paths are guarded by the mutex; the atomics below are also used
    // outside it.
    bool held_ = false;
    std::vector<std::string> paths_;
    std::atomic<int> running_{0};
    std::atomic<int> peak_{0};
    std::atomic<std::chrono::milliseconds> delay_{0ms};
};

// A folder for one test, named after the process and the running test so that neither parallel
// runs nor other tests share it. It needs a running test, since there is no current test info
// otherwise. The constructor clears away leftovers but does not create the folder.
struct TempFolder {
    fs::path path = fs::temp_directory_path() / ("fleet-images-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempFolder() { fs::remove_all(path); }
    ~TempFolder() { fs::remove_all(path); }
};

TEST(CacheKey, TheSessionIdLeavesTheKey)
{
    // The address ends right after "sid=", so it is also the key expected once an id has been
    // removed.
    const std::string icon = "https://hst.example.com/avl_item_image/734/32/abc.png?sid=";
    EXPECT_EQ(cacheKey(icon + "0123abcd", "0123abcd"), icon);
    EXPECT_EQ(cacheKey(icon + "ffee9988", "ffee9988"), cacheKey(icon + "0123abcd", "0123abcd"));
    // Only the value goes; the query item stays with an empty value.
    EXPECT_EQ(cacheKey("https://h/a?sid=s1&b=2", "s1"), "https://h/a?sid=&b=2");
    // Every occurrence goes.
    EXPECT_EQ(cacheKey("https://h/s1/a?sid=s1", "s1"), "https://h//a?sid=");
    // The id of another session (an earlier one, one signed in elsewhere) never stays in a
    // key either, with or without a session now.
    EXPECT_EQ(cacheKey(icon + "0123abcd", "ffee9988"), icon);
    EXPECT_EQ(cacheKey(icon + "0123abcd", std::nullopt), icon);
    // Both sid items lose their value, while the fragment after # is left alone. The next line
    // shows that the name must match in full, so xsid keeps its value, and that a sid without "="
    // stays as it is.
    EXPECT_EQ(cacheKey("https://h/a?b=1&sid=old&sid=older#sid=x", std::nullopt), "https://h/a?b=1&sid=&sid=#sid=x");
    EXPECT_EQ(cacheKey("https://h/a?xsid=1&sid", std::nullopt), "https://h/a?xsid=1&sid");
    EXPECT_EQ(cacheKey(icon, std::string()), icon);
}

TEST(CacheKey, TheSessionIdIsSoughtInItsEncodedForm)
{
    // The characters that have a meaning in an address are escaped, the space as %20 and not as a
    // plus; the line below lists marks that pass unchanged.
    EXPECT_EQ(percentEncodedSessionId("a+b/c=d e:f"), "a%2Bb%2Fc%3Dd%20e%3Af");
    EXPECT_EQ(percentEncodedSessionId("AZaz09!'()*-._~"), "AZaz09!'()*-._~");
    // One letter, but two bytes in UTF-8, and each byte is escaped by itself.
    EXPECT_EQ(percentEncodedSessionId("\xC3\xA9"), "%C3%A9");
    EXPECT_EQ(cacheKey("https://h/a?sid=a%2Bb", "a+b"), "https://h/a?sid=");
    // The plain form is not what the addresses carry, so it stays.
    EXPECT_EQ(cacheKey("https://h/a?x=a+b", "a+b"), "https://h/a?x=a+b");
}

TEST(CacheKey, AnAddressThatNoLongerParsesHasNoKey)
{
    EXPECT_EQ(cacheKey("https://h/a%25?sid=25", "25"), std::nullopt); // leaves "%" without digits
    EXPECT_EQ(cacheKey("s1://h/a", "s1"), std::nullopt);              // no scheme left
    EXPECT_EQ(cacheKey("not a url", std::nullopt), std::nullopt);
    EXPECT_EQ(cacheKey("", std::nullopt), std::nullopt);
}

TEST(ImageCache, MemoryEvictsTheLeastRecentlyUsed)
{
    TempFolder folder;
    // The cost of an image is its number of bytes, so a budget of 10 holds two of the four-byte
    // images but not three.
    ImageCache cache(folder.path, {.maxMemoryCost = 10});
    const auto bytes = [](const char* text) { return std::make_shared<const std::string>(text); };
    cache.storeInMemory("a", bytes("aaaa"));
    cache.storeInMemory("b", bytes("bbbb"));
    // Reading a makes b the least recently used. Storing c would bring the cost to 12, so b goes
    // and 8 remain.
    ASSERT_TRUE(cache.memoryImage("a"));
    cache.storeInMemory("c", bytes("cccc"));
    EXPECT_TRUE(cache.memoryImage("a"));
    EXPECT_FALSE(cache.memoryImage("b"));
    EXPECT_TRUE(cache.memoryImage("c"));
    EXPECT_EQ(cache.memoryCost(), 8u);
    // An image larger than the whole budget is not kept, and it does not push out the others on
    // its way: the cost stays at 8.
    cache.storeInMemory("huge", bytes("hhhhhhhhhhhh"));
    EXPECT_FALSE(cache.memoryImage("huge"));
    EXPECT_EQ(cache.memoryCost(), 8u);
    cache.clearMemory();
    EXPECT_FALSE(cache.memoryImage("a"));
    EXPECT_EQ(cache.memoryCost(), 0u);
}

TEST(ImageCache, DiskEvictsTheOldestAndForgetsExpiredFiles)
{
    TempFolder folder;
    {
        ImageCache cache(folder.path);
        cache.storeOnDisk("k1", std::string(100, '1'));
        cache.storeOnDisk("k2", std::string(100, '2'));
        cache.storeOnDisk("k3", std::string(100, '3'));
        // The files were written within moments of each other, so their ages are set by hand to
        // give a clear order. The later blocks open new caches on the same folder and have to work
        // from what is on disk.
        const auto now = fs::file_time_type::clock::now();
        fs::last_write_time(cache.filePath("k1"), now - 4h);
        fs::last_write_time(cache.filePath("k2"), now - 3h);
        fs::last_write_time(cache.filePath("k3"), now - 2h);
    }
    // Measured, not assumed to be 100, because the budgets below are counted in whole files. The
    // three files are equally long, with keys and data of the same length.
    const auto fileSize = fs::file_size(ImageCache(folder.path).filePath("k1"));
    {
        // Over the budget the oldest go first, down to the budget.
        ImageCache cache(folder.path, {.maxDiskSize = 2 * fileSize + fileSize / 2});
        // Four files stand against a budget of two and a half. Removing k1 leaves three, still too
        // many; removing k2 leaves two, and the eviction stops.
        cache.storeOnDisk("k4", std::string(100, '4'));
        EXPECT_FALSE(cache.diskImage("k1"));
        EXPECT_FALSE(cache.diskImage("k2"));
        EXPECT_EQ(*cache.diskImage("k3"), std::string(100, '3'));
        EXPECT_EQ(*cache.diskImage("k4"), std::string(100, '4'));
        EXPECT_EQ(cache.diskSize(), 2 * fileSize);
        EXPECT_FALSE(fs::exists(cache.filePath("k1")));
    }
    {
        ImageCache cache(folder.path, {.maxDiskAge = 90min});
        // The block above read k3, yet it still counts as two hours old: reading does not renew a
        // file's age. The miss also deletes the file.
        EXPECT_FALSE(cache.diskImage("k3")) << "written two hours ago";
        EXPECT_FALSE(fs::exists(cache.filePath("k3")));
        EXPECT_TRUE(cache.diskImage("k4"));
        fs::last_write_time(cache.filePath("k4"), fs::file_time_type::clock::now() - 2h);
    }
    {
        ImageCache cache(folder.path, {.maxDiskAge = 90min});
        // Clears expired files without being asked for a key, unlike the lookup of k3 above.
        cache.deleteOldFiles();
        EXPECT_EQ(cache.diskSize(), 0u);
        EXPECT_TRUE(fs::is_empty(folder.path));
    }
}

TEST(ImageCache, DamagedOrForeignFilesReadAsMisses)
{
    TempFolder folder;
    ImageCache cache(folder.path);
    cache.storeOnDisk("k", "image bytes");
    ASSERT_EQ(*cache.diskImage("k"), "image bytes");

    // A flipped byte of the data.
    std::string content;
    {
        std::ifstream in(cache.filePath("k"), std::ios::binary);
        content.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string damaged = content;
    // The length stays the same, so the damage can be noticed only by checking the content.
    damaged.back() ^= 0x20;
    std::ofstream(cache.filePath("k"), std::ios::binary | std::ios::trunc) << damaged;
    EXPECT_FALSE(cache.diskImage("k"));
    EXPECT_FALSE(fs::exists(cache.filePath("k")));

    // Cut short, and garbage.
    for (const std::string& bad : {content.substr(0, content.size() - 3), std::string("garbage")}) {
        // Opened for the path of the key; the bad bytes are written behind its back, and a second
        // cache then opens the folder with the file already in it.
        ImageCache fresh(folder.path);
        std::ofstream(fresh.filePath("k"), std::ios::binary | std::ios::trunc) << bad;
        ImageCache reopened(folder.path);
        EXPECT_FALSE(reopened.diskImage("k"));
        // A rejected file must not go on counting towards the disk budget.
        EXPECT_EQ(reopened.diskSize(), 0u);
    }
}

class ImageManagerTest : public ::testing::Test {
protected:
    // Waits for one completion on the test's queue.
    struct Loaded {
        ImageData data;
        // Also the value of a load that never answered, so the data has to be checked before the
        // source means anything.
        ImageSource source = ImageSource::memory;
        std::string error;
    };
    // Turns the asynchronous load into a plain call: the completion is posted to the queue, and
    // this pumps it until the result is there or five seconds have passed. After a time-out the
    // check fails and the result has no data.
    Loaded load(ImageManager& manager, const std::string& url)
    {
        std::optional<Loaded> loaded;
        manager.loadImage(url, queue, [&](ImageData data, ImageSource source, const std::string& error) {
            loaded = Loaded{std::move(data), source, error};
        });
        EXPECT_TRUE(queue->pumpUntil([&] { return loaded.has_value(); }, 5s)) << url;
        return loaded.value_or(Loaded{});
    }

    // Members are destroyed in reverse order, so the folder is removed last, after the client and
    // the server are gone.
    TempFolder folder;
    ImageServer server;
    std::shared_ptr<CurlHttpClient> http = std::make_shared<CurlHttpClient>();
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>();
};

TEST_F(ImageManagerTest, OneImageIsDownloadedOnceForEverySession)
{
    ImageManager manager(folder.path, http);
    std::optional<std::string> sessionId = "first-session";
    // The manager gets a function, not a value, so the change of sessionId further down takes
    // effect without configuring it again.
    ImageCacheConfigurator::configure(manager, [&] { return sessionId; });

    const auto first = load(manager, server.url("/img/car.png?sid=first-session"));
    ASSERT_TRUE(first.data);
    EXPECT_EQ(*first.data, "image:car.png");
    EXPECT_EQ(first.source, ImageSource::download);

    EXPECT_EQ(load(manager, server.url("/img/car.png?sid=first-session")).source, ImageSource::memory);
    sessionId = "second-session";
    const auto again = load(manager, server.url("/img/car.png?sid=second-session"));
    EXPECT_EQ(again.source, ImageSource::memory);
    // With memory empty the image has to come from disk. The load passes the same disk queue as
    // the write of the download, so it finds the file finished.
    manager.imageCache().clearMemory();
    const auto fromDisk = load(manager, server.url("/img/car.png?sid=second-session"));
    EXPECT_EQ(fromDisk.source, ImageSource::disk);
    EXPECT_EQ(*fromDisk.data, "image:car.png");
    // Four loads under two session ids cost one request.
    EXPECT_EQ(server.paths().size(), 1u);

    // Nothing on disk names the session.
    for (const auto& file : fs::directory_iterator(folder.path)) {
        std::ifstream in(file.path(), std::ios::binary);
        const std::string content(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(content.find("first-session"), std::string::npos);
    }
}

TEST_F(ImageManagerTest, ADamagedCachedFileIsDownloadedAgain)
{
    ImageManager manager(folder.path, http);
    ImageCacheConfigurator::configure(manager, [] { return std::nullopt; });
    const std::string url = server.url("/img/pin.png");
    ASSERT_TRUE(load(manager, url).data);
    // The disk write was posted before this.
    std::optional<bool> written;
    // Runs after the write, and hands its finding to the test's queue so that written is changed
    // by the thread that reads it. The address has no session id, so it serves as its own key.
    manager.onDiskQueue([&] {
        const bool exists = fs::exists(manager.imageCache().filePath(url));
        queue->async([&written, exists] { written = exists; });
    });
    ASSERT_TRUE(queue->pumpUntil([&] { return written.has_value(); }, 5s));
    ASSERT_TRUE(*written);

    // Extra bytes at the end are damage too. Memory is cleared next, or the load would be answered
    // from there and not look at the file.
    std::ofstream(manager.imageCache().filePath(url), std::ios::binary | std::ios::app) << "tail";
    manager.imageCache().clearMemory();
    const auto reloaded = load(manager, url);
    EXPECT_EQ(reloaded.source, ImageSource::download);
    ASSERT_TRUE(reloaded.data);
    EXPECT_EQ(*reloaded.data, "image:pin.png");
    EXPECT_EQ(server.paths().size(), 2u);
}

TEST_F(ImageManagerTest, FailuresReachTheCallerAndAreNotCached)
{
    ImageManager manager(folder.path, http);
    const auto missing = load(manager, server.url("/missing"));
    EXPECT_FALSE(missing.data);
    EXPECT_EQ(missing.error, "the server answered 404");
    // Asking again gives no data either: the failure did not leave an empty image behind.
    EXPECT_FALSE(load(manager, server.url("/missing")).data);

    // Only http and https are fetched: image addresses come from the server.
    const auto local = load(manager, "file:///etc/hostname");
    EXPECT_FALSE(local.data);
    EXPECT_FALSE(local.error.empty());

    // The config is read, changed and set back, so the other settings stay as they were. The
    // answer "image:large.png" has 15 bytes, well over the limit of 4.
    auto config = manager.downloader().config();
    config.maxBytes = 4;
    manager.downloader().setConfig(config);
    const auto large = load(manager, server.url("/img/large.png"));
    EXPECT_FALSE(large.data);
    EXPECT_EQ(large.error, "the image is larger than allowed");
}

// Cache files are the user's alone and neither their names nor their bytes hold the
// address or any session id.
TEST_F(ImageManagerTest, CacheFilesArePrivateAndNameNoSession)
{
    ImageManager manager(folder.path, http);
    ImageCacheConfigurator::configure(manager, [] { return std::optional<std::string>("current-session"); });
    // The second address carries an id that is not the current session's; it has to stay out of
    // the files just the same.
    for (const char* url : {"/img/car.png?sid=current-session", "/img/bus.png?sid=earlier-session"})
        ASSERT_TRUE(load(manager, server.url(url)).data) << url;
    std::optional<bool> flushed;
    // Work on the disk queue runs in order, so once this comes back both images have been written.
    manager.onDiskQueue([&] { queue->async([&] { flushed = true; }); });
    ASSERT_TRUE(queue->pumpUntil([&] { return flushed.has_value(); }, 5s));

    struct stat folderInfo {};
    ASSERT_EQ(::stat(folder.path.c_str(), &folderInfo), 0);
    // The mask leaves the permission bits and drops those that give the file type.
    EXPECT_EQ(folderInfo.st_mode & 0777, 0700u);
    int files = 0;
    for (const auto& file : fs::directory_iterator(folder.path)) {
        ++files;
        // Sixteen hex digits and the extension: the name shows nothing of the address.
        EXPECT_TRUE(std::regex_match(file.path().filename().string(), std::regex("[0-9a-f]{16}\\.img"))) << file.path();
        struct stat info {};
        ASSERT_EQ(::stat(file.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << file.path();
        std::ifstream in(file.path(), std::ios::binary);
        const std::string content(std::istreambuf_iterator<char>(in), {});
        // The word "session" is part of both ids used above, so one search covers the two.
        for (const char* secret : {"session", "/img/", "127.0.0.1"})
            EXPECT_EQ(content.find(secret), std::string::npos) << secret;
    }
    // Makes sure that the loop had files to look at, and that no temporary file was left beside
    // the two images.
    EXPECT_EQ(files, 2);
}

// Files of the earlier format kept each key in the clear; they are deleted, not read.
TEST(ImageCache, FilesOfTheEarlierFormatAreDeleted)
{
    TempFolder folder;
    // Created by hand, because the old files have to be there before the cache opens the folder.
    fs::create_directories(folder.path);
    const fs::path old = folder.path / "0123456789abcdef.img";
    std::ofstream(old, std::ios::binary) << "FLEETIMG1\n30\nhttps://h/a.png?sid=old-session\n3 0000000000000000\nabc";
    std::ofstream(folder.path / "0123456789abcdef.img.tmp", std::ios::binary) << "partial";
    // Opening the cache is enough: both the old file and the half-written temporary one go without
    // any further call.
    ImageCache cache(folder.path);
    EXPECT_EQ(cache.diskSize(), 0u);
    EXPECT_TRUE(fs::is_empty(folder.path));
}

TEST_F(ImageManagerTest, FiveDownloadsAtOnceTheLastAskedForFirst)
{
    ImageManager manager(folder.path, http);
    ImageCacheConfigurator::configure(manager, [] { return std::nullopt; });
    // The limits in force after configure(): five downloads, budgets for disk and memory in bytes,
    // and an age of 604,800 seconds, which is seven days.
    EXPECT_EQ(manager.downloader().config().maxConcurrentDownloads, 5);
    EXPECT_EQ(manager.imageCache().config().maxDiskSize, 150'000'000u);
    EXPECT_EQ(manager.imageCache().config().maxMemoryCost, 83'886'080u);
    EXPECT_EQ(manager.imageCache().config().maxDiskAge, std::chrono::seconds(604'800));

    // Every load passes the disk queue before it reaches the downloader.
    const auto handedOver = [this](ImageManager& images) {
        // Posts a marker to the disk queue and waits for it to come back; by then the loads asked
        // for earlier have gone past.
        bool passed = false;
        images.onDiskQueue([&] { queue->async([&] { passed = true; }); });
        return queue->pumpUntil([&] { return passed; }, 10s);
    };

    server.hold();
    // Keeps the requests overlapping after the release too, so that a limit that failed later on
    // would still show in the peak.
    server.setDelay(150ms);
    int done = 0;
    for (int index = 0; index < 12; ++index) {
        // Counts only loads that brought data, so a failed download makes the wait below run out.
        manager.loadImage(server.url("/img/" + std::to_string(index)), queue,
                          [&](ImageData data, ImageSource, const std::string&) { done += data ? 1 : 0; });
    }
    ASSERT_TRUE(server.waitForRunning(5));
    // Five requests are held in the server while the other seven reach the downloader. If it let
    // more than five through, the peak would show it.
    ASSERT_TRUE(handedOver(manager));
    server.release();
    ASSERT_TRUE(queue->pumpUntil([&] { return done == 12; }, 10s));
    EXPECT_EQ(server.peak(), 5);

    // One at a time, the queued ones start newest first.
    ImageManager single(folder.path / "single", http);
    // A limit of one makes the order of starting visible in the order of completion.
    auto downloads = single.downloader().config();
    downloads.maxConcurrentDownloads = 1;
    downloads.order = DownloadOrder::lastInFirstOut;
    single.downloader().setConfig(downloads);
    server.setDelay(0ms);
    server.hold();
    std::vector<std::string> order;
    const auto ask = [&](const char* name) {
        single.loadImage(server.url(std::string("/img/x") + name), queue,
                         [&order, name](ImageData, ImageSource, const std::string&) { order.push_back(name); });
    };
    ask("a");
    // The first must hold the only slot before the others are asked for; otherwise it would queue
    // with them and, being the oldest, come last.
    ASSERT_TRUE(server.waitForPath("/img/xa")) << "the first starts at once";
    for (const char* name : {"b", "c", "d"})
        ask(name);
    // Without this wait the slot could come free when only b had arrived, and b would then start
    // ahead of d.
    ASSERT_TRUE(handedOver(single)) << "the other three wait in the downloader";
    server.release();
    ASSERT_TRUE(queue->pumpUntil([&] { return order.size() == 4; }, 10s));
    // After a, the waiting three start from the newest to the oldest.
    EXPECT_EQ(order, (std::vector<std::string>{"a", "d", "c", "b"}));
}

} // namespace
} // namespace fleet

namespace fleet {
namespace {

// The clearing operations work on the manager they were given and answer on its main queue.
TEST_F(ImageManagerTest, TheHandlerClearsTheManagersCache)
{
    ImageManager shared(folder.path, http);
    ImageCacheHandler handler(shared, queue);
    ImageCacheConfigurator::configure(shared, [] { return std::optional<std::string>("sid-1"); });
    const std::string url = server.url("/img/shared.png?sid=sid-1");
    ASSERT_TRUE(load(shared, url).data);
    // Asks the manager and not the free function, so the id comes from the configured provider.
    const auto key = shared.cacheKey(url);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->find("sid-1"), std::string::npos);

    handler.clearMemory();
    // Checked with no pumping in between: memory is empty when the call returns, whereas clearAll
    // reports through the queue.
    EXPECT_FALSE(shared.imageCache().memoryImage(*key));
    bool cleared = false;
    handler.clearAll([&] { cleared = true; });
    ASSERT_TRUE(queue->pumpUntil([&] { return cleared; }, 5s));
    EXPECT_EQ(shared.imageCache().diskSize(), 0u);
    // A new download proves that neither memory nor disk still had the image.
    EXPECT_EQ(load(shared, url).source, ImageSource::download);
}

} // namespace
} // namespace fleet
