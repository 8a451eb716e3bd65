/*
 * Keeps images in two separate stores: a memory map with a list in order of use, and a folder of
 * files with an index of their sizes and write times. Each store has its own mutex, and the
 * private helpers expect the caller to hold the one for their store. Disk methods call `config()`,
 * which takes the memory mutex, while they hold the disk mutex, so the reverse nesting must not
 * appear. The index is read from the folder once, then kept in step by `storeOnDisk` and
 * `removeFile`.
 */
#include "ImageCache.hpp"

#include "Base/StableHash.hpp"
#include "Platform/PrivateFile.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

#include <spdlog/spdlog.h>

namespace fleet {

namespace fs = std::filesystem;

namespace {

// The first version held each entry's key in the clear; its files are deleted on sight.
constexpr std::string_view fileMagic = "FLEETIMG2\n";
constexpr std::string_view fileExtension = ".img";

// Gives exactly 16 digits, padded with zeros: 255 becomes fourteen zeros and "ff". `decodeFile`
// relies on this width to step over the key check and the checksum.
std::string hex(std::uint64_t value)
{
    char buffer[17] = {};
    const auto [end, error] = std::to_chars(buffer, buffer + 16, value, 16);
    (void)error;
    std::string text(buffer, end);
    return std::string(16 - text.size(), '0') + text;
}

// A second hash of the key, independent of the one that names the file: a file whose name
// collides with another key's is told apart without keeping any key in the clear.
std::string keyCheck(const std::string& key)
{
    return hex(stableHash64("image cache key\n" + key));
}

// A file is the magic line, the key check, the data's length and checksum, then the data.
std::string encodeFile(const std::string& key, const std::string& data)
{
    // For 5 bytes of data the header takes 46: 10 for the magic line, 17 for the key check, 2 for
    // the length and its space, 17 for the checksum. The disk budget counts the whole 51.
    std::string file(fileMagic);
    file += keyCheck(key) + "\n";
    file += std::to_string(data.size()) + " " + hex(stableHash64(data)) + "\n";
    file += data;
    return file;
}

// A file shorter than the magic fails the read and counts as not current.
bool hasCurrentMagic(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string head(fileMagic.size(), '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    return in && head == fileMagic;
}

// Returns the data only when every part fits. `foreign` separates the failures: true when the key
// check belongs to another key, false when the file is malformed or damaged.
std::optional<std::string> decodeFile(std::string_view file, const std::string& key, bool& foreign)
{
    foreign = false;
    if (!file.starts_with(fileMagic))
        return std::nullopt;
    file.remove_prefix(fileMagic.size());
    // Reads a decimal number that must be followed by `end`, then moves `file` past both. Running
    // out of text before `end` is a failure.
    const auto readNumber = [&file](char end) -> std::optional<std::uint64_t> {
        std::uint64_t value = 0;
        const auto [last, error] = std::from_chars(file.data(), file.data() + file.size(), value);
        if (error != std::errc() || last == file.data() + file.size() || *last != end)
            return std::nullopt;
        file.remove_prefix(static_cast<std::size_t>(last - file.data()) + 1);
        return value;
    };
    if (file.size() < 17 || file[16] != '\n')
        return std::nullopt;
    if (file.substr(0, 16) != keyCheck(key)) {
        foreign = true;
        return std::nullopt;
    }
    file.remove_prefix(17);
    const auto dataLength = readNumber(' ');
    if (!dataLength || file.size() < 17 || file[16] != '\n')
        return std::nullopt;
    const std::string checksum(file.substr(0, 16));
    file.remove_prefix(17);
    // Only the data is left in the view here, so a truncated or lengthened file already fails on
    // its length.
    if (file.size() != *dataLength || hex(stableHash64(file)) != checksum)
        return std::nullopt;
    return std::string(file);
}

} // namespace

ImageCache::ImageCache(fs::path folder, ImageCacheConfig config) : folder_(std::move(folder)), config_(config) {}

void ImageCache::setConfig(const ImageCacheConfig& config)
{
    {
        std::lock_guard lock(memoryMutex_);
        config_ = config;
        trimMemory();
    }
    // The memory mutex is released before this one is taken; holding both in this order could
    // deadlock with a disk method that is calling `config()`. Without a loaded index there are no
    // sizes to trim by yet, and a later store or clean-up applies the budget.
    std::lock_guard lock(diskMutex_);
    if (config.maxDiskSize > 0 && diskIndexLoaded_)
        trimDisk(config.maxDiskSize);
}

ImageCacheConfig ImageCache::config() const
{
    std::lock_guard lock(memoryMutex_);
    return config_;
}

ImageData ImageCache::memoryImage(const std::string& key)
{
    std::lock_guard lock(memoryMutex_);
    const auto found = memory_.find(key);
    if (found == memory_.end())
        return nullptr;
    // Moves the key to the front as the most recently used. Splicing keeps list iterators valid,
    // so the one stored in the entry needs no update.
    recent_.splice(recent_.begin(), recent_, found->second.recent);
    return found->second.data;
}

void ImageCache::storeInMemory(const std::string& key, ImageData data)
{
    if (!data)
        return;
    std::lock_guard lock(memoryMutex_);
    // An image larger than the whole budget would push out all the others and then be trimmed
    // itself.
    if (config_.maxMemoryCost > 0 && data->size() > config_.maxMemoryCost)
        return;
    // The old entry's bytes come off the total first, or a replaced image would be counted twice.
    if (const auto found = memory_.find(key); found != memory_.end()) {
        memoryCost_ -= found->second.data->size();
        recent_.erase(found->second.recent);
        memory_.erase(found);
    }
    recent_.push_front(key);
    memoryCost_ += data->size();
    memory_.emplace(key, MemoryEntry{std::move(data), recent_.begin()});
    trimMemory();
}

void ImageCache::trimMemory()
{
    // `recent_` and `memory_` hold the same keys, so the lookup cannot miss. The loop stops as
    // soon as the total equals the budget.
    while (config_.maxMemoryCost > 0 && memoryCost_ > config_.maxMemoryCost && !recent_.empty()) {
        const auto found = memory_.find(recent_.back());
        memoryCost_ -= found->second.data->size();
        memory_.erase(found);
        recent_.pop_back();
    }
}

std::uint64_t ImageCache::memoryCost() const
{
    std::lock_guard lock(memoryMutex_);
    return memoryCost_;
}

void ImageCache::clearMemory()
{
    std::lock_guard lock(memoryMutex_);
    memory_.clear();
    recent_.clear();
    memoryCost_ = 0;
}

fs::path ImageCache::filePath(const std::string& key) const
{
    return folder_ / (hex(stableHash64(key)) + std::string(fileExtension));
}

void ImageCache::loadDiskIndex()
{
    if (diskIndexLoaded_)
        return;
    // Set before the scan, so a folder that does not exist yet gives an empty index and is not
    // scanned again. A file that enters the folder later by other means than `storeOnDisk` stays
    // unknown.
    diskIndexLoaded_ = true;
    std::error_code error;
    std::vector<fs::path> stale;
    for (const auto& item : fs::directory_iterator(folder_, error)) {
        if (item.path().extension() == ".tmp") {
            stale.push_back(item.path());
            continue;
        }
        if (item.path().extension() != fileExtension || !item.is_regular_file(error))
            continue;
        if (!hasCurrentMagic(item.path())) {
            stale.push_back(item.path());
            continue;
        }
        const DiskEntry entry{item.file_size(error), item.last_write_time(error)};
        if (error)
            continue;
        disk_[item.path()] = entry;
        diskSize_ += entry.size;
    }
    // Deleted after the scan, so the folder does not change under its iterator.
    for (const auto& path : stale)
        fs::remove(path, error);
}

void ImageCache::removeFile(const fs::path& path)
{
    std::error_code error;
    fs::remove(path, error);
    // The entry leaves the index even when the deletion failed, which keeps `diskSize_` the sum of
    // the indexed sizes.
    if (const auto found = disk_.find(path); found != disk_.end()) {
        diskSize_ -= found->second.size;
        disk_.erase(found);
    }
}

void ImageCache::trimDisk(std::uint64_t budget)
{
    if (diskSize_ <= budget)
        return;
    std::vector<std::pair<fs::file_time_type, fs::path>> byAge;
    for (const auto& [path, entry] : disk_)
        byAge.emplace_back(entry.written, path);
    // Oldest write first. With files of 40, 30 and 50 bytes in that order and a budget of 90,
    // removing the first brings 120 down to 80 and the loop ends.
    std::sort(byAge.begin(), byAge.end());
    for (const auto& [written, path] : byAge) {
        if (diskSize_ <= budget)
            break;
        removeFile(path);
    }
}

ImageData ImageCache::diskImage(const std::string& key)
{
    std::lock_guard lock(diskMutex_);
    loadDiskIndex();
    const fs::path path = filePath(key);
    const auto found = disk_.find(path);
    if (found == disk_.end())
        return nullptr;
    const auto maxAge = config().maxDiskAge;
    // Age counts from the indexed write time; a maximum age of zero turns expiry off.
    if (maxAge.count() > 0 && fs::file_time_type::clock::now() - found->second.written > maxAge) {
        removeFile(path);
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    bool foreign = false;
    auto data = decodeFile(content.str(), key, foreign);
    if (!data) {
        // A foreign file is another key's valid image under the same name, so it is only a miss
        // here and stays. A damaged one is removed so that the next load can replace it.
        if (!foreign) {
            spdlog::warn("A damaged image cache file was dropped: {}", path.filename().string());
            removeFile(path);
        }
        return nullptr;
    }
    return std::make_shared<const std::string>(std::move(*data));
}

void ImageCache::storeOnDisk(const std::string& key, const std::string& data)
{
    std::lock_guard lock(diskMutex_);
    loadDiskIndex();
    std::error_code error;
    // True only when the folder was created by this call, so the permissions of an existing folder
    // are left alone.
    if (fs::create_directories(folder_, error))
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::replace, error);
    const fs::path path = filePath(key);
    const std::string file = encodeFile(key, data);
    // Takes the old file's size off the total before the new one is added. If the write then
    // fails, the key has no disk entry at all.
    removeFile(path);
    if (!writePrivateFile(path, file)) {
        spdlog::warn("An image could not be written to the cache folder");
        return;
    }
    disk_[path] = DiskEntry{file.size(), fs::last_write_time(path, error)};
    diskSize_ += file.size();
    const auto budget = config().maxDiskSize;
    if (budget > 0)
        trimDisk(budget);
}

std::uint64_t ImageCache::diskSize()
{
    std::lock_guard lock(diskMutex_);
    loadDiskIndex();
    return diskSize_;
}

void ImageCache::clearDisk()
{
    std::lock_guard lock(diskMutex_);
    loadDiskIndex();
    // Ends even if a file cannot be deleted, because `removeFile` drops the index entry
    // regardless.
    while (!disk_.empty())
        removeFile(disk_.begin()->first);
}

void ImageCache::deleteOldFiles()
{
    std::lock_guard lock(diskMutex_);
    loadDiskIndex();
    const auto settings = config();
    const auto now = fs::file_time_type::clock::now();
    // Collected first, since `removeFile` erases from the map that the loop walks.
    std::vector<fs::path> expired;
    for (const auto& [path, entry] : disk_) {
        if (settings.maxDiskAge.count() > 0 && now - entry.written > settings.maxDiskAge)
            expired.push_back(path);
    }
    for (const auto& path : expired)
        removeFile(path);
    if (settings.maxDiskSize > 0)
        trimDisk(settings.maxDiskSize);
}

void ImageCache::removeImage(const std::string& key)
{
    {
        std::lock_guard lock(memoryMutex_);
        if (const auto found = memory_.find(key); found != memory_.end()) {
            memoryCost_ -= found->second.data->size();
            recent_.erase(found->second.recent);
            memory_.erase(found);
        }
    }
    std::lock_guard lock(diskMutex_);
    loadDiskIndex();
    removeFile(filePath(key));
}

} // namespace fleet
