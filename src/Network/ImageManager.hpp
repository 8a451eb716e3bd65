#pragma once

#include "ImageCache.hpp"
#include "ImageDownloader.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/SerialQueue.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fleet {

// Where an image came from.
enum class ImageSource {
    memory,
    disk,
    download
};

// Loads remote images through the memory cache, the disk cache and the downloader, and
// keeps what it downloads under the image's cache key.
class ImageManager {
public:
    // The disk queue runs on `background`, or on a thread of its own without it.
    ImageManager(std::filesystem::path cacheFolder, std::shared_ptr<HttpClient> client,
                 const std::shared_ptr<WorkerPool>& background = {});
    ~ImageManager();
    ImageManager(const ImageManager&) = delete;
    ImageManager& operator=(const ImageManager&) = delete;

    // The rule that gives an address its cache key; without a rule the key is the
    // address itself. An address without a key is downloaded and not cached.
    using CacheKeyRule = std::function<std::optional<std::string>(const std::string& url)>;
    void setCacheKeyRule(CacheKeyRule rule);
    std::optional<std::string> cacheKey(const std::string& url) const;

    ImageCache& imageCache() { return cache_; }
    ImageDownloader& downloader() { return *downloader_; }

    // The image's bytes, or nothing with the reason, handed to the completion on the queue.
    using Completion = std::function<void(ImageData data, ImageSource source, const std::string& error)>;
    void loadImage(const std::string& url, std::shared_ptr<DispatchQueue> queue, Completion completion);

    // Forgets a cached image that turned out not to decode; the next load downloads it.
    void removeImage(const std::string& url);

    // Runs the task on the disk queue after the work posted before it.
    void onDiskQueue(Task task);

private:
    void download(const std::string& url, const std::optional<std::string>& key, std::shared_ptr<DispatchQueue> queue,
                  Completion completion);

    mutable std::mutex mutex_;
    CacheKeyRule rule_;
    bool closing_ = false;
    ImageCache cache_;
    std::unique_ptr<ImageDownloader> downloader_;
    std::shared_ptr<SerialQueue> disk_;
};

// The limits and the key rule of the app's image manager, set once at start-up.
class ImageCacheConfigurator {
public:
    using SessionIdProvider = std::function<std::optional<std::string>()>;

    // Five downloads at once, the last asked for first; disk entries for 604,800 s and
    // 150,000,000 bytes; 83,886,080 bytes in memory; keys without the session id.
    static void configure(ImageManager& manager, SessionIdProvider sessionId);
};

// The image address with every occurrence of the session id, in the percent-encoded form
// that the addresses carry, removed, and the value of every "sid" query item emptied, so
// that the id of an earlier session never reaches a key either; none when what is left is
// no absolute URL. So one image has one key in every session.
std::optional<std::string> cacheKey(const std::string& url, const std::optional<std::string>& sessionId);

// The session id as image addresses carry it: every byte outside the letters, digits and
// "!'()*-._~" percent-encoded.
std::string percentEncodedSessionId(std::string_view sessionId);

// The clearing operations of one image manager, which must outlive it.
class ImageCacheHandler {
public:
    ImageCacheHandler(ImageManager& manager, std::shared_ptr<DispatchQueue> mainQueue);

    void clearMemory();
    // Deletes the disk cache in the background.
    void clearDisk();
    // Clears memory and disk; the completion runs on the main queue when both are done.
    void clearAll(std::function<void()> completion = nullptr);
    // Deletes expired disk entries, then the oldest beyond the disk budget.
    void deleteOldFiles();

private:
    ImageManager& manager_;
    std::shared_ptr<DispatchQueue> mainQueue_;
};

} // namespace fleet
