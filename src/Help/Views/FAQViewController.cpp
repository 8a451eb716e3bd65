/*
 * Builds the question list and the single-answer screen, both laid out by hand under a shared
 * header. On loading, the list screen creates its widgets, has faq_ load its data and then lets
 * the table pull rows from it. A tap on a row either starts the feedback mail or pushes an answer
 * screen that owns its own model. There votes_ holds the choice, and applyVotes() redraws both
 * buttons from it after each toggle. Leaving hands the vote to analytics before the screen is
 * popped.
 */
#include "FAQViewController.hpp"

#include "Commons/Views/KitText.hpp"
#include "Commons/Views/NavigationController.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "HelpImages.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QPainter>
#include <QPushButton>

namespace fleet {

namespace {

// Does nothing when the screen is not on a navigation stack, so the callers need no check of their
// own.
void leaveScreen(ViewController& screen)
{
    if (auto navigation = screen.navigationController())
        navigation->popViewController(true);
}

} // namespace

FAQTableViewCell::FAQTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent)
{
    // Plain text keeps any markup in a question literal, and wrapping lets a long one use the
    // height of the row.
    titleLabel = makeLabel(systemFont(15), namedQColor("dark_gray_5"), contentView());
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(true);
    arrow_ = makeLabel(systemFont(20), namedQColor("dark_gray_1"), contentView());
    arrow_->setText(QStringLiteral("›"));
    arrow_->setAlignment(Qt::AlignCenter);
}

void FAQTableViewCell::configure(const QString& text)
{
    titleLabel->setText(text);
    // The row's words sit in a child label, so the row itself needs the same text as its
    // accessible name.
    setAccessibleName(text);
}

void FAQTableViewCell::resizeEvent(QResizeEvent* event)
{
    TableViewCell::resizeEvent(event);
    // The title gives up 16 on the left and 40 on the right. In a row 320 wide it spans 16 to 280
    // and the arrow 284 to 304, which leaves a gap of 4 between them and 16 after the arrow. The
    // max keeps the width from going negative while the row is still very narrow.
    titleLabel->setGeometry(16, 0, std::max(0, width() - 16 - 40), height());
    arrow_->setGeometry(width() - 36, 0, 20, height());
}

void FAQViewController::viewDidLoad()
{
    auto* root = view();
    setScreenBackground(*root, namedQColor("light_gray_1"));
    const QString title = text(texts_, "QUESTIONS_ANSWERS");
    root->setAccessibleName(title);

    setupSafeAreaLayoutGuideView();
    setupHeaderView(texts_);
    setupSafeAreaLayoutGuideViewConstraints();
    setupHeaderViewConstraints();
    headerView->delegate = weakAs<HeaderViewDelegate>();
    headerView->titleLabel->setText(title);
    headerView->backButton->show();
    addShadow(*headerView, namedQColor("light_gray_4"), QPointF(0, 3), 1, 9);

    tableView = new TableView(TableView::Style::plain, root);
    // cellForRow() dequeues by this same identifier, so the two must stay equal.
    tableView->registerCell<FAQTableViewCell>(QString::fromLatin1(FAQTableViewCell::identifier));
    tableView->setAccessibleName(title);
    tableView->setDataSource(weakAs<TableViewDataSource>());
    tableView->setDelegate(weakAs<TableViewDelegate>());

    openDocumentationButton = new TextButton(root);
    openDocumentationButton->setText(text(texts_, "OPEN_DOCUMENTATION"));
    openDocumentationButton->setAccessibleName(openDocumentationButton->text());
    openDocumentationButton->setFont(systemFont(15, QFont::Medium));
    openDocumentationButton->setTitleColor(baseColor(*root));
    openDocumentationButton->setFocusPolicy(Qt::StrongFocus);
    // With root as the context object the connection ends when root is destroyed, so the captured
    // this is not reached through a button of a dead view.
    QObject::connect(openDocumentationButton, &QAbstractButton::clicked, root, [this] { faq_.openDocumentation(); });

    closeOnEscape();
    onResize(*root, [this] { layout(); });
    // The data is loaded before reloadData(), because the row count and the cell texts both come
    // from faq_. The closing layout() gives the widgets their first geometry without waiting for a
    // resize.
    faq_.load();
    tableView->reloadData();
    layout();
    tableView->setFocus(Qt::OtherFocusReason);
}

// Works from the bottom up: the button is pinned to the lower edge and the table takes what is
// left under the header. With a root 600 high and a header ending at 56, the button starts at 540
// and the table is 540 - 8 - 56 = 476 high.
void FAQViewController::layout()
{
    auto* root = view();
    // QRect::bottom() is the last row inside the rectangle, so the first free row is one further
    // down.
    const int top = headerView ? headerView->geometry().bottom() + 1 : 0;
    const int buttonHeight = 52;
    openDocumentationButton->setGeometry(16, root->height() - buttonHeight - 8, root->width() - 32, buttonHeight);
    tableView->setGeometry(0, top, root->width(), std::max(0, openDocumentationButton->y() - 8 - top));
    // The table was created after the header and would otherwise be stacked over it, covering the
    // header's shadow.
    if (headerView)
        headerView->raise();
}

int FAQViewController::numberOfRows(TableView&, int)
{
    return static_cast<int>(faq_.rowCount());
}

// The feedback row is tested first because it has no entry in the list. The bounds check on the
// other branch keeps a row without a loaded question from indexing past the end.
TableViewCell& FAQViewController::cellForRow(TableView& table, IndexPath indexPath)
{
    auto& cell = table.dequeue<FAQTableViewCell>(QString::fromLatin1(FAQTableViewCell::identifier), indexPath);
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (faq_.isFeedbackRow(row))
        cell.configure(text(texts_, "NOT_ISSUE"));
    else if (faq_.data() && row < faq_.data()->list.size())
        cell.configure(text(faq_.data()->list[row].question));
    cell.setTableSeparator(namedQColor("light_gray_3"), faq_.isFeedbackRow(row) ? 0 : 16);
    return cell;
}

// Uses the same isFeedbackRow() test as cellForRow(), so what a row shows and what it does stay in
// step.
void FAQViewController::didSelectRow(TableView&, IndexPath indexPath)
{
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (faq_.isFeedbackRow(row))
        faq_.sendFeedbackMail();
    else
        openAnswer(row);
}

void FAQViewController::openAnswer(std::size_t row)
{
    // faq_ is asked first, even if no navigation stack turns out to exist. Without a model or a
    // stack the tap opens nothing.
    auto model = faq_.openAnswer(row);
    auto navigation = navigationController();
    if (!model || !navigation)
        return;
    // The model is moved into the new screen, which therefore does not depend on this list's data.
    // The texts go by reference and analytics as a raw pointer, so both must outlive the pushed
    // screen. The analytics pointer comes from dependencies_, the copy kept beside the one moved
    // into faq_.
    navigation->pushViewController(
        std::make_shared<FAQDetailViewController>(texts_, std::move(*model), dependencies_.analytics), true);
}

void FAQViewController::didPressBackButton(HeaderView&)
{
    leaveScreen(*this);
}

void FAQViewController::cancelFromKeyboard()
{
    leaveScreen(*this);
}

FAQDetailViewController::~FAQDetailViewController()
{
    // A screen taken off the stack in another way reports its vote all the same, once.
    if (analytics_)
        votes_.answerDidClose(faqModel, *analytics_);
}

void FAQDetailViewController::viewDidLoad()
{
    auto* root = view();
    setScreenBackground(*root, Qt::white);
    // Without a model the question and answer are empty strings, and the screen still builds.
    const QString question = faqModel ? text(faqModel->question) : QString();
    root->setAccessibleName(question);

    setupSafeAreaLayoutGuideView();
    setupHeaderView(texts_);
    setupSafeAreaLayoutGuideViewConstraints();
    setupHeaderViewConstraints();
    headerView->delegate = weakAs<HeaderViewDelegate>();
    headerView->titleLabel->setText(question);
    headerView->backButton->show();
    addShadow(*headerView, namedQColor("light_gray_4"), QPointF(0, 3), 1, 9);

    const QColor textColor = namedQColor("dark_gray_5");
    titleLabel = makeLabel(systemFont(17, QFont::DemiBold), textColor, root);
    detailLabel = makeLabel(systemFont(15), textColor, root);
    helpfulLabel = makeLabel(systemFont(15, QFont::Medium), textColor, root);
    // Wrapping is what makes heightForWidth() in layout() grow with the text; plain text shows any
    // markup as it is written.
    for (QLabel* label : {titleLabel.data(), detailLabel.data(), helpfulLabel.data()}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    titleLabel->setText(question);
    detailLabel->setText(faqModel ? text(faqModel->answer) : QString());
    detailLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    helpfulLabel->setText(text(texts_, "USEFUL_ANSWER"));

    // The tag doubles as the index into buttons, and applyVotes() relies on that. The order of
    // creation must therefore stay 0, then 1.
    for (int tag : {0, 1}) {
        auto* button = new QPushButton(root);
        button->setText(text(texts_, tag == 0 ? "YES" : "NO"));
        button->setAccessibleName(button->text());
        button->setCheckable(true);
        button->setFont(systemFont(15));
        button->setIconSize({20, 20});
        button->setFocusPolicy(Qt::StrongFocus);
        QObject::connect(button, &QAbstractButton::clicked, root, [this, tag] { toggleVote(tag); });
        buttons.push_back(button);
    }
    // The buttons have no icon or style until this first call, which also shows the state before
    // any vote.
    applyVotes();
    closeOnEscape();
    onResize(*root, [this] { layout(); });
    layout();
}

// Stacks the labels from top to bottom, each starting below the measured height of the one before.
// The column is at most 720 wide and centred: a root 1000 wide gives left = 140 + 16 = 156 and
// inner = 688, while one 400 wide gives 16 and 368.
void FAQDetailViewController::layout()
{
    auto* root = view();
    const int width = std::min(root->width(), 720);
    const int left = (root->width() - width) / 2 + 16;
    const int inner = width - 32;
    int y = (headerView ? headerView->geometry().bottom() + 1 : 0) + 24;
    titleLabel->setGeometry(left, y, inner, titleLabel->heightForWidth(inner));
    y = titleLabel->geometry().bottom() + 1 + 12;
    detailLabel->setGeometry(left, y, inner, detailLabel->heightForWidth(inner));
    y = detailLabel->geometry().bottom() + 1 + 32;
    helpfulLabel->setGeometry(left, y, inner, helpfulLabel->heightForWidth(inner));
    y = helpfulLabel->geometry().bottom() + 1 + 12;
    // Buttons 116 wide at steps of 128 leave a gap of 12.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setGeometry(left + int(i) * 128, y, 116, 40);
    if (headerView)
        headerView->raise();
}

void FAQDetailViewController::toggleVote(int tag)
{
    votes_.toggle(tag);
    applyVotes();
}

// Redraws both buttons from votes_, not just the clicked one, so a change that a vote makes to the
// other button shows too.
void FAQDetailViewController::applyVotes()
{
    auto* root = view();
    const QColor active = baseColor(*root);
    const QColor normalText = namedQColor("dark_gray_5");
    const QColor normalBorder = namedQColor("light_gray_4");
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const int tag = static_cast<int>(i);
        const bool selected = votes_.isSelected(tag);
        auto* button = buttons[i].data();
        // A checkable button flips itself on a click. Setting the state again from votes_ makes
        // the model decide, not the widget.
        button->setChecked(selected);
        const QString image =
            QString::fromLatin1(tag == 0 ? "like_" : "dislike_") + QString::fromLatin1(selected ? "active" : "normal");
        QPixmap picture = helpImage(image, root->devicePixelRatioF(), {20, 20});
        // A missing picture is skipped, since a painter cannot work on a null pixmap. The block
        // also ends the painter before the icon takes the picture.
        if (selected && !picture.isNull()) {
            // The active picture is drawn as a template in the base colour.
            QPainter painter(&picture);
            // SourceIn keeps the picture's transparency and replaces its colour. The rectangle is
            // in logical units: at a pixel ratio of 2 the 40 by 40 pixels are covered by 20 by 20.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(QRectF(QPointF(0, 0), picture.deviceIndependentSize()), active);
        }
        button->setIcon(QIcon(picture));
        const QColor border = selected ? active : normalBorder;
        const QColor title = selected ? active : normalText;
        // HexArgb keeps the alpha of the colours, which the plain "#RRGGBB" form would drop.
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: white; border: 1px solid %1; border-radius: 4px;"
                           " color: %2; padding: 0 12px; }"
                           " QPushButton:focus { border-width: 2px; }")
                .arg(border.name(QColor::HexArgb), title.name(QColor::HexArgb)));
    }
}

void FAQDetailViewController::leave()
{
    // The vote goes out before the pop, which can release this screen.
    if (analytics_)
        votes_.answerDidClose(faqModel, *analytics_);
    leaveScreen(*this);
}

void FAQDetailViewController::didPressBackButton(HeaderView&)
{
    leave();
}

void FAQDetailViewController::cancelFromKeyboard()
{
    leave();
}

} // namespace fleet
