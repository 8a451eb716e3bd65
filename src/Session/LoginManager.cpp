#include "LoginManager.hpp"

#include "KeychainManager.hpp"
#include "LoginActions.hpp"
#include "LogoutFacade.hpp"
#include "Maps/MapProviderSetUp.hpp"
#include "Monitoring/MonitoringProvider.hpp"
#include "Network/ErrorParser.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/Localization.hpp"
#include "Platform/UserDefaults.hpp"
#include "Session.hpp"
#include "Session/SignInReply.hpp"
#include "Session/TabBarMigration.hpp"
#include "Settings/CloudReportService.hpp"
#include "Settings/FeaturesParsingService.hpp"
#include "Settings/FeaturesService.hpp"

#include <spdlog/spdlog.h>

#include <sys/utsname.h>

#include <fstream>

namespace fleet {

std::string describe(const LoginError& error)
{
    struct Describe {
        std::string operator()(const NetworkRequestError& e) const
        {
            return "NetworkRequestError(" + e.localizedDescription() + ")";
        }
        std::string operator()(const NetworkServiceError& e) const
        {
            std::string text = "NetworkServiceError(kind " + std::to_string(static_cast<int>(e.kind));
            if (e.underlying)
                if (const auto* server = std::get_if<TolvarJsonError>(&*e.underlying))
                    text += ", code " + std::to_string(static_cast<std::int64_t>(*server));
            return text + ")";
        }
        std::string operator()(TolvarJsonError e) const
        {
            return "TolvarJsonError(" + std::to_string(static_cast<std::int64_t>(e)) + ")";
        }
        std::string operator()(LoginManagerError e) const
        {
            return "LoginManagerError(" + std::to_string(static_cast<int>(e)) + ")";
        }
    };
    return std::visit(Describe{}, error);
}

namespace {

std::string withoutDots(std::string text)
{
    std::erase(text, '.');
    return text;
}

} // namespace

std::string LoginManager::appName(const std::string& bundleIdentifier, const std::string& systemVersion,
                                  const std::string& shortVersion)
{
    return "kpxa." + bundleIdentifier + ".os" + systemVersion.substr(0, systemVersion.find('.')) + ".v" +
           withoutDots(shortVersion);
}

std::string LoginManager::systemVersion()
{
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("VERSION_ID=", 0) != 0)
                continue;
            std::string value = line.substr(11);
            std::erase(value, '"');
            if (!value.empty())
                return value;
        }
    }
    utsname names{};
    if (::uname(&names) == 0)
        return names.release;
    return "0";
}

std::shared_ptr<LoginManager> LoginManager::make(LoginServices services)
{
    return std::shared_ptr<LoginManager>(new LoginManager(std::move(services)));
}

LoginManager::LoginManager(LoginServices services)
    : services_(std::move(services)), workQueue_(SerialQueue::on(services_.background, "LoginManager.workQueue"))
{
}

void LoginManager::login(const KeychainUser& user, bool needLogout, Completion completion)
{
    auto& config = services_.config;
    // Only a build that lets the user choose a server signs in where the account
    // lives.
    const std::string server = config.isLocal() && config.isShowServerField() ? user.server : config.sdkUrl();
    start(
        [this, server, token = user.token](NetworkCompletionHandler handler) {
            return loginActions::login(services_.actionFactory, server, token, services_.appName, std::move(handler),
                                       services_.requestTimeout);
        },
        user, needLogout, std::move(completion));
}

void LoginManager::login(const std::string& authHash, bool needLogout, Completion completion)
{
    start(
        [this, authHash](NetworkCompletionHandler handler) {
            return loginActions::useAuthHash(services_.actionFactory, services_.config.sdkUrl(), authHash,
                                             std::move(handler), services_.requestTimeout);
        },
        std::nullopt, needLogout, std::move(completion));
}

void LoginManager::start(MakeAction makeAction, std::optional<KeychainUser> user, bool needLogout,
                         Completion completion)
{
    workQueue_->async([self = shared_from_this(), makeAction = std::move(makeAction), user = std::move(user),
                       needLogout, completion = std::move(completion)]() mutable {
        if (self->isLoggingIn_.exchange(true)) {
            if (completion)
                completion(LoginManagerError::signInAlreadyRunning);
            return;
        }
        // The sign-in runs until its completion: through the request and the set-up of the
        // session after it, so that a second choice of an account meanwhile is refused.
        completion = [weak = std::weak_ptr<LoginManager>(self),
                      completion = std::move(completion)](const std::optional<LoginError>& error) {
            if (auto manager = weak.lock())
                manager->isLoggingIn_ = false;
            if (completion)
                completion(error);
        };
        auto action = makeAction(
            [weak = std::weak_ptr<LoginManager>(self), user, needLogout, completion](const NetworkResult& result) {
                if (auto manager = weak.lock())
                    manager->workQueue_->async([manager, result, user, needLogout, completion] {
                        manager->handleLoginResponse(result, user, needLogout, completion);
                    });
            });
        action->execute();
    });
}

void LoginManager::fail(const LoginError& error, const Completion& completion)
{
    spdlog::debug("Login failed with error = {}", describe(error));
    if (completion)
        completion(error);
}

void LoginManager::handleLoginResponse(const NetworkResult& result, const std::optional<KeychainUser>& user,
                                       bool needLogout, Completion completion)
{
    if (const auto* error = result.errorIf())
        return fail(*error, completion);
    const Json& reply = result.value();
    if (!reply.is_object())
        return fail(NetworkServiceError::of(NetworkServiceError::Kind::unexpectedNetworkResponse), completion);
    ErrorParser parser;
    parser.parse(reply);
    if (parser.error) {
        if (const auto* code = std::get_if<TolvarJsonError>(&*parser.error))
            return fail(*code, completion);
        return fail(NetworkServiceError::errorInResponse(*parser.error), completion);
    }
    // A reply that cannot make a session is no sign-in: nothing is logged out,
    // saved or announced. It is read here once; what follows takes the record.
    auto signIn = SignInReply::read(reply);
    if (!signIn)
        return fail(NetworkServiceError::of(NetworkServiceError::Kind::unexpectedNetworkResponse), completion);
    spdlog::debug("Login success");

    if (needLogout && services_.session.user()) {
        services_.logoutFacade.logout(services_.session.user(), false,
                                      [weak = weak_from_this(), reply, signIn = std::move(*signIn), user,
                                       completion](const std::optional<LoginError>& error) {
                                          if (error) {
                                              if (completion)
                                                  completion(error);
                                              return;
                                          }
                                          if (auto manager = weak.lock())
                                              manager->setUpAfterLogin(reply, signIn, user, completion);
                                      });
        return;
    }
    setUpAfterLogin(reply, *signIn, user, completion);
}

bool LoginManager::isRefused(const SignInReply& signIn, const std::optional<KeychainUser>& user)
{
    auto& session = services_.session;
    session.applySignIn(signIn);
    const auto version = session.localVersion();
    const auto block = version ? version->blockDate() : std::nullopt;
    return block && user && *block - session.serverTime() <= 0;
}

void LoginManager::report(const KeychainUser& user, bool block)
{
    const auto& session = services_.session;
    const auto version = session.localVersion();
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    services_.cloudReport.reportServerVersionState(ServerVersionReport::make(
        user.server, user.name, session.serverTime(), version ? version->blockDate() : std::nullopt,
        version ? version->alertDate() : std::nullopt, session.wsdkVersion(), version ? version->description() : "",
        block, now));
}

void LoginManager::setUpAfterLogin(const Json& reply, const SignInReply& signIn,
                                   const std::optional<KeychainUser>& user, Completion completion)
{
    auto& config = services_.config;
    auto& defaults = services_.userDefaults;
    if (config.isLocal() && !config.isWhitelabel() && isRefused(signIn, user)) {
        if (services_.analytics)
            services_.analytics->logEvent("Local_block", {{"server_name", user->server}});
        const std::string reportedKey = "Unsupported_" + user->server;
        if (!defaults.boolean(reportedKey).value_or(false)) {
            defaults.set(reportedKey, true);
            report(*user, true);
        }
        // The refused sign-in opened a session on the server: that session is closed and
        // the refused account's token deleted, whichever account was current before.
        auto& session = services_.session;
        session.setSessionId(signIn.sessionId);
        services_.keychain.setCurrentUser(*user);
        services_.logoutFacade.logout(signIn.user, true, [&session, completion](const std::optional<LoginError>&) {
            session.clear();
            if (completion)
                completion(LoginManagerError::unsupportedLocalVersion);
        });
        return;
    }
    if (user && config.isLocal())
        defaults.set(Session::localBaseUrlKey, user->server);

    auto& session = services_.session;
    session.fill(signIn, reply);
    if (services_.features)
        services_.features->setFeatures(FeaturesParsingServiceImpl::parse(reply));
    for (auto* provider : services_.mapProviders)
        provider->setUp();
    if (services_.tabBarMigration)
        services_.tabBarMigration->migrate();

    services_.monitoring.startSession(signIn.user,
                                      [weak = weak_from_this(), user, accountName = signIn.accountName, completion] {
                                          if (auto manager = weak.lock()) {
                                              manager->services_.session.observeUser();
                                              manager->finishLogin(user, accountName, completion);
                                          }
                                      });
}

void LoginManager::finishLogin(const std::optional<KeychainUser>& user, const std::optional<std::string>& accountName,
                               const Completion& completion)
{
    auto& keychain = services_.keychain;
    if (user) {
        // The server's spelling of the name wins; a failing secret store does not
        // stop the sign-in, which it reports itself.
        const std::string name = accountName.value_or(user->name);
        if (name != user->name)
            keychain.remove(*user);
        const KeychainUser saved{name, user->server, user->token};
        keychain.save(saved);
        keychain.setCurrentUser(saved);
    }
    {
        std::lock_guard lock(announcedMutex_);
        const auto sessionId = services_.session.sessionId();
        if (!sessionId || sessionId != announcedSession_) {
            announcedSession_ = sessionId;
            didLogin.emit(user);
        }
    }

    auto& config = services_.config;
    auto& session = services_.session;
    const auto version = session.localVersion();
    const auto alert = version ? version->alertDate() : std::nullopt;
    if (config.isLocal() && user && !config.isWhitelabel() && alert) {
        const double serverTime = session.serverTime();
        const std::string keyServer = config.isLocal() && config.isShowServerField() ? user->server : config.sdkUrl();
        const std::string key = keyServer + "_" + user->name;
        auto& defaults = services_.userDefaults;
        if (*alert - serverTime < 0 && serverTime - defaults.number(key).value_or(0) >= warningInterval) {
            defaults.set(key, serverTime);
            if (services_.analytics)
                services_.analytics->logEvent("Local_alert", {{"server_name", user->server}});
            const std::string shownKey = "UnsupportedSoon_" + user->server;
            if (!defaults.boolean(shownKey).value_or(false)) {
                defaults.set(shownKey, true);
                report(*user, false);
            }
            if (completion)
                completion(LoginManagerError::unsupportedSoonLocalVersion);
            return;
        }
    }
    if (completion)
        completion(std::nullopt);
}

} // namespace fleet
