#pragma once

#include <filesystem>
#include <string_view>

namespace fleet {

// Writes the bytes to the file, replacing what it held, readable and writable by the user
// alone (mode 0600, also when the file existed with another mode). A symbolic link in its
// place is not followed. False when any of it failed.
bool writePrivateFile(const std::filesystem::path& path, std::string_view bytes);

} // namespace fleet
