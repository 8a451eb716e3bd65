#pragma once

#include "Base/Json.hpp"
#include "Base/Signal.hpp"
#include "Base/UnsetDependencies.hpp"
#include "Models/ItemTypes.hpp"
#include "Models/Settings.hpp"
#include "Models/User.hpp"
#include "Network/GisUrlHelper.hpp"
#include "Session/LocalVersion.hpp"
#include "Storage/StoreChanges.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace fleet {

struct SignInReply;

class AnalyticsProvider;
class ConfigManager;
class DataStorage;
class PushStorage;
class SerialQueue;
class WorkerPool;
class UserDefaults;
class UserObserver;

// What the session writes to besides itself. Each may be missing, and then its step is
// left out (a bare record, as the request layer's fallback uses).
struct SessionServices {
    ConfigManager* config = nullptr;      // the server address and the on-premise switch
    UserDefaults* userDefaults = nullptr; // "Local_base_url_key", "sessionCreationDate"
    std::shared_ptr<DataStorage> storage; // the user item, its messages and display settings
    // The received-push store, which keeps the user's messages with their read marks across
    // launches.
    std::shared_ptr<PushStorage> pushStorage;
    // What the display settings take from outside the user; by default nothing but the
    // user's name.
    std::function<Settings::Environment(const User&)> settingsEnvironment;
    // Reloads the daylight-saving intervals around a server time for a time-zone value.
    std::function<void(double time, std::int64_t timeZone)> loadDstTimeIntervals;
    AnalyticsProvider* analytics = nullptr;
    std::function<double()> now;             // Unix seconds; the system clock when empty
    std::function<double()> steadyNow;       // seconds of a clock that never jumps; the steady clock when empty
    std::function<double()> deviceGmtOffset; // seconds east of GMT; the device's when empty
    // The pool the work queue runs on; a thread of its own when empty.
    std::shared_ptr<WorkerPool> background;

    // What the app's session cannot do without.
    std::vector<std::string> missing() const
    {
        return UnsetDependencies("SessionServices")
            .need(config, "config")
            .need(userDefaults, "userDefaults")
            .need(storage, "storage")
            .need(pushStorage, "pushStorage")
            .need(settingsEnvironment, "settingsEnvironment")
            .need(loadDstTimeIntervals, "loadDstTimeIntervals")
            .need(analytics, "analytics")
            .names();
    }
};

// The one record of the current server session, filled from the sign-in reply and cleared
// by the logout. Safe to read and change from any thread; `fill`, `applySignIn`,
// `updateTimeZone` and `clear` run on their caller's queue (the sign-in or logout queue).
// Neither the session id nor the reply ever reaches a log line.
class Session {
public:
    explicit Session(SessionServices services = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The "eid" of the sign-in reply; none before sign-in and after logout.
    std::optional<std::string> sessionId() const;
    void setSessionId(std::optional<std::string> sessionId);

    std::optional<User> user() const;
    Json customProps() const; // an object
    std::map<std::int64_t, ItemTypes> classCodeMap() const;
    void setClassCodeMap(std::map<std::int64_t, ItemTypes> classCodeMap);
    std::string wsdkVersion() const;
    std::optional<LocalVersion> localVersion() const;
    // The last known server time in Unix seconds; 0 until first stored.
    double serverTime() const;
    void setServerTime(double serverTime);
    // The server's time now as far as the app can tell: the last known server time moved on
    // by the whole seconds passed since it came, so that an age shown keeps growing while the
    // polls fail; 0 until a server time is known.
    double serverTimeNow() const;
    std::int64_t timeZoneValue() const;
    // The seconds east of GMT that the user's times are shown at: the device's offset until a
    // time zone is applied, then the last one applied, which a logout leaves in place.
    double timeZoneOffset() const;
    // The date of the first sign-in on this installation, in the user defaults.
    std::optional<double> sessionCreationDate() const;

    GisUrlHelper& gisUrlHelper() { return gisUrlHelper_; }

    // Fills the session from a sign-in reply read into its record; the reply itself gives
    // only the server's and the map services' addresses.
    void fill(const SignInReply& signIn, const Json& reply);
    // The same from the reply alone. Returns false, changing nothing, unless the reply reads
    // (`SignInReply::read`).
    bool fill(const Json& reply);
    // The versions, the server time and the time zone of a sign-in reply's record (the zone
    // as `updateTimeZone` applies it).
    void applySignIn(const SignInReply& signIn);
    // "tz" of the dictionary, or of "user"/"prp" in it: the value and the GMT offset; then
    // `timeZoneOffsetChanged` is emitted, also when nothing changed.
    void updateTimeZone(const Json& dictionary);
    // Starts observing the signed-in user in the main store (every key), replacing the
    // observation held before; each change is handled on the session's work queue. While the
    // user of the last sign-in is still being written, the observation starts once it is
    // stored: an older stored copy never replaces the user just signed in.
    void observeUser();
    // A change of the stored user, on the caller's thread; errors and deletions are passed
    // over, as is a user other than the signed-in one. The first delivery keeps the read
    // marks of the messages the received-push store holds and saves the messages and display
    // settings; a later change marks the first message that is new to the received-push store
    // read, saves the new messages, saves the display settings when they differ from the
    // stored ones, makes the received-push store hold the user's messages, and applies a
    // new "tz".
    void userDidChange(const ItemChange<User>& change);
    // The same as a later change of the user.
    void userDidChange(const User& user);
    void clear();
    // Set while a logout ends this session, until it has ended or failed: the server's "no such
    // session" that a poll meets meanwhile is that logout, not an expiry to renew. A fill or a
    // clear resets it.
    void setEnding(bool ending) { ending_ = ending; }
    bool isEnding() const { return ending_; }

    // The GMT offset of a time-zone value: the low 16 bits of a non-negative value, the
    // value with bits 16 to 31 set for a negative one.
    static double offset(std::int64_t timeZoneValue);
    // "tz" as an optional sign followed by digits.
    static std::optional<std::int64_t> timeZoneValue(const Json& text);

    static constexpr const char* localBaseUrlKey = "Local_base_url_key";
    static constexpr const char* sessionCreationDateKey = "sessionCreationDate";

    // "TolvarTimeZoneOffsetChanged": after each application of the user's time zone.
    Signal<> timeZoneOffsetChanged;

private:
    void applyServerAddress(const Json& reply);
    void applyTimeZone(std::optional<std::int64_t> value);
    void runAnalytics(const User& user, std::optional<std::size_t> monitoredUnits);
    void userDidAppear(User user);
    void userDidUpdate(User user);
    void userWriteDidFinish(std::uint64_t write);
    void startUserObservation();
    Settings settingsOf(const User& user) const;
    double now() const;
    double steadyNow() const;

    SessionServices services_;
    mutable std::mutex mutex_;
    std::optional<std::string> sessionId_;
    std::optional<User> user_;
    Json customProps_ = Json::object();
    std::map<std::int64_t, ItemTypes> classCodeMap_;
    std::string wsdkVersion_;
    std::optional<LocalVersion> localVersion_;
    double serverTime_ = 0;
    double serverTimeSetAt_ = 0; // on the steady clock
    std::int64_t timeZoneValue_ = 0;
    double timeZoneOffset_ = 0;
    GisUrlHelper gisUrlHelper_;
    std::atomic<bool> ending_ = false;
    // The sign-in's writes of the user to the store: asked, finished, and whether an
    // observation waits for the last of them (under mutex_).
    std::uint64_t userWritesAsked_ = 0;
    std::uint64_t userWritesDone_ = 0;
    bool observeAfterUserWrite_ = false;
    std::shared_ptr<SerialQueue> workQueue_;
    // What the user observation's handler holds of the session: cleared first when the
    // session goes away.
    std::shared_ptr<Session*> self_;
    // Holds the observation of the stored user; made with the session, it goes with it.
    std::shared_ptr<UserObserver> userObserver_;
};

} // namespace fleet
