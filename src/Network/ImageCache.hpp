#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace fleet {

// The bytes of one image as downloaded (PNG, JPEG, SVG ...); views decode them.
using ImageData = std::shared_ptr<const std::string>;

struct ImageCacheConfig {
    // A disk entry older than this (from its last write) is gone.
    std::chrono::seconds maxDiskAge{7 * 24 * 3600};
    // The disk and memory budgets in bytes; 0 means no limit. Over a budget, the entries
    // used longest ago leave first.
    std::uint64_t maxDiskSize = 0;
    std::uint64_t maxMemoryCost = 0;
    // Accepted for the component's settings; files are small and read whole either way.
    bool memoryMappedReads = false;
};

// Downloaded images kept in memory and on disk under their cache keys. A disk file is named
// by a hash of its key and carries a second hash of it (never the key itself) and a
// checksum of its bytes, so a damaged or foreign file reads as a miss and is deleted. Files
// are readable by the user alone. Safe from any thread; disk calls block and belong on a
// worker queue.
class ImageCache {
public:
    explicit ImageCache(std::filesystem::path folder, ImageCacheConfig config = {});

    void setConfig(const ImageCacheConfig& config);
    ImageCacheConfig config() const;
    const std::filesystem::path& folder() const { return folder_; }

    ImageData memoryImage(const std::string& key);
    void storeInMemory(const std::string& key, ImageData data);
    std::uint64_t memoryCost() const;
    void clearMemory();

    ImageData diskImage(const std::string& key);
    void storeOnDisk(const std::string& key, const std::string& data);
    std::uint64_t diskSize();
    void clearDisk();
    // Deletes expired files, then the oldest until the disk budget holds.
    void deleteOldFiles();

    // Drops the key from memory and disk.
    void removeImage(const std::string& key);

    // The file that holds a key's image (whether or not it exists).
    std::filesystem::path filePath(const std::string& key) const;

private:
    struct DiskEntry {
        std::uint64_t size = 0;
        std::filesystem::file_time_type written;
    };
    struct MemoryEntry {
        ImageData data;
        std::list<std::string>::iterator recent;
    };

    void trimMemory();
    void loadDiskIndex();
    void removeFile(const std::filesystem::path& path);
    void trimDisk(std::uint64_t budget);

    std::filesystem::path folder_;

    mutable std::mutex memoryMutex_;
    ImageCacheConfig config_;
    std::map<std::string, MemoryEntry> memory_;
    std::list<std::string> recent_; // most recently used first
    std::uint64_t memoryCost_ = 0;

    std::mutex diskMutex_;
    bool diskIndexLoaded_ = false;
    std::map<std::filesystem::path, DiskEntry> disk_;
    std::uint64_t diskSize_ = 0;
};

} // namespace fleet
