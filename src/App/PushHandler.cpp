/*
 * Stores a received push and, once the store has answered, finishes it on the main queue: an
 * opened message goes to the login module, any other plays its sound. The second class turns the
 * store's observation of a user's messages into a yes or no for the unread dot. Both work through
 * callbacks that may outlive their caller, so the push path holds the handler weakly, and the
 * dot's path shares a small locked state between the observation and the token handed out.
 */
#include "PushHandler.hpp"

#include "Notifications/SoundManager.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Session/LoginModule.hpp"
#include "Session/Session.hpp"
#include "Storage/PushStorage.hpp"
#include "Storage/RlmXJNotification.hpp"

#include <spdlog/spdlog.h>

#include <mutex>

namespace fleet {

PushHandler::PushHandler(PushHandlerServices services) : services_(std::move(services)) {}

std::string PushHandler::soundName(const Json& payload)
{
    if (!payload.is_object())
        return {};
    const auto aps = payload.find("aps");
    if (aps == payload.end() || !aps->is_object())
        return {};
    return json::read(*aps, "sound", json::text).value_or("");
}

std::string PushHandler::describe(const Json& payload)
{
    if (!payload.is_object())
        return "no object";
    std::string keys;
    for (const auto& [key, value] : payload.items())
        keys += (keys.empty() ? "" : ",") + key;
    // The user id comes from "cp", the unit and time from "p", and an id that cannot be read is
    // left out: "keys aps,cp,p, user 7, unit 42" is a payload without a time.
    std::string text = "keys " + keys;
    const auto custom = RlmXJNotification::jsonPart("cp", payload).dictionary;
    const auto params = RlmXJNotification::jsonPart("p", payload).dictionary;
    if (auto user = json::read(custom, "ui", json::int64))
        text += ", user " + std::to_string(*user);
    if (auto unit = json::read(params, "uid", json::int64))
        text += ", unit " + std::to_string(*unit);
    if (auto time = json::read(params, "tm", json::int64))
        text += ", time " + std::to_string(*time);
    return text;
}

void PushHandler::handle(const Json& payload, bool wasInactive, std::function<void()> completion)
{
    spdlog::debug("Application handlePushNotification!");
    PushRecordContext context;
    context.signedInUserId = services_.session.user() ? services_.session.user()->id : 0;
    context.isLocal = services_.config.isLocal();
    context.sdkUrl = services_.config.sdkUrl();
    // The queue and the completion are captured by themselves, not through the handler, so the
    // completion still runs when the handler is gone by the time the store answers. The captures
    // are moved on, so this callback serves one call.
    auto done = [weak = weak_from_this(), payload, wasInactive, queue = services_.mainQueue,
                 completion = std::move(completion)](std::optional<XJNotification> stored) mutable {
        queue->async([weak, payload = std::move(payload), wasInactive, stored = std::move(stored),
                      completion = std::move(completion)] {
            if (auto self = weak.lock())
                self->finish(payload, wasInactive, stored);
            if (completion)
                completion();
        });
    };
    // The store is given an empty object for a payload that is not one, while finish gets the
    // original and logs "no object".
    const Json dictionary = payload.is_object() ? payload : Json::object();
    services_.store->saveReceivedPush(dictionary, std::move(context), std::move(done));
}

void PushHandler::finish(const Json& payload, bool wasInactive, const std::optional<XJNotification>& stored)
{
    if (wasInactive) {
        if (auto module = loginModule_.lock()) {
            // The message is handed over before the module is told to open it. It is empty when
            // the store gave none back, and the module is called all the same.
            module->setNotificationAfterLogin(stored);
            module->openNotificationAfterLogin();
        }
    } else if (const auto sound = soundName(payload); !sound.empty()) {
        services_.sounds.playSound(sound);
    }
    // The payload's texts stay out of the log: they may name people, places and units.
    spdlog::debug("didReceive push {}", describe(payload));
}

StoredUnreadNotifications::StoredUnreadNotifications(std::shared_ptr<PushStorage> store, const Session& session,
                                                     const ConfigProvider& config)
    : store_(std::move(store)), session_(session), config_(config)
{
}

ObservationToken StoredUnreadNotifications::observeUnread(std::function<void(bool hasUnread)> onChange)
{
    // The store registers the observation later, on its result queue; the token handed out
    // now ends it whenever it is released, before or after that.
    struct Held {
        std::mutex mutex;
        bool ended = false;
        ObservationToken token;
    };
    auto held = std::make_shared<Held>();
    // User and server are fixed at this call; after a sign-in as someone else a new observation is
    // needed.
    PushRecordContext context;
    context.isLocal = config_.isLocal();
    context.sdkUrl = config_.sdkUrl();
    const std::int64_t userId = session_.user() ? session_.user()->id : 0;
    store_->observeNotifications(
        userId, false, std::move(context),
        [held, onChange = std::move(onChange)](const QueryCollectionChange<XJNotification>& change) {
            if (change.kind == QueryCollectionChange<XJNotification>::Kind::error)
                return;
            {
                std::lock_guard lock(held->mutex);
                if (held->ended)
                    return;
            }
            // Called with the mutex free, so that onChange may itself release the token, which
            // takes the same mutex.
            onChange(!change.values.empty());
        },
        [held](ObservationToken token) {
            std::lock_guard lock(held->mutex);
            if (!held->ended)
                held->token = std::move(token);
        });
    return ObservationToken([held] {
        // Declared outside the locked block, so the store's token is destroyed after the mutex is
        // free. If the store has not delivered one yet, the flag makes the later callback drop it
        // on arrival.
        ObservationToken token;
        {
            std::lock_guard lock(held->mutex);
            held->ended = true;
            token = std::move(held->token);
        }
    });
}

} // namespace fleet
