#pragma once

#include <filesystem>
#include <string_view>

namespace fleet {

// The one writer of the files that only the user may read (the configuration with its map key,
// reports, the stores' files, caches, the log): mode 0600, whatever the umask.

// Replaces the file with the bytes at once: they go to a new file beside it, which then takes
// its name, so a reader (or a crash) meets the old bytes or the new ones, never a part. A
// symbolic link in its place is replaced, not followed. False when any of it failed; the file
// is then as it was.
bool writePrivateFile(const std::filesystem::path& path, std::string_view bytes);

// Makes the file if it is missing, empty, and gives it mode 0600 either way, for a file that
// another writer then fills in place (a database, a log). False when it cannot be made.
bool makePrivateFile(const std::filesystem::path& path);

} // namespace fleet
