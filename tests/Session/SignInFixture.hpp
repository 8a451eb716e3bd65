#pragma once

#include "SessionTestSupport.hpp"

#include "AppTexts.hpp"

#include "Monitoring/MonitoringProvider.hpp"
#include "Network/ActionFactory.hpp"
#include "Network/FixedRequestContext.hpp"
#include "Network/NetworkTestSupport.hpp"
#include "Platform/LibsecretStore.hpp"
#include "Platform/UserDefaults.hpp"
#include "Session/KeychainManager.hpp"
#include "Session/LoginManager.hpp"
#include "Session/LogoutFacade.hpp"
#include "Session/Session.hpp"
#include "Settings/CloudReportService.hpp"
#include "Settings/FeaturesService.hpp"
#include "Settings/MobileAppsService.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace fleet::test {

// The account the sign-in tests save and sign in with.
inline const KeychainUser anna{"anna", "https://own.example", "sign-in-token-1"};

// What the tests read of the order of events: "didLogin", "completion", "start
// 17"…
class EventLog {
public:
    void add(std::string event)
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
        changed_.notify_all();
    }
    std::vector<std::string> events() const
    {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
};

class RecordingMonitoring final : public MonitoringProvider {
public:
    explicit RecordingMonitoring(EventLog& log) : log_(log) {}
    void startSession(const User& user, std::function<void()> completion) override
    {
        log_.add("start " + std::to_string(user.id));
        if (holding) {
            std::lock_guard lock(mutex_);
            held = std::move(completion);
            return;
        }
        completion();
    }
    // While set, a session start waits until the test calls `release()`.
    std::atomic<bool> holding = false;
    void release()
    {
        std::function<void()> completion;
        {
            std::lock_guard lock(mutex_);
            completion = std::exchange(held, nullptr);
        }
        if (completion)
            completion();
    }
    void stopMonitoring() override { log_.add("stop"); }
    void quietPolling(std::function<void()> whenQuiet) override
    {
        log_.add("quiet");
        whenQuiet();
    }
    void resumePolling() override { log_.add("resume"); }

private:
    EventLog& log_;
    std::mutex mutex_;
    std::function<void()> held;
};

class RecordingCloudReport final : public CloudReportService {
public:
    void reportServerVersionState(const ServerVersionReport& report) override
    {
        std::lock_guard lock(mutex);
        reports.push_back(report);
    }
    std::vector<ServerVersionReport> recorded()
    {
        std::lock_guard lock(mutex);
        return reports;
    }
    std::mutex mutex;
    std::vector<ServerVersionReport> reports;
};

// Waits for the one completion of a sign-in or a logout.
class Outcome {
public:
    explicit Outcome(EventLog* log = nullptr) : log_(log) {}

    std::function<void(const std::optional<LoginError>&)> handler()
    {
        return [this](const std::optional<LoginError>& error) {
            if (log_)
                log_->add("completion");
            std::lock_guard lock(mutex_);
            results_.push_back(error);
            done_.notify_all();
        };
    }
    std::optional<LoginError> wait(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock lock(mutex_);
        if (!done_.wait_for(lock, timeout, [this] { return !results_.empty(); }))
            throw std::runtime_error("the completion was not called in time");
        return results_.front();
    }
    std::size_t count() const
    {
        std::lock_guard lock(mutex_);
        return results_.size();
    }

private:
    EventLog* log_;
    mutable std::mutex mutex_;
    std::condition_variable done_;
    std::vector<std::optional<LoginError>> results_;
};

inline const char* bundleIdentifier = "com.nexolt.fleet";

// A recorded "token/login" reply, trimmed to what the sign-in reads.
inline Json signInReply(const std::string& eid = "5a2e9c01-eid")
{
    return Json::parse(R"({
        "host": "127.0.0.1",
        "eid": ")" + eid +
                       R"(",
        "gis_sid": "e0d1",
        "au": "anna",
        "tm": 1700000000,
        "wsdk_version": "2.0.216",
        "base_url": "",
        "classes": {"avl_unit": 2, "avl_resource": 3, "user": 1, "avl_unit_group": 4},
        "features": {"unlim": 0, "svcs": {"mobile_apps": 1, "notifications": 1, "videomonitoring": 0}},
        "user": {"id": 17, "nm": "anna", "cls": 1, "prp": {"tz": "134228528", "m_monu": "[1,2]"},
                 "mapps": {"3": {"id": 3, "n": "Nexolt Fleet", "uid": "push-token-1", "e": "",
                                 "cp": {"ui": 17, "un": "anna"}, "as": {"appid": "com.nexolt.fleet", "device": "desk"}}}}
    })");
}

// The real transport to the loopback server, the real Secret Service and a real
// session, joined as the app's composition root joins them.
class SignInFixture : public NetworkFixture {
protected:
    explicit SignInFixture(nlohmann::json configuration = {})
        : defaults(std::make_shared<UserDefaults>(tempFolder.path / "defaults.json")), secrets(uniqueSchemaName()),
          factory(std::make_shared<ForwardingRequestContext>(
                      [this] { return config->sdkUrl(); },
                      [this] { return session ? session->sessionId() : std::nullopt; }),
                  performer),
          monitoring(log)
    {
        reconfigure(std::move(configuration));
    }

    // Builds the services anew over a configuration; the session and the keychain items
    // start empty only the first time.
    void reconfigure(nlohmann::json configuration)
    {
        if (!configuration.contains("sdk_url"))
            configuration["sdk_url"] = server.baseUrl();
        configs.push_back(makeConfig(tempFolder, configuration));
        config = configs.back().get();
        keychain = std::make_unique<KeychainManager>(secrets, *config, bundleIdentifier);

        SessionServices sessionServices;
        sessionServices.config = config;
        sessionServices.userDefaults = defaults.get();
        session = std::make_shared<Session>(sessionServices);

        AppInstallation installation;
        installation.displayName = "Nexolt Fleet";
        installation.bundleIdentifier = bundleIdentifier;
        installation.deviceName = "desk";
        installation.userDefaults = defaults.get();
        mobileApps = std::make_unique<MobileAppsService>([session = session.get()] { return session->user(); }, factory,
                                                         std::weak_ptr<DataStorage>(), installation);

        logout = LogoutFacade::make(
            LogoutServices{*session, factory, monitoring, *keychain, nullptr, nullptr, mobileApps.get()});
        makeLoginManager(60);
    }

    ~SignInFixture() override
    {
        login.reset();
        logout.reset();
        for (const char* key : {"accounts", "currentUser", "accounts_com.nexolt.fleet", "currentUser_com.nexolt.fleet"})
            secrets.remove(key);
    }

    void makeLoginManager(double timeout)
    {
        LoginServices services{*session, *config, *keychain, *logout, factory, *defaults, monitoring, cloud};
        services.analytics = &recordingAnalytics;
        services.features = &features;
        services.appName = LoginManager::appName(bundleIdentifier, "12.4", "4.5.1");
        services.requestTimeout = timeout;
        login = LoginManager::make(std::move(services));
        didLoginToken = login->didLogin.connect([this](const std::optional<KeychainUser>& user) {
            log.add(user ? "didLogin " + user->name : "didLogin hash");
        });
    }

    // The recorded reply as this server sends it, naming itself under "base_url".
    Json reply(const std::string& eid = "5a2e9c01-eid") const
    {
        auto result = signInReply(eid);
        result["base_url"] = server.baseUrl();
        return result;
    }

    // Signs in and waits for the completion.
    std::optional<LoginError> signIn(const KeychainUser& account, bool needLogout = false)
    {
        Outcome outcome(&log);
        login->login(account, needLogout, outcome.handler());
        return outcome.wait();
    }

    SessionFolder tempFolder;
    // The texts of the app in English, as the composition root hands them to the modules.
    const Localization texts = test::appTexts();
    std::shared_ptr<UserDefaults> defaults;
    std::vector<std::unique_ptr<ConfigManager>> configs;
    ConfigManager* config = nullptr;
    LibsecretStore secrets;
    std::unique_ptr<KeychainManager> keychain;
    ActionFactory factory;
    EventLog log;
    RecordingMonitoring monitoring;
    RecordingCloudReport cloud;
    RecordingAnalytics recordingAnalytics;
    FeaturesService features;
    std::shared_ptr<Session> session;
    std::unique_ptr<MobileAppsService> mobileApps;
    std::shared_ptr<LogoutFacade> logout;
    std::shared_ptr<LoginManager> login;
    ObservationToken didLoginToken;
};

} // namespace fleet::test
