/*
 * Finds notification sounds by base name in the bundled and library folders, plays the bundled
 * ones, and copies the bundle into the library once. Lookups list the folder and compare names,
 * and a flag in the user defaults records that the copy has run.
 */
#include "SoundManager.hpp"

#include "Platform/DesktopSession.hpp"
#include "Platform/PrivateFile.hpp"
#include "Platform/UserDefaults.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace fleet {

namespace {

// The name's last path part up to its first dot; empty for a name that is only a dot file.
std::string baseName(std::string_view name)
{
    // For example, "a/chime.loud.mp3" gives "chime", "chime" stays as it is, and ".hidden" gives
    // the empty text.
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    return std::string(name.substr(0, name.find('.')));
}

} // namespace

// The defaults and the player are held by reference, so both must outlive the manager.
SoundManager::SoundManager(std::filesystem::path bundleFolder, std::filesystem::path libraryFolder,
                           UserDefaults& defaults, SoundPlayer& player)
    : bundleFolder_(std::move(bundleFolder)), libraryFolder_(std::move(libraryFolder)), defaults_(defaults),
      player_(player)
{
}

std::vector<std::string> SoundManager::bundledSounds() const
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(bundleFolder_, error))
        if (entry.is_regular_file(error))
            names.push_back(baseName(entry.path().filename().string()));
    std::sort(names.begin(), names.end());
    // std::unique drops only neighbouring duplicates, so the names must be sorted first; chime.mp3
    // and chime.wav then leave one "chime".
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

namespace {

std::optional<std::filesystem::path> soundFileNamed(const std::filesystem::path& folder, std::string_view wanted)
{
    // Without this check an empty name would match a dot file, whose base name is empty too.
    if (wanted.empty())
        return std::nullopt;
    std::error_code error;
    // The folder's own listing decides: the name is never put into a path.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file(error) && baseName(entry.path().filename().string()) == wanted)
            return entry.path();
    return std::nullopt;
}

} // namespace

std::optional<std::filesystem::path> SoundManager::bundled(std::string_view wanted) const
{
    return soundFileNamed(bundleFolder_, wanted);
}

std::optional<std::filesystem::path> SoundManager::soundFile(std::string_view name) const
{
    if (name.size() < 3 || name.find('.') == std::string_view::npos)
        return std::nullopt;
    return bundled(baseName(name));
}

void SoundManager::playSound(std::string_view name)
{
    // Stopping comes before the lookup, so a name without a sound still silences the one playing.
    player_.stop();
    if (auto file = soundFile(name))
        player_.play(*file);
}

std::optional<std::filesystem::path> SoundManager::librarySoundFile(std::string_view name) const
{
    // Unlike `soundFile`, this asks for no dot or minimum length: plain "chime" finds the copy as
    // well.
    return soundFileNamed(libraryFolder_, baseName(name));
}

void SoundManager::copySoundsToLibrary()
{
    if (defaults_.boolean(copiedKey).value_or(false))
        return;
    std::error_code error;
    std::filesystem::create_directories(libraryFolder_, error);
    if (error) {
        spdlog::debug("Error: {}", error.message());
        return;
    }
    // The iterator yields a folder before its contents, so the target folder is made before the
    // files in it are written.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(bundleFolder_, error)) {
        // The relative path keeps the layout: a/x.mp3 in the bundle becomes a/x.mp3 in the
        // library.
        const auto relative = std::filesystem::relative(entry.path(), bundleFolder_, error);
        if (error)
            break;
        const auto target = libraryFolder_ / relative;
        // Each entry has its own error code: a failed file is logged and the loop goes on, while
        // `error` above ends it.
        std::error_code copyError;
        if (entry.is_directory(copyError)) {
            std::filesystem::create_directories(target, copyError);
        } else if (!std::filesystem::exists(target, copyError) && !copyError) {
            // Like everything else in the user's folders, the copy is the user's alone.
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (in.bad() || !writePrivateFile(target, bytes))
                copyError = std::make_error_code(std::errc::io_error);
        }
        if (copyError)
            spdlog::debug("Error: {}", copyError.message());
    }
    defaults_.set(copiedKey, true);
}

} // namespace fleet
