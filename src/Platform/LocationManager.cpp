#include "LocationManager.hpp"

#include <algorithm>

#include <spdlog/spdlog.h>

namespace fleet {

namespace {

// A device without positioning: permission is restricted and nothing is delivered.
class UnavailableLocationSource final : public LocationSource {
public:
    void setDelegate(std::weak_ptr<LocationSourceDelegate>) override {}
    LocationAuthorizationStatus authorizationStatus() const override { return LocationAuthorizationStatus::restricted; }
    void requestWhenInUseAuthorization() override {}
    void startUpdatingLocation() override {}
    void stopUpdatingLocation() override {}
};

std::mutex sharedMutex;
std::shared_ptr<LocationManager> sharedManager;

} // namespace

std::shared_ptr<LocationManager> LocationManager::create(std::shared_ptr<LocationSource> source)
{
    return std::shared_ptr<LocationManager>(new LocationManager(std::move(source)));
}

LocationManager::LocationManager(std::shared_ptr<LocationSource> source)
    : locationManager_(source ? std::move(source) : std::make_shared<UnavailableLocationSource>())
{
}

void LocationManager::installShared(std::shared_ptr<LocationManager> manager)
{
    std::lock_guard lock(sharedMutex);
    sharedManager = std::move(manager);
}

std::shared_ptr<LocationManager> LocationManager::shared()
{
    std::lock_guard lock(sharedMutex);
    if (!sharedManager) {
        spdlog::warn("The location service is used before start-up installed it; positions are unavailable");
        sharedManager = create(nullptr);
    }
    return sharedManager;
}

void LocationManager::addObserver(std::shared_ptr<LocationProviderObserver> observer)
{
    if (!observer)
        return;
    std::lock_guard lock(mutex_);
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(std::move(observer));
}

void LocationManager::removeObserver(const std::shared_ptr<LocationProviderObserver>& observer)
{
    std::lock_guard lock(mutex_);
    if (const auto found = std::find(observers_.begin(), observers_.end(), observer); found != observers_.end())
        observers_.erase(found);
}

void LocationManager::startUpdating()
{
    locationManager_->setDelegate(weak_from_this());
    switch (locationManager_->authorizationStatus()) {
    case LocationAuthorizationStatus::authorizedAlways:
    case LocationAuthorizationStatus::authorizedWhenInUse:
        locationManager_->stopUpdatingLocation();
        locationManager_->startUpdatingLocation();
        break;
    case LocationAuthorizationStatus::notDetermined:
        locationManager_->requestWhenInUseAuthorization();
        break;
    case LocationAuthorizationStatus::restricted:
    case LocationAuthorizationStatus::denied:
        notifyFailure();
        break;
    }
}

void LocationManager::stopUpdating()
{
    locationManager_->stopUpdatingLocation();
}

void LocationManager::didChangeAuthorization(LocationAuthorizationStatus status)
{
    if (status == LocationAuthorizationStatus::authorizedAlways
        || status == LocationAuthorizationStatus::authorizedWhenInUse)
        locationManager_->startUpdatingLocation();
}

void LocationManager::didUpdateLocations(const std::vector<Location>& locations)
{
    if (locations.empty())
        return;
    const Location newest = locations.back();
    for (const auto& observer : observersNow())
        observer->didUpdateLocation(newest);
}

void LocationManager::didFail(const std::string& error)
{
    spdlog::info("The position could not be read: {}", error);
    notifyFailure();
}

// A copy, so that an observer may add or remove observers while it is called.
std::vector<std::shared_ptr<LocationProviderObserver>> LocationManager::observersNow() const
{
    std::lock_guard lock(mutex_);
    return observers_;
}

void LocationManager::notifyFailure() const
{
    for (const auto& observer : observersNow())
        observer->didFailUpdatingLocation();
}

} // namespace fleet
