/*
 * Keeps a single saved report on disk and its path in the user defaults. Saving writes the new
 * file, then stores its path, then removes the old file, so a failed write leaves the earlier
 * report in place. Paths read back and paths about to be written pass the same folder check.
 */
#include "Reports/ReportFileStore.hpp"

#include "Platform/PrivateFile.hpp"
#include "Platform/UserDefaults.hpp"
#include "Reports/ReportRun.hpp"

#include <spdlog/spdlog.h>

namespace fleet {

namespace fs = std::filesystem;

ReportFileStore::ReportFileStore(fs::path directory, UserDefaults& defaults)
    : directory_(fs::absolute(std::move(directory)).lexically_normal()), defaults_(defaults)
{
}

bool ReportFileStore::isInside(const fs::path& path) const
{
    if (!path.is_absolute())
        return false;
    // Dots are resolved before the parent is compared: in folder /r, /r/a/../b.pdf becomes
    // /r/b.pdf and passes, while /r/a/b.pdf is refused.
    const fs::path normal = path.lexically_normal();
    return normal.parent_path() == directory_ && normal.filename() != "." && normal.filename() != ".." &&
           !normal.filename().empty();
}

std::optional<fs::path> ReportFileStore::lastFile() const
{
    auto stored = defaults_.string(lastFileKey);
    if (!stored || stored->empty())
        return std::nullopt;
    fs::path path(*stored);
    if (!isInside(path))
        return std::nullopt;
    return path.lexically_normal();
}

fs::path ReportFileStore::pathFor(std::string_view baseName) const
{
    return directory_ / (cleanFileName(baseName) + ".pdf");
}

std::optional<fs::path> ReportFileStore::save(std::string_view baseName, std::string_view body)
{
    std::error_code error;
    fs::create_directories(directory_, error);
    if (error) {
        spdlog::warn("The reports folder cannot be made: {}", error.message());
        return std::nullopt;
    }
    fs::permissions(directory_, fs::perms::owner_all, fs::perm_options::replace, error);
    const fs::path target = pathFor(baseName);
    if (!isInside(target))
        return std::nullopt;
    if (!writePrivateFile(target, body)) {
        spdlog::warn("The report could not be written ({} bytes)", body.size());
        return std::nullopt;
    }
    // Read before the new path overwrites it. When both paths are equal, removing the previous
    // file would delete the report just written.
    const auto previous = lastFile();
    defaults_.set(lastFileKey, target.string());
    if (previous && *previous != target)
        fs::remove(*previous, error); // already gone is fine
    return target;
}

} // namespace fleet
