/*
 * Passes the device's positions on to the observers of two signals. startUpdating registers this
 * object as the source's delegate and acts on the permission; the source then calls back through
 * the did methods, which emit. When permission is still open, the start is finished later by
 * didChangeAuthorization.
 */
#include "LocationManager.hpp"

#include <spdlog/spdlog.h>

namespace fleet {

namespace {

// A device without positioning: permission is restricted and nothing is delivered.
class UnavailableLocationSource final : public LocationSource {
public:
    // Ignoring the delegate is enough here: the restricted status makes startUpdating emit the
    // failure itself.
    void setDelegate(std::weak_ptr<LocationSourceDelegate>) override {}
    LocationAuthorizationStatus authorizationStatus() const override { return LocationAuthorizationStatus::restricted; }
    void requestWhenInUseAuthorization() override {}
    void startUpdatingLocation() override {}
    void stopUpdatingLocation() override {}
};

} // namespace

std::shared_ptr<LocationManager> LocationManager::create(std::shared_ptr<LocationSource> source)
{
    // make_shared cannot reach the private constructor. The object must be owned by a shared_ptr,
    // or weak_from_this would give an empty delegate.
    return std::shared_ptr<LocationManager>(new LocationManager(std::move(source)));
}

LocationManager::LocationManager(std::shared_ptr<LocationSource> source)
    : locationManager_(source ? std::move(source) : std::make_shared<UnavailableLocationSource>())
{
}

void LocationManager::startUpdating()
{
    // Set here and not in the constructor, where weak_from_this is still empty. The source gets a
    // weak pointer, so it does not keep the manager alive.
    locationManager_->setDelegate(weak_from_this());
    switch (locationManager_->authorizationStatus()) {
    case LocationAuthorizationStatus::authorizedAlways:
    case LocationAuthorizationStatus::authorizedWhenInUse:
        // Stopping first makes this a restart even when updates are already running.
        locationManager_->stopUpdatingLocation();
        locationManager_->startUpdatingLocation();
        break;
    case LocationAuthorizationStatus::notDetermined:
        // Nothing is started yet; the answer arrives in didChangeAuthorization.
        locationManager_->requestWhenInUseAuthorization();
        break;
    case LocationAuthorizationStatus::restricted:
    case LocationAuthorizationStatus::denied:
        didFailUpdatingLocation.emit();
        break;
    }
}

void LocationManager::stopUpdating()
{
    locationManager_->stopUpdatingLocation();
}

void LocationManager::didChangeAuthorization(LocationAuthorizationStatus status)
{
    if (status == LocationAuthorizationStatus::authorizedAlways ||
        status == LocationAuthorizationStatus::authorizedWhenInUse)
        locationManager_->startUpdatingLocation();
}

void LocationManager::didUpdateLocations(const std::vector<Location>& locations)
{
    if (locations.empty())
        return;
    // Fixes come oldest first, so the last one is the newest.
    didUpdateLocation.emit(locations.back());
}

void LocationManager::didFail(const std::string& error)
{
    spdlog::info("The position could not be read: {}", error);
    didFailUpdatingLocation.emit();
}

} // namespace fleet
