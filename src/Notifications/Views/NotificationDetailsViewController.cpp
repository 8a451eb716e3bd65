/*
 * Lays a notification's panel over a map, and lets a long message raise the panel and dim the map.
 * A new message runs through a fixed chain: its links are found, a writer puts the text into the
 * document part by part, the lines are counted, and `layout()` places everything.
 * `isDescriptionOnTop_` says where the panel is heading and `position_`, from 0 lowered to 1
 * raised, where it is now; `layout()` derives the geometry from the latter, so an animation only
 * has to change it and lay out again. Widgets are made in `viewDidLoad`, and the presenter's
 * setters skip those that do not exist yet.
 */
#include "NotificationDetailsViewController.hpp"

#include "Commons/Views/ImageView.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/ResultView.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/View.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Units/UnitInfoDetails/UnitInfoDetailsModule.hpp"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace fleet {

namespace {

constexpr int ringSide = 36;
constexpr int iconSide = 20;
constexpr int inset = 8;
// The panel's content starts this much lower over a map.
constexpr int mapInset = 8;
// The tops of name, time and message count from the panel's top edge, and `layout()` adds
// `mapInset` to them when there is a map.
constexpr int nameTop = 12;
constexpr int timeTop = 15;
constexpr int timeTrailing = 16;
constexpr int messageTop = 38;
constexpr int measuredLeft = 48;
constexpr int messageBottom = 12;
constexpr int messageTrailing = 16;
constexpr int handleWidth = 42;
constexpr int handleHeight = 5;
constexpr int handleTop = 6;
constexpr int cornerRadius = 6;
// A press on the panel that lasts this many milliseconds copies the message instead of centring
// the map.
constexpr int holdMs = 500;

// Shared by the text view and the measuring code: with two different fonts the counted lines would
// not match the shown ones.
QFont messageFont()
{
    return systemFont(13);
}

// The height of the document's first lines, as it lays them out at its width.
int linesHeight(QTextDocument& document, int lines)
{
    // Follows the bottom of the last line counted, in document coordinates, so a text with fewer
    // lines than asked for gives just its own height.
    qreal bottom = 0;
    int counted = 0;
    for (QTextBlock block = document.begin(); block.isValid() && counted < lines; block = block.next()) {
        // Asked for before the lines are read: it makes the document lay itself out as far as this
        // block, which is what fills the block's line count.
        const QRectF box = document.documentLayout()->blockBoundingRect(block);
        const QTextLayout* layout = block.layout();
        for (int i = 0; layout && i < layout->lineCount() && counted < lines; ++i, ++counted)
            bottom = box.top() + layout->lineAt(i).rect().bottom();
    }
    // Rounded up, so that a fraction of a pixel does not cut the last line: 47.2 becomes 48.
    return static_cast<int>(std::ceil(bottom));
}

// The lowered panel shows three lines: this much of a long text is all they can hold at any
// width, so the rest waits until the panel is raised.
constexpr int loweredTextLength = 4096;
// The raised panel's text grows by this much a turn.
constexpr int raisedTextStep = 65536;
// Paragraphs longer than this are broken at a blank, so that the text view lays out only the
// part it shows: it lays out a paragraph as a whole.
constexpr int paragraphLimit = 4096;
// The lines of the text at the width, up to `atMost`, and their height.
struct MeasuredLines {
    int lines = 0;
    int height = 0;
};

// Works on the bare string, so a text can be measured without being put in a document. It stops at
// `atMost` lines, which keeps the cost small for a very long message.
MeasuredLines measureLines(const QString& text, int width, const QFont& font, int atMost)
{
    MeasuredLines measured;
    qreal height = 0;
    QTextOption option;
    // The same wrapping as the text view's default; another mode would count other lines.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Line breaks of the text start lines of their own, as the text view shows them.
    for (qsizetype start = 0; start <= text.size() && measured.lines < atMost;) {
        // The loop also runs with `start` at the very end of the text, so a closing line break
        // counts as an empty line: "a\n" gives two lines, and an empty text gives one.
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        const int wanted = atMost - measured.lines;
        // Only as much of a long paragraph as the lines wanted take: more when they do not
        // fill up with it.
        qsizetype taken = std::min<qsizetype>(end - start, qsizetype{wanted} * 160);
        // With 4 lines wanted the first try lays out 640 characters. If they fill fewer than 4
        // lines, 2560 are tried, and so on until the lines are filled or the paragraph ends.
        int count = 0;
        qreal lineHeights = 0;
        while (true) {
            QTextLayout measure(text.mid(start, taken), font);
            measure.setTextOption(option);
            measure.beginLayout();
            count = 0;
            lineHeights = 0;
            for (QTextLine line = measure.createLine(); line.isValid() && count < wanted; line = measure.createLine()) {
                // A line needs its width before the next one is created, since the width decides
                // where the next one starts.
                line.setLineWidth(width);
                lineHeights += line.height();
                ++count;
            }
            measure.endLayout();
            if (count >= wanted || taken >= end - start)
                break;
            taken = std::min(end - start, taken * 4);
        }
        // A paragraph counts for at least one line, of the font's own height, even if the layout
        // gave none.
        if (count == 0) {
            lineHeights = QFontMetricsF(font).height();
            count = 1;
        }
        measured.lines += count;
        height += lineHeights;
        // Steps over the line break. After the last paragraph this lands past the text's size and
        // ends the loop.
        start = end + 1;
    }
    measured.height = static_cast<int>(std::ceil(height));
    return measured;
}

// Appends text[from, to) in the format, starting a block at each line break and breaking a
// paragraph that grew past the limit at its next blank. `column` is the current paragraph's
// length so far.
void appendRun(QTextCursor& cursor, const QString& text, qsizetype from, qsizetype to, const QTextCharFormat& format,
               qsizetype& column)
{
    // A link (a number has blanks too) is broken only where it is too long for a paragraph.
    const bool atBlanks = !format.isAnchor();
    // Each turn either cuts an overlong paragraph and goes round again, or writes up to the next
    // line break or the end of the run.
    while (from < to) {
        const qsizetype found = QStringView(text).mid(from, to - from).indexOf(QLatin1Char('\n'));
        const bool lineBreak = found >= 0;
        const qsizetype end = lineBreak ? from + found : to;
        if (column + (end - from) > paragraphLimit) {
            // At the first blank past the limit; without one for as long again, right there.
            const qsizetype wanted = from + std::max<qsizetype>(0, paragraphLimit - column);
            // `wanted` is where the paragraph reaches the limit: with `column` at 4000 it is 96
            // characters on from `from`. The blank is looked for from there, over at most 4096
            // characters.
            const qsizetype window = std::min(end, wanted + paragraphLimit) - wanted;
            const qsizetype blank = atBlanks ? QStringView(text).mid(wanted, window).indexOf(QLatin1Char(' ')) : -1;
            // Three outcomes: a cut at the blank, a cut right at the limit, or -1 for none.
            // Without a blank, 6000 characters stay whole, as only 1904 lie past the limit; 10000
            // are cut at 4096, and the 5904 left over stay whole.
            qsizetype cut = blank >= 0 ? wanted + blank : end - wanted > paragraphLimit ? wanted : -1;
            // Moves a cut without a blank past the second half of a surrogate pair, which would
            // otherwise be split between two paragraphs.
            if (cut >= 0 && blank < 0 && cut < end && text.at(cut).isLowSurrogate())
                ++cut;
            if (cut >= 0 && cut < end) {
                cursor.insertText(text.mid(from, cut - from), format);
                cursor.insertBlock();
                column = 0;
                // The new paragraph takes the blank's place, so the blank is dropped; a cut
                // without one loses no character. The document is therefore not a
                // character-for-character copy of the text.
                from = blank >= 0 ? cut + 1 : cut;
                continue;
            }
        }
        cursor.insertText(text.mid(from, end - from), format);
        column += end - from;
        from = end;
        // The new block stands for the line break, so the character itself is skipped and the
        // count for the limit starts over.
        if (lineBreak) {
            cursor.insertBlock();
            column = 0;
            ++from;
        }
    }
}

} // namespace

// Writes a text into a document in growing parts and remembers between calls how far it got, which
// link is next and how long the open paragraph is. The links must be sorted by start, as the
// writer only moves forward through them. Their positions are used as indexes into the `QString`.
MessageDocumentWriter::MessageDocumentWriter(QString text, std::vector<ValueLink> links, QColor linkColor)
    : text_(std::move(text)), links_(std::move(links)), linkColor_(std::move(linkColor))
{
}

// Brings the document up to `end` characters of the text. An end past the text is cut to its size,
// and one already reached does nothing. New text goes at the document's end, so pass the same
// document each time and add nothing to it in between.
void MessageDocumentWriter::writeUpTo(QTextDocument& document, qsizetype end)
{
    end = std::min(end, text_.size());
    if (end <= written_)
        return;
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    // Groups all the insertions into one edit, so the document reports a single change and not one
    // for each run.
    cursor.beginEditBlock();
    // Passed explicitly, since text inserted after a link would otherwise take over the link's
    // format.
    const QTextCharFormat plain;
    while (written_ < end) {
        const ValueLink* link = nextLink_ < links_.size() ? &links_[nextLink_] : nullptr;
        if (link && link->start <= written_) {
            // Inside a link: its part up to the end asked for, as an anchor.
            QTextCharFormat anchor;
            anchor.setAnchor(true);
            anchor.setAnchorHref(QString::fromStdString(link->url));
            anchor.setForeground(linkColor_);
            anchor.setFontUnderline(true);
            // A part may end inside a link. With a link of 5 characters at 10, writing up to 12
            // makes an anchor of 10 to 12 and keeps the link current; the next call adds 12 to 15
            // with the same address and only then moves on.
            const qsizetype to = std::min<qsizetype>(link->start + link->length, end);
            appendRun(cursor, text_, written_, to, anchor, column_);
            written_ = to;
            if (written_ >= link->start + link->length)
                ++nextLink_;
            continue;
        }
        // Plain text runs to the next link or to the end asked for, whichever comes first.
        const qsizetype to = link ? std::min<qsizetype>(link->start, end) : end;
        appendRun(cursor, text_, written_, to, plain, column_);
        written_ = to;
    }
    cursor.endEditBlock();
}

// The one-step form: the document is emptied first, because the writer appends, and then gets the
// first `length` characters.
void fillMessageDocument(QTextDocument& document, const QString& text, const std::vector<ValueLink>& links,
                         qsizetype length, const QColor& linkColor)
{
    document.clear();
    MessageDocumentWriter writer(text, links, linkColor);
    writer.writeUpTo(document, length);
}

// Only the listed schemes pass. An address without a scheme, or with another such as `file`, is
// refused.
bool isOpenableLink(const QString& url)
{
    const QString scheme = QUrl(url).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("tel");
}

NotificationDetailsViewController::NotificationDetailsViewController(const Localization& texts,
                                                                     NotificationDetailsViewDependencies dependencies)
    : texts_(texts), dependencies_(std::move(dependencies))
{
    // An opener given by the caller is kept; without one, addresses go to the desktop's default
    // handler.
    if (!dependencies_.openUrl)
        dependencies_.openUrl = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
}

NotificationDetailsViewController::~NotificationDetailsViewController() = default;

void NotificationDetailsViewController::viewDidLoad()
{
    QWidget* root = view();
    followTheme(*root, [root] {
        auto palette = root->palette();
        palette.setColor(QPalette::Window, baseColor(*root));
        root->setPalette(palette);
    });
    root->setAutoFillBackground(true);

    headerView = new HeaderView(texts_, root);
    headerView->delegate = weakAs<HeaderViewDelegate>();
    headerView->backButton->show();
    addShadow(*headerView, namedQColor("light_gray_4"), {0, 3}, 1, 9);

    grayView = new QWidget(root);
    grayView->setAutoFillBackground(true);
    auto gray = grayView->palette();
    gray.setColor(QPalette::Window, namedQColor("dark_gray_5_with_alpha_50"));
    grayView->setPalette(gray);
    grayView->setAccessibleName(text(texts_, "A11Y_DIMMED_MAP"));
    grayView->hide();
    // A left click on the dimmed map lowers the panel. The press is taken as well, so that it does
    // not travel on to the parent widget.
    installEventHandler(*grayView, [this](QEvent& event) {
        if (event.type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent&>(event).button() == Qt::LeftButton) {
            setDescriptionOnTop(false);
            return true;
        }
        return event.type() == QEvent::MouseButtonPress;
    });

    descriptionView = new View(root);
    descriptionView->setBackgroundColor(Qt::white);
    descriptionView->setCornerRadius(cornerRadius);
    descriptionView->setRoundsTopCornersOnly(true);
    descriptionView->setAccessibleName(text(texts_, "A11Y_NOTIFICATION_MESSAGE"));

    topInfoDecorator = new View(descriptionView);
    topInfoDecorator->setBackgroundColor(namedQColor("light_gray_3"));
    // Divided as a floating-point number: half of 5 is 2.5, which rounds the ends fully, where
    // integer division would give 2.
    topInfoDecorator->setCornerRadius(handleHeight / 2.0);
    topInfoDecorator->setAccessibleName(text(texts_, "A11Y_SHOW_WHOLE_MESSAGE"));
    topInfoDecorator->setCursor(Qt::PointingHandCursor);
    topInfoDecorator->hide();
    // Press and release both stop here. Passed on, the press would reach `descriptionView`, the
    // parent, and start its hold timer.
    installEventHandler(*topInfoDecorator, [this](QEvent& event) {
        if (event.type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent&>(event).button() == Qt::LeftButton) {
            setDescriptionOnTop(!isDescriptionOnTop_);
            return true;
        }
        return event.type() == QEvent::MouseButtonPress;
    });

    ringView = new View(descriptionView);
    ringView->setBackgroundColor(namedQColor("light_gray_1"));
    ringView->setBorder(namedQColor("light_gray_2"), 1, ringSide / 2.0);
    iconView = new ImageView(ringView);
    iconView->setContentMode(ImageView::ContentMode::scaleAspectFit);

    nameLabel = makeLabel(systemFont(15, QFont::DemiBold), namedQColor("dark_gray_5"), descriptionView);
    timeLabel = makeLabel(systemFont(12), namedQColor("dark_gray_2"), descriptionView);
    timeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    messageLabel = new QTextBrowser(descriptionView);
    messageLabel->setFrameShape(QFrame::NoFrame);
    // The browser must not follow links itself, or it would try to load the address as its own
    // document. It then only emits `anchorClicked`, which is handled below.
    messageLabel->setOpenLinks(false);
    messageLabel->setOpenExternalLinks(false);
    messageLabel->setFont(messageFont());
    // A document has a margin by default; without it the text gets the full width that the
    // measuring code reckons with.
    messageLabel->document()->setDocumentMargin(0);
    messageLabel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    messageLabel->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    messageLabel->setContextMenuPolicy(Qt::NoContextMenu); // the panel's copy
    messageLabel->setAccessibleName(text(texts_, "A11Y_MESSAGE_TEXT"));
    auto textPalette = messageLabel->palette();
    textPalette.setColor(QPalette::Text, namedQColor("dark_gray_2"));
    textPalette.setColor(QPalette::Base, Qt::white);
    messageLabel->setPalette(textPalette);
    followTheme(*messageLabel, [this] {
        auto palette = messageLabel->palette();
        // Set before the text is rewritten, because `restartMessageText` takes the link colour
        // from this palette.
        palette.setColor(QPalette::Link, baseColor(*messageLabel));
        messageLabel->setPalette(palette);
        // The links take the theme's colour when the text is made.
        if (!shownText_.isEmpty())
            restartMessageText();
    });
    QObject::connect(messageLabel, &QTextBrowser::anchorClicked, messageLabel, [this](const QUrl& url) {
        const QString address = url.toString();
        // Only web and phone links open, and only outside the app.
        if (isOpenableLink(address) && dependencies_.openUrl)
            dependencies_.openUrl(address);
    });
    // Installed on the viewport, since that is the widget a text view receives its mouse events
    // on. It returns false so that the browser still sees the release and can report a clicked
    // link; a release that ends a selection is not a click.
    installEventHandler(*messageLabel->viewport(), [this](QEvent& event) {
        if (event.type() == QEvent::MouseButtonRelease) {
            auto& mouse = static_cast<QMouseEvent&>(event);
            if (mouse.button() == Qt::LeftButton && !messageLabel->textCursor().hasSelection())
                messageClicked(mouse.position().toPoint());
        }
        return false;
    });
    installEventHandler(*messageLabel, [this](QEvent& event) {
        // Ctrl+C without a selection copies the whole message.
        if ((event.type() == QEvent::ShortcutOverride || event.type() == QEvent::KeyPress) &&
            static_cast<QKeyEvent&>(event).matches(QKeySequence::Copy) && !messageLabel->textCursor().hasSelection()) {
            // Accepting the `ShortcutOverride` makes Qt deliver Ctrl+C as a key press here instead
            // of firing the root's copy shortcut. The message is thus copied once, on the key
            // press. With a selection none of this applies and the text view copies the selected
            // part.
            if (event.type() == QEvent::KeyPress && output)
                output->copyMessage();
            event.accept();
            return event.type() == QEvent::KeyPress;
        }
        return false;
    });

    // A click on the panel centres the map; a held press, a right click or the menu key copies.
    auto* hold = new QTimer(descriptionView);
    hold->setSingleShot(true);
    hold->setInterval(holdMs);
    // Shared by the timer's handler and the event handler below, which both outlive this method.
    auto held = std::make_shared<bool>(false);
    QObject::connect(hold, &QTimer::timeout, descriptionView, [this, held] {
        *held = true;
        if (output)
            output->copyMessage();
    });
    installEventHandler(*descriptionView, [this, hold, held](QEvent& event) {
        switch (event.type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent&>(event).button() == Qt::LeftButton) {
                *held = false;
                hold->start();
            }
            return true;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent&>(event).button() == Qt::LeftButton) {
                // Released after 200 ms, the timer is still running and the map is centred; after
                // 600 ms it has fired, the message is already copied, and the release does nothing
                // more. A stopped timer also counts as held, so a release that follows a context
                // menu does not move the map.
                const bool wasHeld = *held || !hold->isActive();
                hold->stop();
                if (!wasHeld && output)
                    output->showNotificationOnMap();
            }
            return true;
        case QEvent::ContextMenu:
            // Stops a hold in progress, which would otherwise copy a second time when the timer
            // ran out.
            hold->stop();
            if (output)
                output->copyMessage();
            return true;
        default:
            return false;
        }
    });

    // This shortcut and the two below work only while the focus is inside this view, so they leave
    // other screens' keys alone.
    auto* copy = new QShortcut(QKeySequence::Copy, root);
    copy->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(copy, &QShortcut::activated, root, [this] {
        if (output)
            output->copyMessage();
    });
    auto* raise = new QShortcut(QKeySequence(Qt::Key_PageUp), root);
    raise->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(raise, &QShortcut::activated, root, [this] { setDescriptionOnTop(true); });
    auto* lower = new QShortcut(QKeySequence(Qt::Key_PageDown), root);
    lower->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(lower, &QShortcut::activated, root, [this] { setDescriptionOnTop(false); });

    onResize(*root, [this] {
        // A new width wraps the text differently, so the lines are counted before the geometry
        // that depends on them is set.
        countLines();
        layout();
    });
    closeOnEscape();
    // Comes after all widgets exist, because a name or time set without its label is dropped. The
    // layout that follows then places the labels by the texts just set.
    if (output)
        output->viewIsReady();
    layout();
}

void NotificationDetailsViewController::addMapViewController(std::shared_ptr<ViewController> controller)
{
    map_ = std::move(controller);
    if (!map_)
        return;
    mapsView = map_->view();
    // Changing the parent hides a widget, so it has to be shown again. It is lowered because a new
    // child would otherwise lie on top of the header and the panel.
    mapsView->setParent(view());
    mapsView->show();
    mapsView->lower();
    layout();
}

// This and the next three methods pass the screen's appearance steps on to the embedded map, so
// that it goes through the same ones.
void NotificationDetailsViewController::viewWillAppear()
{
    if (map_)
        map_->viewWillAppear();
}

void NotificationDetailsViewController::viewDidAppear()
{
    if (map_)
        map_->viewDidAppear();
    // The shortcuts need the focus inside this view. It is moved to the back button only when it
    // is elsewhere or nowhere, so a focus already set here is kept.
    if (headerView && !view()->isAncestorOf(QApplication::focusWidget()))
        headerView->backButton->setFocus(Qt::OtherFocusReason);
}

void NotificationDetailsViewController::viewWillDisappear()
{
    if (map_)
        map_->viewWillDisappear();
}

void NotificationDetailsViewController::viewDidDisappear()
{
    if (map_)
        map_->viewDidDisappear();
}

void NotificationDetailsViewController::didPressBackButton(HeaderView&)
{
    if (output)
        output->didTapBack();
}

void NotificationDetailsViewController::cancelFromKeyboard()
{
    if (output)
        output->didTapBack();
}

void NotificationDetailsViewController::setName(const std::string& name)
{
    if (headerView)
        headerView->titleLabel->setText(text(name));
}

void NotificationDetailsViewController::setUnitName(const std::string& name)
{
    if (nameLabel)
        nameLabel->setText(text(name));
    // The panel is now announced by the unit's name instead of the general one given in
    // `viewDidLoad`.
    if (descriptionView)
        descriptionView->setAccessibleName(text(name));
}

void NotificationDetailsViewController::setIcon(const std::optional<ItemImage>& image)
{
    // The same image again changes nothing and starts no second load.
    if (icon_ == image)
        return;
    // Recorded before the load starts, since the loader's answer is compared with it. The old
    // picture is cleared at once, so it does not stand beside another unit's name while the new
    // one loads or if none comes.
    icon_ = image;
    if (iconView)
        iconView->setImage({});
    const auto url = image && dependencies_.iconUrl ? dependencies_.iconUrl(*image) : std::nullopt;
    if (!url || !dependencies_.iconLoader)
        return;
    // Holds the screen only weakly: a load still under way does not keep it alive, and an answer
    // that comes after it is gone is dropped.
    dependencies_.iconLoader(*url, [weak = weak_from_this(), image](QImage loaded) {
        auto self = std::static_pointer_cast<NotificationDetailsViewController>(weak.lock());
        // Only the icon still asked for: a later one may have replaced it meanwhile.
        if (self && self->iconView && self->icon_ == image)
            self->iconView->setImage(loaded);
    });
}

void NotificationDetailsViewController::setTime(const std::string& time)
{
    if (timeLabel)
        timeLabel->setText(text(time));
}

void NotificationDetailsViewController::setMessage(const std::string& message)
{
    // Kept even without a view. The steps below run in this order because the layout measures the
    // document's first lines and uses the line count.
    message_ = message;
    if (!messageLabel)
        return;
    shownText_ = QString::fromStdString(message);
    links_ = detectValueLinks(message);
    restartMessageText();
    countLines();
    layout();
}

void NotificationDetailsViewController::restartMessageText()
{
    // Plain text with its links as anchors: nothing the server wrote becomes mark-up.
    auto* document = messageLabel->document();
    document->clear();
    document->setDocumentMargin(0);
    // Replacing the writer starts the text from its beginning and drops the progress of the one
    // before.
    writer_ =
        std::make_unique<MessageDocumentWriter>(shownText_, links_, messageLabel->palette().color(QPalette::Link));
    showMoreText();
}

void NotificationDetailsViewController::showMoreText()
{
    if (!writer_ || !messageLabel)
        return;
    // The lowered panel's three lines hold no more than the first part; the raised panel's
    // text grows by parts, each on a turn of its own, so that a long one never holds the
    // window.
    const qsizetype upTo = writer_->written() == 0 ? loweredTextLength : writer_->written() + raisedTextStep;
    // The first call writes 4096 characters whatever the panel's state. Later ones go on only
    // while it is raised, to 69632, then 135168 and so on; lowering it stops the growth, and
    // `setDescriptionOnTop` takes it up again on raising.
    if (writer_->written() > 0 && !isDescriptionOnTop_)
        return;
    writer_->writeUpTo(*messageLabel->document(), upTo);
    if (writer_->written() >= shownText_.size() || !isDescriptionOnTop_)
        return;
    // The writer's address is only compared, never followed: it tells a turn that was queued for a
    // text since replaced. With `messageLabel` as context, the turn is dropped if the label is
    // destroyed.
    QTimer::singleShot(0, messageLabel, [this, writer = writer_.get()] {
        if (writer_.get() == writer)
            showMoreText();
    });
}

void NotificationDetailsViewController::copyToClipboard(const std::string& text)
{
    if (isViewLoaded())
        banner_.copy(QString::fromStdString(text), *view(), headerView, texts_);
}

void NotificationDetailsViewController::countLines()
{
    if (!isViewLoaded())
        return;
    QWidget* root = view();
    // At least 1, as a narrow window would otherwise give a zero or negative width.
    const int width = std::max(1, root->width() - measuredLeft - messageTrailing);
    // Four lines are enough to tell that a text goes beyond the three of the lowered panel, so
    // measuring stops there. An empty message counts as 0, where `measureLines` would say 1.
    lines_ = message_.empty() ? 0 : measureLines(shownText_, width, messageFont(), 4).lines;
    // The height depends on the text and the width, so it is dropped here and measured again when
    // `expandedHeight` next needs it.
    raisedTextHeight_.reset();
    if (topInfoDecorator)
        topInfoDecorator->setVisible(canExpand());
    // A wider window or a shorter message can make everything fit; the panel then goes down at
    // once, without an animation.
    if (!canExpand() && isDescriptionOnTop_)
        setDescriptionOnTop(false, false);
}

int NotificationDetailsViewController::expandedHeight() const
{
    if (!messageLabel)
        return collapsedHeight;
    QWidget* root = const_cast<NotificationDetailsViewController*>(this)->view();
    const int textWidth = std::max(1, root->width() - (inset + ringSide + inset) - messageTrailing);
    const int limit = static_cast<int>(expandedHeightLimit * root->height());
    // Kept between calls, because `layout()` asks for the height at each step of the animation.
    if (!raisedTextHeight_) {
        if (shownText_.size() <= loweredTextLength) {
            // A short text shown whole is measured as the text view lays it out.
            auto* document = messageLabel->document();
            // Setting the width lays the document out again, so it is done only when it differs.
            if (document->textWidth() != textWidth)
                document->setTextWidth(textWidth);
            raisedTextHeight_ = static_cast<int>(std::ceil(document->size().height()));
        } else {
            // A long one only as far as the panel can grow.
            const int lineHeight = std::max(1, static_cast<int>(QFontMetricsF(messageFont()).height()));
            // The document may hold only part of a long text, so the string is measured instead.
            // With a limit of 480 and lines of 16 that is 32 lines, more than the panel can hold,
            // which is enough to reach the limit.
            raisedTextHeight_ = measureLines(shownText_, textWidth, messageFont(), limit / lineHeight + 2).height;
        }
    }
    const int content = mapInset + messageTop + *raisedTextHeight_ + messageBottom;
    // `std::clamp` needs its lower bound not above the upper one. In a low window the limit falls
    // below `collapsedHeight`, so the upper bound is raised to it.
    return std::clamp(content, collapsedHeight, std::max(collapsedHeight, limit));
}

void NotificationDetailsViewController::setDescriptionOnTop(bool onTop, bool animated)
{
    if (onTop && !canExpand())
        return;
    // Already there, or on the way with nothing running: no work. While an animation runs, even
    // the same request starts a new one from the present position.
    if (onTop == isDescriptionOnTop_ && !animation_)
        return;
    // Set before `showMoreText`, which writes past the first part only when this flag says raised.
    isDescriptionOnTop_ = onTop;
    if (onTop)
        showMoreText();
    // Stopped midway, the old animation does not emit `finished`, so its target is not applied.
    // The new one starts at `position_`: lowering at 0.4 runs from 0.4 to 0 without a jump.
    if (animation_)
        animation_->stop();
    const double target = onTop ? 1 : 0;
    if (!animated || !isViewLoaded()) {
        position_ = target;
        layout();
        return;
    }
    auto* animation = new QVariantAnimation(view());
    animation->setStartValue(position_);
    animation->setEndValue(target);
    animation->setDuration(animationMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(animation, &QVariantAnimation::valueChanged, view(), [this](const QVariant& value) {
        position_ = value.toDouble();
        layout();
    });
    // Sets the exact end value, because `layout()` compares `position_` with 0 and 1 to choose the
    // lowered or the raised look.
    QObject::connect(animation, &QVariantAnimation::finished, view(), [this, target] {
        position_ = target;
        layout();
    });
    animation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// `at` is in the viewport's coordinates, which is what `anchorAt` expects.
void NotificationDetailsViewController::messageClicked(const QPoint& at)
{
    // A link opens itself (anchorClicked); anywhere else in the text centres the map.
    if (!messageLabel->anchorAt(at).isEmpty())
        return;
    if (output)
        output->showNotificationOnMap();
}

void NotificationDetailsViewController::layout()
{
    if (!isViewLoaded() || !headerView || !descriptionView)
        return;
    QWidget* root = view();
    const int w = root->width();
    const int h = root->height();
    headerView->setGeometry(0, 0, w, HeaderView::headerHeight);
    const int mapTop = HeaderView::headerHeight + 1;
    if (mapsView)
        mapsView->setGeometry(0, mapTop, w, std::max(0, h - mapBottomInset - mapTop));

    // Between the ends the height is interpolated: from 100 collapsed to 300 expanded, position
    // 0.5 gives 200. When lowered, `expandedHeight` is not called, so the whole text need not be
    // measured.
    const int panelHeight =
        position_ <= 0
            ? collapsedHeight
            : static_cast<int>(std::lround(collapsedHeight + position_ * (expandedHeight() - collapsedHeight)));
    const int panelTop = std::max(mapTop, h - panelHeight);
    descriptionView->setGeometry(0, panelTop, w, h - panelTop);
    // Reaches `cornerRadius` below the panel's top edge, so that the dimming and not the bare map
    // shows behind the rounded corners.
    grayView->setGeometry(0, mapTop, w, std::max(0, panelTop + cornerRadius - mapTop));
    grayView->setVisible(position_ > 0);
    setAlpha(*grayView, position_);
    // The order matters: the dimming goes over the map, then the panel over the dimming.
    grayView->raise();
    descriptionView->raise();

    const int a = mapsView ? mapInset : 0;
    topInfoDecorator->setGeometry((w - handleWidth) / 2, handleTop, handleWidth, handleHeight);
    ringView->setGeometry(inset, a + inset, ringSide, ringSide);
    iconView->setGeometry((ringSide - iconSide) / 2, (ringSide - iconSide) / 2, iconSide, iconSide);
    const int textLeft = inset + ringSide + inset;
    // The time gets the width it needs and the name what is left: in a width of 400, a time of 40
    // starts at 344 and leaves the name 284.
    const int timeWidth = timeLabel->sizeHint().width();
    timeLabel->setGeometry(w - timeTrailing - timeWidth, a + timeTop, timeWidth, timeLabel->sizeHint().height());
    nameLabel->setGeometry(textLeft, a + nameTop, std::max(0, timeLabel->x() - inset - textLeft),
                           nameLabel->sizeHint().height());
    const int messageY = a + messageTop;
    int messageHeight = std::max(0, descriptionView->height() - messageY - messageBottom);
    if (position_ <= 0) // lowered: three whole lines, none cut through
        messageHeight = std::min(messageHeight, linesHeight(*messageLabel->document(), 3));
    messageLabel->setGeometry(textLeft, messageY, std::max(0, w - messageTrailing - textLeft), messageHeight);
    // Raised and still too long for 0.6 of the screen: the rest scrolls.
    messageLabel->setVerticalScrollBarPolicy(isDescriptionOnTop_ && position_ >= 1 ? Qt::ScrollBarAsNeeded
                                                                                   : Qt::ScrollBarAlwaysOff);
    // Whatever was scrolled to while raised, the lowered panel shows the text's first lines.
    if (position_ <= 0)
        messageLabel->verticalScrollBar()->setValue(0);
    // Comes last, as the two raised views above would otherwise cover the banner.
    if (auto* banner = banner_.banner())
        banner->raise();
}

} // namespace fleet
