#pragma once

#include "Base/Signal.hpp"
#include "Platform/LocationSource.hpp"

#include <memory>
#include <string>
#include <vector>

namespace fleet {

// The user's own position for the map. Its signals are emitted on the thread of the location
// source's callbacks, to each connection in the order it was made; a connection lasts while
// its token is kept.
class LocationProvider {
public:
    virtual ~LocationProvider() = default;
    virtual void startUpdating() = 0;
    virtual void stopUpdating() = 0;

    // The newest position of each delivery.
    Signal<Location> didUpdateLocation;
    // The position cannot be read: no permission, or the platform failed.
    Signal<> didFailUpdatingLocation;
};

class LocationManager final : public LocationProvider,
                              public LocationSourceDelegate,
                              public std::enable_shared_from_this<LocationManager> {
public:
    // Over the device's source; without one, every start fails.
    static std::shared_ptr<LocationManager> create(std::shared_ptr<LocationSource> source);

    // With permission, restarts the updates so that a fresh first position follows; before
    // the user has decided, asks; refused or restricted, tells every observer it failed.
    void startUpdating() override;
    void stopUpdating() override;

    void didChangeAuthorization(LocationAuthorizationStatus status) override;
    // Only the newest fix of a delivery reaches the observers.
    void didUpdateLocations(const std::vector<Location>& locations) override;
    void didFail(const std::string& error) override;

private:
    explicit LocationManager(std::shared_ptr<LocationSource> source);

    std::shared_ptr<LocationSource> locationManager_;
};

} // namespace fleet
