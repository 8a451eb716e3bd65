#include "Session.hpp"
#include "Session/SignInReply.hpp"

#include "Network/ItemUpdate.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/DateFormatting.hpp"
#include "Platform/SerialQueue.hpp"
#include "Platform/UserDefaults.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/PushStorage.hpp"
#include "Storage/UserObservation.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

namespace fleet {

Session::Session(SessionServices services)
    : services_(std::move(services)),
      timeZoneOffset_(services_.deviceGmtOffset ? services_.deviceGmtOffset() : deviceGmtOffset()),
      workQueue_(SerialQueue::on(services_.background, "Session.workQueue")), self_(std::make_shared<Session*>(this))
{
    userObserver_ =
        makeUserObserver([weak = std::weak_ptr<Session*>(self_), queue = workQueue_](const ItemChange<User>& change) {
            queue->async([weak, change] {
                if (auto self = weak.lock())
                    (*self)->userDidChange(change);
            });
        });
}

Session::~Session()
{
    // No change is handled once the session is gone: the observation ends, and a change
    // already handed to the work queue finds no session.
    self_.reset();
    userObserver_.reset();
    workQueue_->sync([] {});
}

std::optional<std::string> Session::sessionId() const
{
    std::lock_guard lock(mutex_);
    return sessionId_;
}

void Session::setSessionId(std::optional<std::string> sessionId)
{
    std::lock_guard lock(mutex_);
    sessionId_ = std::move(sessionId);
}

std::optional<User> Session::user() const
{
    std::lock_guard lock(mutex_);
    return user_;
}

Json Session::customProps() const
{
    std::lock_guard lock(mutex_);
    return customProps_;
}

std::map<std::int64_t, ItemTypes> Session::classCodeMap() const
{
    std::lock_guard lock(mutex_);
    return classCodeMap_;
}

void Session::setClassCodeMap(std::map<std::int64_t, ItemTypes> classCodeMap)
{
    std::lock_guard lock(mutex_);
    classCodeMap_ = std::move(classCodeMap);
}

std::string Session::wsdkVersion() const
{
    std::lock_guard lock(mutex_);
    return wsdkVersion_;
}

std::optional<LocalVersion> Session::localVersion() const
{
    std::lock_guard lock(mutex_);
    return localVersion_;
}

double Session::serverTime() const
{
    std::lock_guard lock(mutex_);
    return serverTime_;
}

void Session::setServerTime(double serverTime)
{
    const double at = steadyNow();
    std::lock_guard lock(mutex_);
    serverTime_ = serverTime;
    serverTimeSetAt_ = at;
}

double Session::serverTimeNow() const
{
    const double at = steadyNow();
    std::lock_guard lock(mutex_);
    if (serverTime_ == 0)
        return 0;
    return serverTime_ + std::floor(std::max(0.0, at - serverTimeSetAt_));
}

std::int64_t Session::timeZoneValue() const
{
    std::lock_guard lock(mutex_);
    return timeZoneValue_;
}

double Session::timeZoneOffset() const
{
    std::lock_guard lock(mutex_);
    return timeZoneOffset_;
}

std::optional<double> Session::sessionCreationDate() const
{
    return services_.userDefaults ? services_.userDefaults->number(sessionCreationDateKey) : std::nullopt;
}

double Session::now() const
{
    if (services_.now)
        return services_.now();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

double Session::steadyNow() const
{
    if (services_.steadyNow)
        return services_.steadyNow();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool Session::fill(const Json& reply)
{
    const auto signIn = SignInReply::read(reply);
    if (!signIn)
        return false;
    fill(*signIn, reply);
    return true;
}

void Session::fill(const SignInReply& signIn, const Json& reply)
{
    ending_ = false;
    {
        std::lock_guard lock(mutex_);
        sessionId_ = signIn.sessionId;
        user_ = signIn.user;
        classCodeMap_ = signIn.classCodes;
        customProps_ = signIn.customProps;
    }
    // Without a configuration there is no server to check the addresses against: the
    // built-in ones stay.
    if (services_.config)
        gisUrlHelper_.update(reply, *services_.config);

    // The class map is in place, so the store finds the user item's class.
    if (services_.storage) {
        std::uint64_t write = 0;
        {
            std::lock_guard lock(mutex_);
            write = ++userWritesAsked_;
        }
        services_.storage->applyItemUpdates(
            {ItemUpdate{signIn.user.id, signIn.userItem}},
            [weak = std::weak_ptr<Session*>(self_), queue = workQueue_, write](bool) {
                queue->async([weak, write] {
                    if (auto self = weak.lock())
                        (*self)->userWriteDidFinish(write);
                });
            });
    }

    applyServerAddress(reply);
    applySignIn(signIn);
    if (services_.loadDstTimeIntervals)
        services_.loadDstTimeIntervals(serverTime(), timeZoneValue());

    const auto monitored = signIn.user.ids("m_monu");
    runAnalytics(signIn.user, monitored ? std::optional<std::size_t>(monitored->size()) : std::nullopt);
}

void Session::applySignIn(const SignInReply& signIn)
{
    {
        std::lock_guard lock(mutex_);
        if (signIn.wsdkVersion)
            wsdkVersion_ = *signIn.wsdkVersion;
        if (services_.config && services_.config->isLocal())
            localVersion_ = signIn.localVersion ? LocalVersion::local(*signIn.localVersion, true)
                                                : LocalVersion::fromWsdkVersion(wsdkVersion_);
    }
    if (signIn.serverTime)
        setServerTime(*signIn.serverTime);
    applyTimeZone(signIn.timeZone);
}

void Session::applyServerAddress(const Json& reply)
{
    auto* config = services_.config;
    if (!config)
        return;
    const auto stored = [this] {
        return services_.userDefaults ? services_.userDefaults->string(localBaseUrlKey).value_or("") : std::string();
    };
    if (const auto baseUrl = json::read(reply, "base_url", json::text)) {
        if (!config->isLocal() || !baseUrl->empty())
            config->setSdkUrl(*baseUrl);
        else
            config->setSdkUrl(stored());
    } else if (config->isLocal()) {
        config->setSdkUrl(stored());
    }
}

std::optional<std::int64_t> Session::timeZoneValue(const Json& text)
{
    const auto value = json::text(text);
    if (!value || value->empty())
        return std::nullopt;
    std::string_view digits = *value;
    const bool negative = digits.front() == '-';
    if (digits.front() == '-' || digits.front() == '+')
        digits.remove_prefix(1);
    if (digits.empty())
        return std::nullopt;
    std::int64_t result = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        if (result > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10)
            return std::nullopt;
        result = result * 10 + (c - '0');
    }
    return negative ? -result : result;
}

double Session::offset(std::int64_t timeZoneValue)
{
    const auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(timeZoneValue) & 0xFFFFFFFFu);
    std::int32_t t;
    std::memcpy(&t, &low, sizeof t);
    if (t >= 0)
        return static_cast<double>(t & 0xFFFF);
    const std::uint32_t extended = low | 0xFFFF0000u;
    std::int32_t negative;
    std::memcpy(&negative, &extended, sizeof negative);
    return static_cast<double>(negative);
}

void Session::applyTimeZone(std::optional<std::int64_t> value)
{
    const double gmtOffset = value                       ? offset(*value)
                             : services_.deviceGmtOffset ? services_.deviceGmtOffset()
                                                         : deviceGmtOffset();
    {
        std::lock_guard lock(mutex_);
        if (value)
            timeZoneValue_ = *value;
        timeZoneOffset_ = gmtOffset;
    }
    timeZoneOffsetChanged.emit();
}

void Session::updateTimeZone(const Json& dictionary)
{
    std::optional<std::int64_t> value;
    if (const Json* tz = json::member(dictionary, "tz"))
        value = timeZoneValue(*tz);
    if (!value) {
        const Json* user = json::member(dictionary, "user");
        const Json* prp = user ? json::member(*user, "prp") : nullptr;
        if (const Json* tz = prp ? json::member(*prp, "tz") : nullptr)
            value = timeZoneValue(*tz);
    }
    applyTimeZone(value);
}

void Session::observeUser()
{
    {
        std::lock_guard lock(mutex_);
        if (userWritesDone_ < userWritesAsked_) {
            observeAfterUserWrite_ = true;
            return;
        }
    }
    startUserObservation();
}

void Session::userWriteDidFinish(std::uint64_t write)
{
    {
        std::lock_guard lock(mutex_);
        userWritesDone_ = std::max(userWritesDone_, write);
        if (userWritesDone_ < userWritesAsked_ || !observeAfterUserWrite_)
            return;
        observeAfterUserWrite_ = false;
    }
    startUserObservation();
}

void Session::startUserObservation()
{
    const auto signedIn = user();
    if (!services_.storage || !signedIn)
        return;
    observeOnDataStorageThread(*services_.storage, signedIn->id, {}, userObserver_);
}

void Session::userDidChange(const ItemChange<User>& change)
{
    if (!change.value)
        return;
    if (change.kind == ItemChange<User>::Kind::initial)
        userDidAppear(*change.value);
    else if (change.kind == ItemChange<User>::Kind::change)
        userDidUpdate(*change.value);
}

Settings Session::settingsOf(const User& user) const
{
    Settings::Environment environment;
    environment.sessionUserName = user.name;
    if (services_.settingsEnvironment)
        environment = services_.settingsEnvironment(user);
    if (!environment.userDefaults)
        environment.userDefaults = services_.userDefaults;
    return Settings::fromUser(user, environment);
}

void Session::userDidAppear(User user)
{
    {
        std::lock_guard lock(mutex_);
        if (!user_ || user_->id != user.id)
            return;
    }
    // The read marks the received-push store keeps survive the server's copy.
    if (services_.pushStorage)
        if (auto stored = services_.pushStorage->userNotifications(user.id))
            for (const auto& kept : *stored) {
                auto equal = std::find(user.userNotifications.begin(), user.userNotifications.end(), kept);
                if (equal != user.userNotifications.end())
                    *equal = kept;
            }
    {
        std::lock_guard lock(mutex_);
        if (!user_ || user_->id != user.id)
            return;
        user_ = user;
    }
    if (services_.storage) {
        services_.storage->addUserNotifications(user.userNotifications, false);
        services_.storage->saveSettings(settingsOf(user));
    }
}

void Session::userDidChange(const User& user)
{
    userDidUpdate(user);
}

void Session::userDidUpdate(User user)
{
    {
        std::lock_guard lock(mutex_);
        if (!user_ || user_->id != user.id)
            return;
    }
    std::vector<UserNotification> known;
    if (services_.pushStorage)
        known = services_.pushStorage->userNotifications(user.id).value_or(std::vector<UserNotification>{});
    // The server's copy carries no read marks: the received-push store's are kept, and
    // messages it does not hold yet are new, the first of them counting as seen.
    std::vector<UserNotification> arrived;
    for (auto& notification : user.userNotifications) {
        auto held = std::find(known.begin(), known.end(), notification);
        if (held == known.end())
            arrived.push_back(notification);
        else
            notification.isRead = held->isRead;
    }
    if (!arrived.empty()) {
        arrived.front().isRead = true;
        auto equal = std::find(user.userNotifications.begin(), user.userNotifications.end(), arrived.front());
        if (equal != user.userNotifications.end())
            equal->isRead = true;
    }
    std::optional<std::int64_t> newValue;
    if (const auto found = user.customProps.find("tz"); found != user.customProps.end())
        newValue = timeZoneValue(Json(found->second));
    bool timeZoneChanged = false;
    {
        std::lock_guard lock(mutex_);
        if (!user_ || user_->id != user.id)
            return;
        user_ = user;
        Json props = Json::object();
        for (const auto& [key, value] : user_->customProps)
            props[key] = value;
        customProps_ = std::move(props);
        timeZoneChanged = newValue && *newValue != timeZoneValue_;
    }
    // A time zone changed during the session takes effect at once, as at sign-in.
    if (timeZoneChanged) {
        applyTimeZone(newValue);
        if (services_.loadDstTimeIntervals)
            services_.loadDstTimeIntervals(serverTime(), *newValue);
    }
    if (services_.storage) {
        if (!arrived.empty())
            services_.storage->addUserNotifications(arrived, false);
        const Settings settings = settingsOf(user);
        if (services_.storage->getSettingsSync(user.id) != settings)
            services_.storage->saveSettings(settings);
    }
    if (services_.pushStorage)
        services_.pushStorage->syncUserNotifications(user.userNotifications, user.id);
}

void Session::runAnalytics(const User& user, std::optional<std::size_t> monitoredUnits)
{
    auto* analytics = services_.analytics;
    if (!analytics)
        return;
    // The numeric id, not the user name, identifies the user to analytics.
    analytics->startSession(std::to_string(user.id));
    if (monitoredUnits)
        if (const auto value = analyticsUserProperty::unitListCountValue(*monitoredUnits))
            analytics->setUserProperty(*value, analyticsUserProperty::unitListCount);
    if (!services_.userDefaults)
        return;
    const double current = now();
    const auto created = sessionCreationDate();
    if (!created) {
        services_.userDefaults->set(sessionCreationDateKey, current);
        return;
    }
    analytics->setUserProperty(analyticsUserProperty::visitsValue(current - *created), analyticsUserProperty::visits);
}

void Session::clear()
{
    ending_ = false;
    {
        std::lock_guard lock(mutex_);
        sessionId_.reset();
        user_.reset();
        localVersion_.reset();
        customProps_ = Json::object();
        classCodeMap_.clear();
        serverTime_ = 0;
        timeZoneValue_ = 0;
        wsdkVersion_.clear();
    }
    userObserver_->stopObservingUser();
    gisUrlHelper_.reset();
}

} // namespace fleet
