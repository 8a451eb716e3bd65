#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

class ConfigProvider;
class Session;

// Where a handled link goes: the login module and the navigation, on the main queue.
class DeeplinkHandlerOutput {
public:
    virtual ~DeeplinkHandlerOutput() = default;
    // Returns the navigation to its root and signs in with the hash, replacing a session.
    virtual void loginWithAuthHash(const std::string& authHash) = 0;
    // Asks the user whether the open session of `userName` may be replaced by a sign-in to
    // `server`; `answer` receives the choice.
    virtual void confirmSessionReplacement(const std::string& userName, const std::string& server,
                                           std::function<void(bool)> answer) = 0;
};

// Signs in with the "authHash" of a link opened from outside the app. Only links of the
// app's own schemes count, an empty hash is ignored, and an open session is replaced only
// after the user agreed; nothing is sent before that.
class DeeplinkHandler {
public:
    DeeplinkHandler(std::vector<std::string> appSchemes, const Session& session, const ConfigProvider& config,
                    DeeplinkHandlerOutput& output);

    // True when the link was the app's and carried a hash.
    bool handle(const std::string& url);

    // The percent-decoded value of the first query item named exactly "authHash"; none
    // without one or when that item has no "=".
    static std::optional<std::string> authHash(std::string_view url);
    // The scheme in lower case; none when the text does not start with one.
    static std::optional<std::string> scheme(std::string_view url);

private:
    std::vector<std::string> appSchemes_;
    const Session& session_;
    const ConfigProvider& config_;
    DeeplinkHandlerOutput& output_;
};

} // namespace fleet
