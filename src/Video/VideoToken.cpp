#include "Video/VideoToken.hpp"

#include "Network/ActionFactory.hpp"
#include "Network/ErrorParser.hpp"

#include <spdlog/spdlog.h>

namespace fleet {
namespace {

using TokenRead = Result<std::string, NetworkServiceError>;

NetworkServiceError ofKind(NetworkServiceError::Kind kind)
{
    return NetworkServiceError::of(kind);
}

std::optional<NetworkServiceError> serverError(const Json& reply)
{
    ErrorParser parser;
    parser.parse(reply);
    if (parser.error)
        return NetworkServiceError::errorInResponse(*parser.error);
    return std::nullopt;
}

std::optional<std::string> tokenOf(const Json& entry)
{
    const Json* token = json::member(entry, "h");
    if (!token || !token->is_string() || token->get_ref<const std::string&>().empty())
        return std::nullopt;
    return token->get<std::string>();
}

} // namespace

Result<std::string, NetworkServiceError> readVideoTokenList(const NetworkResult& result)
{
    if (const auto* failure = result.errorIf())
        return TokenRead::failure(NetworkServiceError::transportFailure(*failure));
    const Json& reply = result.value();
    if (auto error = serverError(reply))
        return TokenRead::failure(*error);
    if (!reply.is_array())
        return TokenRead::failure(ofKind(NetworkServiceError::Kind::unexpectedNetworkResponse));
    // Users with tokens of other applications have them listed too, in no set order.
    for (const Json& entry : reply) {
        const Json* app = json::member(entry, "app");
        if (app && app->is_string() && app->get_ref<const std::string&>() == videoTokenApp)
            if (auto token = tokenOf(entry))
                return TokenRead::success(std::move(*token));
    }
    return TokenRead::failure(ofKind(NetworkServiceError::Kind::noDataInResponse));
}

Result<std::string, NetworkServiceError> readVideoTokenCreate(const NetworkResult& result)
{
    if (const auto* failure = result.errorIf())
        return TokenRead::failure(NetworkServiceError::transportFailure(*failure));
    const Json& reply = result.value();
    if (!reply.is_object())
        return TokenRead::failure(ofKind(NetworkServiceError::Kind::unexpectedNetworkResponse));
    if (auto error = serverError(reply))
        return TokenRead::failure(*error);
    if (auto token = tokenOf(reply))
        return TokenRead::success(std::move(*token));
    return TokenRead::failure(ofKind(NetworkServiceError::Kind::noDataInResponse));
}

Json videoTokenCreateParams()
{
    return {{"app", videoTokenApp}, {"at", 0u}, {"dur", 0u}, {"fl", std::uint64_t{0x2700}}, {"p", R"({"videoKey":""})"},
            {"callMode", "create"}};
}

VideoTokenSource::VideoTokenSource(std::shared_ptr<const ActionFactory> actions, std::function<std::int64_t()> userId)
    : actions_(std::move(actions)), userId_(std::move(userId))
{
}

void VideoTokenSource::withToken(Waiter waiter)
{
    std::unique_lock lock(mutex_);
    if (token_) {
        const auto token = *token_;
        lock.unlock();
        waiter(token);
        return;
    }
    waiters_.push_back(std::move(waiter));
    if (fetching_)
        return;
    fetching_ = true;
    const auto generation = generation_;
    lock.unlock();
    fetch(generation);
}

void VideoTokenSource::refuse(const std::string& token)
{
    std::lock_guard lock(mutex_);
    if (token_ == token)
        token_.reset();
}

void VideoTokenSource::clear()
{
    std::vector<Waiter> waiting;
    {
        std::lock_guard lock(mutex_);
        token_.reset();
        fetching_ = false;
        ++generation_;
        // Those waiting asked for the old sign-in's token; they get none.
        waiting.swap(waiters_);
    }
    for (auto& waiter : waiting)
        waiter(std::nullopt);
}

void VideoTokenSource::fetch(std::uint64_t generation)
{
    std::weak_ptr<VideoTokenSource> weak = weak_from_this();
    const Json listParams = {{"userId", std::to_string(userId_ ? userId_() : 0)}, {"app", videoTokenApp}};
    auto create = [weak, generation] {
        auto self = weak.lock();
        if (!self)
            return;
        self->actions_
            ->makeAction("token/update", videoTokenCreateParams(),
                         [weak, generation](const NetworkResult& result) {
                             auto self = weak.lock();
                             if (!self)
                                 return;
                             const auto made = readVideoTokenCreate(result);
                             if (!made.isSuccess())
                                 spdlog::warn("the video token could not be made: {}", made.error().logDescription());
                             self->finish(generation, made.isSuccess() ? std::optional(made.value()) : std::nullopt);
                         })
            ->execute();
    };
    actions_
        ->makeAction("token/list", listParams,
                     [weak, generation, create](const NetworkResult& result) {
                         auto self = weak.lock();
                         if (!self)
                             return;
                         const auto listed = readVideoTokenList(result);
                         if (listed.isSuccess())
                             return self->finish(generation, listed.value());
                         create();
                     })
        ->execute();
}

void VideoTokenSource::finish(std::uint64_t generation, const std::optional<std::string>& token)
{
    std::vector<Waiter> waiting;
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_)
            return; // cleared meanwhile: its waiters were answered then
        fetching_ = false;
        if (token)
            token_ = token;
        waiting.swap(waiters_);
    }
    for (auto& waiter : waiting)
        waiter(token);
}

} // namespace fleet
