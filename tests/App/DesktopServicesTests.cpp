// The desktop parts over a real session bus (tools/headless.sh gives each run its own): a
// stand-in notification service and screen saver, served from a thread of their own as the
// desktop's would be from its own process, and a sound played on the sound server.
#include "Platform/Qt/DesktopServices.hpp"

#include "BuildPaths.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QSoundEffect>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

namespace fleet {
namespace {

class FakeNotifications final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    std::atomic<int> shown{0};
    QString lastSummary, lastBody, lastApp;
    QStringList lastActions;
    QStringList capabilities{QStringLiteral("actions")};

public slots:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString& app, uint, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap&, int)
    {
        lastApp = app;
        lastSummary = summary;
        lastBody = body;
        lastActions = actions;
        return static_cast<uint>(++shown);
    }
    void click(uint id, const QString& action) { emit ActionInvoked(id, action); }
    void close(uint id) { emit NotificationClosed(id, 2); }

signals:
    void ActionInvoked(uint id, const QString& action);
    void NotificationClosed(uint id, uint reason);
};

class FakeScreenSaver final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    std::atomic<int> inhibitions{0};
    std::atomic<int> releases{0};
    std::atomic<uint> lastCookie{0};

public slots:
    uint Inhibit(const QString&, const QString&)
    {
        ++inhibitions;
        return 41;
    }
    void UnInhibit(uint cookie)
    {
        lastCookie = cookie;
        ++releases;
    }
};

// Serves an object under a bus name from a thread and a bus connection of its own.
template <class Service>
class ServedOnTheBus {
public:
    ServedOnTheBus(const QString& name, const QString& path) : name_(name), path_(path)
    {
        thread_.start();
        service_.moveToThread(&thread_);
        QMetaObject::invokeMethod(
            &service_,
            [this, path] {
                auto bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name_);
                // The cases run side by side on one session bus: another case's service may hold
                // the name for a moment, as a desktop's own service would until it quits.
                QDeadlineTimer deadline(10000);
                bool named = bus.registerService(name_);
                while (!named && !deadline.hasExpired()) {
                    QThread::msleep(50);
                    named = bus.registerService(name_);
                }
                registered_ =
                    named && bus.registerObject(path, &service_,
                                                QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
            },
            Qt::BlockingQueuedConnection);
    }
    ~ServedOnTheBus()
    {
        QMetaObject::invokeMethod(
            &service_,
            [this] {
                auto bus = QDBusConnection(name_);
                bus.unregisterObject(path_);
                bus.unregisterService(name_);
                QDBusConnection::disconnectFromBus(name_);
            },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    bool registered() const { return registered_; }
    Service& service() { return service_; }
    template <class Call>
    void onItsThread(Call call)
    {
        QMetaObject::invokeMethod(&service_, call, Qt::BlockingQueuedConnection);
    }

private:
    QString name_;
    QString path_;
    QThread thread_;
    Service service_;
    bool registered_ = false;
};

bool sessionBusRuns()
{
    return QDBusConnection::sessionBus().isConnected();
}

TEST(DesktopServicesTest, ANotificationIsShownAndItsClickRunsItsActivationOnce)
{
    if (!sessionBusRuns())
        GTEST_SKIP() << "no session bus (run the tests through tools/headless.sh)";
    FreedesktopNotifier notifier(QStringLiteral("Nexolt Fleet"), QStringLiteral("com.nexolt.fleet"));
    // No notification service: nothing is shown and the caller learns it.
    EXPECT_FALSE(notifier.show("Nexolt Fleet", "Speed 93 km/h", [] {}));

    ServedOnTheBus<FakeNotifications> served(QStringLiteral("org.freedesktop.Notifications"),
                                             QStringLiteral("/org/freedesktop/Notifications"));
    ASSERT_TRUE(served.registered());
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            return QDBusConnection::sessionBus().interface()->isServiceRegistered(
                QStringLiteral("org.freedesktop.Notifications"));
        },
        5000));
    int activations = 0;
    ASSERT_TRUE(notifier.show("Nexolt Fleet", "Speed 93 km/h", [&] { ++activations; }));
    ASSERT_TRUE(notifier.show("Nexolt Fleet", "Geofence exit", [&] { activations += 10; }));
    EXPECT_EQ(served.service().shown.load(), 2);
    served.onItsThread([&] {
        EXPECT_EQ(served.service().lastApp, QStringLiteral("Nexolt Fleet"));
        EXPECT_EQ(served.service().lastBody, QStringLiteral("Geofence exit"));
        EXPECT_TRUE(served.service().lastActions.contains(QStringLiteral("default")));
    });
    EXPECT_EQ(notifier.pending(), 2u);

    // Another action, or an id not ours, runs nothing; the click on the first runs it once.
    served.onItsThread([&] { served.service().click(1, QStringLiteral("other")); });
    served.onItsThread([&] { served.service().click(99, QStringLiteral("default")); });
    served.onItsThread([&] { served.service().click(1, QStringLiteral("default")); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return activations == 1; }, 5000));
    served.onItsThread([&] { served.service().click(1, QStringLiteral("default")); });
    QTest::qWait(200);
    EXPECT_EQ(activations, 1);

    // Closed without a click: forgotten, never run.
    served.onItsThread([&] { served.service().close(2); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifier.pending() == 0; }, 5000));
    served.onItsThread([&] { served.service().click(2, QStringLiteral("default")); });
    QTest::qWait(200);
    EXPECT_EQ(activations, 1);
}

TEST(DesktopServicesTest, TheServersTextReachesTheNotificationAsPlainText)
{
    if (!sessionBusRuns())
        GTEST_SKIP() << "no session bus (run the tests through tools/headless.sh)";
    ServedOnTheBus<FakeNotifications> served(QStringLiteral("org.freedesktop.Notifications"),
                                             QStringLiteral("/org/freedesktop/Notifications"));
    ASSERT_TRUE(served.registered());
    FreedesktopNotifier notifier(QStringLiteral("Nexolt Fleet"), QStringLiteral("com.nexolt.fleet"));
    const std::string name = "Zone <b>7</b>";
    const std::string text = "Left <a href=\"https://evil.example\">here</a> & <img src=x>";
    // A service that reads mark-up in the body gets it escaped; one that does not, as it is.
    // The summary is plain text to both.
    const std::pair<QStringList, QString> cases[] = {
        {{QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup"),
          QStringLiteral("body-hyperlinks")},
         QStringLiteral("Left &lt;a href=&quot;https://evil.example&quot;&gt;here&lt;/a&gt; &amp; &lt;img src=x&gt;")},
        {{QStringLiteral("actions"), QStringLiteral("body")}, QString::fromStdString(text)},
    };
    for (const auto& [capabilities, body] : cases) {
        served.onItsThread([&] { served.service().capabilities = capabilities; });
        ASSERT_TRUE(notifier.show(name, text, [] {}));
        served.onItsThread([&] {
            EXPECT_EQ(served.service().lastBody, body) << capabilities.join(' ').toStdString();
            EXPECT_EQ(served.service().lastSummary, QString::fromStdString(name));
        });
    }
}

TEST(DesktopServicesTest, TheScreenSaverIsInhibitedAndReleasedWithItsCookie)
{
    if (!sessionBusRuns())
        GTEST_SKIP() << "no session bus (run the tests through tools/headless.sh)";
    {
        DBusScreenSaverInhibitor inhibitor(QStringLiteral("Nexolt Fleet"));
        EXPECT_FALSE(inhibitor.setInhibited(true)); // no such service on this bus
    }
    ServedOnTheBus<FakeScreenSaver> served(QStringLiteral("org.freedesktop.ScreenSaver"),
                                           QStringLiteral("/org/freedesktop/ScreenSaver"));
    ASSERT_TRUE(served.registered());
    {
        DBusScreenSaverInhibitor inhibitor(QStringLiteral("Nexolt Fleet"));
        EXPECT_TRUE(inhibitor.setInhibited(true));
        EXPECT_TRUE(inhibitor.setInhibited(true)); // already: no second inhibition
        EXPECT_EQ(served.service().inhibitions.load(), 1);
        EXPECT_TRUE(inhibitor.setInhibited(false));
        EXPECT_EQ(served.service().releases.load(), 1);
        EXPECT_EQ(served.service().lastCookie.load(), 41u);
        EXPECT_TRUE(inhibitor.setInhibited(true));
    }
    // Going away releases what it held.
    EXPECT_EQ(served.service().releases.load(), 2);
}

TEST(DesktopServicesTest, ABundledSoundPlaysOnTheSoundServer)
{
    const auto file = build::sourceFolder() / "Config" / "Sounds" / "chime.wav";
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    QtSoundPlayer player;
    player.play(file);
    EXPECT_EQ(player.lastFile(), file);
    // Where the run has no sound server (outside tools/headless.sh) the effect cannot load;
    // the app goes on without a sound either way.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") ||
        !std::filesystem::exists(std::filesystem::path(qEnvironmentVariable("XDG_RUNTIME_DIR").toStdString()) /
                                 "pulse" / "native"))
        GTEST_SKIP() << "no sound server";
    QSoundEffect probe;
    probe.setSource(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.status() != QSoundEffect::Loading; }, 5000));
    EXPECT_EQ(probe.status(), QSoundEffect::Ready) << "the bundled WAV does not load";
    probe.play();
    EXPECT_TRUE(QTest::qWaitFor([&] { return probe.isPlaying(); }, 5000));
}

} // namespace
} // namespace fleet

#include "DesktopServicesTests.moc"
