/*
 * Passes fixes and errors from a Qt positioning source to a delegate that is held weakly. Fixes
 * gather in a list until a one-shot timer hands them over together, while errors are passed on at
 * once. Permission is a status kept here, settled by a request and withdrawn by an access error.
 * Without a source, starting and stopping do nothing and a request ends in denial.
 */
#include "QtLocationSource.hpp"

#include <QGeoPositionInfoSource>
#include <QMetaObject>
#include <QTimer>

namespace fleet {

QtLocationSource::QtLocationSource(QGeoPositionInfoSource* source) : source_(source)
{
    if (!source_)
        return;
    // The unique_ptr is to be the sole owner; a QObject parent would delete the source as well.
    source_->setParent(nullptr);
    // Satellite positioning is the one that reaches the nearest ten metres.
    source_->setPreferredPositioningMethods(QGeoPositionInfoSource::SatellitePositioningMethods);
    connect(source_.get(), &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo& info) {
        if (!info.isValid())
            return;
        pending_.push_back({info.coordinate().latitude(), info.coordinate().longitude()});
        // Qt's reader holds the last fix of a burst back for a moment.
        if (!deliveryPosted_) {
            // Only the first fix of a burst starts the timer and later ones do not extend it:
            // fixes at 0, 40 and 90 ms go out together at about 100 ms.
            deliveryPosted_ = true;
            QTimer::singleShot(burstWindow, this, &QtLocationSource::deliver);
        }
    });
    connect(source_.get(), &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error error) {
        if (error == QGeoPositionInfoSource::NoError)
            return;
        // The status changes before the delegate is told, so a delegate that asks for it during
        // didFail already sees the refusal.
        if (error == QGeoPositionInfoSource::AccessError)
            status_ = LocationAuthorizationStatus::denied;
        if (const auto delegate = delegate_.lock())
            delegate->didFail("positioning error " + std::to_string(static_cast<int>(error)));
    });
}

QtLocationSource::~QtLocationSource() = default;

std::shared_ptr<QtLocationSource> QtLocationSource::createDefault()
{
    return std::make_shared<QtLocationSource>(QGeoPositionInfoSource::createDefaultSource(nullptr));
}

void QtLocationSource::setDelegate(std::weak_ptr<LocationSourceDelegate> delegate)
{
    delegate_ = std::move(delegate);
}

LocationAuthorizationStatus QtLocationSource::authorizationStatus() const
{
    return status_;
}

void QtLocationSource::requestWhenInUseAuthorization()
{
    if (status_ != LocationAuthorizationStatus::notDetermined)
        return;
    // The answer comes later, as a prompt's would.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Checked again because a second request or an access error may have come in while
            // this call was queued; the first answer stands.
            if (status_ != LocationAuthorizationStatus::notDetermined)
                return;
            status_ = source_ ? LocationAuthorizationStatus::authorizedWhenInUse : LocationAuthorizationStatus::denied;
            if (const auto delegate = delegate_.lock())
                delegate->didChangeAuthorization(status_);
        },
        Qt::QueuedConnection);
}

void QtLocationSource::startUpdatingLocation()
{
    if (source_)
        source_->startUpdates();
}

void QtLocationSource::stopUpdatingLocation()
{
    if (source_)
        source_->stopUpdates();
}

void QtLocationSource::deliver()
{
    // The flag is cleared and the list emptied before the delegate runs, so a fix that arrives
    // meanwhile starts a burst of its own and leaves the list being read alone.
    deliveryPosted_ = false;
    std::vector<Location> locations;
    locations.swap(pending_);
    if (locations.empty())
        return;
    if (const auto delegate = delegate_.lock())
        delegate->didUpdateLocations(locations);
}

} // namespace fleet
