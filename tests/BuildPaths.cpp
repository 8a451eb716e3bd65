#include "BuildPaths.hpp"

namespace fleet::build {

std::filesystem::path sourceFolder()
{
    return FLEET_SOURCE_DIR;
}

std::filesystem::path binaryFolder()
{
    return FLEET_BINARY_DIR;
}

} // namespace fleet::build
