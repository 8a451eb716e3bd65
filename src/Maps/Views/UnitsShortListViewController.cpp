#include "Maps/Views/UnitsShortListViewController.hpp"

#include "Commons/Views/CompactItemCell.hpp"
#include "Commons/Views/ImageView.hpp"
#include "Commons/Views/View.hpp"
#include "Platform/Localization.hpp"

#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

namespace fleet {

namespace {
bool isIconAddress(const std::optional<std::string>& path)
{
    if (!path || path->empty())
        return false;
    const QUrl url(QString::fromStdString(*path), QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() && (url.scheme() == "https" || url.scheme() == "http");
}

// Turns a mouse drag on the list into the scroll offsets of a pull: the table never scrolls
// above its top, so a drag down from there is counted as the negative offset it would give.
class PullFilter final : public QObject {
public:
    PullFilter(TableView& table, ClusterUnitListDisplayManager& manager)
        : QObject(&table), table_(table), manager_(manager)
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            pressY_ = static_cast<QMouseEvent*>(event)->position().y();
            startOffset_ = table_.contentOffset();
            manager_.scrolled(startOffset_);
            break;
        case QEvent::MouseMove:
            if (pressY_) {
                const double pulled = static_cast<QMouseEvent*>(event)->position().y() - *pressY_;
                const double offset = startOffset_ - pulled;
                if (offset < 0)
                    manager_.scrolled(offset);
            }
            break;
        case QEvent::MouseButtonRelease:
            if (pressY_) {
                pressY_.reset();
                manager_.dragEnded();
                manager_.scrolled(table_.contentOffset());
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    TableView& table_;
    ClusterUnitListDisplayManager& manager_;
    std::optional<double> pressY_;
    double startOffset_ = 0;
};
} // namespace

std::shared_ptr<ClusterUnitListDisplayManager>
ClusterUnitListDisplayManager::make(TableView& table, UnitIconLoader icons, QImage placeholder)
{
    auto manager = std::shared_ptr<ClusterUnitListDisplayManager>(
        new ClusterUnitListDisplayManager(table, std::move(icons), std::move(placeholder)));
    table.setDataSource(manager);
    table.setDelegate(manager);
    table.registerCell<CompactItemCell>(reuseIdentifier);
    table.viewport()->installEventFilter(new PullFilter(table, *manager));
    QObject::connect(table.verticalScrollBar(), &QScrollBar::valueChanged, &table,
                     [weak = std::weak_ptr(manager)](int value) {
                         if (auto self = weak.lock())
                             self->scrolled(value);
                     });
    return manager;
}

ClusterUnitListDisplayManager::ClusterUnitListDisplayManager(TableView& table, UnitIconLoader icons, QImage placeholder)
    : table_(&table), icons_(std::move(icons)), placeholder_(std::move(placeholder))
{
}

int ClusterUnitListDisplayManager::numberOfRows(TableView&, int)
{
    return static_cast<int>(viewModels.size());
}

qreal ClusterUnitListDisplayManager::heightForRow(TableView&, IndexPath)
{
    return rowHeight;
}

TableViewCell& ClusterUnitListDisplayManager::cellForRow(TableView& table, IndexPath indexPath)
{
    auto& cell = table.dequeue<CompactItemCell>(reuseIdentifier, indexPath);
    if (indexPath.row < 0 || std::size_t(indexPath.row) >= viewModels.size())
        return cell;
    const MarkerViewModel& model = viewModels[std::size_t(indexPath.row)];
    cell.setSelectionStyle(TableViewCell::SelectionStyle::none);
    cell.overlay->show();
    cell.setContentLeadingOffset(0);
    cell.selectionMark->hide();
    cell.titleLabel->setText(QString::fromStdString(model.title.value_or("")));
    // A reused cell may come from a row without an icon: its icon area shows again here.
    cell.iconImageContentView->show();
    if (!isIconAddress(model.unitIconImagePath)) {
        cell.iconImageView->setImage(QImage());
        cell.iconImageContentView->hide();
        return cell;
    }
    const std::string& url = *model.unitIconImagePath;
    if (auto found = loaded_.find(url); found != loaded_.end()) {
        cell.iconImageView->setImage(found->second);
        return cell;
    }
    cell.iconImageView->setImage(QImage());
    if (icons_) {
        loaded_.emplace(url, QImage()); // asked for once
        icons_(url, [weak = weak_from_this(), url](QImage image) {
            auto self = weak.lock();
            if (!self)
                return;
            // The placeholder shows only where the download failed.
            self->loaded_[url] = image.isNull() ? self->placeholder_ : image;
            // The rows are drawn again once, after the turn that brought the icons.
            if (self->table_ && !std::exchange(self->reloadPending_, true))
                QMetaObject::invokeMethod(
                    self->table_,
                    [weak] {
                        if (auto self = weak.lock(); self && self->table_) {
                            self->reloadPending_ = false;
                            self->table_->reloadData();
                        }
                    },
                    Qt::QueuedConnection);
        });
        // An icon at hand already (from a cache) shows at once.
        cell.iconImageView->setImage(loaded_[url]);
    }
    return cell;
}

void ClusterUnitListDisplayManager::didSelectRow(TableView& table, IndexPath indexPath)
{
    table.deselectRow(indexPath);
    if (indexPath.row < 0 || std::size_t(indexPath.row) >= viewModels.size())
        return;
    if (auto owner = delegate.lock())
        owner->displayManagerDidSelectUnit(*this, viewModels[std::size_t(indexPath.row)].id);
}

void ClusterUnitListDisplayManager::dragEnded()
{
    if (!pull_.dragEnded())
        return;
    if (auto owner = delegate.lock())
        owner->displayManagerDidRequestHide(*this);
}

UnitsShortListViewController::UnitsShortListViewController(const Localization& texts,
                                                           std::weak_ptr<UnitsListModuleOutput> output, bool closable,
                                                           UnitIconLoader icons, QImage placeholder)
    : texts_(texts), output_(std::move(output)), closable_(closable), icons_(std::move(icons)),
      placeholder_(std::move(placeholder))
{
}

void UnitsShortListViewController::viewDidLoad()
{
    QWidget* root = view();
    root->setAccessibleName(QStringLiteral("Units"));
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (closable_) {
        auto* close = new QPushButton(QString::fromStdString(texts_.text("CLOSE")), root);
        if (close->text() == "CLOSE" || close->text().isEmpty())
            close->setText(QStringLiteral("Close"));
        close->setAccessibleName(QStringLiteral("Close list"));
        close->setFlat(true);
        QObject::connect(close, &QPushButton::clicked, root, [this] { cancelFromKeyboard(); });
        layout->addWidget(close, 0, Qt::AlignRight);
        close_ = close;
    }
    table_ = new TableView(TableView::Style::plain, root);
    table_->setAccessibleName(QStringLiteral("Units list"));
    layout->addWidget(table_, 1);
    manager_ = ClusterUnitListDisplayManager::make(*table_, icons_, placeholder_);
    manager_->delegate = weakAs<ClusterUnitListDisplayManagerDelegate>();
    manager_->viewModels = std::move(pending_);
    table_->reloadData();
    closeOnEscape();
}

void UnitsShortListViewController::setViewModels(std::vector<MarkerViewModel> models)
{
    if (!manager_) {
        pending_ = std::move(models);
        return;
    }
    manager_->viewModels = std::move(models);
    table_->reloadData();
}

void UnitsShortListViewController::setHidden(bool hidden)
{
    view()->setHidden(hidden);
    if (!hidden)
        view()->raise();
}

void UnitsShortListViewController::displayManagerDidSelectUnit(ClusterUnitListDisplayManager&, std::int64_t id)
{
    if (auto output = output_.lock())
        output->didSelectUnit(id);
}

void UnitsShortListViewController::displayManagerDidRequestHide(ClusterUnitListDisplayManager&)
{
    cancelFromKeyboard();
}

void UnitsShortListViewController::cancelFromKeyboard()
{
    if (auto output = output_.lock())
        output->didCloseUnitsList();
}

} // namespace fleet
