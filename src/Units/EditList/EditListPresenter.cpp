/*
 * Turns the interactor's items and the user's taps into the rows the view shows. Rows, search text
 * and selections change only in tasks on the presenter's work queue, and a change ends in a
 * publish that copies the visible rows and posts them to the main queue. Taps act on the state at
 * once and reach the interactor only on a save or a switch of lists. Closing is decided on the
 * main queue, where one flag makes cancel and a finished save exclude each other.
 */
#include "Units/EditList/EditListModule.hpp"

#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/SerialQueue.hpp"
#include "Storage/StoredItemQueries.hpp"

#include <algorithm>

namespace fleet {

struct EditListPresenter::State {
    bool isMobile = false;
    std::string searchText;
    std::vector<EditRow> models;
    // The selections in the order the user made them; absent until the list was built once.
    std::optional<std::vector<std::int64_t>> selectedInMobile;
    std::optional<std::vector<std::int64_t>> selectedInHosting;

    // The pointers lead into models, so they hold only until that vector is rebuilt or sorted;
    // callers use them within the same task. The search hides rows here without removing them from
    // models.
    std::vector<EditRow*> shown()
    {
        std::vector<EditRow*> rows;
        const NameSearchTerm term(searchText);
        for (auto& row : models)
            if (searchText.empty() || term.matches(row.item.name))
                rows.push_back(&row);
        return rows;
    }
    // Returns the slot itself, not a copy, so assigning to the result replaces the selection of
    // the list in force.
    std::optional<std::vector<std::int64_t>>& selection() { return isMobile ? selectedInMobile : selectedInHosting; }
};

namespace {
void removeId(std::vector<std::int64_t>& ids, std::int64_t id)
{
    std::erase(ids, id);
}
bool holds(const std::vector<std::int64_t>& ids, std::int64_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}
} // namespace

EditListPresenter::EditListPresenter(std::shared_ptr<DispatchQueue> mainQueue,
                                     std::shared_ptr<EditListInteractorInput> interactor,
                                     std::shared_ptr<EditListRouterInput> router, std::string title,
                                     const Localization& texts, std::shared_ptr<AnalyticsProvider> analytics)
    : mainQueue_(std::move(mainQueue)), interactor_(std::move(interactor)), router_(std::move(router)),
      title_(std::move(title)), texts_(texts), analytics_(std::move(analytics)),
      workQueue_(std::make_shared<SerialQueue>("EditListPresenter.workQueue")), state_(std::make_unique<State>())
{
}

EditListPresenter::~EditListPresenter() = default;

// The locked pointer keeps the presenter alive while the task runs, which is why tasks may capture
// a plain this. If the presenter is gone, the task is dropped.
void EditListPresenter::onWork(std::function<void(State&)> task)
{
    workQueue_->async([weak = weak_from_this(), task = std::move(task)] {
        if (auto self = weak.lock())
            task(*self->state_);
    });
}

void EditListPresenter::publish(bool scrollToTop)
{
    auto& state = *state_;
    auto rows = std::make_shared<std::vector<EditRow>>();
    std::size_t selected = 0;
    for (const EditRow* row : state.shown()) {
        rows->push_back(*row);
        selected += row->isSelected ? 1 : 0;
    }
    // Counts only the rows shown: with 3 shown and 3 selected it is true, even if the search hides
    // unselected ones. With no rows it is false, although 0 equals 0.
    const bool allSelected = !rows->empty() && selected == rows->size();
    const bool enabled = !rows->empty() && state.isMobile;
    mainQueue_->async([weak = view, rows = EditRows(std::move(rows)), scrollToTop, allSelected, enabled] {
        if (auto view = weak.lock()) {
            view->show(rows, scrollToTop);
            view->updateSelectAll(allSelected, enabled);
        }
    });
}

void EditListPresenter::viewDidLoad()
{
    if (auto view = this->view.lock()) {
        view->setupInitialState();
        view->setTitle(title_);
        view->showLoading();
    }
    interactor_->startLoading();
}

void EditListPresenter::didLoad(const EditPairs& items, bool isMobile)
{
    mainQueue_->async([weak = view, isMobile] {
        if (auto view = weak.lock())
            view->showMode(isMobile);
    });
    onWork([this, items, isMobile](State& state) {
        // Must be set before selection() is used below, since the mode decides which slot the
        // saved ids go to.
        state.isMobile = isMobile;
        state.models.clear();
        std::vector<std::int64_t> selected;
        for (const auto& [item, isSelected] : items) {
            state.models.push_back({item, isSelected});
            if (isSelected)
                selected.push_back(item.id);
        }
        // A load replaces what was held for this list, so after a switch the selection starts
        // again from the saved one.
        state.selection() = std::move(selected);
        // The saved selection first, each part in the order delivered (by name).
        std::stable_sort(state.models.begin(), state.models.end(),
                         [](const EditRow& a, const EditRow& b) { return a.isSelected && !b.isSelected; });
        publish(true);
        // Posted after the rows that publish sends, so the loading state is lifted once they are
        // queued for the view.
        mainQueue_->async([weak = view] {
            if (auto view = weak.lock())
                view->hideLoading();
        });
    });
}

void EditListPresenter::didUpdate(const EditPairs& items)
{
    onWork([this, items](State& state) {
        for (const auto& [item, pairSelected] : items) {
            const auto row = std::find_if(state.models.begin(), state.models.end(),
                                          [id = item.id](const EditRow& entry) { return entry.item.id == id; });
            if (row == state.models.end())
                continue;
            bool selected = pairSelected;
            // In the app's own list the user's unsaved choice wins over the saved flag. If item 7
            // is saved but was just deselected, a new name for 7 arrives with true and the row
            // still stays deselected.
            if (state.isMobile && state.selectedInMobile)
                selected = holds(*state.selectedInMobile, item.id);
            auto& selection = state.selection();
            // The order is touched only when the flag really changes; otherwise a mere rename
            // would move the id to the end of the selection.
            if (selected != row->isSelected && selection) {
                removeId(*selection, item.id);
                if (selected)
                    selection->push_back(item.id);
            }
            *row = {item, selected};
        }
        publish(false);
    });
}

void EditListPresenter::searchTextDidChange(const std::string& text)
{
    onWork([this, text](State& state) {
        state.searchText = text;
        publish(true);
    });
}

void EditListPresenter::didToggle(std::int64_t itemId, bool isSelected)
{
    onWork([this, itemId, isSelected](State& state) {
        // Only the app's own list can be changed.
        if (!state.isMobile)
            return;
        for (auto& row : state.models)
            if (row.item.id == itemId)
                row.isSelected = isSelected;
        // Removing first keeps the id in the selection at most once, and selecting it again puts
        // it last.
        if (state.selectedInMobile) {
            removeId(*state.selectedInMobile, itemId);
            if (isSelected)
                state.selectedInMobile->push_back(itemId);
        }
        publish(false);
    });
}

// Works on the rows the search shows and leaves hidden ones as they are. With selection 1, 5 and
// rows 2, 5 shown, selecting all gives 1, 2, 5; clearing then gives 1.
void EditListPresenter::didTapSelectAll(bool select)
{
    onWork([this, select](State& state) {
        if (!state.isMobile)
            return;
        auto& selection = state.selectedInMobile;
        if (!selection)
            selection.emplace();
        for (EditRow* row : state.shown()) {
            row->isSelected = select;
            removeId(*selection, row->item.id);
            if (select)
                selection->push_back(row->item.id);
        }
        publish(false);
    });
}

void EditListPresenter::syncSwitchDidChange(bool wasOn)
{
    if (auto view = this->view.lock())
        view->showLoading();
    // The switch is on for the hosting list, so the tap asks for the other one.
    const bool isMobile = wasOn;
    // The mode changes before the interactor is asked, so taps queued behind this task are already
    // judged by the new list. The rows follow with the next didLoad, which also ends the loading
    // state.
    onWork([this, isMobile](State& state) {
        state.isMobile = isMobile;
        mainQueue_->async([weak = view, isMobile] {
            if (auto view = weak.lock())
                view->showMode(isMobile);
        });
        interactor_->switchMode(!isMobile);
    });
}

void EditListPresenter::didTapSave()
{
    if (auto view = this->view.lock())
        view->showLoading();
    if (analytics_)
        analytics_->log(AnalyticsPathEvent::path_unitlist_changed);
    // Reading the selection on the work queue lets toggles tapped before the save take effect
    // first.
    onWork([this](State& state) {
        const auto& selection = state.isMobile ? state.selectedInMobile : state.selectedInHosting;
        interactor_->save(state.isMobile, selection.value_or(std::vector<std::int64_t>{}));
    });
}

// Shares closing_ with didFinishSaving: whichever comes first tells the module output and closes
// the router, and the other returns early. A save already under way is not stopped.
void EditListPresenter::didTapCancel()
{
    if (closing_)
        return;
    closing_ = true;
    if (auto output = moduleOutput.lock())
        output->didFinishEditing();
    router_->close();
}

void EditListPresenter::didFinishSaving()
{
    mainQueue_->async([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self || self->closing_)
            return;
        self->closing_ = true;
        if (auto view = self->view.lock())
            view->hideLoading();
        if (auto output = self->moduleOutput.lock())
            output->didFinishEditing();
        self->router_->close();
    });
}

// The text is made before the hop, so the posted task needs neither the error nor the presenter.
// closing_ stays false, which leaves the user free to save again or cancel.
void EditListPresenter::didFailSaving(const EditListError& error)
{
    mainQueue_->async([weak = view, text = error.localizedDescription(texts_)] {
        if (auto view = weak.lock()) {
            view->hideLoading();
            view->showError(text);
        }
    });
}

} // namespace fleet
