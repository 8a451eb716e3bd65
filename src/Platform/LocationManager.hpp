#pragma once

#include "Platform/LocationSource.hpp"

#include <memory>
#include <mutex>
#include <vector>

namespace fleet {

class LocationProviderObserver {
public:
    virtual ~LocationProviderObserver() = default;
    virtual void didUpdateLocation(const Location& location) = 0;
    virtual void didFailUpdatingLocation() = 0;
};

// The user's own position for the map. Observers are held strongly, each at most once,
// and are called in registration order on the thread of the location source's callbacks.
class LocationProvider {
public:
    virtual ~LocationProvider() = default;
    virtual void addObserver(std::shared_ptr<LocationProviderObserver> observer) = 0;
    virtual void removeObserver(const std::shared_ptr<LocationProviderObserver>& observer) = 0;
    virtual void startUpdating() = 0;
    virtual void stopUpdating() = 0;
};

class LocationManager final : public LocationProvider,
                              public LocationSourceDelegate,
                              public std::enable_shared_from_this<LocationManager> {
public:
    static std::shared_ptr<LocationManager> create(std::shared_ptr<LocationSource> source);

    // The app's service, installed at start-up over the device's source. Asked for before
    // that, it is one over no source, whose updates fail.
    static void installShared(std::shared_ptr<LocationManager> manager);
    static std::shared_ptr<LocationManager> shared();

    void addObserver(std::shared_ptr<LocationProviderObserver> observer) override;
    void removeObserver(const std::shared_ptr<LocationProviderObserver>& observer) override;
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
    std::vector<std::shared_ptr<LocationProviderObserver>> observersNow() const;
    void notifyFailure() const;

    std::shared_ptr<LocationSource> locationManager_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<LocationProviderObserver>> observers_;
};

class LocationProviderLocator {
public:
    virtual ~LocationProviderLocator() = default;
    virtual std::shared_ptr<LocationProvider> locationProvider() const { return LocationManager::shared(); }
};

} // namespace fleet
