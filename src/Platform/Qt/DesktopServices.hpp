#pragma once

#include "Platform/DesktopSession.hpp"
#include "Platform/PushSource.hpp"

#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>

class QSoundEffect;

namespace fleet {

// Desktop notifications through the session bus's org.freedesktop.Notifications: each shows
// the app's name and icon and one default action; a click on it (the action "default") runs
// its activation. Without that service nothing is shown and `show` says so. Title and body are
// plain text: the body goes escaped to a service that reads mark-up in it.
class FreedesktopNotifier final : public QObject, public DesktopNotifier {
    Q_OBJECT
public:
    explicit FreedesktopNotifier(QString appName, QString iconName, QObject* parent = nullptr);
    ~FreedesktopNotifier() override;

    using DesktopNotifier::show;
    bool show(const std::string& title, const std::string& body, std::function<void()> onActivate,
              const std::optional<std::filesystem::path>& soundFile) override;
    bool isAvailable() const override;

    // Notifications shown and not yet clicked or closed.
    std::size_t pending() const { return pending_.size(); }

private slots:
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);

private:
    QString appName_;
    QString iconName_;
    bool connected_ = false;
    std::map<uint, std::function<void()>> pending_;
};

// org.freedesktop.ScreenSaver's Inhibit and UnInhibit on the session bus.
class DBusScreenSaverInhibitor final : public ScreenSaverInhibitor {
public:
    explicit DBusScreenSaverInhibitor(QString appName);
    ~DBusScreenSaverInhibitor() override;
    bool setInhibited(bool inhibited) override;

private:
    QString appName_;
    std::optional<uint> cookie_;
};

// The machine's power source from UPower on the system bus: on mains power unless
// "OnBattery". Without UPower (most desktop machines without a battery run without it too)
// nothing is known.
class UPowerSource final : public QObject, public PowerSource {
    Q_OBJECT
public:
    explicit UPowerSource(QObject* parent = nullptr);
    std::optional<bool> isOnMainsPower() const override;
    void observe(std::function<void()> onChange) override;

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    std::function<void()> onChange_;
    bool connected_ = false;
};

// Plays sound files (WAV) through the desktop's sound server.
class QtSoundPlayer final : public SoundPlayer {
public:
    QtSoundPlayer();
    ~QtSoundPlayer() override;
    void play(const std::filesystem::path& file) override;
    void stop() override;

    // The file last asked for; empty before.
    const std::filesystem::path& lastFile() const { return lastFile_; }

private:
    std::unique_ptr<QSoundEffect> effect_;
    std::filesystem::path lastFile_;
};

} // namespace fleet
