#pragma once

#include <memory>
#include <string>
#include <vector>

namespace fleet {

// A position in degrees.
struct Location {
    double latitude = 0;
    double longitude = 0;

    bool operator==(const Location&) const = default;
};

enum class LocationAuthorizationStatus {
    notDetermined,
    restricted,
    denied,
    authorizedAlways,
    authorizedWhenInUse,
};

// What a location source reports, on the thread on which it delivers.
class LocationSourceDelegate {
public:
    virtual ~LocationSourceDelegate() = default;
    virtual void didChangeAuthorization(LocationAuthorizationStatus status) = 0;
    // The fixes that arrived together, oldest first; never empty.
    virtual void didUpdateLocations(const std::vector<Location>& locations) = 0;
    virtual void didFail(const std::string& error) = 0;
};

// The device's positioning: permission to use it while the app is in use, and updates.
// Implementations: the Qt one over QtPositioning (Platform/Qt/QtLocationSource).
class LocationSource {
public:
    virtual ~LocationSource() = default;

    virtual void setDelegate(std::weak_ptr<LocationSourceDelegate> delegate) = 0;
    virtual LocationAuthorizationStatus authorizationStatus() const = 0;
    // Asks for permission; the answer comes as didChangeAuthorization, later.
    virtual void requestWhenInUseAuthorization() = 0;
    virtual void startUpdatingLocation() = 0;
    virtual void stopUpdatingLocation() = 0;
};

} // namespace fleet
