#pragma once

#include <filesystem>

namespace fleet::build {

// The checkout a test or benchmark was built from (its fixtures) and the build folder (where it
// leaves stores and screenshots). They come from one source file instead of a definition on every
// compile line, so that the compile lines of two clones are the same and share one compiler cache.
std::filesystem::path sourceFolder();
std::filesystem::path binaryFolder();

} // namespace fleet::build
