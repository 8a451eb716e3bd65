#pragma once

#include "Base/ObservationToken.hpp"
#include "Notifications/NotificationInfo.hpp"
#include "Notifications/NotificationUnits.hpp"
#include "Storage/RlmXJNotification.hpp"
#include "Storage/StoreChanges.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class DispatchQueue;
class NotificationMessageLoader;
class PushStorage;

// What the notifications list tells its presenter, on the work queue, while the presenter lives.
class NotificationsInteractorOutput {
public:
    virtual ~NotificationsInteractorOutput() = default;
    // The strip of the first list of the store, and of every later one (also after a unit's
    // name or icon changed); the presenter then asks for the rows.
    virtual void didLoadNotificationTypes(std::vector<NotificationTypeInfo> types) = 0;
    virtual void didUpdateNotificationTypes(std::vector<NotificationTypeInfo> types) = 0;
    // The server's calendar day (in the user's time) changed since the poll before.
    virtual void dayDidChange() = 0;
};

// What the presenter asks of the notifications list. May be called on any thread.
class NotificationsInteractorInput {
public:
    virtual ~NotificationsInteractorInput() = default;
    // The first load, once the screen is ready: the units and the account's messages from the
    // server, then every stored message marked read, then the store's list observed.
    virtual void loadNotifications() = 0;
    // The current rows, newest first; those of the rule `name` only when one is given. The
    // completion runs on the work queue.
    virtual void notifications(std::optional<std::string> name,
                               std::function<void(std::vector<NotificationInfo>)> completion) = 0;
    // Marks the rows' messages removed in the store; the rows go with the store's next list.
    virtual void removeNotifications(std::vector<NotificationInfo> rows) = 0;
    // Marks the signed-in user's unread messages read, those of the rule `name` only when one
    // is given, on the work queue: before the rows asked for after it.
    virtual void markAllRead(std::optional<std::string> name) = 0;
};

// Whose messages the list shows, as the session has it now.
struct NotificationsSession {
    // 0 when nobody is signed in.
    std::int64_t userId = 0;
    // The account resource that holds the rules (the user's "bact").
    std::int64_t accountId = 0;
    // The records' user and, on-premise, their server.
    PushRecordContext context;
};

struct NotificationsInteractorDependencies {
    std::shared_ptr<PushStorage> store;
    std::shared_ptr<NotificationUnitsSource> units;
    std::shared_ptr<NotificationMessageLoader> loader;
    std::function<NotificationsSession()> session;
    // The session's server time, Unix seconds; and the user's local time of a server time
    // (the GMT offset and the daylight-saving shift added), by which days are told apart.
    std::function<double()> serverTime;
    std::function<double(double unixTime)> localTime;
    // After each sign-in, and after each poll has set the server time.
    std::function<ObservationToken(std::function<void()>)> observeLogin;
    std::function<ObservationToken(std::function<void()>)> observeServerTime;
    // The strip's entry for every name ("ALL").
    std::string allTitle;
    // Where the list is built and every output call made; serial.
    std::shared_ptr<DispatchQueue> workQueue;
};

// The notifications list's interactor: it keeps the units' names and icons (refreshed when the
// stored units change, never read again for each change of the messages), loads the account's
// messages into the received-push store, observes the signed-in user's messages there and
// turns each state into rows and a strip of rule names. After a sign-in as another user it
// observes that user's messages only. Its state lives on the work queue.
class NotificationsInteractor final : public NotificationsInteractorInput,
                                      public std::enable_shared_from_this<NotificationsInteractor> {
public:
    static std::shared_ptr<NotificationsInteractor> make(NotificationsInteractorDependencies dependencies);
    ~NotificationsInteractor() override;

    void setOutput(std::weak_ptr<NotificationsInteractorOutput> output);

    void loadNotifications() override;
    void notifications(std::optional<std::string> name,
                       std::function<void(std::vector<NotificationInfo>)> completion) override;
    void removeNotifications(std::vector<NotificationInfo> rows) override;
    void markAllRead(std::optional<std::string> name) override;

    // The strip of a list of messages that are all listed: "ALL" before the names only when
    // there are two or more; names by their case-folded text with digit runs by value.
    static std::vector<NotificationTypeInfo> types(const std::vector<NotificationInfo>& rows,
                                                   const std::string& allTitle);
    // The rows of a list of stored messages: only those about known units, in store order,
    // with each unit's current name (the message's own when the unit has none) and icon.
    static std::vector<NotificationInfo> rows(const std::vector<XJNotification>& notifications,
                                              const NotificationUnitMap& units);

private:
    explicit NotificationsInteractor(NotificationsInteractorDependencies dependencies);

    void didLogin();
    void didUpdateServerTime();
    void observe(std::int64_t userId);
    void apply(std::vector<XJNotification> values);
    void setUnits(std::shared_ptr<const NotificationUnitMap> units);
    void publish(bool initial);
    void loadMessages(const NotificationsSession& session, std::function<void()> completion);
    std::shared_ptr<NotificationsInteractorOutput> output() const;

    const NotificationsInteractorDependencies dependencies_;
    mutable std::mutex outputMutex_;
    std::weak_ptr<NotificationsInteractorOutput> output_;

    // On the work queue.
    bool started_ = false;
    std::shared_ptr<const NotificationUnitMap> units_ = std::make_shared<NotificationUnitMap>();
    std::optional<std::vector<XJNotification>> stored_;
    std::vector<NotificationInfo> rows_;
    bool delivered_ = false;
    std::int64_t observedUserId_ = 0;
    std::int64_t prepareTime_ = 0;
    double lastTime_ = 0;
    ObservationToken loginToken_;
    ObservationToken serverTimeToken_;
    ObservationToken unitsToken_;

    // The store observation, whose token arrives on the store's result thread.
    struct Observation {
        std::mutex mutex;
        std::uint64_t generation = 0;
        ObservationToken token;
    };
    std::shared_ptr<Observation> observation_ = std::make_shared<Observation>();
};

} // namespace fleet
