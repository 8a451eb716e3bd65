#pragma once

#include "Platform/LocationSource.hpp"

#include <chrono>
#include <memory>
#include <vector>

#include <QObject>

class QGeoPositionInfoSource;

namespace fleet {

// The device's positioning through QtPositioning. The desktop has no permission prompt:
// asking gives permission when there is a positioning source and refuses it when there
// is none; a source that reports an access error takes the permission back. Fixes that
// arrive within burstWindow of the first of a burst are handed on together, on the
// source's thread.
class QtLocationSource final : public QObject, public LocationSource {
    Q_OBJECT
public:
    // Takes the source (none for a device without positioning).
    explicit QtLocationSource(QGeoPositionInfoSource* source);
    ~QtLocationSource() override;

    // Over the platform's default source.
    static std::shared_ptr<QtLocationSource> createDefault();

    static constexpr std::chrono::milliseconds burstWindow{100};

    void setDelegate(std::weak_ptr<LocationSourceDelegate> delegate) override;
    LocationAuthorizationStatus authorizationStatus() const override;
    void requestWhenInUseAuthorization() override;
    void startUpdatingLocation() override;
    void stopUpdatingLocation() override;

private:
    void deliver();

    std::unique_ptr<QGeoPositionInfoSource> source_;
    std::weak_ptr<LocationSourceDelegate> delegate_;
    LocationAuthorizationStatus status_ = LocationAuthorizationStatus::notDetermined;
    std::vector<Location> pending_;
    bool deliveryPosted_ = false;
};

} // namespace fleet
