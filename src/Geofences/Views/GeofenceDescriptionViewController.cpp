/*
 * Shows a description either rendered in page_ or open for typing in editor_, two widgets on the
 * same rectangle that showHTML and showText swap. The presenter in output drives it: viewDidLoad
 * builds the widgets and then calls viewIsReady, and typing, header buttons and keys go back to
 * output. textDescription_ holds the source text last shown or typed, never the rendered form. A
 * clicked link passes opensDescriptionLink before openUrl sees it, and pageIsMarkup_ tells that
 * check where the link came from.
 */
#include "Geofences/Views/GeofenceDescriptionViewController.hpp"

#include "Commons/Views/Theme.hpp"
#include "Commons/Views/View.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Units/UnitInfoDetails/UnitInfoDetailsModule.hpp"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBrowser>
#include <QTextDocument>

namespace fleet {

namespace {

constexpr int sideMargin = 16;

// Anyone with rights on a resource writes its descriptions: the page must not open a file or a
// connection for an image, a style sheet or a frame the mark-up names, nor follow a link itself.
class InertDescriptionDocument final : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    // The stock version would pass the request on to the parent QTextBrowser, which reads files;
    // an empty answer ends it here for every type of resource.
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

} // namespace

// Copies the text piece by piece, with at marking the end of what has been copied. For a link at
// start 5, length 3 in "Call 112 now" the pieces are "Call ", the anchor around "112", and " now".
// The links have to come in ascending order without overlap, counted in QString positions.
QString descriptionTextHtml(const std::string& text)
{
    const QString shown = QString::fromStdString(text);
    // pre-wrap keeps line breaks and runs of spaces, which HTML would otherwise fold into one
    // space.
    QString html = QStringLiteral("<div style=\"white-space: pre-wrap\">");
    int at = 0;
    for (const ValueLink& link : detectValueLinks(text)) {
        // Escaping comes after cutting, because the positions refer to the raw text and one
        // escaped ampersand already shifts what follows by four characters.
        html += shown.mid(at, link.start - at).toHtmlEscaped();
        // Both values go into a single arg call, which fills them in one pass. With chained calls,
        // a percent sequence such as %20 inside the address would be taken for a placeholder.
        html += QStringLiteral("<a href=\"%1\">%2</a>")
                    .arg(QString::fromStdString(link.url).toHtmlEscaped(),
                         shown.mid(link.start, link.length).toHtmlEscaped());
        at = link.start + link.length;
    }
    return html + shown.mid(at).toHtmlEscaped() + QStringLiteral("</div>");
}

// A list of what may open: any other scheme is refused, and so is a relative link, which has none.
bool opensDescriptionLink(const QUrl& url, bool fromMarkup)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("tel"))
        return url.isValid();
    return fromMarkup && scheme == QLatin1String("mailto") && url.isValid();
}

GeofenceEditableDescriptionViewController::GeofenceEditableDescriptionViewController(const Localization& texts)
    : texts_(texts)
{
    openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

GeofenceEditableDescriptionViewController::~GeofenceEditableDescriptionViewController() = default;

void GeofenceEditableDescriptionViewController::viewDidLoad()
{
    QWidget* root = view();
    applyKitPalette(*root);

    auto text = [this](const char* key) { return QString::fromStdString(texts_.text(key)); };
    root->setAccessibleName(text("GEOFENCE_DESCRIPTION"));

    header_ = new HeaderView(texts_, root);
    header_->delegate = weakAs<HeaderViewDelegate>();
    // Only back shows at first; edit and save wait for the presenter to reveal them through the
    // setters below.
    header_->backButton->show();
    header_->editButton->hide();
    header_->saveButton->hide();
    header_->editButton->setAccessibleName(text("A11Y_EDIT"));
    header_->saveButton->setAccessibleName(text("A11Y_SAVE"));
    header_->saveButton->setToolTip(text("A11Y_SAVE") + QStringLiteral(" (Ctrl+S)"));

    content_ = new View(root);
    static_cast<View*>(content_.data())->setBackgroundColor(Qt::white);
    heading_ = makeLabel(systemFont(16, QFont::DemiBold), namedQColor("dark_gray_5"), content_);
    heading_->setText(text("GEOFENCE_DESCRIPTION"));

    page_ = new QTextBrowser(content_);
    // The margin belongs to the document, so the replacement goes in before it is set. The page is
    // the document's parent and deletes it.
    page_->setDocument(new InertDescriptionDocument(page_));
    page_->document()->setDocumentMargin(0);
    // With this off the browser does not navigate by itself but still emits anchorClicked, which
    // leads to linkClicked.
    page_->setOpenLinks(false);
    page_->setOpenExternalLinks(false);
    page_->setFrameShape(QFrame::NoFrame);
    page_->setFont(systemFont(13));
    page_->setAccessibleName(text("GEOFENCE_DESCRIPTION"));
    page_->hide();
    QObject::connect(page_, &QTextBrowser::anchorClicked, page_, [this](const QUrl& url) { linkClicked(url); });

    editor_ = new QPlainTextEdit(content_);
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setFont(systemFont(13));
    editor_->document()->setDocumentMargin(0);
    editor_->setPlaceholderText(text("WRITE_A_DESCRIPTION_HERE"));
    editor_->setAccessibleName(text("GEOFENCE_DESCRIPTION"));
    editor_->setTabChangesFocus(true);
    editor_->hide();
    QObject::connect(editor_, &QPlainTextEdit::textChanged, editor_, [this] {
        // Kept in step with the editor on every change, so shownText() and the edit button see the
        // typed text.
        textDescription_ = editor_->toPlainText();
        if (output)
            output->didChangeText(textDescription_.toStdString());
    });
    // Return (without Shift) ends editing; a pasted text keeps its line breaks.
    installEventHandler(*editor_, [this](QEvent& event) {
        if (event.type() != QEvent::KeyPress)
            return false;
        auto& key = static_cast<QKeyEvent&>(event);
        if ((key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && key.modifiers() == Qt::NoModifier) {
            // Moving the focus away is what ends editing, and returning true keeps the line break
            // out of the text. Shift+Return falls through to the editor.
            header_->setFocus(Qt::OtherFocusReason);
            return true;
        }
        return false;
    });
    // Ctrl+S saves wherever the focus is on the page, while save shows.
    installEventHandler(*root, [this](QEvent& event) {
        if (event.type() != QEvent::KeyPress || !static_cast<QKeyEvent&>(event).matches(QKeySequence::Save))
            return false;
        // isHidden() asks about the button's own state, not whether its parents are on screen.
        if (header_ && !header_->saveButton->isHidden())
            didPressSaveButton(*header_);
        // The shortcut is consumed even while save is hidden, so it goes no further.
        return true;
    });
    header_->setFocusPolicy(Qt::StrongFocus);
    closeOnEscape();
    installLoadingView(*root, texts_);
    onResize(*root, [this] { layout(); });
    layout();
    // Has to stay last: the presenter may answer at once with showHTML or showText, which use
    // page_ and editor_ without checking them.
    if (output)
        output->viewIsReady();
}

void GeofenceEditableDescriptionViewController::layout()
{
    QWidget* root = view();
    header_->setGeometry(0, 0, root->width(), HeaderView::headerHeight);
    int top = HeaderView::headerHeight;
    if (failure_) {
        // heightForWidth gives -1 for a widget whose height does not depend on its width; the size
        // hint stands in then.
        const int height = failure_->heightForWidth(root->width());
        failure_->setGeometry(0, top, root->width(), height > 0 ? height : failure_->sizeHint().height());
        top += failure_->height();
    }
    content_->setGeometry(0, top, root->width(), std::max(0, root->height() - top));
    // A failure banner created later would lie above the loading view, so the latter is raised on
    // each layout.
    if (loadingView)
        loadingView->raise();
    const int width = std::max(0, content_->width() - 2 * sideMargin);
    const int headingHeight = heading_->sizeHint().height();
    heading_->setGeometry(sideMargin, 12, width, headingHeight);
    const int bodyTop = 12 + headingHeight + 6;
    // With a heading 20 high, bodyTop is 12 + 20 + 6 = 38, and content 400 high leaves a body of
    // 400 - 38 - 12 = 350. Both widgets get it, so swapping them needs no new layout.
    const QRect body(sideMargin, bodyTop, width, std::max(0, content_->height() - bodyTop - 12));
    page_->setGeometry(body);
    editor_->setGeometry(body);
}

void GeofenceEditableDescriptionViewController::setTitle(const std::string& title)
{
    if (header_)
        header_->titleLabel->setText(QString::fromStdString(title));
}

void GeofenceEditableDescriptionViewController::showHTML(const std::string& html)
{
    // The mark-up itself is kept, so the edit button hands over the source and not the rendered
    // text.
    textDescription_ = QString::fromStdString(html);
    pageIsMarkup_ = true;
    page_->setHtml(textDescription_);
    editor_->hide();
    page_->show();
}

void GeofenceEditableDescriptionViewController::showText(const std::string& text, bool editable)
{
    textDescription_ = QString::fromStdString(text);
    if (!editable) {
        pageIsMarkup_ = false;
        page_->setHtml(descriptionTextHtml(text));
        editor_->hide();
        page_->show();
        return;
    }
    page_->hide();
    {
        // Putting the text in is no change of the user's.
        const QSignalBlocker quiet(editor_);
        // The blocker's scope ends right after this call, so typing from then on reaches
        // didChangeText again.
        editor_->setPlainText(textDescription_);
    }
    editor_->setReadOnly(false);
    editor_->show();
    // setPlainText leaves the cursor at the start; typing should go on after the existing text.
    editor_->moveCursor(QTextCursor::End);
    editor_->setFocus(Qt::OtherFocusReason);
}

void GeofenceEditableDescriptionViewController::hideHTML()
{
    if (page_)
        page_->hide();
}

void GeofenceEditableDescriptionViewController::setEditButtonHidden(bool hidden)
{
    if (header_)
        header_->editButton->setHidden(hidden);
}

void GeofenceEditableDescriptionViewController::setSaveButtonHidden(bool hidden)
{
    if (header_)
        header_->saveButton->setHidden(hidden);
}

void GeofenceEditableDescriptionViewController::showSaveFailure(const std::string& message)
{
    // A second failure replaces the first. failure_ points to the new banner at once, so layout
    // makes room for one only.
    if (failure_)
        failure_->deleteLater();
    const QString shown = QString::fromStdString(message) + QStringLiteral("\n") +
                          QString::fromStdString(texts_.text("DESCRIPTION_SAVE_TRY_AGAIN"));
    failure_ = new ResultView(shown, ResultViewState::error, std::nullopt, 0, view());
    failure_->setAccessibleName(shown);
    failure_->show();
    layout();
}

void GeofenceEditableDescriptionViewController::linkClicked(const QUrl& url)
{
    if (opensDescriptionLink(url, pageIsMarkup_) && openUrl)
        openUrl(url);
}

void GeofenceEditableDescriptionViewController::didPressBackButton(HeaderView&)
{
    if (output)
        output->close();
}

void GeofenceEditableDescriptionViewController::didPressEditButton(HeaderView&)
{
    if (output)
        output->edit(textDescription_.toStdString());
}

void GeofenceEditableDescriptionViewController::didPressSaveButton(HeaderView&)
{
    if (failure_) {
        failure_->deleteLater();
        // deleteLater leaves the banner alive until the event loop runs, and the QPointer with it.
        // Without the clear, layout would still keep its room.
        failure_.clear();
        layout();
    }
    // What is saved comes from the editor itself, not from textDescription_.
    if (output)
        output->save(editor_ ? editor_->toPlainText().toStdString() : std::string());
}

// showText may have asked for the focus while the page was still loading and not yet on screen, so
// it is given again here. isVisible() also needs the parents shown, which makes this the place to
// ask it.
void GeofenceEditableDescriptionViewController::viewDidAppear()
{
    if (editor_ && editor_->isVisible())
        editor_->setFocus(Qt::OtherFocusReason);
    else if (page_ && page_->isVisible())
        page_->setFocus(Qt::OtherFocusReason);
}

// Takes the same way out as the back button, without saving.
void GeofenceEditableDescriptionViewController::cancelFromKeyboard()
{
    if (output)
        output->close();
}

} // namespace fleet
