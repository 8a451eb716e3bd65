/*
 * Talks to the desktop over D-Bus, with notifications and screen saver inhibition on the session
 * bus and the power source on the system bus, and plays sound files through Qt. Before calling a
 * service or reading its property, the code checks that it is registered, so a desktop without it
 * yields a plain negative or unknown answer. Method calls wait for their reply, while signals come
 * back later through slots. What is kept between calls links the two: activations by notification
 * id, the inhibition cookie and the power callback.
 */
#include "DesktopServices.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QSoundEffect>
#include <QUrl>

#include <spdlog/spdlog.h>

namespace fleet {

namespace {

constexpr const char* notificationsService = "org.freedesktop.Notifications";
constexpr const char* notificationsPath = "/org/freedesktop/Notifications";
constexpr const char* screenSaverService = "org.freedesktop.ScreenSaver";
constexpr const char* screenSaverPath = "/org/freedesktop/ScreenSaver";
constexpr const char* upowerService = "org.freedesktop.UPower";
constexpr const char* upowerPath = "/org/freedesktop/UPower";

// The order matters: without a connection the bus has no interface object to ask, so that case
// must end in false before the name is looked up.
bool hasService(const QDBusConnection& bus, const char* name)
{
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(QString::fromLatin1(name));
}

} // namespace

FreedesktopNotifier::FreedesktopNotifier(QString appName, QString iconName, QObject* parent)
    : QObject(parent), appName_(std::move(appName)), iconName_(std::move(iconName))
{
}

FreedesktopNotifier::~FreedesktopNotifier() = default;

bool FreedesktopNotifier::isAvailable() const
{
    return hasService(QDBusConnection::sessionBus(), notificationsService);
}

bool FreedesktopNotifier::show(const std::string& title, const std::string& body, std::function<void()> onActivate,
                               const std::optional<std::filesystem::path>& soundFile)
{
    auto bus = QDBusConnection::sessionBus();
    if (!hasService(bus, notificationsService)) {
        spdlog::info("push: the desktop shows no notifications (no {} on the session bus)", notificationsService);
        return false;
    }
    // The signals are subscribed before the first Notify goes out, so that even a quick click or
    // close finds its slot. Once both connections stand, later calls skip this step.
    if (!connected_) {
        const QString service = QString::fromLatin1(notificationsService);
        const QString path = QString::fromLatin1(notificationsPath);
        connected_ = bus.connect(service, path, service, QStringLiteral("ActionInvoked"), this,
                                 SLOT(actionInvoked(uint, QString))) &&
                     bus.connect(service, path, service, QStringLiteral("NotificationClosed"), this,
                                 SLOT(notificationClosed(uint, uint)));
    }
    QDBusInterface notifications(QString::fromLatin1(notificationsService), QString::fromLatin1(notificationsPath),
                                 QString::fromLatin1(notificationsService), bus);
    // The summary is plain text to every notification service; the body is mark-up to those
    // that say they read it, where the server's text must not become tags or live links.
    const QDBusReply<QStringList> capabilities = notifications.call(QStringLiteral("GetCapabilities"));
    QString shownBody = QString::fromStdString(body);
    if (capabilities.isValid() && capabilities.value().contains(QStringLiteral("body-markup")))
        shownBody = shownBody.toHtmlEscaped();
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), iconName_);
    if (soundFile)
        hints.insert(QStringLiteral("sound-file"), QString::fromStdString(soundFile->string()));
    // The 0 asks for a new notification instead of replacing a shown one, and -1 leaves the
    // display time to the desktop. Actions are listed as pairs of key and label: "default" is the
    // key that actionInvoked gets back, "Open" the text for the user.
    const QDBusReply<uint> reply =
        notifications.call(QStringLiteral("Notify"), appName_, uint(0), iconName_, QString::fromStdString(title),
                           shownBody, QStringList{QStringLiteral("default"), QStringLiteral("Open")}, hints, int(-1));
    if (!reply.isValid()) {
        spdlog::info("push: the desktop refused the notification: {}", reply.error().message().toStdString());
        return false;
    }
    // The id chosen by the service is the only link from a later signal to this activation, so
    // nothing is stored when the call failed.
    pending_[reply.value()] = std::move(onActivate);
    return true;
}

// The service can also announce clicks on other programs' notifications, so an id that is not in
// the map is ignored.
void FreedesktopNotifier::actionInvoked(uint id, const QString& action)
{
    const auto found = pending_.find(id);
    if (found == pending_.end() || action != QStringLiteral("default"))
        return;
    // Taken out of the map before it runs: the activation may show another notification and change
    // the map, and a second signal for the same id then finds nothing, which keeps it to one run.
    auto activate = std::move(found->second);
    pending_.erase(found);
    if (activate)
        activate();
}

// Drops the activation of a notification closed without a click; an id already removed by a click
// is simply not found.
void FreedesktopNotifier::notificationClosed(uint id, uint)
{
    pending_.erase(id);
}

DBusScreenSaverInhibitor::DBusScreenSaverInhibitor(QString appName) : appName_(std::move(appName)) {}

// An inhibition still held is given back here, so that it does not outlast the object.
DBusScreenSaverInhibitor::~DBusScreenSaverInhibitor()
{
    if (cookie_)
        setInhibited(false);
}

// Keeps at most one cookie. Asking for the state already held returns true without a bus call, so
// repeated requests do not stack and one UnInhibit undoes them. When the service is absent or
// refuses to inhibit, the result is false and the state stays as it was.
bool DBusScreenSaverInhibitor::setInhibited(bool inhibited)
{
    if (inhibited == cookie_.has_value())
        return true;
    auto bus = QDBusConnection::sessionBus();
    if (!hasService(bus, screenSaverService)) {
        spdlog::info("auto-lock: the desktop offers no {}; the screen saver keeps its own settings",
                     screenSaverService);
        return false;
    }
    QDBusInterface screenSaver(QString::fromLatin1(screenSaverService), QString::fromLatin1(screenSaverPath),
                               QString::fromLatin1(screenSaverService), bus);
    if (inhibited) {
        const QDBusReply<uint> reply =
            screenSaver.call(QStringLiteral("Inhibit"), appName_, QStringLiteral("Watching the fleet"));
        if (!reply.isValid()) {
            spdlog::info("auto-lock: inhibiting the screen saver failed: {}", reply.error().message().toStdString());
            return false;
        }
        cookie_ = reply.value();
        return true;
    }
    // The cookie is certain to be set here: the first check lets only a change of state through,
    // and this is the change from held to released.
    const QDBusMessage reply = screenSaver.call(QStringLiteral("UnInhibit"), *cookie_);
    // Forgotten whatever the reply says, so a failed release is logged and still counts as
    // released; the next request gets a new cookie.
    cookie_.reset();
    if (reply.type() == QDBusMessage::ErrorMessage)
        spdlog::info("auto-lock: releasing the screen saver failed: {}", reply.errorMessage().toStdString());
    return true;
}

UPowerSource::UPowerSource(QObject* parent) : QObject(parent) {}

// Reads the property anew on each call. An empty result means that the state is unknown, which a
// caller must keep apart from false, meaning on battery.
std::optional<bool> UPowerSource::isOnMainsPower() const
{
    auto bus = QDBusConnection::systemBus();
    if (!hasService(bus, upowerService))
        return std::nullopt;
    QDBusInterface upower(QString::fromLatin1(upowerService), QString::fromLatin1(upowerPath),
                          QString::fromLatin1(upowerService), bus);
    const QVariant onBattery = upower.property("OnBattery");
    if (!onBattery.isValid())
        return std::nullopt;
    return !onBattery.toBool();
}

// A later call replaces the callback, and an empty one silences it while the bus subscription
// stays. Subscribing needs only the bus, not a running UPower.
void UPowerSource::observe(std::function<void()> onChange)
{
    onChange_ = std::move(onChange);
    if (connected_ || !onChange_)
        return;
    auto bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    connected_ = bus.connect(QString::fromLatin1(upowerService), QString::fromLatin1(upowerPath),
                             QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                             this, SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
}

void UPowerSource::propertiesChanged(const QString&, const QVariantMap& changed, const QStringList& invalidated)
{
    // The signal either carries a property's new value or merely names it as invalidated. Both
    // count as a change, and since the callback gets no value, it has to ask isOnMainsPower.
    if ((changed.contains(QStringLiteral("OnBattery")) || invalidated.contains(QStringLiteral("OnBattery"))) &&
        onChange_)
        onChange_();
}

QtSoundPlayer::QtSoundPlayer() = default;
// Defined here because the header only declares QSoundEffect, and the unique_ptr needs the
// complete type to delete it.
QtSoundPlayer::~QtSoundPlayer() = default;

void QtSoundPlayer::play(const std::filesystem::path& file)
{
    lastFile_ = file;
    // A new effect each time: the one played before stops and goes.
    effect_ = std::make_unique<QSoundEffect>();
    effect_->setSource(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    effect_->setVolume(1.0);
    // Returns at once while the sound plays on, which is why the effect is a member and not a
    // local.
    effect_->play();
}

void QtSoundPlayer::stop()
{
    effect_.reset();
}

} // namespace fleet
