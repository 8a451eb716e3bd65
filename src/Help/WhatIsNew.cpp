/*
 * Decides whether the news of a version is due, reads its messages and drives the view through
 * them. viewIsReady either hands the view a non-empty list or falls through to didTapContinue.
 * That method is the single way out: it records the version, emits the signal and closes the view,
 * once per presenter.
 */
#include "WhatIsNew.hpp"

#include "Base/Json.hpp"
#include "HelpContent.hpp"
#include "Platform/UserDefaults.hpp"

#include <spdlog/spdlog.h>

namespace fleet {

std::optional<std::vector<std::string>> whatIsNewMessages(std::string_view bytes, std::string* error)
{
    auto parsed = json::parse(bytes);
    if (!parsed) {
        // `error` is written only here, which lets the caller tell broken JSON from valid JSON
        // without usable messages.
        if (error)
            *error = "the file is not JSON";
        return std::nullopt;
    }
    const Json* messages = parsed->is_object() ? json::member(*parsed, "messages") : nullptr;
    if (!messages)
        return std::nullopt;
    auto list = json::list(*messages, [](const Json& item) -> std::optional<std::string> {
        if (!item.is_string())
            return std::nullopt;
        return item.get<std::string>();
    });
    if (!list || list->empty())
        return std::nullopt;
    return list;
}

WhatIsNewPresenter::WhatIsNewPresenter(std::weak_ptr<WhatIsNewViewInput> view, WhatIsNewDependencies dependencies)
    : view_(std::move(view)), d_(std::move(dependencies))
{
}

bool WhatIsNewPresenter::shouldShow(const UserDefaults& defaults, const std::optional<std::string>& appVersion)
{
    // The version string itself is the key, so a new version has nothing stored and is due. A
    // stored false counts as not shown.
    return appVersion && !appVersion->empty() && !defaults.boolean(*appVersion).value_or(false);
}

void WhatIsNewPresenter::viewIsReady()
{
    std::optional<std::string> bytes;
    if (d_.resources)
        bytes = d_.resources->readLocalized("whatIsNew_", deviceLanguageCode(d_.preferredLanguages));
    if (!bytes) {
        spdlog::warn("whatIsNew: no file for this language nor an English one");
        didTapContinue();
        return;
    }
    std::string error;
    auto messages = whatIsNewMessages(*bytes, &error);
    if (!messages) {
        // Empty when the file parsed but held no usable messages; the screen then finishes without
        // a log line.
        if (!error.empty())
            spdlog::info("whatIsNew json parsing with error: {}", error);
        didTapContinue();
        return;
    }
    if (auto view = view_.lock())
        view->showMessages(*messages);
}

void WhatIsNewPresenter::didTapContinue()
{
    if (finished_)
        return;
    // Set before the signal and the close, so a call that comes back in from either of them
    // returns at once, as does a second tap.
    finished_ = true;
    markAsShown();
    if (auto view = view_.lock())
        view->close();
}

void WhatIsNewPresenter::markAsShown()
{
    if (!d_.appVersion || d_.appVersion->empty() || !d_.defaults)
        return;
    // Stored before the signal is emitted, so a listener that asks shouldShow already gets false.
    d_.defaults->set(*d_.appVersion, true);
    if (d_.didCompleteWhatIsNew)
        d_.didCompleteWhatIsNew->emit();
}

} // namespace fleet
