#pragma once

#include "Commons/Views/TextButton.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Session/OAuthModule.hpp"

#include <QByteArray>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>

class QWebEngineProfile;
class QWebEngineView;

namespace fleet {

class Localization;

class ActivityIndicatorView;
class ImageButton;
class OAuthWebPage;

// What the web sign-in page may trust besides the system's certificate authorities: the
// authorities of a PEM file, a private one of an on-premise installation (and of the loopback
// test servers).
struct OAuthWebSettings {
    std::optional<std::filesystem::path> authorityFile;
};

// The web sign-in screen: the close button, the own-server area (hidden unless the build
// shows the server field) and the server's sign-in page in a web view with a turning
// indicator over it. The page runs in a profile of its own that keeps nothing on disk, so
// no cookie or cached page of a sign-in outlives the screen. Escape closes the screen.
//
// Every navigation of the page's main frame, redirects included, is put to the presenter; a
// navigation it refuses is remembered, so that the load failure the web engine then reports
// is known as ours and shows no error.
class OAuthViewController final : public ViewController, public OAuthViewInput {
public:
    explicit OAuthViewController(const Localization& texts, OAuthWebSettings settings = {});
    ~OAuthViewController() override;

    std::shared_ptr<OAuthViewOutput> output;

    struct Appearance {
        QColor underlineViewNormalBackgroundColor;
        QColor underlineViewSuccessBackgroundColor;
        QColor underlineViewErrorBackgroundColor;
        QColor setServerButtonBorderColor;
        QColor normalSetServerButtonTitleColor;
        QColor successSetServerButtonTitleColor;
        QColor errorSetServerButtonTitleColor;
        QColor normalSetServerButtonBackgroundColor;
        QColor successSetServerButtonBackgroundColor;
        QColor errorSetServerButtonBackgroundColor;
        QColor serverTitleColor;
        std::optional<QColor> activityViewColor; // the theme's base colour when unset
        static Appearance standard();
    };
    Appearance appearance = Appearance::standard();

    QPointer<ImageButton> closeButton;
    QPointer<QLabel> serverAddressLabel;
    QPointer<QLineEdit> serverTextField;
    QPointer<QWidget> underlineView;
    QPointer<TextButton> serverButton;
    QPointer<QWebEngineView> webView;
    QPointer<ActivityIndicatorView> activityView;

    // OAuthViewInput
    void setupInitialState() override;
    void showServerField(const std::string& address) override;
    void setServerErrorState() override;
    void setServerSuccessState() override;
    void setUserInteractionEnabled(bool enabled) override;
    void load(const OAuthPageRequest& request) override;
    void showResultBanner(const std::string& text, ResultViewState state, double durationSeconds) override;
    void askToAllowInsecureServer(const std::string& address) override;

    void cancelFromKeyboard() override;
    void viewDidAppear() override;

    // For the page.
    bool decideNavigation(const QUrl& url);
    void pageDidFinish(bool ok, const QString& url, const QString& errorText);

protected:
    void viewDidLoad() override;

private:
    void layout();
    void setServerLook(const QColor& underline, const QColor& title, const QColor& background, const QColor& border);
    void submitServer();
    void failLoading(const OAuthLoadFailure& failure);
    // The page shows or hides with the focus kept on this screen.
    void showWebView();
    void hideWebView();
    void startLoad(const OAuthPageRequest& request);
    void startPendingLoad();

    OAuthWebSettings settings_;
    QPointer<QWebEngineProfile> profile_;
    QPointer<OAuthWebPage> page_;
    QPointer<QTimer> timeout_;
    bool serverAreaShown_ = false;
    bool loading_ = false;
    bool deciding_ = false;
    std::optional<OAuthPageRequest> pendingLoad_;
    std::optional<OAuthPageRequest> lastRequest_;
    bool retriedDroppedLoad_ = false;
    std::set<QString> cancelledUrls_;
    const Localization& texts_;
};

} // namespace fleet
