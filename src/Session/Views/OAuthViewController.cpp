#include "OAuthViewController.hpp"

#include "Commons/Views/ActivityIndicatorView.hpp"
#include "Commons/Views/AlertFactory.hpp"
#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/CertificateTrust.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "SignInImages.hpp"
#include "ViewControllerHelpers.hpp"

#include <QApplication>
#include <QWebEngineCertificateError>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <spdlog/spdlog.h>

namespace fleet {

// The page of the sign-in: asks the screen about every main-frame navigation, and takes a
// server whose authority the web engine does not know only when its chain leads up to an
// authority the build trusts and names the page's host.
class OAuthWebPage final : public QWebEnginePage {
public:
    OAuthWebPage(QWebEngineProfile* profile, OAuthViewController& screen,
                 std::optional<std::filesystem::path> authorityFile, QObject* parent)
        : QWebEnginePage(profile, parent), screen_(screen), authorityFile_(std::move(authorityFile))
    {
        connect(this, &QWebEnginePage::certificateError, this, [this](QWebEngineCertificateError error) {
            if (isTrusted(error))
                error.acceptCertificate();
            else
                error.rejectCertificate();
        });
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (!isMainFrame)
            return true;
        return screen_.decideNavigation(url);
    }

private:
    bool isTrusted(const QWebEngineCertificateError& error) const
    {
        // Any other fault (a revoked or expired certificate, another host) stands.
        if (!authorityFile_ || error.type() != QWebEngineCertificateError::CertificateAuthorityInvalid)
            return false;
        std::vector<std::string> chain;
        for (const auto& certificate : error.certificateChain())
            chain.push_back(certificate.toDer().toStdString());
        return chainLeadsToAuthority(chain, *authorityFile_, error.url().host().toStdString());
    }

    OAuthViewController& screen_;
    std::optional<std::filesystem::path> authorityFile_;
};

OAuthViewController::Appearance OAuthViewController::Appearance::standard()
{
    return {namedQColor("light_gray_3"),
            namedQColor("blue_1"),
            namedQColor("red_1"),
            namedQColor("dark_gray_1"),
            namedQColor("dark_gray_1"),
            Qt::white,
            Qt::white,
            Qt::transparent,
            namedQColor("blue_1"),
            namedQColor("red_1"),
            namedQColor("dark_gray_5_with_alpha_50"),
            std::nullopt};
}

OAuthViewController::OAuthViewController(const Localization& texts, OAuthWebSettings settings)
    : settings_(std::move(settings)), texts_(texts)
{
}

OAuthViewController::~OAuthViewController()
{
    // The page goes before its profile.
    delete webView.data();
    delete page_.data();
    delete profile_.data();
}

void OAuthViewController::viewDidLoad()
{
    closeOnEscape();
    if (output)
        output->viewIsReady();
}

void OAuthViewController::viewDidAppear()
{
    if (serverTextField && serverTextField->isVisible())
        serverTextField->setFocus();
    else if (webView && webView->isVisible())
        webView->setFocus();
    else if (closeButton)
        // The page is still loading: the focus waits on the screen, so that Escape closes it.
        closeButton->setFocus();
}

void OAuthViewController::showWebView()
{
    webView->show();
    // A hidden page cannot hold the focus: once it shows, it takes the focus back from the
    // close button, or from the screen under this one, where Escape would not reach this screen.
    QWidget* focused = QApplication::focusWidget();
    if (!view()->isAncestorOf(focused) || focused == closeButton)
        webView->setFocus();
}

void OAuthViewController::hideWebView()
{
    QWidget* focused = QApplication::focusWidget();
    const bool pageHadFocus = focused && (focused == webView || webView->isAncestorOf(focused));
    webView->hide();
    // Hiding a focused widget hands the focus to the next one of the window, which may lie on
    // the screen under this one.
    if (pageHadFocus || !view()->isAncestorOf(QApplication::focusWidget()))
        closeButton->setFocus();
}

void OAuthViewController::setupInitialState()
{
    auto* root = view();
    setScreenBackground(*root, Qt::white);
    root->setAccessibleName(text(texts_.text("A11Y_SIGN_IN_PAGE")));

    closeButton = new ImageButton(root);
    closeButton->setImage(signInImage(SignInImage::close, root->devicePixelRatioF()));
    closeButton->setAccessibleName(text(texts_.text("A11Y_CLOSE")));
    closeButton->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(closeButton, &QAbstractButton::clicked, root, [this] {
        if (output)
            output->didTapClose();
    });

    serverTextField = new QLineEdit(root);
    serverTextField->setPlaceholderText(text(texts_.text("SERVER_ADDRESS")));
    serverTextField->setAccessibleName(text(texts_.text("SERVER_ADDRESS_TITLE")));
    serverTextField->setClearButtonEnabled(true);
    serverTextField->setFrame(false);
    serverTextField->setFont(systemFont(15));
    serverTextField->hide();
    QObject::connect(serverTextField, &QLineEdit::returnPressed, root, [this] {
        if (output && !serverTextField->text().isEmpty())
            output->didEnterServer(serverTextField->text().toStdString());
    });
    QObject::connect(serverTextField, &QLineEdit::textEdited, root, [this](const QString& value) {
        if (!value.isEmpty())
            return;
        serverAddressLabel->hide();
        setServerLook(appearance.underlineViewNormalBackgroundColor, appearance.normalSetServerButtonTitleColor,
                      appearance.normalSetServerButtonBackgroundColor, appearance.setServerButtonBorderColor);
    });

    serverButton = new TextButton(root);
    serverButton->setText(text(texts_.text("OAUTH_CHECK_SERVER")));
    serverButton->setAccessibleName(serverButton->text());
    serverButton->setContentInsets(QMargins(10, 5, 10, 5));
    serverButton->setFont(systemFont(15));
    serverButton->setFocusPolicy(Qt::StrongFocus);
    serverButton->hide();
    QObject::connect(serverButton, &QAbstractButton::clicked, root, [this] { submitServer(); });

    underlineView = new QWidget(root);
    underlineView->setAutoFillBackground(true);
    underlineView->hide();

    serverAddressLabel = makeLabel(systemFont(13), appearance.serverTitleColor, root);
    serverAddressLabel->setText(text(texts_.text("SERVER_ADDRESS_TITLE")));
    serverAddressLabel->hide();
    setServerLook(appearance.underlineViewNormalBackgroundColor, appearance.normalSetServerButtonTitleColor,
                  appearance.normalSetServerButtonBackgroundColor, appearance.setServerButtonBorderColor);

    // Nothing of the sign-in stays on disk: no cookies, no cache.
    // Owned by the screen, not by its view: a profile has to outlive its page, and a window
    // deletes the children of a view in the order they were made.
    profile_ = new QWebEngineProfile();
    profile_->setHttpCacheType(QWebEngineProfile::NoCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    webView = new QWebEngineView(root);
    page_ = new OAuthWebPage(profile_, *this, settings_.authorityFile, webView);
    webView->setPage(page_);
    webView->setAccessibleName(text(texts_.text("A11Y_SIGN_IN_PAGE")));
    QObject::connect(page_, &QWebEnginePage::loadingChanged, root, [this](const QWebEngineLoadingInfo& info) {
        const QString url = QString::fromUtf8(info.url().toEncoded());
        if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus && cancelledUrls_.count(url) > 0 &&
            pendingLoad_) {
            QTimer::singleShot(0, webView, [this] { startPendingLoad(); });
            return;
        }
        // A load that the engine drops as it settles a refused navigation fails without any
        // error; it is asked for once more instead of being shown as the server's failure.
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && info.errorCode() == 0 &&
            info.errorString().isEmpty() && lastRequest_ && !retriedDroppedLoad_) {
            retriedDroppedLoad_ = true;
            QTimer::singleShot(100, webView, [this] {
                if (lastRequest_ && page_)
                    startLoad(*lastRequest_);
            });
            return;
        }
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
            pageDidFinish(true, url, {});
        else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
            pageDidFinish(false, url, info.errorString());
    });

    activityView = new ActivityIndicatorView(texts_, ActivityIndicatorView::Style::large, root);
    followTheme(*activityView,
                [this] { activityView->setColor(appearance.activityViewColor.value_or(baseColor(*activityView))); });

    timeout_ = new QTimer(root);
    timeout_->setSingleShot(true);
    QObject::connect(timeout_, &QTimer::timeout, root, [this] {
        if (!loading_)
            return;
        page_->triggerAction(QWebEnginePage::Stop);
        failLoading({false, texts_.text("ERROR_CODE_9")});
    });
    // The time-out counts the page's silence, as a request's does: a page that keeps arriving
    // on a slow link or a busy machine is not a server that failed.
    QObject::connect(page_, &QWebEnginePage::loadProgress, root, [this](int) {
        if (loading_ && timeout_->isActive())
            timeout_->start();
    });

    QWidget::setTabOrder(serverTextField, serverButton);
    QWidget::setTabOrder(serverButton, webView);
    QWidget::setTabOrder(webView, closeButton);
    onResize(*root, [this] { layout(); });
    layout();
}

void OAuthViewController::layout()
{
    auto* root = view();
    const int width = root->width();
    const int safeTop = 0;
    closeButton->setGeometry(width - 40, safeTop + 14, 40, 40);
    serverAddressLabel->setGeometry(16, safeTop + 66, width - 32, serverAddressLabel->sizeHint().height());
    serverTextField->setGeometry(16, serverAddressLabel->geometry().bottom() + 1, width - 32, 44);
    underlineView->setGeometry(16, serverTextField->geometry().bottom(), width - 32, 1);
    const QSize buttonSize = serverButton->sizeHint();
    serverButton->setGeometry(width - 16 - buttonSize.width(), underlineView->geometry().bottom() + 1 + 11,
                              buttonSize.width(), std::max(29, buttonSize.height()));
    const int webTop =
        serverAreaShown_ ? serverButton->geometry().bottom() + 1 : closeButton->geometry().bottom() + 1 + 17;
    webView->setGeometry(0, webTop, width, std::max(0, root->height() - webTop));
    const QSize indicator = activityView->sizeHint();
    activityView->setGeometry(webView->geometry().center().x() - indicator.width() / 2,
                              webView->geometry().center().y() - indicator.height() / 2, indicator.width(),
                              indicator.height());
    activityView->raise();
}

void OAuthViewController::setServerLook(const QColor& underline, const QColor& title, const QColor& background,
                                        const QColor& border)
{
    QPalette palette = underlineView->palette();
    palette.setColor(QPalette::Window, underline);
    underlineView->setPalette(palette);
    serverButton->setTitleColor(title);
    serverButton->layer().backgroundColor = background;
    serverButton->layer().borderColor = border;
    serverButton->layer().borderWidth = 1;
    serverButton->layer().cornerRadius = 14.5;
    serverButton->update();
}

void OAuthViewController::submitServer()
{
    if (output)
        output->didEnterServer(serverTextField->text().toStdString());
}

void OAuthViewController::showServerField(const std::string& address)
{
    if (page_)
        page_->runJavaScript(QStringLiteral("document.body.innerHTML = \"\";"));
    serverAreaShown_ = true;
    underlineView->show();
    serverButton->show();
    serverAddressLabel->show();
    serverTextField->setText(text(address));
    serverTextField->show();
    layout();
}

void OAuthViewController::setServerErrorState()
{
    setServerLook(appearance.underlineViewErrorBackgroundColor, appearance.errorSetServerButtonTitleColor,
                  appearance.errorSetServerButtonBackgroundColor, Qt::transparent);
}

void OAuthViewController::setServerSuccessState()
{
    setServerLook(appearance.underlineViewSuccessBackgroundColor, appearance.successSetServerButtonTitleColor,
                  appearance.successSetServerButtonBackgroundColor, Qt::transparent);
}

void OAuthViewController::setUserInteractionEnabled(bool enabled)
{
    // Close stays usable, so that a slow check never holds the user on this screen.
    for (QWidget* widget :
         {static_cast<QWidget*>(serverTextField), static_cast<QWidget*>(serverButton), static_cast<QWidget*>(webView)})
        if (widget)
            widget->setEnabled(enabled);
}

void OAuthViewController::load(const OAuthPageRequest& request)
{
    if (!page_)
        return;
    hideWebView();
    loading_ = true;
    activityView->startAnimating();
    // A load asked for from inside a navigation decision waits until the web engine has
    // ended the navigation it refuses; started earlier, the engine may abort it as well.
    if (deciding_) {
        pendingLoad_ = request;
        QTimer::singleShot(500, webView, [this] { startPendingLoad(); });
        return;
    }
    startLoad(request);
}

void OAuthViewController::startLoad(const OAuthPageRequest& request)
{
    lastRequest_ = request;
    page_->load(QWebEngineHttpRequest(QUrl::fromEncoded(QByteArray::fromStdString(request.url), QUrl::StrictMode)));
    timeout_->start(static_cast<int>(request.timeoutSeconds * 1000));
}

void OAuthViewController::startPendingLoad()
{
    if (auto request = std::exchange(pendingLoad_, std::nullopt); request && page_)
        startLoad(*request);
}

bool OAuthViewController::decideNavigation(const QUrl& url)
{
    activityView->startAnimating();
    if (!output || url.isEmpty())
        return true;
    const QString address = QString::fromUtf8(url.toEncoded());
    deciding_ = true;
    const bool allowed = output->shouldAllowNavigation(address.toStdString());
    deciding_ = false;
    if (!allowed) {
        cancelledUrls_.insert(address);
        // The decision ends this navigation; nothing else will stop the indicator.
        activityView->stopAnimating();
    }
    return allowed;
}

void OAuthViewController::pageDidFinish(bool ok, const QString& url, const QString& errorText)
{
    if (!page_)
        return;
    activityView->stopAnimating();
    loading_ = false;
    timeout_->stop();
    if (ok) {
        retriedDroppedLoad_ = false;
        showWebView();
        if (output && !serverTextField->text().isEmpty())
            output->didFinishLoading(serverTextField->text().toStdString());
        return;
    }
    // The web engine reports a navigation that the decision refused as a failed load.
    const bool ours = cancelledUrls_.count(url) > 0;
    failLoading({ours, ours ? std::string() : errorText.toStdString()});
}

void OAuthViewController::failLoading(const OAuthLoadFailure& failure)
{
    loading_ = false;
    timeout_->stop();
    activityView->stopAnimating();
    hideWebView();
    if (output)
        output->didFailLoading(failure);
}

void OAuthViewController::showResultBanner(const std::string& message, ResultViewState state, double duration)
{
    fleet::showResultBanner(*this, text(message), state, std::nullopt, duration);
}

void OAuthViewController::askToAllowInsecureServer(const std::string& address)
{
    auto alert =
        AlertFactory::makeAlert(text(texts_.text("INSECURE_SERVER_TITLE")),
                                text(address) + QStringLiteral("\n\n") + text(texts_.text("INSECURE_SERVER_MESSAGE")));
    auto cancel = std::make_shared<AlertAction>(text(texts_.text("CANCEL")), AlertAction::Style::cancel,
                                                [weak = std::weak_ptr(output)](AlertAction&) {
                                                    if (auto presenter = weak.lock())
                                                        presenter->didAnswerInsecureServer(false);
                                                });
    auto allow =
        std::make_shared<AlertAction>(text(texts_.text("INSECURE_SERVER_CONTINUE")), AlertAction::Style::destructive,
                                      [weak = std::weak_ptr(output)](AlertAction&) {
                                          if (auto presenter = weak.lock())
                                              presenter->didAnswerInsecureServer(true);
                                      });
    alert->addAction(cancel);
    alert->addAction(allow);
    // The safe answer is the one Enter gives.
    alert->setPreferredAction(cancel);
    present(alert);
}

void OAuthViewController::cancelFromKeyboard()
{
    if (output)
        output->didTapClose();
}

} // namespace fleet
