/*
 * Shows one configured web page in a profile of its own, or a message where the web engine cannot
 * run. viewDidLoad() builds the profile, then the page on it, then hands the page to the view, and
 * loads the address only if customFieldPageUrl() accepts it. Later navigation is checked by the
 * page itself with the same `isLocal_` flag.
 */
#include "Units/Views/CustomFieldViewController.hpp"

#include "Commons/Views/MainWindow.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Units/CustomField/CustomFieldPage.hpp"

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace fleet {
namespace {

// Keeps the page on the addresses the tab accepts.
class CustomFieldWebPage final : public QWebEnginePage {
public:
    CustomFieldWebPage(QWebEngineProfile* profile, bool isLocal, QObject* parent)
        : QWebEnginePage(profile, parent), isLocal_(isLocal)
    {
    }

protected:
    // The kind of navigation and whether the main frame asks are both ignored, so a frame inside
    // the page is held to the same rule as the page.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        return isCustomFieldNavigationAllowed(url.toString().toStdString(), isLocal_);
    }
    // No new windows: a link that asks for one stays unopened.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    const bool isLocal_;
};

} // namespace

CustomFieldViewController::CustomFieldViewController(std::optional<std::string> address, bool isLocal,
                                                     const Localization& texts)
    : address_(std::move(address)), isLocal_(isLocal), texts_(texts)
{
}

CustomFieldViewController::~CustomFieldViewController()
{
    // The page must go before its profile. The profile is an earlier child of the root than the
    // view that owns the page, and Qt deletes children in order of creation, so left alone the
    // profile would go first. `webView` is null when the engine was not started or the view is
    // already gone.
    if (webView)
        delete webView->page();
}

void CustomFieldViewController::viewDidLoad()
{
    QWidget* root = view();
    // Checked before the profile is made, since nothing of the web engine may be touched in this
    // case.
    if (MainWindow::webPagesCannotStart()) {
        // The web engine would end the whole program: the tab says why instead.
        auto* why = makeLabel(systemFont(15), namedQColor("dark_gray_5"), root);
        why->setTextFormat(Qt::PlainText);
        why->setWordWrap(true);
        why->setAlignment(Qt::AlignCenter);
        why->setContentsMargins(24, 24, 24, 24);
        why->setText(QString::fromStdString(texts_.text("WEB_PAGE_AS_ROOT")));
        why->setAccessibleName(why->text());
        fillParent(why);
        return;
    }
    // An off-the-record profile: no cookies, cache or storage of the app's, none kept.
    profile_ = new QWebEngineProfile(root);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    webView = new QWebEngineView(root);
    auto* page = new CustomFieldWebPage(profile_, isLocal_, webView);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // Set before loading, so that the address opens in this page, with its profile, settings and
    // navigation check, and not in a default page of the view.
    webView->setPage(page);
    fillParent(webView);
    if (!address_)
        return;
    if (auto url = customFieldPageUrl(*address_, isLocal_)) {
        // Set only for an accepted address, and before loading starts: it tells what was asked
        // for, not that the page arrived.
        loaded_ = url;
        webView->load(QUrl(QString::fromStdString(*url)));
    }
}

} // namespace fleet
