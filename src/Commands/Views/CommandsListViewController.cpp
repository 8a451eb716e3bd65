#include "Commands/Views/CommandsListViewController.hpp"

#include "Commons/Views/LoadFailureView.hpp"

#include "Commands/Views/CommandAlerts.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/ResultBanner.hpp"
#include "Commons/Views/RowPress.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QKeyEvent>

namespace fleet {
namespace {

constexpr int sideInset = 16;
constexpr int iconSide = 24;

QPixmap glyphPixmap(IconFontCode code, const QColor& color, const QWidget& widget)
{
    QImage image = IconFontLoader().image(code, color, std::nullopt, std::nullopt, iconSide);
    QPixmap pixmap = QPixmap::fromImage(image);
    if (!pixmap.isNull() && pixmap.devicePixelRatio() == 1 && widget.devicePixelRatioF() > 1)
        pixmap.setDevicePixelRatio(widget.devicePixelRatioF());
    return pixmap;
}

} // namespace

CommandListTableViewCell::CommandListTableViewCell(const Localization& texts, const QString& reuseIdentifier,
                                                   QWidget* parent)
    : TableViewCell(reuseIdentifier, parent), texts_(texts)
{
    setBackgroundColor(Qt::white);
    setSelectionStyle(SelectionStyle::none);
    titleLabel = makeLabel(systemFont(17), namedQColor("dark_gray_5"), contentView());
    titleLabel->setTextFormat(Qt::PlainText);
    // A long list of units is cut at the end; the pop-up lists them all.
    subtitleLabel = new ElidedLabel(contentView(), Qt::ElideRight);
    subtitleLabel->setFont(systemFont(13));
    setTextColor(*subtitleLabel, namedQColor("dark_gray_2"));
    subtitleLabel->setTextFormat(Qt::PlainText);
    additionalDetailsButton = new ImageButton(contentView());
    additionalDetailsButton->setImage(glyphPixmap(IconFontCode::additionalInfo, namedQColor("dark_gray_1"), *this));
    additionalDetailsButton->setAccessibleName(text(texts_, "A11Y_UNSUPPORTED_UNITS"));
    additionalDetailsButton->setFocusPolicy(Qt::NoFocus);
    QObject::connect(additionalDetailsButton, &QAbstractButton::clicked, this, [this] {
        if (onAdditionalInfo)
            onAdditionalInfo(*this);
    });
    rightRowImageView = new ImageView(contentView());
    rightRowImageView->setContentMode(ImageView::ContentMode::center);
}

void CommandListTableViewCell::configure(const CommandsListViewModel& row)
{
    titleLabel->setText(text(row.name));
    subtitleLabel->setText(row.details ? text(*row.details) : QString());
    subtitleLabel->setVisible(row.details.has_value());
    additionalDetailsButton->setVisible(row.details.has_value());
    rightRowImageView->setImage(row.isTransition
                                    ? IconFontLoader().image(IconFontCode::arrowRight, namedQColor("dark_gray_1"),
                                                             std::nullopt, std::nullopt, iconSide)
                                    : QImage());
    setAccessibleName(text(row.name));
    setAccessibleDescription(row.details ? text(*row.details) : QString());
    resizeEvent(nullptr);
}

void CommandListTableViewCell::resizeEvent(QResizeEvent* event)
{
    if (event)
        TableViewCell::resizeEvent(event);
    const int w = width();
    const int h = height();
    const int arrowLeft = w - sideInset - iconSide;
    rightRowImageView->setGeometry(arrowLeft, (h - iconSide) / 2, iconSide, iconSide);
    const int textRight = arrowLeft - 8;
    if (subtitleLabel->isHidden()) {
        titleLabel->setGeometry(sideInset, 0, std::max(0, textRight - sideInset), h);
        return;
    }
    titleLabel->setGeometry(sideInset, 10, std::max(0, textRight - sideInset), 24);
    const int infoLeft = textRight - iconSide - 8;
    additionalDetailsButton->setGeometry(infoLeft, 36, iconSide + 8, iconSide + 8);
    subtitleLabel->setGeometry(sideInset, 38, std::max(0, infoLeft - sideInset - 4), 24);
}

CommandsListViewController::CommandsListViewController(const Localization& texts) : texts_(texts) {}

CommandsListViewController::~CommandsListViewController() = default;

void CommandsListViewController::viewDidLoad()
{
    if (output)
        output->viewIsReady();
}

void CommandsListViewController::setupInitialState()
{
    QWidget* root = view();
    applyKitPalette(*root);
    root->setAccessibleName(text(texts_, "COMMANDS"));
    setupTableView(TableView::Style::plain);
    setupHeaderView(texts_);
    setupSafeAreaLayoutGuideView();
    setupTableViewConstraints();
    setupHeaderViewConstraints();
    setupSafeAreaLayoutGuideViewConstraints();
    headerView->titleLabel->setText(text(texts_, "COMMANDS"));
    headerView->backButton->show();
    addShadow(*headerView, namedQColor("light_gray_4"), QPointF(0, 3), 1, 9);
    headerView->raise();

    tableView->setBackgroundColor(namedQColor("light_gray_1"));
    tableView->setSeparatorLeftInset(0);
    tableView->setAccessibleName(text(texts_, "COMMANDS"));
    tableView->registerCell(QString::fromLatin1(CommandListTableViewCell::identifier),
                            [this](const QString& id) { return new CommandListTableViewCell(texts_, id); });
    tableView->setDataSource(weakAs<TableViewDataSource>());
    tableView->setDelegate(weakAs<TableViewDelegate>());
    rowPress_ = new RowPress(*tableView,
                             [this](IndexPath indexPath) { additionalInfo(static_cast<std::size_t>(indexPath.row)); });
    // Ctrl+I on the current row opens its unsupported units too.
    installEventHandler(*tableView, [this](QEvent& event) {
        if (event.type() != QEvent::KeyPress)
            return false;
        auto& key = static_cast<QKeyEvent&>(event);
        if (key.key() != Qt::Key_I || !key.modifiers().testFlag(Qt::ControlModifier) || !tableView->currentRow())
            return false;
        additionalInfo(static_cast<std::size_t>(tableView->currentRow()->row));
        return true;
    });

    // The veil covers the rows only, so the header's back button still works while sending.
    loadingView = new LoadingView(texts_, root);
    loadingView->hide();
    loadingTouchTarget = tableView;
    scaffolding::placeBelow(*this, loadingView, headerView.data());
    loadFailureView_ = makeLoadFailureView(*this, texts_, *root);
    scaffolding::placeBelow(*this, loadFailureView_, headerView.data());
    closeOnEscape();
}

void CommandsListViewController::showLoadFailure(const std::optional<std::string>& message)
{
    if (!loadFailureView_)
        return;
    if (!message) {
        loadFailureView_->hide();
        return;
    }
    loadFailureView_->showFailure(text(*message));
    if (loadingView)
        loadingView->raise();
}

void CommandsListViewController::update(const std::vector<CommandsListViewModel>& viewModels)
{
    viewModels_ = viewModels;
    if (tableView)
        tableView->reloadData();
}

int CommandsListViewController::numberOfRows(TableView&, int)
{
    return static_cast<int>(viewModels_.size());
}

TableViewCell& CommandsListViewController::cellForRow(TableView& table, IndexPath indexPath)
{
    auto& cell =
        table.dequeue<CommandListTableViewCell>(QString::fromLatin1(CommandListTableViewCell::identifier), indexPath);
    if (indexPath.row >= 0 && static_cast<std::size_t>(indexPath.row) < viewModels_.size())
        cell.configure(viewModels_[static_cast<std::size_t>(indexPath.row)]);
    cell.onAdditionalInfo = [this](CommandListTableViewCell& tapped) {
        // The row the cell shows now: cells are reused as rows scroll.
        if (auto shown = tableView->indexPathForCell(tapped))
            additionalInfo(static_cast<std::size_t>(shown->row));
    };
    return cell;
}

qreal CommandsListViewController::heightForRow(TableView&, IndexPath indexPath)
{
    const auto row = static_cast<std::size_t>(indexPath.row);
    return row < viewModels_.size() && viewModels_[row].details ? rowWithDetailsHeight : rowHeight;
}

void CommandsListViewController::didSelectRow(TableView& table, IndexPath indexPath)
{
    table.deselectRow(indexPath);
    if (output)
        output->didSelectCommand(static_cast<std::size_t>(indexPath.row));
}

void CommandsListViewController::additionalInfo(std::size_t row)
{
    if (output && (!loadingView || loadingView->isHidden()))
        output->didTapAdditionalInfo(row);
}

void CommandsListViewController::showResultBanner(const std::string& message, ResultViewState state)
{
    fleet::showResultBanner(*this, text(message), state, std::nullopt, bannerSeconds);
}

void CommandsListViewController::confirmSend(const commandSending::Confirmation& confirmation,
                                             std::function<void()> send)
{
    present(makeSendConfirmation(confirmation, std::move(send)));
}

void CommandsListViewController::didPressBackButton(HeaderView&)
{
    if (output)
        output->didTapBack();
}

void CommandsListViewController::cancelFromKeyboard()
{
    if (output)
        output->didTapBack();
}

void CommandsListViewController::viewWillAppear()
{
    if (output)
        output->viewWillAppear();
}

void CommandsListViewController::viewDidAppear()
{
    if (tableView)
        tableView->setFocus();
}

void CommandsListViewController::viewDidDisappear()
{
    if (output)
        output->viewDidDisappear();
}

} // namespace fleet
