#pragma once

#include "Base/Json.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace fleet {

class HttpClient;

// The two switches of the build that are decided remotely.
struct RemoteConfig {
    // "is_need_to_show_survey": the survey prompt may be offered.
    bool needToShowSurvey = false;
    // "is_need_to_show_cameras_visibility_settings": the video screens offer the cameras'
    // visibility settings.
    bool needToShowCamerasVisibilitySettings = false;

    // The switches of the remote document, a JSON object. A key that is missing, or whose
    // value is no Boolean (true, false, 0, 1, or those as text), reads as false.
    static RemoteConfig fromJson(const Json& document);

    friend bool operator==(const RemoteConfig&, const RemoteConfig&) = default;
};

// Fetches the remote switches once per process: one JSON document over https from the
// address the build names. The first `fetchConfig` starts the fetch, whatever comes of it; a
// fetch that fails (no address, no answer, an error status, no JSON object) leaves the
// switches as they were (false) until the next start of the app.
//
// Threads: any. The first call's completion runs on the HTTP client's thread once the answer
// is in (on the caller's, at once, when the build names no address); every later call's runs
// on its caller's thread at once, with the values known then, also while the first fetch runs.
class RemoteConfigManager : public std::enable_shared_from_this<RemoteConfigManager> {
public:
    using Completion = std::function<void(const RemoteConfig&)>;

    RemoteConfigManager(std::shared_ptr<HttpClient> http, std::string url);

    void fetchConfig(Completion completion);
    // The values known now.
    RemoteConfig config() const;

private:
    void finish(const RemoteConfig* fetched, const std::string& failure, const Completion& completion);

    const std::shared_ptr<HttpClient> http_;
    const std::string url_;
    mutable std::mutex mutex_;
    RemoteConfig config_;
    bool isFetched_ = false;
};

} // namespace fleet
