/*
 * Loads the messages raised by an account's notification rules and puts them in the push store. A
 * load first settles how many messages to ask for per rule, by counting since the last load or by
 * taking a fixed number, then fetches them in a batch and finishes. Both batches use a dispatch
 * group whose callbacks hop to the work queue, where the shared load state is changed. The load
 * time moves forward only when no call failed, so a partly failed load is repeated from the same
 * start.
 */
#include "Notifications/NotificationMessageLoading.hpp"

#include "Network/ActionFactory.hpp"
#include "Network/ErrorParser.hpp"
#include "Platform/DispatchGroup.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Storage/PushStorage.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace fleet {

namespace {

using Kind = NetworkServiceError::Kind;

// Shared by both message calls. A transport failure or a bad reply completes at once, while a good
// reply completes after the store has saved its messages. With no completion given, the reply is
// neither read nor saved.
std::shared_ptr<NetworkRequestAction> makeLoadAction(const ActionFactory& factory, std::string svc, Json params,
                                                     MessageSaving saving, LoadedMessagesCompletion completion)
{
    return factory.makeAction(
        std::move(svc), std::move(params),
        [saving = std::move(saving), completion = std::move(completion)](const NetworkResult& result) {
            if (!completion)
                return;
            if (result.errorIf())
                return completion(Result<LoadedMessages, NetworkServiceError>::failure(
                    NetworkServiceError::transportFailure(*result.errorIf())));
            auto reply = readMessagesReply(result.value());
            if (const auto* error = reply.errorIf())
                return completion(Result<LoadedMessages, NetworkServiceError>::failure(*error));
            // This is the count the server reported, which can differ from the number of messages
            // stored; the loader's counting pass needs just this number.
            const std::int64_t count = reply.value().count;
            saving.store->saveLoadedMessages(
                std::move(reply.value().messages), saving.context,
                [count, completion](std::vector<XJNotification> stored) {
                    completion(Result<LoadedMessages, NetworkServiceError>::success({count, std::move(stored)}));
                });
        });
}

} // namespace

// The server's error is looked for first, so that an error reply isn't reported as a wrong shape.
// One entry that isn't an object fails the whole reply, while an empty array is accepted.
Result<MessagesReply, NetworkServiceError> readMessagesReply(const Json& reply)
{
    ErrorParser parser;
    parser.parse(reply);
    if (parser.error)
        return Result<MessagesReply, NetworkServiceError>::failure(NetworkServiceError::errorInResponse(*parser.error));
    const auto count = json::read(reply, "count", json::int64);
    const Json* messages = json::member(reply, "messages");
    if (!count || !messages || !messages->is_array() ||
        !std::all_of(messages->begin(), messages->end(), [](const Json& message) { return message.is_object(); }))
        return Result<MessagesReply, NetworkServiceError>::failure(
            NetworkServiceError::of(Kind::unexpectedNetworkResponse));
    return Result<MessagesReply, NetworkServiceError>::success({*count, {messages->begin(), messages->end()}});
}

// Combines the rule's id with fixed bits: id 5 gives 0x1140005.
std::uint64_t notificationMessageFlags(std::int64_t notificationId)
{
    return static_cast<std::uint64_t>(notificationId) | 0x1140000;
}

std::shared_ptr<NetworkRequestAction> makeLoadIntervalMessagesAction(const ActionFactory& factory, std::int64_t itemId,
                                                                     double timeFrom, double timeTo,
                                                                     std::uint64_t flags, std::uint64_t flagsMask,
                                                                     std::uint64_t loadCount, MessageSaving saving,
                                                                     LoadedMessagesCompletion completion)
{
    Json params{{"itemId", itemId}, {"timeFrom", timeFrom},   {"timeTo", timeTo},
                {"flags", flags},   {"flagsMask", flagsMask}, {"loadCount", loadCount}};
    return makeLoadAction(factory, "messages/load_interval", std::move(params), std::move(saving),
                          std::move(completion));
}

std::shared_ptr<NetworkRequestAction> makeLoadLastMessagesAction(const ActionFactory& factory, std::int64_t itemId,
                                                                 double lastTime, std::int64_t lastCount,
                                                                 std::uint64_t flags, std::uint64_t flagsMask,
                                                                 std::uint64_t loadCount, MessageSaving saving,
                                                                 LoadedMessagesCompletion completion)
{
    Json params{{"itemId", itemId}, {"lastTime", lastTime},   {"lastCount", lastCount},
                {"flags", flags},   {"flagsMask", flagsMask}, {"loadCount", loadCount}};
    return makeLoadAction(factory, "messages/load_last", std::move(params), std::move(saving), std::move(completion));
}

// One load: written only on the work queue once it has started.
struct NotificationMessageLoader::Load {
    MessageLoadTarget target;
    // Both the upper end of the period asked for and, after a complete load, the time recorded as
    // the last load, so consecutive periods meet without a gap.
    std::int64_t prepareTime = 0;
    std::function<void()> completion;
    // The rules to fetch, with how many messages each.
    std::vector<std::pair<std::int64_t, std::int64_t>> counts;
    // Whether every call so far succeeded.
    bool complete = true;
};

NotificationMessageLoader::NotificationMessageLoader(NotificationMessageLoaderDependencies dependencies)
    : dependencies_(std::move(dependencies))
{
}

void NotificationMessageLoader::load(MessageLoadTarget target, std::int64_t prepareTime,
                                     std::function<void()> completion)
{
    // Read before target is moved into the load below.
    const auto ids = dependencies_.accountNotificationIds(target.accountId);
    if (!ids) {
        if (completion)
            completion();
        return;
    }
    auto load = std::make_shared<Load>();
    load->target = std::move(target);
    load->prepareTime = prepareTime;
    load->completion = std::move(completion);
    // With no usable last time there is no period to count over, so the counting pass is skipped
    // and each rule gets the full messagesPerRule.
    const auto last = dependencies_.lastLoadTime(load->target.userId);
    if (!last || *last <= 0) {
        for (auto id : *ids)
            load->counts.emplace_back(id, messagesPerRule);
        // Goes through the queue even though nothing has to be awaited, so that the fetch and the
        // completion run there. If the loader is gone by then, the completion still runs.
        dependencies_.workQueue->async([weak = weak_from_this(), load] {
            if (auto self = weak.lock())
                self->fetch(load);
            else if (load->completion)
                load->completion();
        });
        return;
    }

    // Count what each rule raised since the last load, then fetch that.
    auto group = std::make_shared<DispatchGroup>();
    // Held by the callbacks themselves, since they can run after the loader has been destroyed.
    const auto queue = dependencies_.workQueue;
    std::vector<std::shared_ptr<NetworkRequestAction>> actions;
    for (auto id : *ids) {
        // Each enter is paired with the leave in that rule's callback; a callback that skipped it
        // would keep the load from ever ending.
        group->enter();
        // A loadCount of 0 asks for the number of messages in the period without the messages
        // themselves.
        actions.push_back(makeLoadIntervalMessagesAction(
            *dependencies_.actions, load->target.accountId, *last, static_cast<double>(prepareTime),
            notificationMessageFlags(id), notificationMessageFlagsMask, 0, {dependencies_.store, load->target.context},
            [queue, group, load, id](const Result<LoadedMessages, NetworkServiceError>& result) {
                const auto count = result.isSuccess() ? std::optional(result.value().count) : std::nullopt;
                // The action's completion may run on the store's or the transport's queue, so the
                // result is carried to the work queue before the load is touched. A failed count
                // marks the load incomplete but leaves the other rules to be fetched.
                queue->async([group, load, id, count] {
                    if (count)
                        load->counts.emplace_back(id, *count);
                    else
                        load->complete = false;
                    group->leave();
                });
            }));
    }
    // One more entry stands for the batch itself. It is taken before execute so that the group
    // can't empty early, and it is the only entry when the account has no rules.
    group->enter();
    auto batchFailed = std::make_shared<bool>(false);
    dependencies_.actions
        ->makeBatchAction(std::move(actions), BatchRequest::BatchRequestFlag::executeAll,
                          [queue, group, batchFailed](const std::optional<NetworkRequestError>& error) {
                              queue->async([group, batchFailed, failed = error.has_value()] {
                                  *batchFailed = failed;
                                  group->leave();
                              });
                          })
        ->execute();
    group->notify(queue, [weak = weak_from_this(), load, batchFailed] {
        auto self = weak.lock();
        // If the counting batch failed as a whole, the load ends without fetching. No time is
        // recorded, so the next load starts from the same point.
        if (!self || *batchFailed) {
            if (load->completion)
                load->completion();
            return;
        }
        self->fetch(load);
    });
}

// Asks for each rule's newest messages up to prepareTime. It runs on the work queue, where reading
// the gathered counts needs no lock.
void NotificationMessageLoader::fetch(const std::shared_ptr<Load>& load)
{
    auto group = std::make_shared<DispatchGroup>();
    const auto queue = dependencies_.workQueue;
    std::vector<std::shared_ptr<NetworkRequestAction>> actions;
    for (const auto& [id, count] : load->counts) {
        // A rule that raised nothing needs no request.
        if (count < 1)
            continue;
        // Caps the request: a count of 350 asks for 200, a count of 12 for 12.
        const auto wanted = std::min(count, messagesPerRule);
        group->enter();
        actions.push_back(makeLoadLastMessagesAction(
            *dependencies_.actions, load->target.accountId, static_cast<double>(load->prepareTime), wanted,
            notificationMessageFlags(id), notificationMessageFlagsMask, static_cast<std::uint64_t>(wanted),
            {dependencies_.store, load->target.context},
            [queue, group, load](const Result<LoadedMessages, NetworkServiceError>& result) {
                queue->async([group, load, failed = !result.isSuccess()] {
                    if (failed)
                        load->complete = false;
                    group->leave();
                });
            }));
    }
    group->enter();
    dependencies_.actions
        ->makeBatchAction(std::move(actions), BatchRequest::BatchRequestFlag::executeAll,
                          [queue, group, load](const std::optional<NetworkRequestError>& error) {
                              // Unlike in the counting pass, a failed batch only marks the load
                              // incomplete, and finish still runs.
                              queue->async([group, load, failed = error.has_value()] {
                                  if (failed)
                                      load->complete = false;
                                  group->leave();
                              });
                          })
        ->execute();
    group->notify(queue, [weak = weak_from_this(), load] {
        if (auto self = weak.lock())
            self->finish(load);
        else if (load->completion)
            load->completion();
    });
}

// Ends a load on the work queue. Messages saved by the calls that succeeded stay in the store even
// when the load is incomplete.
void NotificationMessageLoader::finish(const std::shared_ptr<Load>& load)
{
    if (load->complete) {
        // The load's own prepareTime is recorded, not the current time, so messages raised while
        // it ran fall into the next period. With a last time of 1000 and a prepareTime of 1600,
        // the next count starts at 1600.
        dependencies_.setLastLoadTime(load->target.userId, static_cast<double>(load->prepareTime));
        dependencies_.store->trimNotifications(load->target.userId, keptMessages, load->target.context);
    } else {
        spdlog::debug("notifications: a message load was incomplete; its period is asked for again next time");
    }
    if (load->completion)
        load->completion();
}

} // namespace fleet
