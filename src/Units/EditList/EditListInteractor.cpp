/*
 * Runs the data side of the editing screen on one serial work queue. Loading asks the items
 * manager for the full list, then observes the store, and each delivery is paired with the saved
 * selection before it goes to the output. A save passes through a numbered wait: the write must
 * succeed first, then an announcement, a direct comparison with monitoring or a timer ends it.
 * Callbacks hold the interactor weakly and hop to the work queue before they touch its state.
 */
#include "Units/EditList/EditListModule.hpp"

#include "Monitoring/MonitoredListsProvider.hpp"
#include "Platform/SerialQueue.hpp"

#include <algorithm>

namespace fleet {

// Creation takes two steps because weak_from_this() gives an empty pointer until a shared_ptr owns
// the object. Subscribing from the constructor would leave the announcement callback with nothing
// to lock.
std::shared_ptr<EditListInteractor> EditListInteractor::make(std::shared_ptr<ItemsManagerProtocol> itemsManager,
                                                             EditListKind kind,
                                                             std::shared_ptr<MonitoredListsProvider> lists,
                                                             std::chrono::milliseconds announcementTimeout)
{
    std::shared_ptr<EditListInteractor> interactor(
        new EditListInteractor(std::move(itemsManager), kind, std::move(lists), announcementTimeout));
    interactor->connect();
    return interactor;
}

EditListInteractor::EditListInteractor(std::shared_ptr<ItemsManagerProtocol> itemsManager, EditListKind kind,
                                       std::shared_ptr<MonitoredListsProvider> lists,
                                       std::chrono::milliseconds announcementTimeout)
    : itemsManager_(std::move(itemsManager)), kind_(kind), lists_(std::move(lists)),
      announcementTimeout_(announcementTimeout),
      workQueue_(std::make_shared<SerialQueue>("EditListInteractor.workQueue"))
{
}

EditListInteractor::~EditListInteractor() = default;

void EditListInteractor::connect()
{
    // The announcement of the list a save wrote ends its wait, once the write succeeded; it
    // arrives on monitoring's own thread and hops to the work queue, where the save state
    // lives. Any other announcement (another change of the lists) ends nothing.
    auto announced = [weak = weak_from_this()](const std::vector<std::int64_t>& ids) {
        auto self = weak.lock();
        if (!self)
            return;
        self->workQueue_->async([weak, ids = std::set<std::int64_t>(ids.begin(), ids.end())] {
            auto self = weak.lock();
            // An announcement that comes before the write has succeeded is passed over here;
            // writeDidComplete then compares the lists itself, so that early announcement is not
            // lost.
            if (self && self->waitingSave_ && self->waitingSave_->written && self->waitingSave_->expected == ids)
                self->finishSave(self->waitingSave_->generation);
        });
    };
    announcementToken_ = kind_ == EditListKind::units ? lists_->observeUnitsList(std::move(announced))
                                                      : lists_->observeGroupsList(std::move(announced));
}

void EditListInteractor::startLoading()
{
    // The server's full list goes into the store first; whatever the outcome, the screen
    // then shows what the store holds.
    itemsManager_->loadItems([weak = weak_from_this()](const std::optional<EditListError>&) {
        if (auto self = weak.lock())
            self->observe();
    });
}

void EditListInteractor::observe()
{
    itemsManager_->observeStoredItems([weak = weak_from_this()](std::vector<EditInfo> items, bool isUpdate) {
        auto self = weak.lock();
        if (!self)
            return;
        self->workQueue_->async([weak, items = std::move(items), isUpdate]() mutable {
            if (auto self = weak.lock())
                self->handleItems(std::move(items), isUpdate);
        });
    });
}

// No user, no such property or another value than "1" all count as the app's own list.
bool EditListInteractor::savedModeIsHosting() const
{
    const auto user = lists_->user();
    if (!user)
        return false;
    const auto mode = user->customProps.find("m_mm");
    return mode != user->customProps.end() && mode->second == "1";
}

// The saved mode is read once, on first use. From then on the screen keeps its own mode, which
// switchMode replaces, so a later change of the user's property does not move the screen to the
// other list.
bool EditListInteractor::isMobile()
{
    if (!isMobile_)
        isMobile_ = !savedModeIsHosting();
    return *isMobile_;
}

// Sorting the saved ids is what binary_search requires; the items themselves keep the order they
// came in.
EditPairs EditListInteractor::pairs(const std::vector<EditInfo>& items, bool mobile) const
{
    auto saved = itemsManager_->savedItemIds(mobile);
    std::sort(saved.begin(), saved.end());
    EditPairs result;
    result.reserve(items.size());
    for (const auto& item : items)
        result.emplace_back(item, std::binary_search(saved.begin(), saved.end(), item.id));
    return result;
}

void EditListInteractor::handleItems(std::vector<EditInfo> items, bool isUpdate)
{
    auto output = this->output.lock();
    if (!isUpdate || !loaded_) {
        allItems_ = std::move(items);
        loaded_ = true;
        if (output)
            output->didLoad(pairs(allItems_, isMobile()), isMobile());
        return;
    }
    std::vector<EditInfo> changed;
    for (auto& item : items) {
        // An id that is not held is skipped: an update changes known items and adds none.
        const auto held = std::find_if(allItems_.begin(), allItems_.end(),
                                       [&](const EditInfo& entry) { return entry.id == item.id; });
        if (held == allItems_.end())
            continue;
        // The comparison must come before the overwrite, or it would compare the item with itself.
        // A change in another field is kept in allItems_ but not reported to the output.
        const bool differs = held->imageInfo != item.imageInfo || held->name != item.name;
        *held = item;
        if (differs)
            changed.push_back(std::move(item));
    }
    if (!changed.empty() && output)
        output->didUpdate(pairs(changed, isMobile()));
}

void EditListInteractor::switchMode(bool isHosting)
{
    workQueue_->async([weak = weak_from_this(), isHosting] {
        auto self = weak.lock();
        if (!self)
            return;
        self->isMobile_ = !isHosting;
        if (auto output = self->output.lock())
            output->didLoad(self->pairs(self->allItems_, !isHosting), !isHosting);
    });
}

void EditListInteractor::save(bool isMobile, std::vector<std::int64_t> ids)
{
    workQueue_->async([weak = weak_from_this(), isMobile, ids = std::move(ids)]() mutable {
        auto self = weak.lock();
        if (!self)
            return;
        // True when the requested mode is the saved one: with "1" saved and isMobile false, both
        // sides are true.
        const bool modeUnchanged = self->savedModeIsHosting() == !isMobile;
        auto saved = self->itemsManager_->savedItemIds(isMobile);
        // Only the copies are sorted; ids goes to the manager in the order the user chose.
        auto sortedIds = ids;
        std::sort(sortedIds.begin(), sortedIds.end());
        std::sort(saved.begin(), saved.end());
        // Nothing new to write: the hosting list's ids are never written here, and the
        // app's own list is the same set. Waiting for an announcement would only block the
        // screen, since monitoring has nothing new to announce.
        if (modeUnchanged && (!isMobile || sortedIds == saved)) {
            if (auto output = self->output.lock())
                output->didFinishSaving();
            return;
        }
        // The number tells this save from earlier ones. If save 1 is still waiting when save 2
        // starts, the wait holds 2, and a late completion or timer carrying 1 changes nothing.
        const std::uint64_t generation = ++self->saveGeneration_;
        std::set<std::int64_t> expected;
        if (isMobile)
            expected.insert(ids.begin(), ids.end());
        else {
            // For the hosting list the ids passed in do not count; monitoring is expected to end
            // up with the hosting ids already saved for the user.
            const auto hosting = self->itemsManager_->savedItemIds(false);
            expected.insert(hosting.begin(), hosting.end());
        }
        self->waitingSave_ = WaitingSave{generation, expected};
        self->itemsManager_->saveMonitoredItems(
            isMobile, std::move(ids),
            [weak, generation, expected = std::move(expected)](const std::optional<EditListError>& error) {
                auto self = weak.lock();
                if (!self)
                    return;
                self->workQueue_->async([weak, generation, error, expected] {
                    if (auto self = weak.lock())
                        self->writeDidComplete(generation, error, expected);
                });
            });
    });
}

void EditListInteractor::writeDidComplete(std::uint64_t generation, const std::optional<EditListError>& error,
                                          std::set<std::int64_t> expected)
{
    if (!waitingSave_ || waitingSave_->generation != generation)
        return; // a later save took its place
    if (error) {
        waitingSave_.reset();
        if (auto output = this->output.lock())
            output->didFailSaving(*error);
        return;
    }
    waitingSave_->written = true;
    // Monitoring may have taken the new list before the success reached this queue. Without this
    // check such a save would sit until the timeout.
    const auto current = kind_ == EditListKind::units ? lists_->monitoredUnitIds() : lists_->monitoredGroupIds();
    if (current == expected) {
        finishSave(generation);
        return;
    }
    // The timer is not cancelled when an announcement ends the wait earlier; it still fires, and
    // finishSave drops it by its generation.
    workQueue_->asyncAfter(announcementTimeout_, [weak = weak_from_this(), generation] {
        if (auto self = weak.lock())
            self->finishSave(generation);
    });
}

// The announcement, the direct comparison and the timer all end here. The first to arrive clears
// the wait, so the others find none, or a newer one, and the output hears of one save once.
void EditListInteractor::finishSave(std::uint64_t generation)
{
    if (!waitingSave_ || waitingSave_->generation != generation)
        return;
    waitingSave_.reset();
    if (auto output = this->output.lock())
        output->didFinishSaving();
}

} // namespace fleet
