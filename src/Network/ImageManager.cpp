/*
 * Loads an image from memory, then disk, then the network, and stores what it finds in the faster
 * places on the way back. The memory lookup runs on the caller's thread, disk work on one serial
 * queue, and results are posted to the queue the caller names. A replaceable rule turns an address
 * into its cache key; the configurator installs one that leaves the session id out, so images are
 * found again in a later session. An address without a key is downloaded but not cached.
 */
#include "ImageManager.hpp"

#include "Base/PercentEncoding.hpp"

#include <cctype>
#include <stdexcept>

#include <spdlog/spdlog.h>

namespace fleet {

namespace {

bool isUnreservedOrAllowed(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("!'()*-._~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// An absolute URL: a scheme, then only the characters a URL may hold, with every "%"
// starting an escape of two hexadecimal digits.
bool isAbsoluteUrl(std::string_view url)
{
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return false;
    for (char c : url.substr(0, colon)) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    for (std::size_t i = colon + 1; i < url.size(); ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (c == '%') {
            // Both digits must exist: in "a:%4" the "%" is at 2 and the size is 4, so it is
            // refused, while "a:%41" passes.
            if (i + 2 >= url.size() || !isHex(url[i + 1]) || !isHex(url[i + 2]))
                return false;
            i += 2;
            continue;
        }
        if (!isUnreservedOrAllowed(c) &&
            std::string_view(":/?#[]@$&+,;=").find(static_cast<char>(c)) == std::string_view::npos)
            return false;
    }
    return true;
}

// Empties the value of every "sid" item of the query.
void emptySessionItems(std::string& url)
{
    const auto question = url.find('?');
    if (question == std::string::npos)
        return;
    // A fragment is not part of the query; without one the search gives `npos` and the size is
    // taken.
    const auto end = std::min(url.find('#', question), url.size());
    std::string query;
    std::size_t start = question + 1;
    // Turns "a=1&sid=7&b=2" into "a=1&sid=&b=2". The name has to be exactly "sid". Running while
    // `start` equals `end` keeps an empty last item, so a trailing "&" survives.
    while (start <= end) {
        auto stop = std::min(url.find('&', start), end);
        std::string item = url.substr(start, stop - start);
        const auto equals = item.find('=');
        if (equals != std::string::npos && item.compare(0, equals, "sid") == 0)
            item.resize(equals + 1);
        query += (start == question + 1 ? "" : "&") + item;
        start = stop + 1;
    }
    url.replace(question + 1, end - question - 1, query);
}

} // namespace

std::string percentEncodedSessionId(std::string_view sessionId)
{
    // Encoded exactly as the transport encodes query items, so the key finds what it sent.
    return percentEncoded(sessionId);
}

std::optional<std::string> cacheKey(const std::string& url, const std::optional<std::string>& sessionId)
{
    std::string key = url;
    // An empty id must not reach the loop: an empty string is found at every position and erasing
    // it changes nothing, so the loop would not end.
    if (sessionId && !sessionId->empty()) {
        const std::string encoded = percentEncodedSessionId(*sessionId);
        // Removes the id wherever it stands, in the path as well. For the id "x7", "sid=x7&w=2"
        // becomes "sid=&w=2".
        for (auto at = key.find(encoded); at != std::string::npos; at = key.find(encoded, at))
            key.erase(at, encoded.size());
    }
    emptySessionItems(key);
    // Checks the key rather than the address, after the removals.
    if (!isAbsoluteUrl(key))
        return std::nullopt;
    return key;
}

ImageManager::ImageManager(std::filesystem::path cacheFolder, std::shared_ptr<HttpClient> client,
                           const std::shared_ptr<WorkerPool>& background)
    : cache_(std::move(cacheFolder)), downloader_(std::make_unique<ImageDownloader>(std::move(client))),
      disk_(SerialQueue::on(background, "image-cache"))
{
}

// Downloads finishing during the teardown still store what they got; nothing new starts.
ImageManager::~ImageManager()
{
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    // The downloader goes first, since its destructor waits for completions that still use
    // `cache_` and `disk_`. Disk tasks may yet reach `download` after that, where `closing_` keeps
    // them from the missing downloader.
    downloader_.reset();
    disk_.reset();
}

void ImageManager::setCacheKeyRule(CacheKeyRule rule)
{
    std::lock_guard lock(mutex_);
    rule_ = std::move(rule);
}

std::optional<std::string> ImageManager::cacheKey(const std::string& url) const
{
    // Copied so that the rule, which calls outside code for the session id, runs without the
    // mutex.
    CacheKeyRule rule;
    {
        std::lock_guard lock(mutex_);
        rule = rule_;
    }
    return rule ? rule(url) : std::optional<std::string>(url);
}

void ImageManager::loadImage(const std::string& url, std::shared_ptr<DispatchQueue> queue, Completion completion)
{
    const auto key = cacheKey(url);
    if (key) {
        if (ImageData data = cache_.memoryImage(*key)) {
            queue->async([completion, data] { completion(data, ImageSource::memory, {}); });
            return;
        }
    }
    // Reading on the serial queue puts this load behind disk writes and removals already queued.
    disk_->async([this, url, key, queue, completion] {
        if (key) {
            if (ImageData data = cache_.diskImage(*key)) {
                cache_.storeInMemory(*key, data);
                queue->async([completion, data] { completion(data, ImageSource::disk, {}); });
                return;
            }
        }
        download(url, key, queue, completion);
    });
}

void ImageManager::download(const std::string& url, const std::optional<std::string>& key,
                            std::shared_ptr<DispatchQueue> queue, Completion completion)
{
    // Held across the downloader call, so the destructor cannot set `closing_` and reset the
    // downloader in between. A load that arrives after closing ends without its completion.
    std::lock_guard lock(mutex_);
    if (closing_)
        return;
    downloader_->download(url, [this, key, queue, completion](DownloadResult result) {
        if (!result.data) {
            // The address holds the session id, so it stays out of the log.
            spdlog::warn("An image could not be downloaded: {}", result.error);
            queue->async([completion, error = result.error] { completion(nullptr, ImageSource::download, error); });
            return;
        }
        auto data = std::make_shared<const std::string>(std::move(*result.data));
        if (key) {
            // Memory is filled before the disk write is queued, so a load in the meantime already
            // finds the image. Memory, the write and the completion share the same bytes.
            cache_.storeInMemory(*key, data);
            disk_->async([this, key, data] { cache_.storeOnDisk(*key, *data); });
        }
        queue->async([completion, data] { completion(data, ImageSource::download, {}); });
    });
}

void ImageManager::removeImage(const std::string& url)
{
    // The memory copy also goes only when this task runs, so a load made right after the call can
    // still find it.
    if (const auto key = cacheKey(url))
        disk_->async([this, key = *key] { cache_.removeImage(key); });
}

void ImageManager::onDiskQueue(Task task)
{
    disk_->async(std::move(task));
}

void ImageCacheConfigurator::configure(ImageManager& manager, SessionIdProvider sessionId)
{
    // The provider is asked for each key, so a new sign-in takes effect without configuring again.
    manager.setCacheKeyRule([sessionId = std::move(sessionId)](const std::string& url) {
        return fleet::cacheKey(url, sessionId ? sessionId() : std::nullopt);
    });
    // Starts from the current settings, so the timeout and the size limit of downloads stay as
    // they are.
    auto downloads = manager.downloader().config();
    downloads.maxConcurrentDownloads = 5;
    downloads.order = DownloadOrder::lastInFirstOut;
    manager.downloader().setConfig(downloads);
    auto cache = manager.imageCache().config();
    // 604,800 seconds are 7 days, and the memory budget of 83,886,080 bytes is 80 times 1024 times
    // 1024. The disk budget is a decimal 150 million bytes.
    cache.maxDiskAge = std::chrono::seconds(604'800);
    cache.maxDiskSize = 150'000'000;
    cache.maxMemoryCost = 83'886'080;
    cache.memoryMappedReads = true;
    manager.imageCache().setConfig(cache);
}

ImageCacheHandler::ImageCacheHandler(ImageManager& manager, std::shared_ptr<DispatchQueue> mainQueue)
    : manager_(manager), mainQueue_(std::move(mainQueue))
{
    if (!mainQueue_)
        throw std::invalid_argument("the image cache handler needs the main queue");
}

void ImageCacheHandler::clearMemory()
{
    manager_.imageCache().clearMemory();
}

void ImageCacheHandler::clearDisk()
{
    // Captures the manager and not the handler, so the handler may be gone when the task runs.
    manager_.onDiskQueue([&manager = manager_] { manager.imageCache().clearDisk(); });
}

void ImageCacheHandler::clearAll(std::function<void()> completion)
{
    manager_.imageCache().clearMemory();
    // Memory is already empty when this is queued. The completion is posted to the main queue only
    // after the disk has been cleared.
    manager_.onDiskQueue([&manager = manager_, main = mainQueue_, completion = std::move(completion)] {
        manager.imageCache().clearDisk();
        if (completion)
            main->async(completion);
    });
}

void ImageCacheHandler::deleteOldFiles()
{
    manager_.onDiskQueue([&manager = manager_] { manager.imageCache().deleteOldFiles(); });
}

} // namespace fleet
