/*
 * Draws the video tab's list: a search header over a table of units, with blank, failure and
 * loading views laid over the table. The controller keeps no logic of its own: view events, search
 * text and row choices go to `output`, and rows come back through show(), which stores them for
 * the table to read. setupInitialState() creates the widgets and has to run before show(),
 * showLoadFailure() or layout(). Cells are reused, so each configure() replaces everything the
 * previous unit left, and late icons are checked against the address now wanted.
 */
#include "Video/Views/VideoUnitsListViewController.hpp"

#include "Commons/Views/CustomButton.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QShortcut>
#include <QSvgRenderer>

namespace fleet {
namespace {

constexpr int countGap = 4;

// A drawing of the bundle's images, tinted, sharp at the widget's scale.
QImage tintedImage(const QString& resource, int side, const QColor& tint, qreal scale)
{
    QSvgRenderer renderer(resource);
    // Rounded up so that a fractional scale doesn't cut the edge: 25 at 1.5 gives 37.5, hence 38
    // pixels.
    const int pixels = static_cast<int>(std::ceil(side * scale));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // A drawing that can't be read gives a transparent square, not a null image.
    if (!renderer.isValid())
        return image;
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    // SourceIn keeps the drawing's transparency and replaces its colours with the tint. An invalid
    // colour skips this and leaves the drawing's own colours, as the default car icon needs.
    if (tint.isValid()) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), tint);
    }
    painter.end();
    // Makes the pixels count as points: 48 pixels at scale 2 are shown 24 wide.
    image.setDevicePixelRatio(scale);
    return image;
}

// The icon's round frame: "light_gray_1" inside a 1-point "light_gray_2" ring.
class IconCircle final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(namedQColor("light_gray_2"), 1));
        painter.setBrush(namedQColor("light_gray_1"));
        // The pen runs along the middle of the outline, half of it outside. Moving the outline in
        // by 0.5 keeps the 1-point ring within the widget.
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

} // namespace

CamerasCountView::CamerasCountView(QWidget* parent) : QWidget(parent)
{
    icon = new ImageView(this);
    icon->setContentMode(ImageView::ContentMode::center);
    icon->setImage(tintedImage(QStringLiteral(":/images/tabbar_video.svg"), iconSide, namedQColor("dark_gray_1"),
                               devicePixelRatioF()));
    label = makeLabel(systemFont(13), namedQColor("dark_gray_2"), this);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
}

void CamerasCountView::setCount(std::size_t count)
{
    // Digits as they are, not localized.
    label->setText(QString::number(count));
    updateGeometry();
    // A new number can change the label's width while the view keeps its size, and then Qt sends
    // no resize. The event isn't read, so null will do.
    resizeEvent(nullptr);
}

QSize CamerasCountView::sizeHint() const
{
    // The same sum as in resizeEvent(): at this width the label ends exactly at the view's right
    // edge. Change both together.
    return {iconSide + countGap + label->sizeHint().width(), iconSide};
}

void CamerasCountView::resizeEvent(QResizeEvent*)
{
    const int h = height();
    icon->setGeometry(0, (h - iconSide) / 2, iconSide, iconSide);
    const int labelWidth = label->sizeHint().width();
    label->setGeometry(iconSide + countGap, (h - iconSide) / 2, labelWidth, iconSide);
}

// Only builds the parts; texts, count and icon come with configure(). The icon's place inside its
// round frame is fixed here, and layoutContent() moves just the frame.
VideoUnitTableCell::VideoUnitTableCell(VideoUnitIconLoader iconLoader, const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent), iconLoader_(std::move(iconLoader))
{
    setBackgroundColor(Qt::white);
    setSelectionStyle(SelectionStyle::none);
    iconImageContentView = new IconCircle(contentView());
    iconImageView = new ImageView(iconImageContentView);
    iconImageView->setContentMode(ImageView::ContentMode::scaleAspectFit);
    iconImageView->setGeometry((iconFrameSide - iconSide) / 2, (iconFrameSide - iconSide) / 2, iconSide, iconSide);
    titleLabel = makeLabel(systemFont(15, QFont::DemiBold), namedQColor("dark_gray_5"), contentView());
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(true);
    camerasCountView = new CamerasCountView(contentView());
}

void VideoUnitTableCell::configure(const VideoUnitRow& row)
{
    titleLabel->setText(text(row.name));
    camerasCountView->setCount(row.cameraCount);
    setAccessibleName(text(row.name));
    setAccessibleDescription(QString::number(row.cameraCount));
    // Stored before the loader is called, because the answer is compared with it and might come at
    // once.
    iconAddress_ = row.iconAddress;
    // Clears the icon of the unit shown before, which would otherwise stay until the new one
    // arrives.
    iconImageView->setImage(QImage());
    iconImageContentView->setVisible(!row.iconAddress.empty());
    if (!row.iconAddress.empty() && iconLoader_) {
        // The cell may be deleted while the icon loads, so the callback holds it by QPointer. A
        // null image means the loader had none, and the default car is drawn instead.
        iconLoader_(row.iconAddress, [cell = QPointer<VideoUnitTableCell>(this),
                                      address = row.iconAddress](QImage image) {
            // The row may show another unit by now.
            if (!cell || cell->iconAddress_ != address)
                return;
            cell->iconImageView->setImage(!image.isNull() ? image
                                                          : tintedImage(QStringLiteral(":/images/ic_car_default.svg"),
                                                                        iconSide, QColor(), cell->devicePixelRatioF()));
        });
    }
    // Last, since the count's width and the icon's visibility both move the title.
    layoutContent();
}

void VideoUnitTableCell::resizeEvent(QResizeEvent* event)
{
    TableViewCell::resizeEvent(event);
    layoutContent();
}

void VideoUnitTableCell::layoutContent()
{
    const int w = width();
    const int h = height();
    int left = inset;
    // isHidden() tells whether the icon was switched off for this row. isVisible() would also be
    // false while the cell itself is off screen, and the title would then be laid over the icon's
    // place.
    if (!iconImageContentView->isHidden()) {
        iconImageContentView->setGeometry(left, (h - iconFrameSide) / 2, iconFrameSide, iconFrameSide);
        left += iconFrameSide + inset;
    }
    const QSize count = camerasCountView->sizeHint();
    // The count is placed from the right and the title gets what is left. For instance, with no
    // icon, a width of 320, an inset of 10 and a count 40 wide, the count starts at 270 and the
    // title runs from 10 to 260. In a very narrow cell the count stops at `left` and the title
    // shrinks to 0.
    const int countLeft = std::max(left, w - inset - count.width());
    camerasCountView->setGeometry(countLeft, (h - count.height()) / 2, count.width(), count.height());
    titleLabel->setGeometry(left, 0, std::max(0, countLeft - inset - left), h);
}

VideoUnitsListViewController::VideoUnitsListViewController(const Localization& texts, VideoUnitIconLoader iconLoader)
    : texts_(texts), iconLoader_(std::move(iconLoader))
{
}

VideoUnitsListViewController::~VideoUnitsListViewController() = default;

void VideoUnitsListViewController::viewDidLoad()
{
    if (output)
        output->viewIsReady();
}

void VideoUnitsListViewController::viewWillAppear()
{
    if (output)
        output->viewWillAppear();
}

void VideoUnitsListViewController::viewWillDisappear()
{
    if (output)
        output->viewWillDisappear();
}

// Builds the widgets once, each after those it refers to: the search bar, for example, is given
// the table as its results.
void VideoUnitsListViewController::setupInitialState()
{
    QWidget* root = view();
    applyKitPalette(*root);
    root->setAccessibleName(text(texts_, "VIDEO"));

    tableView = new TableView(TableView::Style::plain, root);
    tableView->setBackgroundColor(Qt::white);
    tableView->setSeparatorColor(namedQColor("light_gray_3"));
    tableView->setAccessibleName(text(texts_, "VIDEO"));
    // The table calls this when it needs a new cell; cellForRow() must ask for the same
    // identifier.
    tableView->registerCell(QString::fromLatin1(VideoUnitTableCell::identifier),
                            [this](const QString& id) { return new VideoUnitTableCell(iconLoader_, id); });
    tableView->setDataSource(weakAs<TableViewDataSource>());
    tableView->setDelegate(weakAs<TableViewDelegate>());

    blankView = new QWidget(root);
    blankView->setAutoFillBackground(true);
    QPalette blank = blankView->palette();
    blank.setColor(QPalette::Window, namedQColor("light_gray_1"));
    blankView->setPalette(blank);
    blankTitleLabel = makeLabel(systemFont(15), namedQColor("dark_gray_2"), blankView);
    blankTitleLabel->setAlignment(Qt::AlignCenter);
    blankTitleLabel->setWordWrap(true);
    blankTitleLabel->setText(text(texts_, "WORKLIST_IS_EMPTY"));
    blankView->setAccessibleName(blankTitleLabel->text());
    // Hidden until show() brings an empty list, so the screen doesn't claim to be empty before it
    // has any answer.
    blankView->hide();
    loadFailureView = makeLoadFailureView(*this, texts_, *root);

    headerContentView = new QWidget(root);
    headerContentView->setAutoFillBackground(true);
    searchBar = new SearchBar(texts_, headerContentView);
    searchBar->applyDefaultStyle();
    searchBar->setAccessibleName(text(texts_, "SEARCH"));
    searchBar->textField()->setAccessibleName(text(texts_, "SEARCH"));
    searchBar->delegate = weakAs<SearchBarDelegate>();
    searchBar->results = tableView;
    followTheme(*root, [this, root] {
        QPalette palette = headerContentView->palette();
        palette.setColor(QPalette::Window, baseColor(*root));
        headerContentView->setPalette(palette);
    });

    installLoadingView(*root, texts_);
    onResize(*root, [this] { layout(); });
    // The handler above hears only later changes of size, so the first layout is done by hand. It
    // has to come after all the views exist, as layout() uses them unchecked, except the loading
    // view.
    layout();

    // Ctrl+F: the search field, as in every desktop list.
    auto* find = new QShortcut(QKeySequence::Find, root);
    // Works only while the focus is within this screen, so other screens in the window keep their
    // own Ctrl+F.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(find, &QShortcut::activated, root, [this] {
        searchBar->textField()->setFocus(Qt::ShortcutFocusReason);
        // With the old search selected, typing replaces it.
        searchBar->textField()->selectAll();
    });
}

void VideoUnitsListViewController::layout()
{
    QWidget* root = view();
    const int width = root->width();
    headerContentView->setGeometry(0, 0, width, headerHeight);
    // Centred in the header with 12 free at each side: a width of 320 gives a bar of 296.
    searchBar->setGeometry(12, (headerHeight - 36) / 2, std::max(0, width - 24), 36);
    tableView->setGeometry(0, headerHeight, width, std::max(0, root->height() - headerHeight));
    // The blank and failure views cover exactly the table, so the search field stays usable under
    // either.
    blankView->setGeometry(tableView->geometry());
    blankTitleLabel->setGeometry(30, 0, std::max(0, width - 60), blankView->height());
    loadFailureView->setGeometry(tableView->geometry());
    // The raises run from bottom to top: header, blank, failure, loading. The loading view ends
    // above the rest and covers the header too, so a change of order changes what can be clicked.
    headerContentView->raise();
    if (!blankView->isHidden())
        blankView->raise();
    if (!loadFailureView->isHidden())
        loadFailureView->raise();
    if (loadingView) {
        loadingView->setGeometry(root->rect());
        loadingView->raise();
    }
}

void VideoUnitsListViewController::show(const std::vector<VideoUnitRow>& rows, const std::string& placeholder)
{
    // Stored before reloadData(), because the table asks numberOfRows() and cellForRow() for these
    // rows.
    rows_ = rows;
    searchBar->setPlaceholder(text(placeholder));
    searchBar->setPlaceholderColor(activeColor(*view()));
    blankView->setVisible(rows_.empty());
    if (rows_.empty())
        blankView->raise();
    tableView->reloadData();
    // New rows start from the top; the old offset belonged to another list.
    tableView->setContentOffset(0);
}

// No message takes the failure away. It doesn't bring the blank view back: that is decided by the
// next show().
void VideoUnitsListViewController::showLoadFailure(const std::optional<std::string>& message)
{
    if (!message) {
        loadFailureView->hide();
        return;
    }
    // The two cover the same place, and a failed load doesn't mean that there are no units.
    blankView->hide();
    loadFailureView->showFailure(text(*message));
    if (loadingView)
        loadingView->raise();
}

// The screen doesn't filter rows_ itself: the text goes to `output` as UTF-8, and the list changes
// only when show() is called.
void VideoUnitsListViewController::searchBarTextDidChange(SearchBar&, const QString& value)
{
    if (output)
        output->didChangeSearchText(value.toStdString());
}

void VideoUnitsListViewController::searchBarSearchButtonClicked(SearchBar&)
{
    // Enter moves the keyboard from the field to the results. With no rows the focus stays, so the
    // text can be corrected.
    if (!rows_.empty())
        tableView->setFocus(Qt::OtherFocusReason);
}

int VideoUnitsListViewController::numberOfRows(TableView&, int)
{
    return static_cast<int>(rows_.size());
}

TableViewCell& VideoUnitsListViewController::cellForRow(TableView& table, IndexPath indexPath)
{
    auto& cell = table.dequeue<VideoUnitTableCell>(QString::fromLatin1(VideoUnitTableCell::identifier), indexPath);
    // An index outside rows_ still has to yield a cell, so it is returned without being
    // configured.
    if (indexPath.row >= 0 && static_cast<std::size_t>(indexPath.row) < rows_.size())
        cell.configure(rows_[static_cast<std::size_t>(indexPath.row)]);
    return cell;
}

qreal VideoUnitsListViewController::heightForRow(TableView&, IndexPath)
{
    return rowHeight;
}

void VideoUnitsListViewController::didSelectRow(TableView& table, IndexPath indexPath)
{
    // Cleared at once, so the row isn't still selected when the user comes back from the opened
    // screen.
    table.deselectRow(indexPath);
    // The number is a position in the rows last given to show(), so `output` has to read it
    // against that same list and not an unfiltered one.
    if (output)
        output->didSelectRow(static_cast<std::size_t>(indexPath.row));
}

} // namespace fleet
