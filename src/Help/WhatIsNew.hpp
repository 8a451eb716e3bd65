#pragma once

#include "Base/Signal.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

class HelpResources;
class UserDefaults;

// The items of a what's-new file: {"messages": ["…", …]}. None for a file that is no JSON
// object, has no "messages", or whose "messages" is not a non-empty list of texts; `error`
// then says why when the file did not parse at all.
std::optional<std::vector<std::string>> whatIsNewMessages(std::string_view bytes, std::string* error = nullptr);

// The screen as its presenter drives it. Main queue.
class WhatIsNewViewInput {
public:
    virtual ~WhatIsNewViewInput() = default;
    // The items in order; the screen fades in over 0.3 s.
    virtual void showMessages(const std::vector<std::string>& messages) = 0;
    // Closes the screen.
    virtual void close() = 0;
};

struct WhatIsNewDependencies {
    const HelpResources* resources = nullptr;
    UserDefaults* defaults = nullptr;
    std::vector<std::string> preferredLanguages;
    // The app's version string; without one the screen is never shown.
    std::optional<std::string> appVersion;
    // Told once the version is marked as shown.
    Signal<>* didCompleteWhatIsNew = nullptr;
};

// Shows the new features of this version once. The file of the device language is read,
// else the English one; a file that does not parse, has no usable items, or is missing
// altogether finishes the screen at once as a tap on continue would: the version is marked
// as shown, `didCompleteWhatIsNew` is told and the screen closes, so the window is never left
// under an invisible screen. Main queue only.
class WhatIsNewPresenter {
public:
    WhatIsNewPresenter(std::weak_ptr<WhatIsNewViewInput> view, WhatIsNewDependencies dependencies);

    // Whether this version has yet to be shown: it has a version string and no true is stored
    // under it.
    static bool shouldShow(const UserDefaults& defaults, const std::optional<std::string>& appVersion);

    void viewIsReady();
    void didTapContinue();

private:
    void markAsShown();

    std::weak_ptr<WhatIsNewViewInput> view_;
    WhatIsNewDependencies d_;
    bool finished_ = false;
};

} // namespace fleet
