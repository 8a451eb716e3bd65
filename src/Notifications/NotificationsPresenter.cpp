/*
 * Drives the notifications list from two inputs, the type strip and the rows of the chosen type,
 * and feeds the table one update at a time. Choosing a type or receiving new types leads to a
 * numbered row request, and only the latest answer is kept. The rows last received and the rows
 * last handed to the table are held separately, so changes that arrive during a running update or
 * in edit mode wait and are worked out later as one difference. Replies from the interactor are
 * moved to the main queue before they touch this state.
 */
#include "Notifications/NotificationsPresenter.hpp"

#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/DispatchQueue.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace fleet {

namespace {

// One shared empty list stands for "no rows", so both row pointers are never null and can be
// dereferenced unchecked.
const NotificationRows noRows = std::make_shared<const std::vector<NotificationInfo>>();

bool sameRows(const NotificationRows& a, const NotificationRows& b)
{
    // The pointer test spares a full comparison when both sides share one list; the value test
    // catches a reload that brought equal rows.
    return a == b || (a && b && *a == *b);
}

} // namespace

std::shared_ptr<NotificationsPresenter> NotificationsPresenter::make(std::weak_ptr<NotificationsViewInput> view,
                                                                     NotificationsPresenterDependencies dependencies)
{
    // The object must be owned by a shared_ptr from the start: onMain relies on weak_from_this,
    // which is empty without an owner, and its body would then never run.
    return std::shared_ptr<NotificationsPresenter>(
        new NotificationsPresenter(std::move(view), std::move(dependencies)));
}

NotificationsPresenter::NotificationsPresenter(std::weak_ptr<NotificationsViewInput> view,
                                               NotificationsPresenterDependencies dependencies)
    : view_(std::move(view)), dependencies_(std::move(dependencies)), notificationsInfo_(noRows), displayedInfo_(noRows)
{
}

// On the main queue the body runs before this returns; from elsewhere it is queued, and skipped if
// the presenter is gone by then. A call made on the main queue can thus overtake one queued
// earlier from another thread.
void NotificationsPresenter::onMain(std::function<void(NotificationsPresenter&)> body)
{
    auto run = [weak = weak_from_this(), body = std::move(body)] {
        if (auto self = weak.lock())
            body(*self);
    };
    if (dependencies_.mainQueue->isCurrent())
        run();
    else
        dependencies_.mainQueue->async(std::move(run));
}

void NotificationsPresenter::log(AnalyticsPathEvent event) const
{
    // Analytics is optional; without it events are dropped.
    if (dependencies_.analytics)
        dependencies_.analytics->log(event);
}

std::pair<std::vector<int>, std::vector<int>>
NotificationsPresenter::rowChanges(const std::vector<NotificationInfo>& from, const std::vector<NotificationInfo>& to)
{
    std::pair<std::vector<int>, std::vector<int>> changes;
    // Two empty lists make the table reload as a whole, which suits a table that had no rows.
    if (from.empty())
        return changes;
    // Rows are matched by unique id alone. From a, b, c to d, a, c gives deleted 1 (a place in the
    // old rows) and inserted 0 (a place in the new). When only contents or order differ, both
    // lists stay empty and the whole table is reloaded. The sets hold views into the two vectors,
    // not copies of the ids.
    std::unordered_set<std::string_view> before;
    before.reserve(from.size());
    for (const auto& row : from)
        before.insert(row.notification.uniqueId);
    std::unordered_set<std::string_view> after;
    after.reserve(to.size());
    for (const auto& row : to)
        after.insert(row.notification.uniqueId);
    for (std::size_t i = 0; i < from.size(); ++i)
        if (!after.count(from[i].notification.uniqueId))
            changes.first.push_back(static_cast<int>(i));
    for (std::size_t i = 0; i < to.size(); ++i)
        if (!before.count(to[i].notification.uniqueId))
            changes.second.push_back(static_cast<int>(i));
    return changes;
}

void NotificationsPresenter::viewIsReady()
{
    isLoadingData_ = true;
    dependencies_.interactor->loadNotifications();
    if (auto view = view_.lock())
        view->showLoading();
}

void NotificationsPresenter::viewWillAppear()
{
    log(AnalyticsPathEvent::path_notifications);
    if (isDisplayingSomethingOnTop_) {
        // Back from the details or the rules: the list keeps its name, and takes the rows of
        // the lists that came while it was covered.
        isDisplayingSomethingOnTop_ = false;
        // The exchange clears the flag even when there are no types to ask rows for.
        if (std::exchange(rowsOutdated_, false) && !types_.empty())
            requestRows(selectedType_);
        return;
    }
    // Selecting a type requests fresh rows anyway, so the mark is no longer needed.
    rowsOutdated_ = false;
    if (!types_.empty())
        selectType(0, false);
}

void NotificationsPresenter::didTapNotificationSettings()
{
    if (!dependencies_.router->canOpenNotificationSettings())
        return;
    log(AnalyticsPathEvent::path_notifications_settings);
    // Set only once the rules are sure to be asked for. Set before the check above, it would make
    // the next ordinary appearance look like a return from a covering screen.
    isDisplayingSomethingOnTop_ = true;
    dependencies_.router->openNotificationSettings();
}

void NotificationsPresenter::notificationSettingsDidClose()
{
    if (!types_.empty())
        selectType(0, false);
}

void NotificationsPresenter::didTapEdit()
{
    isEditingMode_ = true;
    isUpdatingUI_ = false;
    editModeThreshold_.reset();
    // The newest row becomes the limit for what edit mode shows. An empty list sets no limit, so
    // messages that arrive then are shown at once.
    if (!notificationsInfo_->empty())
        editModeThreshold_ = notificationsInfo_->front();
    if (auto view = view_.lock())
        view->setEditing(true);
}

void NotificationsPresenter::didTapCancelEditing()
{
    isEditingMode_ = false;
    isUpdatingUI_ = false;
    editModeThreshold_.reset();
    if (auto view = view_.lock())
        view->setEditing(false);
    // Brings in the rows held back during editing; the mode must be cleared first, because
    // notificationsToDisplay reads it.
    updateDisplayedNotifications();
}

void NotificationsPresenter::didDeleteSelected(std::vector<NotificationInfo> rows)
{
    isEditingMode_ = false;
    editModeThreshold_.reset();
    if (auto view = view_.lock())
        view->setEditing(false);
    // The rows go when the store's change comes back as the next list.
    dependencies_.interactor->removeNotifications(std::move(rows));
}

void NotificationsPresenter::didDelete(const NotificationInfo& row)
{
    const auto& rows = *notificationsInfo_;
    const auto found = std::find(rows.begin(), rows.end(), row);
    if (found != rows.end()) {
        // A published list is never changed, so the shorter one is built anew: removing b from a,
        // b, c joins the part before it and the part after it. The size is at least 1 here, so the
        // subtraction cannot wrap.
        auto rest = std::make_shared<std::vector<NotificationInfo>>();
        rest->reserve(rows.size() - 1);
        rest->insert(rest->end(), rows.begin(), found);
        rest->insert(rest->end(), found + 1, rows.end());
        // `rows` and `found` belong to the old list, which may be freed here, so neither may be
        // used below.
        notificationsInfo_ = std::move(rest);
        updateDisplayedNotifications();
    }
    // Asked for even when the row has already left the list.
    dependencies_.interactor->removeNotifications({row});
}

void NotificationsPresenter::didSelect(const NotificationInfo& row)
{
    log(AnalyticsPathEvent::path_notifications_view);
    isDisplayingSomethingOnTop_ = true;
    dependencies_.router->openNotificationDetails(row.notification);
}

void NotificationsPresenter::didSelectType(int index)
{
    if (index < 0 || index >= static_cast<int>(types_.size()))
        return;
    selectType(index, true);
}

// The index must be in range: didSelectType checks it, the overload by name takes it from its own
// loop, and the other callers pass 0 after testing for types.
void NotificationsPresenter::selectType(int index, bool logsFilter)
{
    if (types_.empty())
        return;
    markTypeSelected(index);
    const auto& entry = types_[static_cast<std::size_t>(index)];
    // An empty optional stands for all types, here and in the row requests.
    selectedType_ = entry.isAll ? std::nullopt : std::optional(entry.name);
    if (auto view = view_.lock()) {
        view->setShowsNotificationName(index == 0);
        view->updateTypes(types_);
        view->clearNotifications();
    }
    // Both lists are emptied along with the table. The next rows are then compared with nothing,
    // and the table is filled as a whole instead of being patched from another type's rows.
    notificationsInfo_ = noRows;
    displayedInfo_ = noRows;
    dependencies_.interactor->markAllRead(selectedType_);
    requestRows(selectedType_);
    if (logsFilter)
        log(AnalyticsPathEvent::path_notifications_filter);
}

void NotificationsPresenter::selectType(const std::string& name)
{
    for (std::size_t i = 0; i < types_.size(); ++i)
        if (types_[i].name == name) {
            selectType(static_cast<int>(i), false);
            // `name` can be the string inside selectedType_, which the call above overwrites, so
            // the loop must not go on comparing with it. A name not in the strip changes nothing.
            return;
        }
}

void NotificationsPresenter::markTypeSelected(int index)
{
    if (types_.empty())
        return;
    const auto selected =
        std::find_if(types_.begin(), types_.end(), [](const NotificationTypeInfo& type) { return type.isSelected; });
    if (selected != types_.end()) {
        // Choosing the selected entry again leaves its unread mark as it is. Moving to another
        // clears the mark on both the entry left and the one entered.
        if (selected - types_.begin() == index)
            return;
        selected->isSelected = false;
        selected->hasUnread = false;
    }
    auto& entry = types_[static_cast<std::size_t>(index)];
    entry.isSelected = true;
    entry.hasUnread = false;
}

void NotificationsPresenter::clearTypeUnread(int index)
{
    // Entry 0 clears the marks of the whole strip, any other only its own.
    if (index == 0) {
        for (auto& type : types_)
            type.hasUnread = false;
    } else if (index > 0 && index < static_cast<int>(types_.size())) {
        types_[static_cast<std::size_t>(index)].hasUnread = false;
    }
}

void NotificationsPresenter::requestRows(std::optional<std::string> name,
                                         std::function<void(NotificationsPresenter&)> then)
{
    // Counts requests so that late answers can be told apart: if request 4 is answered after
    // request 5 was made, its rows are dropped and its `then` never runs. The counter is compared
    // inside onMain, at the moment the rows would be stored.
    const auto request = ++rowsRequest_;
    dependencies_.interactor->notifications(std::move(name), [weak = weak_from_this(), request, then = std::move(then)](
                                                                 std::vector<NotificationInfo> rows) {
        auto self = weak.lock();
        if (!self)
            return;
        // Moved once into a shared list, so that the queued closure copies a pointer and not the
        // rows.
        auto shared = std::make_shared<const std::vector<NotificationInfo>>(std::move(rows));
        self->onMain([request, shared = std::move(shared), then](NotificationsPresenter& me) {
            // The rows of a name chosen before the latest choice would replace its rows.
            if (request != me.rowsRequest_)
                return;
            me.notificationsInfo_ = shared;
            me.updateDisplayedNotifications();
            if (then)
                then(me);
        });
    });
}

void NotificationsPresenter::didLoadNotificationTypes(std::vector<NotificationTypeInfo> types)
{
    onMain([types = std::move(types)](NotificationsPresenter& me) mutable { me.applyFirstTypes(std::move(types)); });
}

void NotificationsPresenter::applyFirstTypes(std::vector<NotificationTypeInfo> types)
{
    types_ = std::move(types);
    isLoadedData_ = true;
    auto view = view_.lock();
    if (types_.empty()) {
        if (view) {
            view->showEmptyState();
            view->hideLoading();
        }
        return;
    }
    if (view) {
        view->showContentState();
        view->setShowsNotificationName(true);
        view->updateTypes(types_);
    }
    // The loading cover stays until the rows are in. A name set before the types came, through
    // setSelectedType, is taken up here, and selecting it makes a second request.
    requestRows(std::nullopt, [](NotificationsPresenter& me) {
        if (me.selectedType_)
            me.selectType(*me.selectedType_);
        if (auto view = me.view_.lock())
            view->hideLoading();
    });
}

void NotificationsPresenter::didUpdateNotificationTypes(std::vector<NotificationTypeInfo> types)
{
    onMain([types = std::move(types)](NotificationsPresenter& me) mutable { me.applyTypes(std::move(types)); });
}

void NotificationsPresenter::applyTypes(std::vector<NotificationTypeInfo> types)
{
    // The old strip is kept for the comparison below, which spares the view a redraw when nothing
    // changed.
    auto previous = std::exchange(types_, std::move(types));
    auto view = view_.lock();
    if (types_.empty()) {
        if (view) {
            view->showEmptyState();
            view->hideLoading();
        }
        return;
    }
    // The selection is found again by name, since a new strip may put it at another index. If the
    // name is gone, entry 0 is used.
    int index = -1;
    for (std::size_t i = 0; i < types_.size() && index < 0; ++i)
        if (selectedType_ ? types_[i].name == *selectedType_ : types_[i].isAll)
            index = static_cast<int>(i);
    if (index < 0)
        index = 0;
    const auto& entry = types_[static_cast<std::size_t>(index)];
    std::optional<std::string> name = entry.isAll ? std::nullopt : std::optional(entry.name);
    markTypeSelected(index);
    if (view) {
        view->showContentState();
        clearTypeUnread(index);
        view->setShowsNotificationName(index == 0);
        // Compared only after the selection and unread marks are set, because the incoming types
        // carry marks of their own.
        if (types_ != previous)
            view->updateTypes(types_);
        // Messages that come while the list is seen count as read; a hidden list asks for no
        // rows until it shows again.
        if (!view->isOnScreen()) {
            // viewWillAppear reads this flag on return from a covering screen and requests the
            // rows then. Returning here also leaves the messages unread.
            rowsOutdated_ = true;
            return;
        }
        dependencies_.interactor->markAllRead(name);
    }
    requestRows(std::move(name));
}

void NotificationsPresenter::dayDidChange()
{
    onMain([](NotificationsPresenter& me) {
        me.updateDisplayedNotifications();
        if (auto view = me.view_.lock())
            view->refreshRowTexts();
    });
}

void NotificationsPresenter::setSelectedType(const std::string& name)
{
    // Stored before the lookup, because the types may not be loaded yet. selectType then finds
    // nothing, and the first row request picks the name up.
    selectedType_ = name;
    selectType(name);
}

void NotificationsPresenter::setUnreadIndicator(bool visible)
{
    dependencies_.router->setUnreadIndicator(visible);
}

NotificationRows NotificationsPresenter::notificationsToDisplay() const
{
    if (!isEditingMode_ || !editModeThreshold_)
        return notificationsInfo_;
    // Messages newer than the threshold wait until edit mode ends, so the rows never shift
    // under the user's selection.
    const auto& rows = *notificationsInfo_;
    // Rows run newest first, so the first one not newer than the limit starts the visible part.
    // With a limit of 100 and times 120, 100, 90, the rows at 100 and 90 are shown. If all are
    // newer, the result is an empty list.
    const auto first = std::find_if(rows.begin(), rows.end(),
                                    [&](const NotificationInfo& row) { return row.time <= editModeThreshold_->time; });
    // Nothing is held back, so the same list is returned and sameRows can settle it by pointer.
    if (first == rows.begin())
        return notificationsInfo_;
    return std::make_shared<const std::vector<NotificationInfo>>(first, rows.end());
}

void NotificationsPresenter::updateDisplayedNotifications()
{
    if (isUpdatingUI_)
        return; // picked up when the running update ends
    isUpdatingUI_ = true;
    auto shown = notificationsToDisplay();
    // Records what the table is about to hold, so the next difference starts from there and not
    // from the last rows received.
    auto old = std::exchange(displayedInfo_, shown);
    auto view = view_.lock();
    if (sameRows(old, shown) || !view) {
        // The view is not called on this path, so no didFinishUpdating will follow. The flag must
        // be released here, or later updates would be blocked.
        isUpdatingUI_ = false;
        return;
    }
    // Worked out before `shown` is moved into the call below. The flag then stays set until the
    // view reports that it is done.
    auto [deleted, inserted] = rowChanges(*old, *shown);
    view->updateNotifications(std::move(shown), std::move(deleted), std::move(inserted));
}

void NotificationsPresenter::didFinishUpdating()
{
    isUpdatingUI_ = false;
    // Any number of changes that came during the update are caught up in one step, by comparing
    // the latest rows with those the table was given.
    if (!sameRows(notificationsToDisplay(), displayedInfo_))
        updateDisplayedNotifications();
}

} // namespace fleet
