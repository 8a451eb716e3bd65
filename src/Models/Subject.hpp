#pragma once

#include "Base/RawValue.hpp"

#include <any>
#include <memory>
#include <shared_mutex>
#include <vector>

namespace fleet {

// The kinds of postings on the observer bus.
enum class ObsNotificationTypes {
    didUpdateUnitsList,
    didUpdateGroupsList,
    didUpdateRenderer,
    didUpdateServerTime,
    didStopMonitoring,
    didReceiveError,
    didLogin,
    didUpdateKeychainUserList,
    didIdleUpdateUnitsList,
    didUpdateNotificationPermision,
    didChangeTabBarOrder,
    didChangeNotificationTabVisibility,
    didChangeNetworkStatus,
    didCompleteWhatIsNew,
    didUpdateVideoSettings,
    didChangeVideoSettings,
};

template <>
struct RawValues<ObsNotificationTypes> {
    static constexpr std::array<std::string_view, 16> names{
        "didUpdateUnitsList",
        "didUpdateGroupsList",
        "didUpdateRenderer",
        "didUpdateServerTime",
        "didStopMonitoring",
        "didReceiveError",
        "didLogin",
        "didUpdateKeychainUserList",
        "didIdleUpdateUnitsList",
        "didUpdateNotificationPermision",
        "didChangeTabBarOrder",
        "didChangeNotificationTabVisibility",
        "didChangeNetworkStatus",
        "didCompleteWhatIsNew",
        "didUpdateVideoSettings",
        "didChangeVideoSettings",
    };
};

// One posting: its kind and, for some kinds, a payload (the monitored ids as
// std::vector<std::int64_t>, the error, the keychain account or list).
struct ObsNotification {
    ObsNotificationTypes type;
    std::any data;
};

// Something that hears a subject's postings. It is called on the posting thread and hops to
// the main queue itself for view work; it may add or remove observers from inside update.
class Observer {
public:
    virtual ~Observer() = default;
    virtual void update(const ObsNotification& notification) = 0;
};

struct WeakObserver {
    std::weak_ptr<Observer> observer;
};

// A service that others watch. It holds its observers weakly, so an observer that goes
// away is simply no longer called; its entry is dropped at the next removal. Every
// operation is synchronous and safe from any thread; observers are called without the
// subject's lock held, so postings of one subject may run side by side.
class Subject {
public:
    Subject() = default;
    virtual ~Subject() = default;
    Subject(const Subject&) = delete;
    Subject& operator=(const Subject&) = delete;

    // Appends each observer that is not already registered (by identity).
    void addObservers(const std::vector<std::shared_ptr<Observer>>& observers);
    // Drops the observer and every entry of a released one.
    void removeObserver(const Observer* observer);
    void removeAllObservers();
    // Calls every live observer in the order of registration; returns when all returned.
    void notifyObservers(const ObsNotification& notification) const;

    std::vector<WeakObserver> observers() const;

private:
    mutable std::shared_mutex mutex_;
    std::vector<WeakObserver> observers_;
};

// The subject for kinds that no particular service owns.
class GlobalObserver : public Subject {
public:
    static GlobalObserver& shared();
};

} // namespace fleet
