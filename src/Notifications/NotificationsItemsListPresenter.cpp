/*
 * Keeps the chosen and unchosen rows of one segment and shows them through the search filter. Each
 * load takes a new number, and only the reply that matches the latest number and segment replaces
 * the rows. An accepted reply is merged with the unresolved items, marked from the rule's ids and
 * reordered, then shown. Toggles change only the marks held here, and they leave through the
 * module output on back or through the transfer model on save.
 */
#include "Notifications/NotificationsItemsListModule.hpp"

#include "Storage/StoredItemQueries.hpp"

#include <algorithm>
#include <stdexcept>

namespace fleet {

NotificationsItemsListPresenter::NotificationsItemsListPresenter(
    std::shared_ptr<NotificationsItemsListInteractorInput> interactor,
    std::shared_ptr<NotificationsItemsListRouterInput> router, std::optional<std::vector<std::int64_t>> unitIds,
    std::shared_ptr<AddNotificationTransferModel> transferModel)
    : interactor_(std::move(interactor)), router_(std::move(router)), unitIds_(std::move(unitIds)),
      transferModel_(std::move(transferModel))
{
    // Only these two are required. The ids, the transfer model, the view and the output may be
    // missing, and are tested where they are used.
    if (!interactor_ || !router_)
        throw std::invalid_argument("NotificationsItemsListPresenter needs an interactor and a router");
}

void NotificationsItemsListPresenter::viewDidLoad()
{
    if (const auto view = view_.lock()) {
        view->setupView(transferModel_ != nullptr);
        // Hidden even for a new rule until the first rows are in, when updateSaveButton decides by
        // the selection.
        view->setSaveButtonHidden(true);
        view->showLoading();
    }
    load(0);
}

void NotificationsItemsListPresenter::load(int segment)
{
    segment_ = segment;
    // The number tells apart two loads of the same segment, which the segment alone could not. If
    // load 1 is still running when load 2 starts, reply 1 finds generation_ at 2 and is dropped.
    const auto generation = ++generation_;
    std::weak_ptr<NotificationsItemsListPresenter> weak = weak_from_this();
    interactor_->loadItems(segment == 0, [weak, segment, generation](std::vector<NotificationItem> items) {
        if (const auto self = weak.lock())
            self->didLoad(segment, generation, std::move(items));
    });
}

void NotificationsItemsListPresenter::didSelectSegment(int segment)
{
    if (segment == 0 || segment == 1)
        load(segment);
}

void NotificationsItemsListPresenter::didLoad(int segment, std::uint64_t generation,
                                              std::vector<NotificationItem> items)
{
    // A reply of a segment the user left, or of a load that a newer one replaced.
    if (generation != generation_ || segment != segment_)
        return;
    // Cleared only after the check above, so a dropped reply does not use up the one automatic
    // switch. An id found in neither segment therefore cannot bounce the step back and forth.
    const bool wasFirst = isFirstLoad_;
    isFirstLoad_ = false;
    if (wasFirst && unitIds_ && !unitIds_->empty()) {
        const auto first = unitIds_->front();
        const bool found = std::any_of(items.begin(), items.end(),
                                       [first](const NotificationItem& row) { return row.item.id == first; });
        if (!found) {
            // The rule watches groups: the other segment, once; the loading cover stays.
            if (const auto view = view_.lock())
                view->showSegment(1 - segment);
            load(1 - segment);
            return;
        }
    }
    // The rule's items that no list holds (the store cannot resolve them) are rows too, so
    // that they can be taken off the rule.
    for (const auto& unresolved : unresolved_)
        if (std::none_of(items.begin(), items.end(),
                         [&](const NotificationItem& row) { return row.item.id == unresolved.id; }))
            items.push_back({unresolved, NameSearchTerm::folded(unresolved.name)});
    // The marks start from the rule's ids for each accepted reply; didToggle changes selected_ and
    // leaves unitIds_ as it was.
    std::vector<bool> selected(items.size(), false);
    if (unitIds_)
        for (std::size_t i = 0; i < items.size(); ++i)
            selected[i] = std::find(unitIds_->begin(), unitIds_->end(), items[i].item.id) != unitIds_->end();
    // The selected rows first, each part in name order.
    std::vector<std::size_t> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Indexes are reordered, not rows, so both lists can follow the same order. With rows A, B, C,
    // D and B and D selected, the order is 1, 3, 0, 2. Unresolved items were appended, so they
    // come last within their part.
    std::stable_partition(order.begin(), order.end(), [&selected](std::size_t i) { return selected[i]; });
    // items_ and selected_ run in parallel: index i means the same row in both, so they must be
    // refilled together.
    items_.clear();
    selected_.clear();
    for (auto i : order) {
        items_.push_back(std::move(items[i]));
        selected_.push_back(selected[i]);
    }
    if (const auto view = view_.lock())
        view->hideLoading();
    show(true);
    updateSaveButton();
}

void NotificationsItemsListPresenter::show(bool scrollToTop)
{
    const auto view = view_.lock();
    if (!view)
        return;
    const NameSearchTerm term(searchText_);
    auto rows = std::make_shared<std::vector<EditRow>>();
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (term.isEmpty() || term.matchesFolded(items_[i].foldedName))
            rows->push_back({items_[i].item, selected_[i]});
    view->showRows(std::move(rows), scrollToTop);
}

void NotificationsItemsListPresenter::searchTextDidChange(const std::string& text)
{
    // Kept, so that rows loaded later are filtered by the same text.
    searchText_ = text;
    show(true);
}

void NotificationsItemsListPresenter::didToggle(std::int64_t itemId, bool isSelected)
{
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].item.id == itemId)
            selected_[i] = isSelected;
    // The toggled row stays where it is and the scroll position is kept; selected rows move to the
    // top only on a load.
    show(false);
    updateSaveButton();
}

void NotificationsItemsListPresenter::updateSaveButton()
{
    if (!transferModel_)
        return;
    if (const auto view = view_.lock())
        view->setSaveButtonHidden(selectedItems().empty());
}

std::vector<EditInfo> NotificationsItemsListPresenter::selectedItems() const
{
    std::vector<EditInfo> chosen;
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (selected_[i])
            chosen.push_back(items_[i].item);
    return chosen;
}

void NotificationsItemsListPresenter::didTapBack()
{
    auto chosen = selectedItems();
    // With nothing chosen the output is not called, and the step just closes.
    if (const auto output = output_.lock(); output && !chosen.empty())
        output->didSelectItems(std::move(chosen));
    router_->close();
}

void NotificationsItemsListPresenter::didTapSave()
{
    if (!transferModel_)
        return;
    // Emptied first, because the model is shared with the next step and save can be tapped again:
    // 3 and 5, then only 5, must leave 5 and not 3, 5, 5.
    transferModel_->unitIds.clear();
    for (const auto& item : selectedItems())
        transferModel_->unitIds.push_back(item.id);
    router_->openControlTypeChoice(transferModel_);
}

} // namespace fleet
