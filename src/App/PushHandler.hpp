#pragma once

#include "App/MainTabModule.hpp"
#include "Base/Json.hpp"
#include "Base/UnsetDependencies.hpp"
#include "Models/XJNotification.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fleet {

class ConfigProvider;
class DispatchQueue;
class LoginModuleInput;
class PushStorage;
class Session;
class SoundManager;

// What the push sequence works with.
struct PushHandlerServices {
    std::shared_ptr<PushStorage> store;
    const Session& session;
    const ConfigProvider& config;
    SoundManager& sounds;
    std::shared_ptr<DispatchQueue> mainQueue;

    std::vector<std::string> missing() const
    {
        return UnsetDependencies("PushHandlerServices").need(store, "store").need(mainQueue, "mainQueue").names();
    }
};

// The sequence every received push message goes through: it is stored in the received-push
// store; a message the user opened (`wasInactive`: a click on its desktop notification) goes
// to the login module, which opens it on the main tabs now or after the next sign-in; any
// other plays the sound its "aps" "sound" names. Called on the main queue.
class PushHandler : public std::enable_shared_from_this<PushHandler> {
public:
    explicit PushHandler(PushHandlerServices services);

    void setLoginModule(std::weak_ptr<LoginModuleInput> module) { loginModule_ = std::move(module); }

    // `completion`, when given, runs on the main queue at the end, in every case.
    void handle(const Json& payload, bool wasInactive, std::function<void()> completion = {});

    // What the log says of a payload: its keys and the ids it carries, never its texts.
    static std::string describe(const Json& payload);
    // The "aps" "sound" of a payload; empty when there is none.
    static std::string soundName(const Json& payload);

private:
    void finish(const Json& payload, bool wasInactive, const std::optional<XJNotification>& stored);

    PushHandlerServices services_;
    std::weak_ptr<LoginModuleInput> loginModule_;
};

// The unread dot's source: the signed-in user's unread messages in the received-push store
// (on-premise builds: of the server in use). A store that cannot be opened leaves the dot as
// it is.
class StoredUnreadNotifications final : public UnreadNotificationsSource {
public:
    StoredUnreadNotifications(std::shared_ptr<PushStorage> store, const Session& session, const ConfigProvider& config);

    [[nodiscard]] ObservationToken observeUnread(std::function<void(bool hasUnread)> onChange) override;

private:
    std::shared_ptr<PushStorage> store_;
    const Session& session_;
    const ConfigProvider& config_;
};

} // namespace fleet
