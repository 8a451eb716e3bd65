/*
 * Drives the location manager through the real Qt source, fed with NMEA sentences from memory, and
 * watches what its observers hear. Fixes travel from a buffer through Qt's NMEA reader and
 * QtLocationSource to the manager, which tells every connected observer. Much of this happens in
 * the event loop, so the tests have to pump it before they look at the results. Permission comes
 * first: sentences are fed after it is given and the source runs. Other tests cover refusal, a
 * failing device, no source at all and observers that leave.
 */
#include "Platform/LocationManager.hpp"
#include "Platform/Qt/QtLocationSource.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNmeaPositionInfoSource>

namespace fleet {
namespace {

// Hears a provider while it is connected.
struct RecordingObserver {
    // The handlers capture this, so the observer must stay where it is in memory for as long as it
    // holds the tokens.
    void connect(LocationProvider& provider)
    {
        updated = provider.didUpdateLocation.connect([this](const Location& location) {
            updates.push_back(location);
            // Runs after the fix is stored, so a callback that disconnects still leaves this
            // update on record.
            if (onUpdate)
                onUpdate();
        });
        failed = provider.didFailUpdatingLocation.connect([this] { ++failures; });
    }
    void disconnect()
    {
        updated.reset();
        failed.reset();
    }

    std::vector<Location> updates;
    int failures = 0;
    std::function<void()> onUpdate;
    // Declared last and so destroyed first, before the vector and the callback that the handlers
    // use.
    ObservationToken updated;
    ObservationToken failed;
};

// The checksum is the exclusive or of all characters between the dollar sign and the asterisk, as
// two hexadecimal digits. A body of "A" gives "$A*41" and the line end.
std::string withChecksum(const std::string& body)
{
    unsigned char sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", static_cast<unsigned>(sum));
    return "$" + body + tail;
}

// NMEA minutes form: degrees and minutes, "5230.0000" for 52.5.
std::string nmeaAngle(double degrees, int degreeDigits)
{
    // The sign is dropped here, and the caller gives it as a hemisphere letter. For -33.86 with 2
    // digits, whole is 33 and 0.86 * 60 is 51.6, so the text is "3351.6000"; -70.65 with 3 digits
    // gives "07039.0000".
    const double magnitude = std::abs(degrees);
    const int whole = static_cast<int>(magnitude);
    char text[32];
    std::snprintf(text, sizeof text, "%0*d%07.4f", degreeDigits, whole, (magnitude - whole) * 60);
    return text;
}

// One fix a second from 12:00:00 on 16 Dec 2026, as recommended-minimum sentences.
QByteArray nmeaFixes(const std::vector<Location>& fixes)
{
    std::string data;
    for (std::size_t index = 0; index < fixes.size(); ++index) {
        char time[32];
        // The index becomes the seconds, so the times start again after 60 fixes.
        std::snprintf(time, sizeof time, "1200%02u.00", static_cast<unsigned>(index % 60));
        const auto& fix = fixes[index];
        data += withChecksum("GPRMC," + std::string(time) + ",A," + nmeaAngle(fix.latitude, 2) + "," +
                             (fix.latitude < 0 ? "S" : "N") + "," + nmeaAngle(fix.longitude, 3) + "," +
                             (fix.longitude < 0 ? "W" : "E") + ",0.0,0.0,161226,,,A");
    }
    return QByteArray::fromStdString(data);
}

// A positioning source that reads sentences from memory as fast as they are fed. The
// source reads when its device reports new data, so sentences are fed once it runs.
struct NmeaFeed {
    QNmeaPositionInfoSource* source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::RealTimeMode);
    // A child of the source, deleted together with it.
    QBuffer* buffer = new QBuffer(source);

    NmeaFeed()
    {
        buffer->open(QIODevice::ReadWrite);
        source->setDevice(buffer);
    }
    void feed(const QByteArray& sentences)
    {
        // A QBuffer has one position for both reading and writing. The sentences are appended at
        // the end, then the position goes back to where the source had read to; without that the
        // source would start after the new data and find nothing.
        const qint64 readFrom = buffer->pos();
        buffer->seek(buffer->size());
        buffer->write(sentences);
        buffer->seek(readFrom);
    }
};

void processEventsFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // The 10 ms bound one round of events, so the elapsed time is looked at again even when events
    // keep coming.
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool processEventsUntil(const std::function<bool()>& condition, int milliseconds = 3000)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tried before any event is processed, so one that already holds costs no
    // wait.
    while (!condition() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so that running out of time gives false, which the callers' assertions
    // catch.
    return condition();
}

TEST(LocationManager, SeveralFixesInOneDeliveryReachEachObserverOnceWithTheLast)
{
    // The last fix is far from the others and lies south and west, so an earlier fix or a lost
    // sign would be noticed.
    const std::vector<Location> fixes = {{52.5, 13.4}, {52.51, 13.41}, {52.52, 13.42}, {-33.86, -70.65}};
    NmeaFeed nmea;
    auto source = std::make_shared<QtLocationSource>(nmea.source);
    auto manager = LocationManager::create(source);
    auto first = std::make_shared<RecordingObserver>();
    auto second = std::make_shared<RecordingObserver>();
    first->connect(*manager);
    second->connect(*manager);

    manager->startUpdating();
    // The permission is asked for; nothing arrives until it is given, and then the
    // updates start without another call.
    EXPECT_EQ(source->authorizationStatus(), LocationAuthorizationStatus::notDetermined);
    // The answer to the permission request comes through the event loop, so it cannot be checked
    // right after the start.
    ASSERT_TRUE(processEventsUntil(
        [&] { return source->authorizationStatus() == LocationAuthorizationStatus::authorizedWhenInUse; }));
    processEventsFor(20);
    EXPECT_TRUE(first->updates.empty());
    nmea.feed(nmeaFixes(fixes));
    ASSERT_TRUE(processEventsUntil([&] { return !first->updates.empty(); }));
    processEventsFor(300); // long enough for a second delivery to show

    for (const auto* observer : {first.get(), second.get()}) {
        // Four fixes came in, yet one update is expected; the size must be asserted before the
        // first element is read.
        ASSERT_EQ(observer->updates.size(), 1u);
        EXPECT_NEAR(observer->updates[0].latitude, -33.86, 1e-6);
        EXPECT_NEAR(observer->updates[0].longitude, -70.65, 1e-6);
        EXPECT_EQ(observer->failures, 0);
    }
}

TEST(LocationManager, RefusedPermissionFailsForEveryObserverAtTheNextStart)
{
    // With no positioning source inside, QtLocationSource ends up refusing the permission.
    auto manager = LocationManager::create(std::make_shared<QtLocationSource>(nullptr));
    auto first = std::make_shared<RecordingObserver>();
    auto second = std::make_shared<RecordingObserver>();
    first->connect(*manager);
    second->connect(*manager);

    manager->startUpdating();
    processEventsFor(50);
    EXPECT_EQ(first->failures, 0) << "a refusal at the prompt is not reported until the next start";

    manager->startUpdating();
    // No events are processed since the second start, so the failure has to be reported within the
    // call itself.
    EXPECT_EQ(first->failures, 1);
    EXPECT_EQ(second->failures, 1);
    manager->stopUpdating();
    processEventsFor(20);
    EXPECT_TRUE(first->updates.empty());
}

TEST(LocationManager, ObserversComeAndGo)
{
    NmeaFeed nmea;
    auto manager = LocationManager::create(std::make_shared<QtLocationSource>(nmea.source));
    auto stays = std::make_shared<RecordingObserver>();
    auto leaves = std::make_shared<RecordingObserver>();
    auto stranger = std::make_shared<RecordingObserver>();
    stranger->disconnect();  // never connected: nothing happens
    manager->stopUpdating(); // nothing running: nothing happens
    leaves->connect(*manager);
    stays->connect(*manager);
    // An observer that leaves while it is told does not upset the others.
    leaves->onUpdate = [&] { leaves->disconnect(); };

    manager->startUpdating();
    processEventsFor(30);
    nmea.feed(nmeaFixes({{10, 20}}));
    // Waits for the observer that stays, since the other drops its tokens during this very
    // delivery.
    ASSERT_TRUE(processEventsUntil([&] { return !stays->updates.empty(); }));
    EXPECT_EQ(leaves->updates.size(), 1u);
    // Whole degrees have zero minutes, so the fix survives the way through NMEA text unchanged and
    // can be compared exactly.
    EXPECT_EQ(stays->updates, (std::vector<Location>{{10, 20}}));

    // Calls the manager directly, without Qt: the observer that left must hear nothing more, while
    // the other gets its second update.
    manager->didUpdateLocations({{1, 2}});
    EXPECT_EQ(leaves->updates.size(), 1u);
    EXPECT_EQ(stays->updates.size(), 2u);
    // A delivery without fixes has no last one to pass on, so nobody is told.
    manager->didUpdateLocations({});
    EXPECT_EQ(stays->updates.size(), 2u);
    EXPECT_TRUE(stranger->updates.empty());
}

TEST(LocationManager, APlatformFailureIsPassedOnAndUpdatesStayOn)
{
    // A source without a device reports an access error when it starts.
    auto* deviceless = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::RealTimeMode);
    auto source = std::make_shared<QtLocationSource>(deviceless);
    auto manager = LocationManager::create(source);
    auto observer = std::make_shared<RecordingObserver>();
    observer->connect(*manager);
    manager->startUpdating();
    // The access error arrives through the event loop, unlike the failure of the second start
    // below, which is reported at once.
    ASSERT_TRUE(processEventsUntil([&] { return observer->failures > 0; }));
    EXPECT_EQ(observer->failures, 1);
    // The failure leaves the status at denied, which is why the next start fails without trying
    // the device again.
    EXPECT_EQ(source->authorizationStatus(), LocationAuthorizationStatus::denied);
    manager->startUpdating();
    EXPECT_EQ(observer->failures, 2);
}

TEST(LocationManager, WithoutASourceEveryStartFails)
{
    // Held through the LocationProvider interface, which has all that an observer and a start
    // need.
    std::shared_ptr<LocationProvider> provider = LocationManager::create(nullptr);
    RecordingObserver observer;
    observer.connect(*provider);
    provider->startUpdating();
    EXPECT_EQ(observer.failures, 1);
    observer.disconnect();
    // This start fails like the first, but the tokens are gone, so the count must stay at 1.
    provider->startUpdating();
    EXPECT_EQ(observer.failures, 1) << "a released token hears nothing";
}

} // namespace
} // namespace fleet
