#pragma once

#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/ResultView.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Geofences/GeofenceDescriptionPresenter.hpp"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QTextBrowser>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

namespace fleet {

class Localization;

// A description as the page renders it: the mark-up, or the text escaped with its web addresses
// and phone numbers as links.
QString descriptionTextHtml(const std::string& text);
// Which links of the rendered page open on a click: web, mail and phone; of the text, web and
// phone only.
bool opensDescriptionLink(const QUrl& url, bool fromMarkup);

// The description page of a geofence or a group: the header (back, edit, save), a heading and the
// description as a rendered page, as text to read, or in the editor. The page is a text document
// that loads nothing the mark-up names (no image, no style sheet, no frame) and runs no script;
// its links open through the desktop on a click only. In the editor Return ends editing (the
// focus goes to the header) and pasted line breaks stay; Ctrl+S saves while save shows, Escape
// is back. A save under way covers the page; one that failed says so under the header until the
// next save.
class GeofenceEditableDescriptionViewController final : public ViewController,
                                                        public GeofenceEditableDescriptionViewInput,
                                                        public HeaderViewDelegate,
                                                        public ViewLoaderContainer {
public:
    explicit GeofenceEditableDescriptionViewController(const Localization& texts);
    ~GeofenceEditableDescriptionViewController() override;

    std::shared_ptr<GeofenceEditableDescriptionPresenter> output;
    // Opens a clicked link; the desktop's handler unless a test sets another.
    std::function<void(const QUrl&)> openUrl;
    // What lives as long as the page (its opener's listener).
    std::vector<std::shared_ptr<void>> held;

    // GeofenceEditableDescriptionViewInput
    void setTitle(const std::string& title) override;
    void showHTML(const std::string& html) override;
    void showText(const std::string& text, bool editable) override;
    void hideHTML() override;
    void setEditButtonHidden(bool hidden) override;
    void setSaveButtonHidden(bool hidden) override;
    void showLoading() override { ViewLoaderContainer::showLoading(); }
    void hideLoading() override { ViewLoaderContainer::hideLoading(); }
    void showSaveFailure(const std::string& message) override;

    // HeaderViewDelegate
    void didPressBackButton(HeaderView&) override;
    void didPressEditButton(HeaderView&) override;
    void didPressSaveButton(HeaderView&) override;
    void cancelFromKeyboard() override;
    // The page takes the keys once it shows: the editor, or the text to scroll and its links.
    void viewDidAppear() override;

    HeaderView* header() const { return header_; }
    QTextBrowser* page() const { return page_; }
    QPlainTextEdit* editor() const { return editor_; }
    const QString& shownText() const { return textDescription_; }
    ResultView* failure() const { return failure_; }

protected:
    void viewDidLoad() override;

private:
    void layout();
    void linkClicked(const QUrl& url);

    const Localization& texts_;
    QPointer<HeaderView> header_;
    QPointer<QWidget> content_;
    QPointer<QLabel> heading_;
    QPointer<QTextBrowser> page_;
    QPointer<QPlainTextEdit> editor_;
    QPointer<ResultView> failure_;
    QString textDescription_;
    bool pageIsMarkup_ = false;
};

} // namespace fleet
