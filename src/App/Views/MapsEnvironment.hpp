#pragma once

// First: its header names a member `emit`, which the Qt headers below would define away.
#include "Maps/MapStrategy.hpp"

#include "Maps/Views/MapsModuleConfigurator.hpp"
#include "Platform/Qt/IconFontLoader.hpp"

#include <memory>

namespace fleet {

class AppServices;
class SerialQueue;

// What every screen that embeds a map is given: the map module's services and view parts,
// built once over the app's services. It owns the tile loader, the icon font and the marker
// scale that all maps share. Main queue only.
class MapsEnvironment {
public:
    explicit MapsEnvironment(AppServices& services);
    ~MapsEnvironment();
    MapsEnvironment(const MapsEnvironment&) = delete;
    MapsEnvironment& operator=(const MapsEnvironment&) = delete;

    const MapsModuleFactory& factory() const { return factory_; }
    MapsModuleFactory& factory() { return factory_; }

private:
    IconFontLoader icons_;
    std::unique_ptr<MarkerImageScale> imageScale_;
    std::shared_ptr<SerialQueue> diskQueue_;
    MapsModuleFactory factory_;
};

} // namespace fleet
