#pragma once

#include "Monitoring/LiveFleet.hpp"
#include "Network/DisplayConnectionManager.hpp"

#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace fleet {

class Localization;
class Session;

// What the window's status bar says; an empty text hides its part.
struct WindowStatus {
    QString connection;       // the connection state: fine, or the trouble in the app's words
    QString connectionDetail; // more of the trouble (a library's own words), for its tooltip
    bool isTroubled = false;
    QString pollAge; // how long ago the last poll's reply came
    QString units;   // the units shown of the units monitored
    QString account; // who is signed in
};

// What the status bar is made from, as the app knows it at one moment.
struct WindowStatusFacts {
    bool isSignedIn = false;
    std::string userName;
    // Seconds since the server's time last came (a poll's reply, or the sign-in's); none before.
    std::optional<std::int64_t> pollAge;
    // The units of the monitored list the fleet holds, and the list's size; none until read.
    std::optional<std::size_t> unitsShown, unitsMonitored;
    // The reachability service's text while the network or the server fails; empty otherwise.
    std::string trouble;
};

// The texts of the facts. Before a sign-in only a lost network is said: nothing else is known.
WindowStatus windowStatus(const WindowStatusFacts& facts, const Localization& texts);

// The window's status bar: at its right, as permanent parts, the connection state, the age of
// the last poll, the units shown of the units monitored and the signed-in account, each hidden
// while it has nothing to say. It lays itself over nothing: the content ends above it. Main
// queue only.
class WindowStatusBar final : public QStatusBar {
    Q_OBJECT
public:
    explicit WindowStatusBar(const Localization& texts, QWidget* parent = nullptr);

    void display(const WindowStatus& status);
    const WindowStatus& shown() const { return shown_; }

private:
    QLabel* addPart();

    WindowStatus shown_;
    QLabel* connection_ = nullptr;
    QLabel* pollAge_ = nullptr;
    QLabel* units_ = nullptr;
    QLabel* account_ = nullptr;
};

// Keeps a window's status bar current: the reachability service hands it the connection's
// trouble as it would a banner; each change of the live fleet (a sign-in's first reading, a
// poll's, the end of a session) and twice a second it reads the session, its server time and
// the fleet, so that an age shown is never more than a second old. Main queue only; the session,
// the fleet and the texts outlive it.
class WindowStatusSource final : public ConnectionBannerView {
public:
    WindowStatusSource(const Session& session, std::shared_ptr<LiveFleet> fleet, const Localization& texts,
                       WindowStatusBar& bar);
    ~WindowStatusSource() override;

    void showBanner(const std::string& text) override;
    void hideBanner() override;
    // Reads the facts now and shows them.
    void refresh();

private:
    const Session& session_;
    std::shared_ptr<LiveFleet> fleet_;
    const Localization& texts_;
    QPointer<WindowStatusBar> bar_;
    QTimer timer_;
    FleetSubscription fleetChanges_;
    std::string trouble_;
};

} // namespace fleet
