#include "Units/Views/GroupsListViewController.hpp"

#include "Commons/Views/RowPress.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Units/Views/ListTable.hpp"
#include "Units/Views/UnitsListViewController.hpp"

#include <QEvent>
#include <QKeyEvent>
#include <QScrollBar>

namespace fleet {

namespace {
constexpr qreal ringSize = 45;
constexpr qreal groupIconSize = 24;
constexpr qreal moreWidth = 44;
} // namespace

GroupTableViewCell::GroupTableViewCell(const QString& reuseIdentifier, const IconFontProvider& icons,
                                       const Localization& texts, ItemIcons itemIcons)
    : TableViewCell(reuseIdentifier), icons_(icons), itemIcons_(std::move(itemIcons)),
      ring_(new QWidget(contentView())), icon_(new ImageView(contentView())),
      name_(makeLabel(systemFont(15, QFont::DemiBold), namedQColor("dark_gray_5"), contentView())),
      count_(makeLabel(systemFont(13), namedQColor("dark_gray_2"), contentView())),
      arrow_(new ImageView(contentView())), more_(new QToolButton(contentView()))
{
    setSelectionStyle(SelectionStyle::none);
    contentView()->setAutoFillBackground(true);
    QPalette palette = contentView()->palette();
    palette.setColor(QPalette::Window, Qt::white);
    contentView()->setPalette(palette);
    ring_->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: %3px;")
                             .arg(namedQColor("light_gray_1").name(), namedQColor("light_gray_2").name())
                             .arg(ringSize / 2));
    icon_->setContentMode(ImageView::ContentMode::scaleAspectFit);
    arrow_->setContentMode(ImageView::ContentMode::scaleAspectFit);
    more_->setAutoRaise(true);
    more_->setFocusPolicy(Qt::NoFocus);
    more_->setIcon(QIcon(QPixmap::fromImage(
        icons_.image(IconFontCode::more, namedQColor("dark_gray_1"), std::nullopt, std::nullopt, 24))));
    more_->setIconSize(QSize(24, 24));
    more_->setAccessibleName(QString::fromStdString(texts.text("A11Y_MORE_ACTIONS")));
    QObject::connect(more_, &QToolButton::clicked, this, [this] {
        if (onMore)
            onMore();
    });
}

void GroupTableViewCell::fill(const GroupRowState& state)
{
    name_->setText(QString::fromStdString(state.name));
    count_->setText(QString::fromStdString(state.countText));
    setAccessibleName(QString::fromStdString(state.name + ", " + state.countText));
    // A reused row starts from the placeholder whatever it showed before; the group's icon
    // replaces it when it arrives.
    itemIcons_.show(
        *icon_, itemIcons_.addressOf(state.image).value_or(std::string()),
        icons_.image(IconFontCode::units, namedQColor("dark_gray_1"), std::nullopt, std::nullopt, groupIconSize));
    expanded_ = state.isExpanded;
    arrow_->setImage(expanded_ ? icons_.image(IconFontCode::arrowTop, baseColor(*this), std::nullopt, std::nullopt, 24)
                               : icons_.image(IconFontCode::arrowBottom, namedQColor("dark_gray_1"), std::nullopt,
                                              std::nullopt, 24));
    setTextColor(*name_, expanded_ ? baseColor(*this) : namedQColor("dark_gray_5"));
}

void GroupTableViewCell::resizeEvent(QResizeEvent* event)
{
    TableViewCell::resizeEvent(event);
    const int width = contentView()->width();
    ring_->setGeometry(16, 12, static_cast<int>(ringSize), static_cast<int>(ringSize));
    icon_->setGeometry(QRect(0, 0, static_cast<int>(groupIconSize), static_cast<int>(groupIconSize))
                           .translated(ring_->geometry().center() - QPoint(11, 11)));
    more_->setGeometry(width - static_cast<int>(moreWidth), 0, static_cast<int>(moreWidth), contentView()->height());
    const int left = ring_->geometry().right() + 1 + 16;
    // A long name gives way to the arrow, which stays 16 points before the more button.
    const int arrowRoom = 24 + 8 + 16;
    const int nameWidth = std::max(0, std::min(name_->sizeHint().width(), more_->x() - left - arrowRoom));
    name_->setGeometry(left, 17, nameWidth, name_->sizeHint().height());
    count_->setGeometry(left, name_->geometry().bottom() + 1 + 4, std::max(0, more_->x() - left - 16),
                        count_->sizeHint().height());
    arrow_->setGeometry(name_->geometry().right() + 1 + 8, name_->geometry().center().y() - 12, 24, 24);
}

class GroupsListViewController::Source final : public TableViewDataSource, public TableViewDelegate {
public:
    explicit Source(GroupsListViewController& owner) : owner_(owner) {}

    int numberOfSections(TableView&) override { return static_cast<int>(owner_.groups_.size()); }
    int numberOfRows(TableView&, int section) override
    {
        const auto& model = *owner_.groups_[static_cast<std::size_t>(section)];
        return 1 + (model.isExpanded ? static_cast<int>(model.units.size()) : 0);
    }
    TableViewCell& cellForRow(TableView& table, IndexPath indexPath) override
    {
        const auto& model = owner_.groups_[static_cast<std::size_t>(indexPath.section)];
        if (indexPath.row == 0) {
            auto& cell = table.dequeue<GroupTableViewCell>(GroupTableViewCell::reuseId, indexPath);
            cell.fill(groupRowState(*model, owner_.texts_));
            cell.onMore = [this, id = model->group->id] {
                if (owner_.output)
                    owner_.output->didTapMore(id);
            };
            return cell;
        }
        auto& cell = table.dequeue<UnitTableViewCell>(UnitTableViewCell::reuseId, indexPath);
        cell.bind(*model->units[static_cast<std::size_t>(indexPath.row - 1)]);
        return cell;
    }
    qreal heightForRow(TableView&, IndexPath indexPath) override
    {
        if (indexPath.row == 0)
            return GroupItemModel::rowHeight;
        const auto& model = *owner_.groups_[static_cast<std::size_t>(indexPath.section)];
        const auto row = static_cast<std::size_t>(indexPath.row - 1);
        return row < model.units.size() ? UnitRowModel::height(*model.units[row]) : 0;
    }
    void didSelectRow(TableView& table, IndexPath indexPath) override
    {
        table.deselectRow(indexPath);
        if (!owner_.output || static_cast<std::size_t>(indexPath.section) >= owner_.groups_.size())
            return;
        const auto& model = owner_.groups_[static_cast<std::size_t>(indexPath.section)];
        if (indexPath.row == 0)
            owner_.output->toggleExpansion(model->group->id);
        else if (static_cast<std::size_t>(indexPath.row - 1) < model->units.size())
            owner_.output->didSelectUnit(*model->units[static_cast<std::size_t>(indexPath.row - 1)]);
    }

private:
    GroupsListViewController& owner_;
};

GroupsListViewController::GroupsListViewController(const Localization& texts, UnitRowCardFactory cards,
                                                   ItemIcons itemIcons)
    : texts_(texts), cards_(cards ? std::move(cards) : PlaceholderUnitCard::factory(texts)),
      itemIcons_(std::move(itemIcons)), icons_(std::make_unique<IconFontLoader>())
{
}

GroupsListViewController::~GroupsListViewController() = default;

void GroupsListViewController::viewDidLoad()
{
    if (output)
        output->viewIsReady();
    onShownOrHidden(*view(), [this](bool shown) {
        if (output)
            shown ? output->viewDidShow() : output->viewDidHide();
    });
}

void GroupsListViewController::setupView()
{
    QWidget* root = view();
    root->setAccessibleName(QString::fromStdString(texts_.text("GROUPS")));
    table_ = makeListTable(*root, root->accessibleName(), [this] {
        if (output)
            output->didBeginScrolling();
    });
    table_->registerCell(GroupTableViewCell::reuseId,
                         [icons = icons_.get(), texts = &texts_, itemIcons = itemIcons_](const QString& id) {
                             return new GroupTableViewCell(id, *icons, *texts, itemIcons);
                         });
    table_->registerCell(UnitTableViewCell::reuseId,
                         [cards = cards_](const QString& id) { return new UnitTableViewCell(id, cards); });
    source_ = std::make_shared<Source>(*this);
    table_->setDataSource(source_);
    table_->setDelegate(source_);
    // A hold, a right click or the menu key on a unit row opens its sheet; on a group row the
    // menu key is the more button (the only way to it without a mouse), a hold does nothing.
    new RowPress(*table_, [this](IndexPath indexPath) {
        if (!output || static_cast<std::size_t>(indexPath.section) >= groups_.size() || indexPath.row == 0)
            return;
        const auto& model = groups_[static_cast<std::size_t>(indexPath.section)];
        if (static_cast<std::size_t>(indexPath.row - 1) < model->units.size())
            output->didLongPressUnit(*model->units[static_cast<std::size_t>(indexPath.row - 1)]);
    });
    installEventHandler(*table_, [this](QEvent& event) {
        if (event.type() != QEvent::KeyPress)
            return false;
        auto& key = static_cast<QKeyEvent&>(event);
        const bool menuKey =
            key.key() == Qt::Key_Menu || (key.key() == Qt::Key_F10 && key.modifiers().testFlag(Qt::ShiftModifier));
        const auto current = table_->currentRow();
        if (menuKey && current && current->row == 0 && output &&
            static_cast<std::size_t>(current->section) < groups_.size()) {
            output->didTapMore(groups_[static_cast<std::size_t>(current->section)]->group->id);
            return true;
        }
        return false;
    });
    installLoadingView(*root, texts_);
}

void GroupsListViewController::scrollToTop()
{
    if (table_)
        table_->setContentOffset(0);
}

void GroupsListViewController::update(GroupItems groups)
{
    groups_ = std::move(groups);
    if (table_)
        table_->reloadData();
}

void GroupsListViewController::reloadSections(const std::vector<int>& sections)
{
    lastReloaded_ = sections;
    if (!table_)
        return;
    // The kit's table keeps its geometry as running sums and rebuilds it in one pass; the
    // rows of the other sections keep their cells.
    table_->reloadData();
}

void GroupsListViewController::refreshVisibleRows()
{
    if (!table_)
        return;
    std::vector<IndexPath> visible = table_->indexPathsForVisibleRows();
    table_->reloadRows(visible);
}

void GroupsListViewController::reloadData()
{
    refreshVisibleRows();
}

} // namespace fleet
