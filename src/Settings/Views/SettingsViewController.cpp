#include "SettingsViewController.hpp"

#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/TableView.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Settings/Views/CountablePushTableViewCell.hpp"
#include "Settings/Views/PushTableViewCell.hpp"
#include "Settings/Views/SwitchTableViewCell.hpp"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace fleet {

namespace {

constexpr qreal rowHeight = 52;
constexpr qreal profileHeight = 96;
constexpr qreal noticeHeight = 76;
// A first row draws the section's top line too: it gets cells of its own.
const QString firstRowSuffix = QStringLiteral(".first");

QString cellIdentifier(const char* identifier, bool isFirst)
{
    return QString::fromLatin1(identifier) + (isFirst ? firstRowSuffix : QString());
}

} // namespace

ProfileTableViewCell::ProfileTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent)
{
    setSelectionStyle(SelectionStyle::none);
    mainView = new View(contentView());
    mainView->setBorder(Qt::transparent, 0, 4);
    nameLabel = makeLabel(systemFont(17, QFont::DemiBold), Qt::white, mainView);
    emailLabel = makeLabel(systemFont(13), Qt::white, mainView);
    followTheme(*this, [this] { mainView->setBackgroundColor(baseColor(*this)); });
}

void ProfileTableViewCell::configure(const SettingsViewModel& model)
{
    const bool hasValues = model.values && !model.values->empty();
    nameLabel->setText(hasValues ? QString::fromStdString(model.values->front()) : QString());
    emailLabel->setText(hasValues ? QString::fromStdString(model.values->back()) : QString());
    setAccessibleName(nameLabel->text() + QStringLiteral(", ") + emailLabel->text());
}

void ProfileTableViewCell::resizeEvent(QResizeEvent* event)
{
    TableViewCell::resizeEvent(event);
    mainView->setGeometry(16, 12, std::max(0, width() - 32), std::max(0, height() - 24));
    const int inner = std::max(0, mainView->width() - 32);
    nameLabel->setGeometry(16, mainView->height() / 2 - 24, inner, 24);
    emailLabel->setGeometry(16, mainView->height() / 2 + 2, inner, 20);
}

AccountInfoTableViewCell::AccountInfoTableViewCell(const Localization& texts, const QString& reuseIdentifier,
                                                   QWidget* parent)
    : TableViewCell(reuseIdentifier, parent)
{
    setSelectionStyle(SelectionStyle::none);
    mainContentView = new View(contentView());
    mainContentView->setBackgroundColor(Qt::white);
    mainContentView->setBorder(namedQColor("light_gray_4"), 1, 4);
    titleLabel = makeLabel(systemFont(15), namedQColor("dark_gray_2"), mainContentView);
    titleLabel->setWordWrap(true);
    titleLabel->setTextFormat(Qt::PlainText);
    closeButton = new QPushButton(QStringLiteral("×"), mainContentView);
    closeButton->setFlat(true);
    closeButton->setAccessibleName(text(texts, "A11Y_CLOSE"));
    connect(closeButton, &QPushButton::clicked, this, [this] {
        if (onClose)
            onClose();
    });
}

void AccountInfoTableViewCell::configure(const SettingsViewModel& model)
{
    titleLabel->setText(QString::fromStdString(model.title));
    setAccessibleName(titleLabel->text());
}

void AccountInfoTableViewCell::resizeEvent(QResizeEvent* event)
{
    TableViewCell::resizeEvent(event);
    mainContentView->setGeometry(16, 8, std::max(0, width() - 32), std::max(0, height() - 16));
    closeButton->setGeometry(mainContentView->width() - 40, 4, 36, 36);
    titleLabel->setGeometry(16, 0, std::max(0, mainContentView->width() - 16 - 44), mainContentView->height());
}

// The table's data source and delegate over the screen's rows.
class SettingsViewController::DisplayManager final : public TableViewDataSource,
                                                     public TableViewDelegate,
                                                     public SwitchTableViewCellDelegate {
public:
    DisplayManager(SettingsViewController& screen) : screen_(screen) {}

    int numberOfSections(TableView&) override { return static_cast<int>(screen_.table_.size()); }
    int numberOfRows(TableView&, int section) override
    {
        return section >= 0 && section < static_cast<int>(screen_.table_.size())
                   ? static_cast<int>(screen_.table_[static_cast<std::size_t>(section)].size())
                   : 0;
    }

    TableViewCell& cellForRow(TableView& table, IndexPath path) override
    {
        const auto& rows = screen_.table_[static_cast<std::size_t>(path.section)];
        const auto& row = rows[static_cast<std::size_t>(path.row)];
        const bool first = path.row == 0;
        TableViewCell* cell = nullptr;
        switch (row.type) {
        case SettingsCellType::push:
        case SettingsCellType::open: {
            auto& push = table.dequeue<PushTableViewCell>(cellIdentifier(PushTableViewCell::identifier, first), path);
            push.configure(row);
            push.setAccessibleName(
                QString::fromStdString(row.title + (row.currentValue.empty() ? "" : ", ") + row.currentValue));
            cell = &push;
            break;
        }
        case SettingsCellType::counterablePush: {
            auto& countable = table.dequeue<CountablePushTableViewCell>(
                cellIdentifier(CountablePushTableViewCell::identifier, first), path);
            countable.configure(row);
            countable.setAccessibleName(
                QString::fromStdString(row.title + (row.currentValue.empty() ? "" : ", ") + row.currentValue));
            cell = &countable;
            break;
        }
        case SettingsCellType::switch_: {
            auto& toggle =
                table.dequeue<SwitchTableViewCell>(cellIdentifier(SwitchTableViewCell::identifier, first), path);
            toggle.delegate = screen_.manager_;
            toggle.configure(row);
            toggle.setAccessibleName(QString::fromStdString(row.title));
            cell = &toggle;
            break;
        }
        case SettingsCellType::profile: {
            auto& profile =
                table.dequeue<ProfileTableViewCell>(QString::fromLatin1(ProfileTableViewCell::identifier), path);
            profile.configure(row);
            return profile;
        }
        case SettingsCellType::accountInfo: {
            auto& notice = table.dequeue<AccountInfoTableViewCell>(
                QString::fromLatin1(AccountInfoTableViewCell::identifier), path);
            notice.configure(row);
            notice.onClose = [this, key = row.key] { closeNotice(key); };
            return notice;
        }
        }
        // A section's first row draws its top line; the last of several a full-width bottom line.
        if (first)
            cell->addTopSeparator(0);
        const bool last = path.row + 1 == static_cast<int>(rows.size());
        cell->addBottomSeparator(last && rows.size() > 1 ? 0 : 16);
        return *cell;
    }

    qreal heightForRow(TableView&, IndexPath path) override
    {
        switch (screen_.table_[static_cast<std::size_t>(path.section)][static_cast<std::size_t>(path.row)].type) {
        case SettingsCellType::profile:
            return profileHeight;
        case SettingsCellType::accountInfo:
            return noticeHeight;
        default:
            return rowHeight;
        }
    }

    // The footer of the section above stands at the top of a section's header.
    std::optional<QString> footerAbove(int section) const
    {
        if (section <= 0 || !screen_.output_)
            return std::nullopt;
        if (auto footer = screen_.output_->footerText(section - 1))
            return QString::fromStdString(*footer);
        return std::nullopt;
    }

    qreal heightForHeader(TableView&, int section) override
    {
        if (!screen_.output_)
            return 0;
        qreal height = settingsHeaderHeight(screen_.output_->sectionKind(section));
        if (footerAbove(section))
            height += footerHeight;
        return height;
    }

    QWidget* viewForHeader(TableView&, int section) override
    {
        if (!screen_.output_)
            return nullptr;
        auto* view = new QWidget;
        auto* column = new QVBoxLayout(view);
        column->setContentsMargins(16, 0, 16, 8);
        column->setSpacing(0);
        if (auto footer = footerAbove(section)) {
            auto* label = makeLabel(systemFont(13), namedQColor("dark_gray_2"), view);
            label->setWordWrap(true);
            label->setTextFormat(Qt::PlainText);
            label->setText(*footer);
            label->setObjectName(QStringLiteral("settingsFooter"));
            label->setFixedHeight(static_cast<int>(footerHeight) - 8);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            column->addWidget(label);
        }
        column->addStretch(1);
        if (auto title = screen_.output_->headerTitle(section)) {
            auto* label = makeLabel(systemFont(13), namedQColor("dark_gray_2"), view);
            label->setTextFormat(Qt::PlainText);
            label->setText(QString::fromStdString(*title).toUpper());
            column->addWidget(label);
        }
        return view;
    }

    void didSelectRow(TableView& table, IndexPath path) override
    {
        table.deselectRow(path);
        const auto row = screen_.table_[static_cast<std::size_t>(path.section)][static_cast<std::size_t>(path.row)];
        if (row.type == SettingsCellType::switch_) {
            // Space or a click beside the switch moves it as a click on it would.
            if (auto* toggle = dynamic_cast<SwitchTableViewCell*>(table.cellForRow(path));
                toggle && toggle->switch_ && row.isEnabled)
                toggle->switch_->click();
            return;
        }
        if (row.type == SettingsCellType::accountInfo || !row.isEnabled || !screen_.output_)
            return;
        screen_.output_->didSelectRow(row);
    }

    bool switchCellShouldChangeValue(SwitchTableViewCell&, const SettingsViewModel& row) override
    {
        return !screen_.output_ || screen_.output_->shouldChangeSwitch(row);
    }

    void switchCellDidChangeValue(SwitchTableViewCell&, const SettingsViewModel& row) override
    {
        // Stored before the presenter hears of it.
        updateSettingsRow(screen_.table_, row);
        if (screen_.output_)
            screen_.output_->didChangeSwitch(row);
    }

    void closeNotice(const std::string& key)
    {
        const auto place = findSettingsRow(screen_.table_, key);
        if (!place)
            return;
        const auto row = screen_.table_[static_cast<std::size_t>(place->section)][static_cast<std::size_t>(place->row)];
        removeSettingsRow(screen_.table_, row);
        screen_.reload();
        if (screen_.output_)
            screen_.output_->didCloseAccountInfo(row);
    }

    static constexpr qreal footerHeight = 56;

private:
    SettingsViewController& screen_;
};

SettingsViewController::SettingsViewController(const Localization& texts) : texts_(texts) {}

SettingsViewController::~SettingsViewController() = default;

void SettingsViewController::viewDidLoad()
{
    QWidget* root = view();
    root->setAccessibleName(text(texts_, "SETTINGS"));
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new HeaderView(texts_, root);
    header->titleLabel->setText(text(texts_, "SETTINGS"));
    header->backButton->hide();
    layout->addWidget(header);

    tableView_ = new TableView(TableView::Style::grouped, root);
    tableView_->setObjectName(QStringLiteral("settingsTable"));
    tableView_->setAccessibleName(text(texts_, "SETTINGS"));
    tableView_->setBackgroundColor(namedQColor("light_gray_1"));
    tableView_->setSeparatorStyle(TableView::SeparatorStyle::none);
    auto* footer = new QWidget;
    footer->setFixedHeight(24);
    tableView_->setTableFooterView(footer);
    manager_ = std::make_shared<DisplayManager>(*this);
    tableView_->registerCell<PushTableViewCell>(cellIdentifier(PushTableViewCell::identifier, false));
    tableView_->registerCell<PushTableViewCell>(cellIdentifier(PushTableViewCell::identifier, true));
    tableView_->registerCell<CountablePushTableViewCell>(cellIdentifier(CountablePushTableViewCell::identifier, false));
    tableView_->registerCell<CountablePushTableViewCell>(cellIdentifier(CountablePushTableViewCell::identifier, true));
    for (bool first : {false, true})
        tableView_->registerCell(
            cellIdentifier(SwitchTableViewCell::identifier, first),
            [this](const QString& identifier) { return new SwitchTableViewCell(texts_, identifier); });
    tableView_->registerCell<ProfileTableViewCell>(QString::fromLatin1(ProfileTableViewCell::identifier));
    tableView_->registerCell(
        QString::fromLatin1(AccountInfoTableViewCell::identifier),
        [this](const QString& identifier) { return new AccountInfoTableViewCell(texts_, identifier); });
    tableView_->setDataSource(manager_);
    tableView_->setDelegate(manager_);
    layout->addWidget(tableView_, 1);
    root->setFocusProxy(tableView_);

    if (output_)
        output_->viewDidLoad();
}

void SettingsViewController::reload()
{
    if (tableView_)
        tableView_->reloadData();
}

void SettingsViewController::showTable(const SettingsTable& table)
{
    table_ = table;
    reload();
}

void SettingsViewController::updateSection(const std::map<int, std::vector<SettingsViewModel>>& section)
{
    if (updateSettingsSection(table_, section))
        reload();
}

void SettingsViewController::updateRow(const SettingsViewModel& row)
{
    if (updateSettingsRow(table_, row))
        reload();
}

void SettingsViewController::removeRow(const SettingsViewModel& row)
{
    if (removeSettingsRow(table_, row))
        reload();
}

void SettingsViewController::insertRow(const SettingsViewModel& row, SettingsRowPlace place)
{
    if (insertSettingsRow(table_, row, place))
        reload();
}

void SettingsViewController::showNotificationsDisabledAlert()
{
    // A desktop has no settings page of the app to send the user to: the alert only tells.
    auto* box =
        new QMessageBox(QMessageBox::Information, QApplication::applicationDisplayName(),
                        text(texts_, "NEED_TO_ENABLE_NOTIFICATIONS_IN_SETTINGS_IOS_8"), QMessageBox::Cancel, view());
    box->setTextFormat(Qt::PlainText);
    box->button(QMessageBox::Cancel)->setText(text(texts_, "CANCEL"));
    box->setObjectName(QStringLiteral("notificationsDisabledAlert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void SettingsViewController::showRemoveRemoteAppsAlert(std::function<void(bool)> answer)
{
    auto* box = new QMessageBox(QMessageBox::Question, text(texts_, "remove_remote_apps_title"),
                                text(texts_, "remove_remote_apps_body"), QMessageBox::Ok | QMessageBox::Cancel, view());
    box->setTextFormat(Qt::PlainText);
    box->button(QMessageBox::Ok)->setText(text(texts_, "OK"));
    box->button(QMessageBox::Cancel)->setText(text(texts_, "CANCEL"));
    box->setObjectName(QStringLiteral("removeRegistrationsAlert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [answer = std::move(answer)](int result) {
        if (answer)
            answer(result == QMessageBox::Ok);
    });
    box->open();
}

void SettingsViewController::showSaveFailedAlert(std::function<void()> retry)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), text(texts_, "SETTINGS_NOT_SAVED"),
                                QMessageBox::Retry | QMessageBox::Cancel, view());
    box->setTextFormat(Qt::PlainText);
    box->button(QMessageBox::Retry)->setText(text(texts_, "TRY_AGAIN"));
    box->button(QMessageBox::Retry)->setAccessibleName(text(texts_, "TRY_AGAIN"));
    box->button(QMessageBox::Cancel)->setText(text(texts_, "CANCEL"));
    box->button(QMessageBox::Cancel)->setAccessibleName(text(texts_, "CANCEL"));
    box->setAccessibleName(text(texts_, "SETTINGS_NOT_SAVED"));
    box->setObjectName(QStringLiteral("settingsNotSavedAlert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [retry = std::move(retry)](int result) {
        if (retry && result == QMessageBox::Retry)
            retry();
    });
    box->open();
}

void SettingsViewController::viewWillAppear()
{
    if (output_)
        output_->viewWillAppear();
}

void SettingsViewController::viewDidDisappear()
{
    leave();
}

void SettingsViewController::leave()
{
    if (output_ && !table_.empty())
        output_->viewDidDisappear(table_);
}

} // namespace fleet
