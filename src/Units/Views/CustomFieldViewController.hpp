#pragma once

#include "Commons/Views/ViewController.hpp"

#include <QPointer>

#include <optional>
#include <string>

class QWebEngineProfile;
class QWebEngineView;

namespace fleet {

class Localization;

// The configured custom-field tab: a web page that fills the screen. The page gets a private
// profile of its own (nothing of the app's session, cookies or storage is shared with it and
// nothing is kept on disk), no bridge into the app, and only the addresses of
// customFieldPageUrl(); without one it stays empty. Where the web engine cannot start (as root
// with its sandbox on) the screen says so instead of showing the page.
class CustomFieldViewController final : public ViewController {
public:
    CustomFieldViewController(std::optional<std::string> address, bool isLocal, const Localization& texts);
    ~CustomFieldViewController() override;

    QPointer<QWebEngineView> webView;
    // The address loaded; none when the configured one was refused.
    const std::optional<std::string>& loadedAddress() const { return loaded_; }

protected:
    void viewDidLoad() override;

private:
    const std::optional<std::string> address_;
    const bool isLocal_;
    const Localization& texts_;
    std::optional<std::string> loaded_;
    QPointer<QWebEngineProfile> profile_;
};

} // namespace fleet
