/*
 * Shows a list of notification rules with their switches and reports taps and flips to `output`.
 * `notifications_` and `switches_` run in parallel, one entry per rule, and are replaced or
 * cleared together; `switches_` holds the state on show, which may move away from the flags the
 * rule came with. A flip arrives through the cell's callback or, from the keyboard, through
 * flip(); both store the new state first and then tell `output`. setNotificationEnabled() changes
 * a state without telling it. setupInitialState() makes the views, so it has to run before the
 * methods that show rules, an empty list or a failure.
 */
#include "NotificationSettingsViewController.hpp"

#include "Commons/Views/AlertController.hpp"
#include "Commons/Views/AlertFactory.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Notifications/Views/NotificationRuleCell.hpp"
#include "Notifications/Views/RuleErrorStrip.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QKeyEvent>
#include <QShortcut>
#include <QVBoxLayout>

namespace fleet {

namespace {

// The flag marks a rule as off, so a rule without it is on, whatever other flags it has.
bool isOn(const UnitNotification& rule)
{
    return (rule.flags & notificationDisabledFlag) == 0;
}

} // namespace

// The table's rows: one section of rule cells under a 16-point gap.
class NotificationSettingsViewController::Rows final : public TableViewDataSource, public TableViewDelegate {
public:
    explicit Rows(NotificationSettingsViewController& screen) : screen_(screen) {}

    int numberOfRows(TableView&, int) override { return static_cast<int>(screen_.notifications_.size()); }
    qreal heightForHeader(TableView&, int) override { return 16; }
    QWidget* viewForHeader(TableView&, int) override { return new QWidget(); }
    TableViewCell& cellForRow(TableView& table, IndexPath indexPath) override
    {
        auto& cell =
            table.dequeue<NotificationRuleCell>(QString::fromLatin1(NotificationRuleCell::identifier), indexPath);
        const auto row = static_cast<std::size_t>(indexPath.row);
        // at() throws on a row out of range, here and for `switches_` below, so the two lists must
        // have the same length whenever the table is reloaded.
        const auto& rule = screen_.notifications_.at(row);
        const auto features = screen_.dependencies_.features ? screen_.dependencies_.features() : std::nullopt;
        // The switch shows `switches_`, not the rule's own flags, so a flip is kept when the row
        // is drawn again. The pencil needs both the screen's permission and a rule that can be
        // edited with the current features.
        cell.configure(rule.name,
                       screen_.dependencies_.parameterDescription ? screen_.dependencies_.parameterDescription(rule)
                                                                  : std::nullopt,
                       screen_.switches_.at(row), screen_.dependencies_.canEditRules && rule.isEditableInApp(features),
                       screen_.isAccessible_);
        cell.enableDidChange = [this](NotificationRuleCell& changed, bool on) {
            // The row is looked up at the time of the flip instead of being captured, because a
            // reused cell may by then stand for another rule. A cell the table can't place is
            // ignored.
            const auto path = screen_.tableView ? screen_.tableView->indexPathForCell(changed) : std::nullopt;
            if (!path)
                return;
            const auto index = static_cast<std::size_t>(path->row);
            // Stored before `output` is told: if it answers at once with setNotificationEnabled(),
            // for instance to put the switch back, that state must not be overwritten here.
            if (index < screen_.switches_.size())
                screen_.switches_[index] = on;
            if (screen_.output)
                screen_.output->didChangeEnabled(index, on);
        };
        return cell;
    }
    void didSelectRow(TableView& table, IndexPath indexPath) override
    {
        // The selection serves only as a tap, so it is taken back at once and no row stays marked.
        table.deselectRow(indexPath);
        if (screen_.output)
            screen_.output->didSelectNotification(static_cast<std::size_t>(indexPath.row));
    }

private:
    NotificationSettingsViewController& screen_;
};

NotificationSettingsViewController::NotificationSettingsViewController(
    const Localization& texts, NotificationSettingsViewDependencies dependencies)
    : texts_(texts), dependencies_(std::move(dependencies))
{
}

NotificationSettingsViewController::~NotificationSettingsViewController() = default;

void NotificationSettingsViewController::viewDidLoad()
{
    // Makes no views itself; they come with setupInitialState().
    if (output)
        output->viewDidLoad();
}

void NotificationSettingsViewController::setupInitialState()
{
    QWidget* root = view();
    root->setAutoFillBackground(true);
    auto palette = root->palette();
    palette.setColor(QPalette::Window, namedQColor("light_gray_1"));
    root->setPalette(palette);
    root->setAccessibleName(text(texts_, "NOTIFICATION_SETTINGS"));

    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    headerView = new HeaderView(texts_, root);
    headerView->setFixedHeight(HeaderView::headerHeight);
    headerView->delegate = weakAs<HeaderViewDelegate>();
    headerView->titleLabel->setText(text(texts_, "NOTIFICATION_SETTINGS"));
    // The screen leaves by the cross at the leading edge.
    headerView->backButton->hide();
    headerView->crossButton->show();
    headerView->addNotificationButton->hide();
    addShadow(*headerView, namedQColor("light_gray_4"), {0, 3}, 1, 9);
    column->addWidget(headerView);

    rows_ = std::make_shared<Rows>(*this);
    tableView = new TableView(TableView::Style::plain, root);
    tableView->setAccessibleName(text(texts_, "NOTIFICATION_SETTINGS"));
    tableView->setRowHeight(NotificationRuleCell::rowHeight);
    tableView->setSeparatorColor(namedQColor("light_gray_3"));
    // The factory keeps a reference to the texts, not to the screen, so the texts must outlive the
    // table.
    tableView->registerCell(
        QString::fromLatin1(NotificationRuleCell::identifier),
        [&texts = texts_](const QString& identifier) { return new NotificationRuleCell(texts, identifier); });
    tableView->setDataSource(rows_);
    tableView->setDelegate(rows_);
    // Space flips the current rule's switch; Enter goes on to open it.
    installEventHandler(*tableView, [this](QEvent& event) {
        // Space counts as handled even when there is no current row; other keys and events are
        // left to the table.
        if (event.type() != QEvent::KeyPress || static_cast<QKeyEvent&>(event).key() != Qt::Key_Space)
            return false;
        if (const auto current = tableView->currentRow())
            flip(static_cast<std::size_t>(current->row));
        return true;
    });
    column->addWidget(tableView, 1);

    emptyLabel = makeLabel(systemFont(15), namedQColor("dark_gray_2"), root);
    emptyLabel->setText(text(texts_, "NO_NOTIFICATIONS"));
    emptyLabel->setAlignment(Qt::AlignCenter);
    emptyLabel->setWordWrap(true);
    emptyLabel->hide();
    loadFailureView = makeLoadFailureView(*this, texts_, *root);
    // The label and the failure view lie over the table and are not in the column, so they are
    // placed by hand on each resize. QRect's bottom() is the last row inside the rectangle, hence
    // the 1: under a header 60 high at the top, bottom() is 59, and in a root 800 high the failure
    // view starts at 60 and is 740 high.
    onResize(*root, [this, root] {
        if (emptyLabel)
            emptyLabel->setGeometry(30, 0, std::max(0, root->width() - 60), root->height());
        if (loadFailureView && headerView)
            loadFailureView->setGeometry(0, headerView->geometry().bottom() + 1, root->width(),
                                         std::max(0, root->height() - headerView->geometry().bottom() - 1));
    });

    installLoadingView(*root, texts_);
    closeOnEscape();
    // Ctrl+N adds a rule, as the header's add button does where it shows.
    auto* add = new QShortcut(QKeySequence::New, root);
    add->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(add, &QShortcut::activated, root, [this] {
        // The button's visibility stands for the right to add: it is hidden at first and follows
        // setAccessible(), so the shortcut does nothing while the button is not on show.
        if (headerView && headerView->addNotificationButton->isVisible() && output)
            output->didTapAdd();
    });
}

void NotificationSettingsViewController::viewWillAppear()
{
    if (output)
        output->viewWillAppear();
}

void NotificationSettingsViewController::cancelFromKeyboard()
{
    if (output)
        output->didTapClose();
}

void NotificationSettingsViewController::didPressCrossButton(HeaderView&)
{
    if (output)
        output->didTapClose();
}

void NotificationSettingsViewController::didPressAddNotificationButton(HeaderView&)
{
    if (output)
        output->didTapAdd();
}

void NotificationSettingsViewController::showNotifications(std::vector<UnitNotification> notifications)
{
    notifications_ = std::move(notifications);
    // Rebuilt from the flags before the reload, since the cells read both lists by the same row.
    // States flipped earlier are dropped in favour of what the new rules say.
    switches_.clear();
    for (const auto& rule : notifications_)
        switches_.push_back(isOn(rule));
    tableView->reloadData();
    emptyLabel->hide();
    loadFailureView->hide();
}

void NotificationSettingsViewController::showNoNotifications()
{
    notifications_.clear();
    switches_.clear();
    tableView->reloadData();
    loadFailureView->hide();
    emptyLabel->show();
    // The label has to lie above the table, which now has no rows. The loading view, if there is
    // one, is then raised above the label so that the label does not cover it.
    emptyLabel->raise();
    if (loadingView)
        loadingView->raise();
}

void NotificationSettingsViewController::showLoadFailure(const std::string& message)
{
    // The two messages exclude each other. The rules and their switch states are kept, and the
    // next showNotifications() or showNoNotifications() hides the failure again.
    emptyLabel->hide();
    loadFailureView->showFailure(text(message));
}

void NotificationSettingsViewController::setAccessible(bool isAccessible)
{
    // Kept for rows drawn later, which read it in cellForRow(). The cells that exist now are
    // changed in place below, without a reload.
    isAccessible_ = isAccessible;
    // Adding rules takes the right to change them, as switching does.
    headerView->addNotificationButton->setVisible(isAccessible);
    for (std::size_t row = 0; row < notifications_.size(); ++row)
        if (auto* shown = cell(row))
            shown->enableSwitch->setVisible(isAccessible);
}

void NotificationSettingsViewController::setNotificationEnabled(std::size_t index, bool isEnabled)
{
    // An index past the end, say from an answer that comes after the list has shrunk, is ignored.
    if (index >= switches_.size())
        return;
    switches_[index] = isEnabled;
    // Only this row is drawn again. configure() sets the switch with its signals blocked, so the
    // change does not go back to `output` as a flip.
    tableView->reloadRows({IndexPath{0, static_cast<int>(index)}});
}

// Does for the keyboard what a click on the switch does. Hiding the switch does not stop the key,
// so the right to change rules is checked here as well.
void NotificationSettingsViewController::flip(std::size_t row)
{
    if (!isAccessible_ || row >= switches_.size())
        return;
    switches_[row] = !switches_[row];
    // The redraw is silent, so the call below is the one report of this flip.
    tableView->reloadRows({IndexPath{0, static_cast<int>(row)}});
    if (output)
        output->didChangeEnabled(row, switches_[row]);
}

NotificationRuleCell* NotificationSettingsViewController::cell(std::size_t row) const
{
    // Null when there is no table, or when the table gives no rule cell for the row, so callers
    // have to test the result.
    return tableView ? dynamic_cast<NotificationRuleCell*>(tableView->cellForRow(IndexPath{0, static_cast<int>(row)}))
                     : nullptr;
}

void NotificationSettingsViewController::showError(const std::string& message)
{
    showRuleErrorStrip(*view(), errorView, message);
}

void NotificationSettingsViewController::showEnableNotificationsAlert(const std::string& title,
                                                                      const std::string& okTitle)
{
    auto alert = AlertFactory::makeAlert(QString::fromStdString(title), std::nullopt);
    alert->addAction(std::make_shared<AlertAction>(QString::fromStdString(okTitle), AlertAction::Style::defaultStyle));
    alert->modalTransitionStyle = ModalTransitionStyle::crossDissolve;
    present(alert, true);
}

} // namespace fleet
