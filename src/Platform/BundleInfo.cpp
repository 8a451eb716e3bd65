/*
 * Keeps the build's name and version in one shared constant; its display name is unset, so
 * displayName() gives the bundle name there.
 */
#include "BundleInfo.hpp"

namespace fleet {

const BundleInfo& BundleInfo::main()
{
    static const BundleInfo info{std::nullopt, FLEET_BUNDLE_NAME, FLEET_BUNDLE_VERSION};
    return info;
}

std::optional<std::string> BundleInfo::displayName() const
{
    return bundleDisplayName ? bundleDisplayName : bundleName;
}

} // namespace fleet
