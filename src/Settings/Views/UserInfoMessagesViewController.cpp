/*
 * Shows the user's messages either as a table or, when built as a detail, as one message in a
 * scrolling column. viewDidLoad() builds one of the two and then tells the output, which answers
 * through setTitle() and showMessages(). The rows are kept in rows_, which the table's data source
 * reads by index, so the table has to be reloaded whenever they are replaced. Row selection and
 * going back are passed to the output; the screen does no navigation itself.
 */
#include "UserInfoMessagesViewController.hpp"

#include "Commons/Views/ClickableAlertView.hpp"
#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/TableView.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QDesktopServices>
#include <QLabel>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace fleet {

namespace {

// Decides by the scheme alone: http and https pass, while mailto, file or an address without a
// scheme do not.
bool isWebLink(const QString& url)
{
    const QString scheme = QUrl(url).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// One message of the list: the header (in the theme colour while unread), the body's first
// lines, the time and the unread dot.
class UserInfoMessagesTableViewCell final : public TableViewCell {
public:
    static constexpr const char* identifier = "UserInfoMessagesTableViewCell";
    explicit UserInfoMessagesTableViewCell(const QString& reuseIdentifier) : TableViewCell(reuseIdentifier)
    {
        titleLabel = makeLabel(systemFont(15, QFont::DemiBold), namedQColor("dark_gray_5"), contentView());
        // Plain text is forced because a QLabel otherwise guesses the format, and a title that
        // looks like mark-up would be rendered as such.
        titleLabel->setTextFormat(Qt::PlainText);
        subtitleLabel = makeLabel(systemFont(13), namedQColor("dark_gray_2"), contentView());
        subtitleLabel->setTextFormat(Qt::PlainText);
        subtitleLabel->setWordWrap(true);
        subtitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        dateLabel = makeLabel(systemFont(12), namedQColor("dark_gray_2"), contentView());
        dateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        dotView = new View(contentView());
        dotView->setBorder(Qt::transparent, 1, 4);
    }

    // Cells are reused, so the read and the unread look are both set explicitly; otherwise a read
    // message could keep the colour and dot of the row shown before it.
    void configure(const UserNotificationViewModel& row)
    {
        titleLabel->setText(QString::fromStdString(row.title));
        subtitleLabel->setText(QString::fromStdString(row.subtitle));
        dateLabel->setText(QString::fromStdString(row.date));
        const QColor base = baseColor(*this);
        setTextColor(*titleLabel, row.isRead ? namedQColor("dark_gray_5") : base);
        dotView->setBackgroundColor(row.isRead ? QColor(Qt::transparent) : base);
        // Colour and dot mean nothing to a screen reader, so the unread state is added to the
        // spoken name in words.
        setAccessibleName(titleLabel->text() + QStringLiteral(", ") + dateLabel->text() +
                          (row.isRead ? QString() : QStringLiteral(", unread")));
        addBottomSeparator(16);
    }

    QLabel* titleLabel;
    QLabel* subtitleLabel;
    QLabel* dateLabel;
    View* dotView;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        TableViewCell::resizeEvent(event);
        const int dateWidth = 150;
        dotView->setGeometry(12, 19, 8, 8);
        dateLabel->setGeometry(width() - 16 - dateWidth, 12, dateWidth, 22);
        // The title takes what the date leaves: at a width of 400 the date starts at 234 and the
        // title is 198 wide. Below 202 it would turn negative, hence the clamp to 0.
        titleLabel->setGeometry(28, 12, std::max(0, dateLabel->x() - 8 - 28), 22);
        // With the row height of 82 this leaves 36 px for the body's text; what does not fit is
        // cut off.
        subtitleLabel->setGeometry(28, 38, std::max(0, width() - 28 - 16), std::max(0, height() - 38 - 8));
    }
};

} // namespace

// Serves the table as both data source and delegate, straight from the screen's rows_ with no copy
// of its own. It holds a plain reference, so it must not be used once the screen is gone.
class UserInfoMessagesViewController::DataSource final : public TableViewDataSource, public TableViewDelegate {
public:
    explicit DataSource(UserInfoMessagesViewController& screen) : screen_(screen) {}
    int numberOfRows(TableView&, int) override { return static_cast<int>(screen_.rows_.size()); }
    TableViewCell& cellForRow(TableView& table, IndexPath path) override
    {
        auto& cell = table.dequeue<UserInfoMessagesTableViewCell>(
            QString::fromLatin1(UserInfoMessagesTableViewCell::identifier), path);
        // The index is not checked here: it is valid as long as the table was reloaded after the
        // last change of rows_.
        cell.configure(screen_.rows_[static_cast<std::size_t>(path.row)]);
        return cell;
    }
    qreal heightForRow(TableView&, IndexPath) override { return rowHeight; }
    void didSelectRow(TableView& table, IndexPath path) override
    {
        // The selection is cleared first, so the row is not left highlighted once the message has
        // been opened.
        table.deselectRow(path);
        if (screen_.output_)
            screen_.output_->didSelectRow(static_cast<std::size_t>(path.row));
    }

private:
    UserInfoMessagesViewController& screen_;
};

UserInfoMessagesViewController::UserInfoMessagesViewController(const Localization& texts, bool isDetail)
    : texts_(texts), isDetail_(isDetail)
{
    openUrl = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
}

UserInfoMessagesViewController::~UserInfoMessagesViewController() = default;

void UserInfoMessagesViewController::viewDidLoad()
{
    QWidget* root = view();
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    header_ = new HeaderView(texts_, root);
    header_->backButton->show();
    header_->backButton->setAccessibleName(text(texts_, "A11Y_BACK"));
    // The button takes the same path as the keyboard, so both ways back end in
    // cancelFromKeyboard().
    QObject::connect(header_->backButton, &QAbstractButton::clicked, header_, [this] { cancelFromKeyboard(); });
    layout->addWidget(header_);
    closeOnEscape();

    if (isDetail_) {
        auto* scroll = new QScrollArea(root);
        // Lets the body follow the width of the scroll area, so that long text wraps instead of
        // scrolling sideways.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setAccessibleName(text(texts_, "A11Y_MESSAGE_TEXT"));
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(8);
        detailTitle_ = makeLabel(systemFont(17, QFont::DemiBold), namedQColor("dark_gray_5"), body);
        detailTitle_->setTextFormat(Qt::PlainText);
        detailTitle_->setWordWrap(true);
        detailDate_ = makeLabel(systemFont(13), namedQColor("dark_gray_2"), body);
        detailBody_ = makeLabel(systemFont(15), namedQColor("dark_gray_5"), body);
        detailBody_->setObjectName(QStringLiteral("messageBody"));
        detailBody_->setWordWrap(true);
        // The body is the server's text: escaped, with its web addresses as the only mark-up.
        detailBody_->setTextFormat(Qt::RichText);
        detailBody_->setTextInteractionFlags(Qt::TextBrowserInteraction);
        // QLabel emits linkActivated only while it does not open links itself; turning this on
        // would bypass the check of the scheme below.
        detailBody_->setOpenExternalLinks(false);
        QObject::connect(detailBody_, &QLabel::linkActivated, detailBody_, [this](const QString& link) {
            if (isWebLink(link) && openUrl)
                openUrl(link);
        });
        for (auto* label : {detailTitle_.data(), detailDate_.data(), detailBody_.data()})
            column->addWidget(label);
        // The stretch takes the spare height, which keeps a short message at the top.
        column->addStretch(1);
        // Called once the body has its layout, as QScrollArea requires; the scroll area also takes
        // ownership of the body, which was created without a parent.
        scroll->setWidget(body);
        layout->addWidget(scroll, 1);
        // Focus given to the screen goes to the text, so its links can be reached from the
        // keyboard at once.
        root->setFocusProxy(detailBody_);
    } else {
        tableView_ = new TableView(TableView::Style::plain, root);
        tableView_->setObjectName(QStringLiteral("messagesTable"));
        tableView_->setSeparatorStyle(TableView::SeparatorStyle::none);
        tableView_->registerCell<UserInfoMessagesTableViewCell>(
            QString::fromLatin1(UserInfoMessagesTableViewCell::identifier));
        // The screen shares ownership of the source through source_, and the one object fills both
        // roles.
        source_ = std::make_shared<DataSource>(*this);
        tableView_->setDataSource(source_);
        tableView_->setDelegate(source_);
        layout->addWidget(tableView_, 1);
        root->setFocusProxy(tableView_);
    }
    // Told last, when the header and the labels or the table exist, so the output may set the
    // title and the messages from within this call.
    if (output_)
        output_->viewDidLoad();
}

void UserInfoMessagesViewController::setTitle(const std::string& title)
{
    if (header_)
        header_->titleLabel->setText(QString::fromStdString(title));
    view()->setAccessibleName(QString::fromStdString(title));
}

// A detail uses only the first row, with its subtitle as the body, and an empty list leaves the
// text on display as it was. In the table an empty list removes all rows.
void UserInfoMessagesViewController::showMessages(const std::vector<UserNotificationViewModel>& rows)
{
    // Replaced before the reload, during which the data source reads the count and the rows from
    // here.
    rows_ = rows;
    if (isDetail_) {
        if (rows_.empty() || !detailBody_)
            return;
        detailTitle_->setText(QString::fromStdString(rows_.front().title));
        detailDate_->setText(QString::fromStdString(rows_.front().date));
        detailBody_->setText(linkifiedText(QString::fromStdString(rows_.front().subtitle)));
        return;
    }
    if (tableView_)
        tableView_->reloadData();
}

void UserInfoMessagesViewController::cancelFromKeyboard()
{
    if (output_)
        output_->didPressBack();
}

} // namespace fleet
