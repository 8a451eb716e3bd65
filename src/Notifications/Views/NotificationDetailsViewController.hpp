#pragma once

#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Notifications/NotificationDetailsModule.hpp"
#include "Notifications/Views/CopiedBanner.hpp"
#include "Units/UnitInfoDetails/UnitInfoDetailsModule.hpp"

#include <QColor>
#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QTextBrowser;
class QTextDocument;
class QVariantAnimation;

namespace fleet {

class ImageView;
class Localization;
class View;

// Writes a message's text into a document as plain text, so that nothing in it becomes
// mark-up, with its web addresses and international phone numbers (`links`, from
// detectValueLinks) as anchors in `linkColor`, and its line breaks and runs of spaces kept; in
// steps, each appending to what the document holds. A paragraph of more than a few thousand
// characters is broken at a blank (or, with none, anywhere), so that a text view lays out only
// what it shows: it lays out a paragraph as a whole.
class MessageDocumentWriter {
public:
    MessageDocumentWriter(QString text, std::vector<ValueLink> links, QColor linkColor);
    // Appends the text up to `end`, in UTF-16 units (a link it stops in goes on next time).
    void writeUpTo(QTextDocument& document, qsizetype end);
    // How much of the text is written.
    qsizetype written() const { return written_; }

private:
    QString text_;
    std::vector<ValueLink> links_;
    QColor linkColor_;
    qsizetype written_ = 0;
    std::size_t nextLink_ = 0;
    qsizetype column_ = 0;
};
// The document made to hold the first `length` units of the text.
void fillMessageDocument(QTextDocument& document, const QString& text, const std::vector<ValueLink>& links,
                         qsizetype length, const QColor& linkColor);
// Whether a link of a message may open: http, https and tel only, and only outside the app.
bool isOpenableLink(const QString& url);

struct NotificationDetailsViewDependencies {
    // The address of a unit's icon (it carries the session id) and the loader of its image.
    std::function<std::optional<std::string>(const ItemImage&)> iconUrl;
    std::function<void(const std::string& url, std::function<void(QImage)> done)> iconLoader;
    // Opens a link of the message outside the app; the desktop's handler by default.
    std::function<void(const QString& url)> openUrl;
};

// The details of one message: the header with the notification's name and the back button,
// the map, and at the bottom a panel with the unit's icon in a ring, its name, the time and the
// text, whose web addresses and phone numbers are links. A text of 4 lines or more shows a
// handle: a click on it, or Page Up, raises the panel to show the whole text over the dimmed
// map (at most 0.6 of the screen's height); a click on the handle or the dimmed map, or
// Page Down, lowers it again (0.5 s each way). A click on the panel, or on the text outside
// its links, centres the map on the event; a click on a link opens it outside the app. A
// right click, the context-menu key, a press held for 0.5 s or Ctrl+C copies the text with
// "VALUE_COPIED_TO_CLIPBOARD" for 2 s. Escape goes back. Main queue only.
class NotificationDetailsViewController final : public ViewController,
                                                public NotificationDetailsViewInput,
                                                public HeaderViewDelegate {
public:
    static constexpr int collapsedHeight = 116;
    static constexpr int mapBottomInset = 110;
    static constexpr double expandedHeightLimit = 0.6;
    static constexpr int animationMs = 500;

    NotificationDetailsViewController(const Localization& texts, NotificationDetailsViewDependencies dependencies);
    ~NotificationDetailsViewController() override;

    std::shared_ptr<NotificationDetailsViewOutput> output;

    // NotificationDetailsViewInput
    void setName(const std::string& name) override;
    void setUnitName(const std::string& name) override;
    void setIcon(const std::optional<ItemImage>& image) override;
    void setTime(const std::string& time) override;
    void setMessage(const std::string& message) override;
    void copyToClipboard(const std::string& text) override;

    // The map module's screen, placed under the panel.
    void addMapViewController(std::shared_ptr<ViewController> controller);

    void didPressBackButton(HeaderView&) override;
    void cancelFromKeyboard() override;
    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewWillDisappear() override;
    void viewDidDisappear() override;

    // The panel raised over the dimmed map, or lowered; animated as a user's click is.
    void setDescriptionOnTop(bool onTop, bool animated = true);
    bool isDescriptionOnTop() const { return isDescriptionOnTop_; }
    // The panel is still rising or lowering.
    bool isMoving() const { return !animation_.isNull(); }
    // Whether the text is long enough to raise the panel (4 lines or more).
    bool canExpand() const { return lines_ >= 4; }
    int messageLines() const { return lines_; }

    QPointer<HeaderView> headerView;
    QPointer<View> descriptionView;
    QPointer<View> topInfoDecorator;
    QPointer<View> ringView;
    QPointer<ImageView> iconView;
    QPointer<QLabel> nameLabel;
    QPointer<QLabel> timeLabel;
    QPointer<QTextBrowser> messageLabel;
    QPointer<QWidget> grayView;
    QPointer<QWidget> mapsView;
    const CopiedBanner& copiedBanner() const { return banner_; }

protected:
    void viewDidLoad() override;

private:
    void layout();
    // The lines of the text (up to 4) and the height it takes in the raised panel (up to the
    // panel's limit), at the screen's width.
    void countLines();
    int expandedHeight() const;
    // The text view shows the text from its start again; then only what the lowered panel's
    // three lines can hold, all of it once the panel rises.
    void restartMessageText();
    void showMoreText();
    void messageClicked(const QPoint& at);

    const Localization& texts_;
    NotificationDetailsViewDependencies dependencies_;
    std::shared_ptr<ViewController> map_;
    CopiedBanner banner_;
    std::string message_;
    QString shownText_;
    std::vector<ValueLink> links_;
    std::unique_ptr<MessageDocumentWriter> writer_;
    // Measured when the panel first rises at the screen's size.
    mutable std::optional<int> raisedTextHeight_;
    std::optional<ItemImage> icon_;
    int lines_ = 0;
    bool isDescriptionOnTop_ = false;
    // 0 lowered, 1 raised, in between while it moves.
    double position_ = 0;
    QPointer<QVariantAnimation> animation_;
};

} // namespace fleet
