/*
 * Shows a list of actions on an item, either as a sheet sliding up from the bottom edge or as a
 * menu on wide windows, and then the follow-up choices: durations, navigators, a share dialog, a
 * result banner. viewDidLoad reports to output, setupInitialState builds the table and the picker,
 * viewWillAppear settles which form is used, and viewDidAppear brings the rows on screen. A choice
 * goes out through output->didSelect. Escape and clicks outside go to output->close, while the
 * close method does the actual taking down. The sheet's position and dimming live in tableHeight_
 * and backdrop_, written by apply alone. Callbacks handed to menus, dialogs and the picker hold
 * the controller weakly.
 */
#include "Units/Views/ItemActionListViewController.hpp"

#include "Commons/Views/AlertController.hpp"
#include "Commons/Views/AlertFactory.hpp"
#include "Commons/Views/CustomDatePicker.hpp"
#include "Commons/Views/DateWheelPicker.hpp"
#include "Commons/Views/ResultView.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/View.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/IconFontLoader.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Units/ItemActionList/LocatorShare.hpp"

#include <QClipboard>
#include <QDesktopServices>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QVariantAnimation>

#include <algorithm>

namespace fleet {
namespace {

constexpr int actionIconSize = 24;
constexpr int sideInset = 24;

// Gives an empty pixmap when the font yields no image, so the label simply shows nothing. Setting
// the ratio resamples nothing; it only changes the size in points: 48 pixels at scale 2 are drawn
// 24 points wide. An image that already carries its own ratio keeps it.
QPixmap glyph(IconFontCode code, const QColor& color, qreal scale)
{
    QImage image = IconFontLoader().image(code, color, std::nullopt, std::nullopt, actionIconSize);
    if (image.isNull())
        return {};
    QPixmap pixmap = QPixmap::fromImage(image);
    if (pixmap.devicePixelRatio() == 1 && scale > 1)
        pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

} // namespace

ItemActionsListTableViewCell::ItemActionsListTableViewCell(const Localization& texts, const QString& reuseIdentifier,
                                                           QWidget* parent)
    : TableViewCell(reuseIdentifier, parent), texts_(texts)
{
    setBackgroundColor(Qt::white);
    iconImageView = new QLabel(this);
    iconImageView->setAlignment(Qt::AlignCenter);
    titleLabel = makeLabel(systemFont(17), namedQColor("dark_gray_5"), this);
    selectionImageView = new QLabel(this);
    selectionImageView->setAlignment(Qt::AlignCenter);
    // The check mark is drawn only here; configure merely shows, hides or fades it, so its colour
    // depends on this callback.
    followTheme(*selectionImageView, [this] {
        selectionImageView->setPixmap(glyph(IconFontCode::check, baseColor(*this), devicePixelRatioF()));
    });
    setSelectionStyle(SelectionStyle::none);
}

// Cells are reused, so each property that depends on the row is set again here, including the ones
// that go back to a default, such as a hidden icon or an empty description.
void ItemActionsListTableViewCell::configure(const ItemActionListViewModel& row)
{
    enabled_ = row.isEnabled;
    centred_ =
        row.type == ItemActionListType::portraitOrientation || row.type == ItemActionListType::landscapeOrientation;
    const bool destructive = itemActionListType::isDestructive(row.type);
    const QColor titleColor =
        row.isEnabled ? namedQColor(itemActionListType::titleColorName(row.type)) : namedQColor("light_gray_4");
    titleLabel->setText(QString::fromStdString(row.title));
    setTextColor(*titleLabel, titleColor);
    titleLabel->setAlignment((centred_ ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    if (row.icon) {
        // Disabled is tested before destructive: a disabled destructive row gets the grey icon,
        // not the red one.
        const QColor tint = !row.isEnabled ? namedQColor("light_gray_3")
                            : destructive  ? namedQColor("red_1")
                                           : baseColor(*this);
        iconImageView->setPixmap(glyph(*row.icon, tint, devicePixelRatioF()));
        iconImageView->show();
    } else {
        iconImageView->clear();
        iconImageView->hide();
    }
    selectionImageView->setVisible(row.isSelected);
    setAlpha(*selectionImageView, row.isEnabled ? 1.0 : 0.5);
    setAccessibleName(QString::fromStdString(row.title));
    setAccessibleDescription(row.isEnabled ? QString() : QString::fromStdString(texts_.text("DISABLED")));
    setEnabled(row.isEnabled);
    // A reused cell often keeps its size and then gets no resize event from Qt, yet the title's
    // left edge depends on the icon and on centring. The layout is therefore run by hand, after
    // the icon has been shown or hidden; the null event makes it skip the base class.
    resizeEvent(nullptr);
}

void ItemActionsListTableViewCell::resizeEvent(QResizeEvent* event)
{
    if (event)
        TableViewCell::resizeEvent(event);
    const int h = height();
    // isHidden tells whether the icon itself was hidden. isVisible would also be false while the
    // table is not yet on screen, and the title would then be laid out over the icon.
    const bool hasIcon = iconImageView && !iconImageView->isHidden();
    iconImageView->setGeometry(sideInset, (h - actionIconSize) / 2, actionIconSize, actionIconSize);
    selectionImageView->setGeometry(width() - sideInset - actionIconSize, (h - actionIconSize) / 2, actionIconSize,
                                    actionIconSize);
    // A centred title keeps the same margin on both sides, icon or not, so that it sits in the
    // middle of the cell: at a width of 400 it runs from 64 to 336. A left-aligned title without
    // an icon starts at 24.
    const int left = centred_ ? sideInset + actionIconSize + 16 : hasIcon ? sideInset + actionIconSize + 16 : sideInset;
    const int right = width() - sideInset - actionIconSize - 16;
    titleLabel->setGeometry(left, 0, std::max(0, right - left), h);
}

// With rows of 64 points, 5 rows in a view 700 high take 320; 12 rows would need 768 and are held
// to 680, the rest being reached by scrolling. A view lower than topLimit gives 0, not a negative
// height.
int ItemActionListViewController::sheetHeight(int rowCount, int viewHeight, int bottomInset)
{
    return std::max(0, std::min(viewHeight - topLimit, rowCount * rowHeight + bottomInset));
}

void ItemActionListViewController::loadView()
{
    setView(new View);
}

// output has to be set before the view loads, or viewIsReady is not sent. The table and the picker
// do not exist until setupInitialState runs, which is why other methods test both pointers.
void ItemActionListViewController::viewDidLoad()
{
    auto* root = static_cast<View*>(view());
    root->setBackgroundColor(Qt::transparent);
    root->setAccessibleName(text("ACTIONS"));
    if (output)
        output->viewIsReady();
}

// The controller must already be owned by a shared_ptr here, because shared_from_this supplies the
// table's data source and delegate.
void ItemActionListViewController::setupInitialState()
{
    auto* root = static_cast<View*>(view());
    auto* table = new TableView(TableView::Style::grouped, root);
    table->setBackgroundColor(Qt::white);
    table->setSeparatorColor(namedQColor("light_gray_3"));
    table->setSeparatorLeftInset(sideInset);
    table->setSeparatorRightInset(sideInset);
    table->setRowHeight(rowHeight);
    table->registerCell(
        QString::fromLatin1(ItemActionsListTableViewCell::identifier),
        [this](const QString& identifier) { return new ItemActionsListTableViewCell(texts_, identifier); });
    table->setDataSource(std::dynamic_pointer_cast<TableViewDataSource>(shared_from_this()));
    table->setDelegate(std::dynamic_pointer_cast<TableViewDelegate>(shared_from_this()));
    table->setAccessibleName(text("ACTIONS"));
    tableView = table;

    auto* picker = new CustomDatePicker(texts_, root);
    // The picker's time of day is read as a length of time, so it opens at six hours and no
    // minutes. The date part is not used.
    picker->datePicker()->setDate(QDateTime(QDate::currentDate(), QTime(6, 0)));
    picker->hide();
    timePicker = picker;

    // Putting the stored values back through apply keeps the table on the bottom edge and the
    // picker centred when the view changes size.
    onResize(*root, [this] { apply(tableHeight_, backdrop_); });
    installEventHandler(*root, [this](QEvent& event) {
        if (event.type() != QEvent::MouseButtonRelease)
            return false;
        const QPoint at = static_cast<QMouseEvent&>(event).position().toPoint();
        // The table and the picker are children of root, so their geometry and the click position
        // share the same coordinates. At height 0 the table counts as absent.
        const bool inTable = tableView && tableHeight_ > 0 && tableView->geometry().contains(at);
        const bool inPicker = timePicker && timePicker->isVisible() && timePicker->geometry().contains(at);
        if (!inTable && !inPicker && output)
            output->close();
        return false;
    });
    // Starts with no height and no dimming, the state from which viewDidAppear animates the sheet
    // in.
    apply(0, 0);
    closeOnEscape();
}

// May be called before or after the sheet is up. Before, the height is still 0 and viewDidAppear
// works it out later; after, the sheet jumps to its new height without animation.
void ItemActionListViewController::setRows(std::vector<ItemActionListViewModel> rows)
{
    rows_ = std::move(rows);
    if (tableView)
        tableView->reloadData();
    if (tableHeight_ > 0 && view())
        apply(sheetHeight(static_cast<int>(rows_.size()), view()->height()), backdrop_);
    // The menu may by now be showing durations or navigators; the flag keeps the action rows from
    // replacing those.
    if (menuForm_ && menu_ && menuShowsRows_)
        menu_->setRows(menuRows());
}

// Lays out everything from one height and one dimming value between 0 and 1. In a view 700 high, a
// height of 320 puts the table's top at 380. The picker is 260 high and at most 320 wide, with at
// least 16 points free on either side: a view 300 wide gives it 268.
void ItemActionListViewController::apply(int height, qreal backdrop)
{
    tableHeight_ = height;
    backdrop_ = backdrop;
    auto* root = static_cast<View*>(view());
    root->setBackgroundColor(withAlpha(namedQColor("dark_gray_5_with_alpha_50"), backdrop));
    if (tableView)
        tableView->setGeometry(0, root->height() - height, root->width(), height);
    if (timePicker) {
        const QSize size(std::min(root->width() - 32, 320), 260);
        timePicker->setGeometry((root->width() - size.width()) / 2, (root->height() - size.height()) / 2, size.width(),
                                size.height());
    }
    if (banner_)
        banner_->setGeometry(0, 0, root->width(), banner_->height());
}

// Starts from the present height and dimming, so a close during the opening turns back from where
// the sheet stands. Going from 0 to 320, an eased progress of 0.5 gives 160.
void ItemActionListViewController::animateTo(int height, qreal backdrop, std::function<void()> completion)
{
    // An animation stopped midway does not emit finished, so the completion of the interrupted
    // move is not called.
    if (animation_)
        animation_->stop();
    const int fromHeight = tableHeight_;
    const qreal fromBackdrop = backdrop_;
    QVariantAnimation* animation = progressAnimation(*view(), animationMs, QEasingCurve::OutCubic, [=, this](qreal t) {
        apply(qRound(fromHeight + (height - fromHeight) * t), fromBackdrop + (backdrop - fromBackdrop) * t);
    });
    // With the view as context, the completion is not called once the view is gone.
    QObject::connect(animation, &QVariantAnimation::finished, view(), [completion = std::move(completion)] {
        if (completion)
            completion();
    });
    animation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The QPointer does not own the menu, so one that is still open is closed here.
ItemActionListViewController::~ItemActionListViewController()
{
    if (menu_)
        menu_->closeQuietly();
}

// The form is chosen on appearing, and later steps follow menuForm_ even if the window's width
// changes meanwhile.
void ItemActionListViewController::viewWillAppear()
{
    menuForm_ = isDesktopWidth(*view());
    if (!menuForm_)
        return;
    // openMenu dereferences the anchor without a test, so it is filled in beforehand. Keeping it
    // also makes the follow-up menus open at the same place as the first.
    if (!anchor)
        anchor = ChoiceAnchor::lastInput(*view());
    if (tableView)
        tableView->hide();
    setCatchesClicks(false);
}

// Qt applies this attribute to the children too: while it is set, a picker inside the view gets no
// clicks either.
void ItemActionListViewController::setCatchesClicks(bool catches)
{
    view()->setAttribute(Qt::WA_TransparentForMouseEvents, !catches);
}

std::vector<ChoiceRow> ItemActionListViewController::menuRows()
{
    std::vector<ChoiceRow> rows;
    std::weak_ptr<ItemActionListViewController> weak =
        std::static_pointer_cast<ItemActionListViewController>(shared_from_this());
    const qreal scale = view()->devicePixelRatioF();
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        const auto& model = rows_[index];
        ChoiceRow row;
        row.title = QString::fromStdString(model.title);
        row.isEnabled = model.isEnabled;
        row.isChecked = model.isSelected;
        row.isDestructive = itemActionListType::isDestructive(model.type);
        if (model.icon)
            row.icon = QIcon(glyph(*model.icon, row.isDestructive ? namedQColor("red_1") : baseColor(*view()), scale));
        // The presenter's answer to the choice (another choice, a banner, a dialog, the close)
        // comes once the menu has gone.
        row.action = [weak, model] {
            if (auto self = weak.lock(); self && self->output)
                self->output->didSelect(model);
        };
        rows.push_back(std::move(row));
    }
    return rows;
}

// Used for the action rows and for the choices that follow them. A menu dismissed without a choice
// asks output to close the whole sheet.
void ItemActionListViewController::openMenu(QString title, std::vector<ChoiceRow> rows)
{
    std::weak_ptr<ItemActionListViewController> weak =
        std::static_pointer_cast<ItemActionListViewController>(shared_from_this());
    auto closeSheet = [weak] {
        if (auto self = weak.lock(); self && self->output)
            self->output->close();
    };
    // One menu following another must not end the sheet, so the old one goes through closeQuietly.
    if (menu_)
        menu_->closeQuietly();
    auto* menu = new ChoiceMenu(*view(), std::move(title), std::move(rows));
    menu->onDismiss = closeSheet;
    // Cleared for each new menu; viewDidAppear sets it again after opening the action rows, so
    // that order matters.
    menuShowsRows_ = false;
    menu_ = menu;
    menu->open(*anchor);
}

void ItemActionListViewController::viewDidAppear()
{
    if (menuForm_) {
        // The type of the first row decides for the whole list, as in heightForHeader; here the
        // menu's title takes the place of the table header.
        const bool tags = !rows_.empty() && rows_.front().type == ItemActionListType::tags;
        openMenu(tags ? text("Tags") : QString(), menuRows());
        menuShowsRows_ = true;
        return;
    }
    // Focus moves to the table once it has finished rising; the first row becomes current only if
    // there is one.
    animateTo(sheetHeight(static_cast<int>(rows_.size()), view()->height()), 1, [this] {
        if (tableView) {
            tableView->setFocus(Qt::OtherFocusReason);
            if (!rows_.empty())
                tableView->setCurrentRow({0, 0});
        }
    });
}

// Called to take the sheet down once that has been decided; it does not notify output itself.
void ItemActionListViewController::close(std::function<void()> completion)
{
    if (menuForm_) {
        if (menu_)
            menu_->closeQuietly();
        if (timePicker)
            timePicker->hide();
        setCatchesClicks(false);
        // Nothing is animated in the menu form, but the completion still waits for the event loop,
        // so it does not run inside the callback that asked for the close. If the view is
        // destroyed first, the queued call is dropped.
        if (completion)
            QMetaObject::invokeMethod(view(), std::move(completion), Qt::QueuedConnection);
        return;
    }
    animateTo(0, 0, std::move(completion));
}

// Takes the same way as a click outside: it only asks, and the sheet stays until close is called.
void ItemActionListViewController::cancelFromKeyboard()
{
    if (output)
        output->close();
}

void ItemActionListViewController::present(std::shared_ptr<ViewController> dialog)
{
    // The one-argument present hides the base class's version, so the call has to name the base.
    ViewController::present(std::move(dialog), true);
}

// onConfirm is called without a test, so it must not be empty.
void ItemActionListViewController::showDeleteConfirmation(const std::string& messageKey,
                                                          std::function<void()> onConfirm)
{
    auto alert = AlertFactory::makeAlert(std::nullopt, text(messageKey));
    alert->addAction(std::make_shared<AlertAction>(text("CANCEL"), AlertAction::Style::cancel));
    auto ok = std::make_shared<AlertAction>(text("OK"), AlertAction::Style::defaultStyle,
                                            [onConfirm = std::move(onConfirm)](AlertAction&) { onConfirm(); });
    alert->addAction(ok);
    alert->setPreferredAction(ok);
    present(alert);
}

// Offers the same five entries in either form, with the custom one between the presets at index 1
// and 2. The alert needs a cancel action that closes the sheet; in the menu form openMenu's
// onDismiss does that.
void ItemActionListViewController::showLocationShareDurations()
{
    std::weak_ptr<ItemActionListViewController> weak =
        std::static_pointer_cast<ItemActionListViewController>(shared_from_this());
    if (menuForm_) {
        std::vector<ChoiceRow> rows;
        auto preset = [&](const char* key, double seconds) {
            rows.push_back({text(key), [weak, seconds] {
                                if (auto self = weak.lock(); self && self->output)
                                    self->output->shareLocation(seconds);
                            }});
        };
        preset("LOCATOR_1H", locatorDurationPresets[0]);
        preset("LOCATOR_3H", locatorDurationPresets[1]);
        rows.push_back({text("LOCATOR_CUSTOM"), [weak] {
                            if (auto self = weak.lock())
                                self->showTimePicker();
                        }});
        preset("LOCATOR_24H", locatorDurationPresets[2]);
        preset("LOCATOR_1WEEK", locatorDurationPresets[3]);
        openMenu(text("LOCATOR_ALERT_TITLE"), std::move(rows));
        return;
    }
    auto alert = AlertFactory::makeAlert(std::nullopt, text("LOCATOR_ALERT_TITLE"));
    auto preset = [&](const char* key, double seconds) {
        // The stored handler captures only the weak pointer and the seconds. Capturing the alert
        // as well would make it own itself through its action, and it would never be freed.
        alert->addAction(
            std::make_shared<AlertAction>(text(key), AlertAction::Style::defaultStyle, [weak, seconds](AlertAction&) {
                if (auto self = weak.lock(); self && self->output)
                    self->output->shareLocation(seconds);
            }));
    };
    preset("LOCATOR_1H", locatorDurationPresets[0]);
    preset("LOCATOR_3H", locatorDurationPresets[1]);
    alert->addAction(
        std::make_shared<AlertAction>(text("LOCATOR_CUSTOM"), AlertAction::Style::defaultStyle, [weak](AlertAction&) {
            if (auto self = weak.lock())
                self->showTimePicker();
        }));
    preset("LOCATOR_24H", locatorDurationPresets[2]);
    preset("LOCATOR_1WEEK", locatorDurationPresets[3]);
    alert->addAction(std::make_shared<AlertAction>(text("CANCEL"), AlertAction::Style::cancel, [weak](AlertAction&) {
        if (auto self = weak.lock(); self && self->output)
            self->output->close();
    }));
    present(alert);
}

// Does nothing before setupInitialState has made the picker. The callbacks are set anew on each
// call.
void ItemActionListViewController::showTimePicker()
{
    if (!timePicker)
        return;
    std::weak_ptr<ItemActionListViewController> weak =
        std::static_pointer_cast<ItemActionListViewController>(shared_from_this());
    timePicker->onDone = [weak](const QDateTime& picked) {
        if (auto self = weak.lock())
            self->timePickerDidSelect(picked.time().hour(), picked.time().minute());
    };
    timePicker->onCancel = [weak] {
        auto self = weak.lock();
        if (!self || !self->timePicker)
            return;
        // In the sheet form cancelling only hides the picker, and the rows below can be used
        // again.
        self->timePicker->hide();
        // In the menu form nothing is left on screen: the sheet ends with the picker.
        if (self->menuForm_ && self->output)
            self->output->close();
    };
    // Until now the view let clicks through, which would make the picker unusable. The table is
    // kept at height 0 while the screen behind is fully dimmed.
    if (menuForm_) {
        setCatchesClicks(true);
        apply(0, 1);
    }
    apply(tableHeight_, backdrop_);
    timePicker->show();
    timePicker->raise();
    timePicker->datePicker()->setFocus(Qt::OtherFocusReason);
}

// Hours and minutes are taken as a length of time. The picker is not hidden here, whether the time
// is accepted or not; share hides it when the link is shown.
void ItemActionListViewController::timePickerDidSelect(int hour, int minute)
{
    const double duration = locatorDuration(hour, minute);
    // A link valid for no time at all would be of no use: Done waits for a real duration.
    if (!isShareableDuration(duration) || !output)
        return;
    output->shareLocation(duration);
}

// Each action keeps its own copy of the address, since the list passed in is gone by the time of
// the choice. The address is opened even if the controller no longer exists; only the closing
// needs it.
void ItemActionListViewController::showNavigators(std::vector<NavigationAppLink> navigators)
{
    std::weak_ptr<ItemActionListViewController> weak =
        std::static_pointer_cast<ItemActionListViewController>(shared_from_this());
    if (menuForm_) {
        std::vector<ChoiceRow> rows;
        for (const auto& navigator : navigators)
            rows.push_back({QString::fromStdString(navigator.title), [weak, url = navigator.url] {
                                QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
                                if (auto self = weak.lock(); self && self->output)
                                    self->output->close();
                            }});
        openMenu(text("SELECT_NAVIGATOR"), std::move(rows));
        return;
    }
    auto alert = AlertFactory::makeAlert(std::nullopt, text("SELECT_NAVIGATOR"));
    for (const auto& navigator : navigators)
        alert->addAction(std::make_shared<AlertAction>(QString::fromStdString(navigator.title),
                                                       AlertAction::Style::defaultStyle,
                                                       [weak, url = navigator.url](AlertAction&) {
                                                           QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
                                                           if (auto self = weak.lock(); self && self->output)
                                                               self->output->close();
                                                       }));
    alert->addAction(std::make_shared<AlertAction>(text("CANCEL"), AlertAction::Style::cancel, [weak](AlertAction&) {
        if (auto self = weak.lock(); self && self->output)
            self->output->close();
    }));
    present(alert);
}

// Shows the link as the dialog's message, in both forms. Copying, opening and closing all end in
// finish, so each of the three answers also closes the sheet.
void ItemActionListViewController::share(const std::string& link)
{
    if (timePicker)
        timePicker->hide();
    std::weak_ptr<ItemActionListViewController> weak =
        std::static_pointer_cast<ItemActionListViewController>(shared_from_this());
    const QString address = QString::fromStdString(link);
    auto alert = AlertFactory::makeAlert(text("SHARE_LOCATION"), address);
    auto finish = [weak] {
        if (auto self = weak.lock(); self && self->output)
            self->output->close();
    };
    alert->addAction(std::make_shared<AlertAction>(text("COPY_LINK"), AlertAction::Style::defaultStyle,
                                                   [address, finish](AlertAction&) {
                                                       QGuiApplication::clipboard()->setText(address);
                                                       finish();
                                                   }));
    alert->addAction(std::make_shared<AlertAction>(text("OPEN_IN_BROWSER"), AlertAction::Style::defaultStyle,
                                                   [address, finish](AlertAction&) {
                                                       QDesktopServices::openUrl(QUrl(address));
                                                       finish();
                                                   }));
    alert->addAction(
        std::make_shared<AlertAction>(text("CLOSE"), AlertAction::Style::cancel, [finish](AlertAction&) { finish(); }));
    present(alert);
}

void ItemActionListViewController::copyToClipboard(const std::string& copied)
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(copied));
}

// The completion runs when the banner's 2000 ms are over, not when it appears.
void ItemActionListViewController::showResultBanner(const std::string& message, bool isSuccess,
                                                    std::function<void()> completion)
{
    // A new banner replaces the one on screen at once instead of waiting for its time to end.
    if (banner_)
        banner_->deleteLater();
    auto* root = view();
    auto* banner = new ResultView(QString::fromStdString(message),
                                  isSuccess ? ResultViewState::success : ResultViewState::error, std::nullopt, 0, root);
    banner->setGeometry(0, 0, root->width(), banner->height());
    banner->show();
    banner->raise();
    banner_ = banner;
    // The banner is the timer's context, so the raw pointer is valid whenever the callback runs.
    // If the banner is replaced or destroyed earlier, the callback is dropped and its completion
    // with it.
    QTimer::singleShot(bannerMs, banner, [banner, completion = std::move(completion)] {
        banner->deleteLater();
        if (completion)
            completion();
    });
}

int ItemActionListViewController::numberOfRows(TableView&, int)
{
    return static_cast<int>(rows_.size());
}

TableViewCell& ItemActionListViewController::cellForRow(TableView& table, IndexPath indexPath)
{
    auto& cell = table.dequeue<ItemActionsListTableViewCell>(
        QString::fromLatin1(ItemActionsListTableViewCell::identifier), indexPath);
    // A cell has to be returned in any case, so an index outside the rows gives one that is not
    // configured.
    if (indexPath.row >= 0 && static_cast<std::size_t>(indexPath.row) < rows_.size())
        cell.configure(rows_[static_cast<std::size_t>(indexPath.row)]);
    return cell;
}

// Must stay the same value that sheetHeight multiplies by the number of rows, or the sheet would
// no longer fit them.
qreal ItemActionListViewController::heightForRow(TableView&, IndexPath)
{
    return rowHeight;
}

// Only a list whose first row is a tag has a header. A height of 0 also tells viewForHeader to
// build none.
qreal ItemActionListViewController::heightForHeader(TableView&, int)
{
    return !rows_.empty() && rows_.front().type == ItemActionListType::tags ? rowHeight : 0;
}

QWidget* ItemActionListViewController::viewForHeader(TableView& table, int section)
{
    if (heightForHeader(table, section) == 0)
        return nullptr;
    auto* header = new View;
    header->setBackgroundColor(Qt::white);
    auto* label = makeLabel(systemFont(13), namedQColor("dark_gray_2"), header);
    label->setText(text("Tags"));
    // The label gets its place when the header is sized: a header 400 wide leaves it 352, and one
    // narrower than 48 leaves it 0 rather than a negative width.
    onResize(*header, [header, label] {
        label->setGeometry(sideInset, 0, std::max(0, header->width() - 2 * sideInset), rowHeight);
    });
    return header;
}

// The row is deselected before anything else, so no highlight remains even when the choice is
// ignored, as it is for a disabled row, an index out of range or a missing output.
void ItemActionListViewController::didSelectRow(TableView& table, IndexPath indexPath)
{
    table.deselectRow(indexPath);
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= rows_.size() || !output)
        return;
    const auto& row = rows_[static_cast<std::size_t>(indexPath.row)];
    if (row.isEnabled)
        output->didSelect(row);
}

QString ItemActionListViewController::text(std::string_view key) const
{
    return QString::fromStdString(texts_.text(key));
}

} // namespace fleet
