#include "RemoteConfigManager.hpp"

#include "Platform/HttpClient.hpp"

#include <spdlog/spdlog.h>

namespace fleet {

namespace {

// What a remote configuration may hold for a Boolean: the JSON Booleans, 0 and 1, and the
// same as text.
bool remoteBoolean(const Json* value)
{
    if (!value)
        return false;
    if (auto flag = json::boolean(*value))
        return *flag;
    if (auto text = json::text(*value))
        return *text == "true" || *text == "1";
    return false;
}

} // namespace

RemoteConfig RemoteConfig::fromJson(const Json& document)
{
    RemoteConfig config;
    config.needToShowSurvey = remoteBoolean(json::member(document, "is_need_to_show_survey"));
    config.needToShowCamerasVisibilitySettings =
        remoteBoolean(json::member(document, "is_need_to_show_cameras_visibility_settings"));
    return config;
}

RemoteConfigManager::RemoteConfigManager(std::shared_ptr<HttpClient> http, std::string url)
    : http_(std::move(http)), url_(std::move(url))
{
}

RemoteConfig RemoteConfigManager::config() const
{
    std::lock_guard lock(mutex_);
    return config_;
}

void RemoteConfigManager::fetchConfig(Completion completion)
{
    {
        std::unique_lock lock(mutex_);
        if (isFetched_) {
            const RemoteConfig known = config_;
            lock.unlock();
            if (completion)
                completion(known);
            return;
        }
        isFetched_ = true;
    }
    if (url_.rfind("https://", 0) != 0 || !http_)
        return finish(nullptr, url_.empty() ? "the build names no address" : "the address is not https", completion);
    HttpRequest request;
    request.url = url_;
    request.headers = {{"Accept", "application/json"}};
    request.timeout = std::chrono::seconds(30);
    request.maxResponseBytes = 256 * 1024;
    http_->send(std::move(request), [weak = weak_from_this(), completion](HttpResult result) {
        auto self = weak.lock();
        if (!self)
            return;
        if (const auto* error = result.errorIf())
            return self->finish(nullptr, error->message, completion);
        const HttpResponse& response = result.value();
        if (response.status < 200 || response.status >= 300)
            return self->finish(nullptr, "status " + std::to_string(response.status), completion);
        const auto document = json::parse(response.body);
        if (!document || !document->is_object())
            return self->finish(nullptr, "the document is no JSON object", completion);
        const RemoteConfig fetched = RemoteConfig::fromJson(*document);
        self->finish(&fetched, {}, completion);
    });
}

void RemoteConfigManager::finish(const RemoteConfig* fetched, const std::string& failure, const Completion& completion)
{
    RemoteConfig known;
    {
        std::lock_guard lock(mutex_);
        if (fetched)
            config_ = *fetched;
        known = config_;
    }
    if (!fetched)
        spdlog::debug("Fetching the remote configuration failed: {}", failure);
    if (completion)
        completion(known);
}

} // namespace fleet
