#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

class SoundPlayer;
class UserDefaults;

// The notification sounds the app carries: it plays one of them by name, and copies them once
// per installation into the app's own data folder, where the desktop's notifications find them.
class SoundManager {
public:
    // True once the copy has run to its end.
    static constexpr const char* copiedKey = "CopySoundsOK";

    SoundManager(std::filesystem::path bundleFolder, std::filesystem::path libraryFolder, UserDefaults& defaults,
                 SoundPlayer& player);

    // The bundled sound a file name stands for. A name of fewer than three characters or
    // without a dot names none. Only its base name counts (the last path part up to its first
    // dot, so "chime.mp3" and "chime.wav" both name the bundled chime), and only among the
    // bundled files, so a name never reaches a path: a base name that no bundled file has
    // names none, and nothing plays.
    std::optional<std::filesystem::path> soundFile(std::string_view name) const;
    // Stops the sound played before, then plays `soundFile(name)`, if any: one at a time.
    void playSound(std::string_view name);
    // The copy in the library folder of the sound a file name stands for ("chime.mp3" names
    // the copied chime); none for an empty name or one not copied there.
    std::optional<std::filesystem::path> librarySoundFile(std::string_view name) const;

    // Copies the bundled sounds into the library folder once: a file already there is kept,
    // and only a folder that cannot be made leaves the copy to the next start.
    void copySoundsToLibrary();

    // The base names of the bundled sound files, sorted.
    std::vector<std::string> bundledSounds() const;

    const std::filesystem::path& libraryFolder() const { return libraryFolder_; }

private:
    std::optional<std::filesystem::path> bundled(std::string_view baseName) const;

    std::filesystem::path bundleFolder_;
    std::filesystem::path libraryFolder_;
    UserDefaults& defaults_;
    SoundPlayer& player_;
};

} // namespace fleet
