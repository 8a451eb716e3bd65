#pragma once

#include "Base/Json.hpp"
#include "Base/Signal.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace fleet {

// Where received push messages come from on this desktop. Each payload is handed on as it
// came, with its text keys, on the thread the source delivers on (the main queue for the
// app's own sources).
class PushSource {
public:
    virtual ~PushSource() = default;
    // The token the push service gave this installation, when it has given one.
    virtual std::optional<std::string> token() const { return std::nullopt; }
    Signal<const Json&> didReceive;
    // Each token the service hands over (none: it took it back), on the delivering thread.
    Signal<const std::optional<std::string>&> didReceiveToken;
};

// A source fed by hand: the development injector (a payload given on the command line or by
// a later start of the app) and tests.
class InjectedPushSource final : public PushSource {
public:
    // Hands the payload on; a payload that is not a JSON object is dropped.
    void inject(const Json& payload);
    // Hands a token over, as a push service does at its start and when it renews the token.
    void setToken(std::optional<std::string> token);
    std::optional<std::string> token() const override { return token_; }

private:
    std::optional<std::string> token_;
};

// The desktop's notification area.
class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    // Shows a notification with the app's name and icon, sounding `soundFile` when one is
    // given; `onActivate` runs on the main queue when the user clicks it, at most once. False
    // when no notification could be shown.
    virtual bool show(const std::string& title, const std::string& body, std::function<void()> onActivate,
                      const std::optional<std::filesystem::path>& soundFile) = 0;
    bool show(const std::string& title, const std::string& body, std::function<void()> onActivate)
    {
        return show(title, body, std::move(onActivate), std::nullopt);
    }
    // Whether the desktop shows notifications at all (its notification service answers).
    virtual bool isAvailable() const = 0;
};

} // namespace fleet
