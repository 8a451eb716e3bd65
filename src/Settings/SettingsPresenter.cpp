/*
 * Sits between the interactor, the view and the router: reports become a table and row edits, taps
 * become routes or interactor calls. `didUpdateSettings` fills `initialViewModel_`, the table the
 * other paths share. The message, notice and traffic rows are inserted and removed there as well
 * as on the view, while switch and list choices go to the view alone. `viewDidDisappear` then
 * finds the user's changes by comparing that table with the one on screen. Until the first table
 * exists, no row is inserted. The presenter has to be owned by a `shared_ptr`, as choice lists and
 * queued work hold it weakly.
 */
#include "SettingsPresenter.hpp"

#include "Platform/DispatchQueue.hpp"
#include "Platform/Localization.hpp"
#include "Platform/UserDefaults.hpp"

#include <algorithm>

namespace fleet {

namespace {

// The bit that must be set in the account's combined flags before `blockingDaysLeft` counts
// anything.
constexpr std::uint64_t blockingNoticeFlag = 0x20;

// The notice is the title, not the value, so a new text is never taken for a changed setting:
// `settingsChanges` compares values only.
SettingsViewModel accountInfoRow(std::string notice)
{
    SettingsViewModel row;
    row.title = std::move(notice);
    row.type = SettingsCellType::accountInfo;
    row.key = settingsKey::accountInfo;
    return row;
}

double secondsOf(std::chrono::system_clock::time_point time)
{
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

} // namespace

SettingsPresenter::SettingsPresenter(Dependencies dependencies) : dependencies_(std::move(dependencies)) {}

// Without texts the key itself is shown.
std::string SettingsPresenter::text(std::string_view key) const
{
    return dependencies_.texts ? dependencies_.texts->text(key) : std::string(key);
}

// Looks in the first section only, where the notice and message rows are inserted; false while
// there is no table.
bool SettingsPresenter::hasRow(std::string_view key) const
{
    return initialViewModel_ && !initialViewModel_->empty() &&
           std::any_of(initialViewModel_->front().begin(), initialViewModel_->front().end(),
                       [&](const SettingsViewModel& row) { return row.key == key; });
}

// Settings are asked for first because `didLoadAccountInfo` can insert its row only into a table
// that exists.
void SettingsPresenter::viewDidLoad()
{
    if (!interactor_)
        return;
    interactor_->loadSettings();
    interactor_->loadAccountInfo();
}

void SettingsPresenter::viewWillAppear()
{
    if (!interactor_)
        return;
    // A table already built is kept, with its inserted rows; only a first load that has brought
    // nothing yet is asked for again.
    if (!initialViewModel_)
        interactor_->loadSettings();
    interactor_->reloadUserNotifications();
    interactor_->loadAccountInfo();
}

void SettingsPresenter::viewDidDisappear(const SettingsTable& shown)
{
    if (!initialViewModel_ || !interactor_)
        return;
    // A switch built as "0" and shown as "1" gives one pair, its key with "1"; one toggled back to
    // "0" gives none.
    auto changes = settingsChanges(*initialViewModel_, shown);
    if (changes.empty())
        return;
    // The shown table becomes the new baseline before the save, so the same changes are not sent
    // again at the next disappearance, and a table rebuilt during the save is not overwritten
    // here.
    initialViewModel_ = shown;
    interactor_->saveSettings(changes);
}

void SettingsPresenter::didSelectRow(const SettingsViewModel& row)
{
    if (!router_)
        return;
    // Switches and the notice lead nowhere; the three push-like types are told apart by their key
    // below.
    switch (row.type) {
    case SettingsCellType::profile:
        router_->openChangeAccount();
        return;
    case SettingsCellType::switch_:
    case SettingsCellType::accountInfo:
        return;
    case SettingsCellType::push:
    case SettingsCellType::counterablePush:
    case SettingsCellType::open:
        break;
    }
    if (row.key == settingsKey::faq) {
        // A whitelabel app has no FAQ page to open, so the row starts a feedback mail; without a
        // known user the tap does nothing.
        if (!dependencies_.isWhitelabel)
            router_->openFAQ();
        else if (auto user = interactor_ ? interactor_->user() : std::nullopt)
            router_->openFeedbackMail(*user);
    } else if (row.key == settingsKey::viewDocumentation) {
        router_->openHelp();
    } else if (row.key == settingsKey::infoMessages) {
        router_->openInfoMessages();
    } else if (row.key == settingsKey::navigationMenu) {
        router_->openNavigationMenu();
    } else {
        // Any other key is taken for a row with choices, so a new row with its own screen needs a
        // branch above. The list reports back through the weak pointer.
        router_->openSettingsDetail(row, weak_from_this());
    }
}

void SettingsPresenter::didCloseAccountInfo(const SettingsViewModel& row)
{
    if (row.type != SettingsCellType::accountInfo)
        return;
    // Never reset in this presenter: later account reports put their warning in the profile row
    // instead of bringing the closed row back.
    isAccountInfoHidden_ = true;
    // The notice no longer counts for the badge, so only the messages decide it.
    updateBadge(hasUnreadOrMultiple());
    if (initialViewModel_ && !initialViewModel_->empty())
        std::erase_if(initialViewModel_->front(),
                      [](const SettingsViewModel& each) { return each.key == settingsKey::accountInfo; });
}

bool SettingsPresenter::shouldChangeSwitch(const SettingsViewModel& row)
{
    // The row comes as it was before the toggle, so "0" means it is being switched on. Switching
    // off needs no check.
    if (row.key != settingsKey::notifications || valueToSave(row) != "0" || !initialViewModel_ || !interactor_)
        return true;
    // The stored table must say "0" too. If it says "1", the user switched off and on again
    // without leaving the screen, and neither the permission nor the registrations are looked at.
    const auto built = findSettingsRow(*initialViewModel_, settingsKey::notifications);
    if (!built ||
        valueToSave((
            *initialViewModel_)[static_cast<std::size_t>(built->section)][static_cast<std::size_t>(built->row)]) != "0")
        return true;
    // Switching on.
    if (!interactor_->isAuthorizedNotifications()) {
        if (auto view = view_.lock())
            view->showNotificationsDisabledAlert();
        // The switch is refused even when there is no view to show the alert.
        return false;
    }
    // The removal is only started here; the switch does not wait for its end.
    if (interactor_->isCurrentDeviceRegistered())
        interactor_->removeRegistrations();
    return true;
}

void SettingsPresenter::didChangeSwitch(const SettingsViewModel& row)
{
    if (row.key != settingsKey::notifications || !interactor_)
        return;
    const bool on = valueToSave(row) == "1";
    interactor_->setNotificationsEnabledInAppSettings(on);
    // The sound row is found by its key: the version rule may have left it out.
    if (!initialViewModel_)
        return;
    const auto place = findSettingsRow(*initialViewModel_, settingsKey::ringtone);
    if (!place)
        return;
    // A copy is changed: the view gets the new enabled state, and the table keeps the row as it
    // was.
    auto sound = (*initialViewModel_)[static_cast<std::size_t>(place->section)][static_cast<std::size_t>(place->row)];
    sound.isEnabled = on;
    if (auto view = view_.lock())
        view->updateRow(sound);
}

std::optional<std::string> SettingsPresenter::headerTitle(int section) const
{
    const auto key = settingsHeaderKey(sectionKind(section));
    if (!key)
        return std::nullopt;
    return text(*key);
}

std::optional<std::string> SettingsPresenter::footerText(int section) const
{
    if (sectionKind(section) == SettingsSectionKind::notifications && interactor_ &&
        !interactor_->isNotificationsAvailable())
        return text("SETTINGS_NOTIFICATION_SECTION_NOT_ENABLED_FOOTER_TITLE");
    return std::nullopt;
}

SettingsSectionKind SettingsPresenter::sectionKind(int section) const
{
    // Before the first table, or for an index outside it, the answer is the kind without a header,
    // so `headerTitle` gives none.
    if (!initialViewModel_ || section < 0 || static_cast<std::size_t>(section) >= initialViewModel_->size())
        return SettingsSectionKind::profile;
    return settingsSectionKind((*initialViewModel_)[static_cast<std::size_t>(section)]);
}

void SettingsPresenter::didUpdateSettings(const Settings& settings, bool isNotificationsInHistoryEnabled)
{
    if (!interactor_)
        return;
    // Kept for the traffic row, which may be inserted later with the value of this record.
    currentSettings_ = settings;
    // Read before the assignment below, after which it would be true every time. The first build
    // asks for nothing more, as the appearance of the screen does that.
    const bool rebuilt = initialViewModel_.has_value();
    initialViewModel_ = buildSettingsTable(settings, isNotificationsInHistoryEnabled, interactor_->rowsContext());
    if (auto view = view_.lock())
        view->showTable(*initialViewModel_);
    // A new table has neither the notice nor the messages: both are asked for again at once,
    // rather than at the next appearance of the screen.
    if (rebuilt) {
        // Asked after `showTable`, so the rows these answers insert go into the table the view
        // already has.
        interactor_->reloadUserNotifications();
        interactor_->loadAccountInfo();
    }
}

void SettingsPresenter::didUpdateUserNotifications(const std::vector<UserNotification>& notifications)
{
    const auto unread =
        std::count_if(notifications.begin(), notifications.end(), [](const auto& each) { return !each.isRead; });
    SettingsViewModel row;
    row.title = text("INFO_MESSAGES");
    // No counter is shown at zero: three messages with one unread give "1", three read ones an
    // empty text.
    row.currentValue = unread == 0 ? std::string() : std::to_string(unread);
    row.type = SettingsCellType::counterablePush;
    row.key = settingsKey::infoMessages;
    auto view = view_.lock();
    if (notifications.empty()) {
        if (initialViewModel_ && !initialViewModel_->empty())
            std::erase_if(initialViewModel_->front(),
                          [](const SettingsViewModel& each) { return each.key == settingsKey::infoMessages; });
        // With no messages left, only the blocking notice can keep the badge on.
        updateBadge(hasRow(settingsKey::accountInfo));
        if (view)
            view->removeRow(row);
        return;
    }
    const bool multiple = interactor_ && interactor_->hasMultipleUserNotification();
    // Set before the table is looked at, so the tab's badge is right even when the screen has no
    // table yet.
    updateBadge(multiple || hasRow(settingsKey::accountInfo) || unread > 0);
    if (!initialViewModel_ || initialViewModel_->empty())
        return;
    if (hasRow(settingsKey::infoMessages)) {
        // Replaced where it stands, so a new count does not move the row.
        updateSettingsRow(*initialViewModel_, row);
        if (view)
            view->updateRow(row);
        return;
    }
    auto& profile = initialViewModel_->front();
    profile.push_back(row);
    // The index is taken after the push: beside the profile row alone the new row is 1, with the
    // notice present it is 2.
    if (view)
        view->insertRow(row, {0, static_cast<int>(profile.size()) - 1});
}

void SettingsPresenter::didReceiveNewUserNotifications(const std::vector<UserNotification>& notifications)
{
    if (notifications.empty() || !dependencies_.mainQueue)
        return;
    // The list is copied, since the caller's reference may end before the block runs, and the
    // presenter is held weakly so a queued alert does not prolong its life. `router_` is read only
    // inside the block, on the main queue.
    dependencies_.mainQueue->async([weak = weak_from_this(), notifications] {
        if (auto self = weak.lock(); self && self->router_)
            self->router_->showUserNotificationsAlert(notifications);
    });
}

// Gives 0 to 5, or none when the flag is unset or the days fall outside that range. Zero is a real
// answer, the "soon" text, and differs from none.
std::optional<std::int64_t> SettingsPresenter::blockingDaysLeft(const AccountInfo& info)
{
    if (!info.settings || !(info.settings->combined.flags & blockingNoticeFlag))
        return std::nullopt;
    const auto minimum = info.settings->combined.minDaysCounter;
    // The minimum is subtracted only from 1 up: a counter of 5 with a minimum of 3 leaves 2 days,
    // with a minimum of 0 it leaves 5. A counter of 9 with a minimum of 3 leaves 6, so no notice.
    const std::int64_t days = minimum >= 1 ? info.daysCounter - minimum : info.daysCounter;
    if (days < 0 || days > 5)
        return std::nullopt;
    return days;
}

void SettingsPresenter::didLoadAccountInfo(const AccountInfo& info)
{
    const auto days = blockingDaysLeft(info);
    if (!days) {
        removeAccountInfoRow();
        return;
    }
    std::string notice;
    if (*days != 0) {
        notice = text("ACCOUN_WILL_BE_BLOCKED_DAYS");
        // Puts the number in place of the first two-character placeholder; a text without one is
        // shown as it is.
        if (auto at = notice.find("%@"); at != std::string::npos)
            notice.replace(at, 2, std::to_string(*days));
    } else {
        notice = text("ACCOUN_WILL_BE_BLOCKED_SOON");
    }

    // The alert at most once in eight hours, whether or not the notice row was closed.
    const double now = secondsOf(dependencies_.now());
    // The stored number is the time from which the next alert may come, not the time of the last
    // one. Shown at second 1,000, it becomes 29,800, and a report at exactly 29,800 still stays
    // silent. Without `defaults` nothing is remembered, so every report that applies alerts.
    const auto due = dependencies_.defaults ? dependencies_.defaults->number(noticeAlertTimeKey) : std::nullopt;
    if (!due || now - *due > 0) {
        if (router_)
            router_->showAlert(dependencies_.displayName, notice);
        if (dependencies_.defaults)
            dependencies_.defaults->set(noticeAlertTimeKey,
                                        now + static_cast<double>(std::chrono::seconds(noticeAlertPause).count()));
    }

    const auto row = accountInfoRow(notice);
    auto view = view_.lock();
    // Three cases: a present row gets the new text, a row not closed before is inserted, and a
    // closed one stays away while the profile row carries the warning.
    if (hasRow(settingsKey::accountInfo)) {
        updateSettingsRow(*initialViewModel_, row);
        if (view)
            view->updateRow(row);
    } else if (!isAccountInfoHidden_) {
        if (!initialViewModel_ || initialViewModel_->empty())
            return;
        auto& profile = initialViewModel_->front();
        // Second place, right under the profile row; the minimum keeps the iterator valid in an
        // empty section.
        profile.insert(profile.begin() + std::min<std::ptrdiff_t>(1, static_cast<std::ptrdiff_t>(profile.size())), row);
        if (view)
            view->insertRow(row, {0, 1});
        updateBadge(true);
    } else {
        // The general text is used whatever the number of days.
        showBlockingNoticeInProfile(text("ACCOUN_WILL_BE_BLOCKED_SOON"));
    }
}

void SettingsPresenter::removeAccountInfoRow()
{
    if (!hasRow(settingsKey::accountInfo))
        return;
    // An empty notice will do, because rows are removed by key.
    const auto row = accountInfoRow({});
    removeSettingsRow(*initialViewModel_, row);
    if (auto view = view_.lock())
        view->removeRow(row);
    updateBadge(hasUnreadOrMultiple());
}

void SettingsPresenter::showBlockingNoticeInProfile(const std::string& notice)
{
    if (!initialViewModel_)
        return;
    const auto place = findSettingsRow(*initialViewModel_, settingsKey::profile);
    if (!place)
        return;
    auto& profile =
        (*initialViewModel_)[static_cast<std::size_t>(place->section)][static_cast<std::size_t>(place->row)];
    // The row is built with two values, the name and the hint to change the account; the warning
    // takes the hint's place and the name stays. A shorter list is rebuilt, with an empty name if
    // there was none.
    if (profile.values && profile.values->size() >= 2)
        (*profile.values)[1] = notice;
    else
        profile.values =
            std::vector<std::string>{profile.values && !profile.values->empty() ? profile.values->front() : "", notice};
    if (auto view = view_.lock())
        view->updateRow(profile);
}

void SettingsPresenter::didChangeNotificationTabVisibility()
{
    if (!interactor_ || !initialViewModel_)
        return;
    const auto settings = interactor_->settings();
    if (!settings)
        return;
    // The section is searched by its kind, not by a fixed index, and only the view receives the
    // rebuilt rows.
    for (std::size_t index = 0; index < initialViewModel_->size(); ++index)
        if (settingsSectionKind((*initialViewModel_)[index]) == SettingsSectionKind::notifications) {
            auto rows = notificationsSection(*settings, interactor_->rowsContext());
            if (auto view = view_.lock())
                view->updateSection({{static_cast<int>(index), std::move(rows)}});
            return;
        }
}

void SettingsPresenter::didFailToSaveSettings(const std::vector<std::pair<std::string, std::string>>& changes)
{
    // The alert may outlive this call, so it owns a copy of the changes. It holds the interactor
    // weakly: a retry after that is gone does nothing.
    if (auto view = view_.lock())
        view->showSaveFailedAlert([interactor = std::weak_ptr<SettingsInteractorInput>(interactor_), changes] {
            if (auto held = interactor.lock())
                held->saveSettings(changes);
        });
}

void SettingsPresenter::askToRemoveDeviceRegistrations(std::function<void()> then)
{
    auto view = view_.lock();
    // Nobody can answer without a view, so nothing is removed and `then` runs at once; the caller
    // would otherwise wait forever.
    if (!view) {
        if (then)
            then();
        return;
    }
    view->showRemoveRemoteAppsAlert(
        [interactor = std::weak_ptr<SettingsInteractorInput>(interactor_), then = std::move(then)](bool remove) {
            // The removal starts before `then` runs but is not awaited. `then` runs even when the
            // interactor is gone.
            if (auto held = interactor.lock(); held && remove)
                held->removeRegistrations();
            if (then)
                then();
        });
}

void SettingsPresenter::showWhatIsNew()
{
    if (router_)
        router_->openWhatIsNew();
}

void SettingsPresenter::settingsDetailDidSelect(const SettingsViewModel& row)
{
    if (row.key != settingsKey::ringtone || !interactor_)
        return;
    Ringtone ringtone = Ringtone::notChosen;
    // The row carries the chosen title. The "no sound" title is localised, so it is compared as
    // text; a name that is no raw value also ends as `notChosen`.
    if (row.currentValue != text("notification_no_sound"))
        ringtone = fromRawValue<Ringtone>(row.currentValue).value_or(Ringtone::notChosen);
    interactor_->previewRingtone(std::string(ringtoneFileName(ringtone)));
}

void SettingsPresenter::settingsDetailDidFinish(const SettingsViewModel& row)
{
    auto view = view_.lock();
    // The choice goes to the view only, so `viewDidDisappear` still finds it as a change.
    if (view)
        view->updateRow(row);
    if (row.key == settingsKey::ringtone && interactor_)
        interactor_->stopRingtonePreview();
    // Only a new map layer can affect another row, the traffic switch.
    if (row.key != settingsKey::mapLayer || !initialViewModel_ || !interactor_)
        return;
    const auto layer = settingsMapTile::fromTitle(row.currentValue);
    const bool allowed = settingsMapTile::allowsTraffic(layer, interactor_->rowsContext().isGoogleKeyAccepted);
    const auto maps = findSettingsRow(*initialViewModel_, settingsKey::mapLayer);
    const bool shown = findSettingsRow(*initialViewModel_, settingsKey::traffic).has_value();
    if (!maps)
        return;
    // The row goes directly under the map layer, in the table and on the view alike, so its
    // arrival is not a change to save. With the layer at {1, 0}, choosing Yandex inserts it at {1,
    // 1}; choosing Open Street Map takes it out again.
    if (allowed && !shown && dependencies_.texts) {
        const auto traffic = makeTrafficRow(*dependencies_.texts, currentSettings_ && currentSettings_->isTrafficJams);
        insertSettingsRow(*initialViewModel_, traffic, {maps->section, maps->row + 1});
        if (view)
            view->insertRow(traffic, {maps->section, maps->row + 1});
    } else if (!allowed && shown) {
        // The value plays no part here, as the key alone finds the row.
        const auto traffic = makeTrafficRow(*dependencies_.texts, false);
        removeSettingsRow(*initialViewModel_, traffic);
        if (view)
            view->removeRow(traffic);
    }
}

bool SettingsPresenter::hasUnreadOrMultiple() const
{
    if (!interactor_)
        return false;
    // Asks the interactor, not the table, so the answer does not depend on the message row being
    // shown.
    const auto messages = interactor_->userNotifications();
    return interactor_->hasMultipleUserNotification() ||
           std::any_of(messages.begin(), messages.end(), [](const auto& each) { return !each.isRead; });
}

void SettingsPresenter::updateBadge(bool shown)
{
    if (router_)
        router_->setSettingsTabBadge(shown);
}

} // namespace fleet
