#pragma once

#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/PopUpWithButton.hpp"
#include "Commons/Views/ViewController.hpp"
#include "History/HistoryContext.hpp"
#include "History/UnitInfoHistoryDatesDisplayManager.hpp"
#include "History/UnitInfoHistoryDisplayManager.hpp"
#include "History/UnitInfoHistoryModule.hpp"
#include "History/UnitInfoHistoryPresenter.hpp"
#include "History/Views/HistoryListView.hpp"
#include "Platform/Qt/IconFontLoader.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace fleet {

class UnitInfoHistoryDatesScrollView;

// What the history screen reads of the session: its time values.
struct UnitInfoHistoryScreenClock {
    std::function<HistoryContext()> context;
    std::function<void(AnalyticsPathEvent)> logEvent;
};

// The history tab of the unit card: the dates strip on top, the unit's history days below it.
class UnitInfoHistoryViewController final : public ViewController,
                                            public UnitInfoHistoryViewInput,
                                            public ViewLoaderContainer,
                                            public UnitInfoHistoryDisplayManagerDelegate,
                                            public UnitInfoHistoryDatesDisplayManagerDelegate {
public:
    // `texts` outlives the screen: everything it shows is in its language.
    UnitInfoHistoryViewController(const Localization& texts, UnitInfoHistoryScreenClock clock);
    ~UnitInfoHistoryViewController() override;

    std::shared_ptr<UnitInfoHistoryViewOutput> output;
    std::shared_ptr<UnitInfoHistoryPresenter> presenter() const;
    const UnitInfoHistoryScreenClock& clock() const { return clock_; }
    const Localization& texts() const { return texts_; }

    HistoryListView* tableView() const { return tableView_; }
    UnitInfoHistoryDatesScrollView* datePickerView() const { return datePickerView_; }

    // UnitInfoHistoryViewInput
    void setupView() override;
    void reloadLastSelectedEventRow() override;
    void loadInitialDay() override;
    void stopLoading() override;
    void stopLoading(HistoryLoadIndicator indicator) override;
    void showLoadFailure(HistoryLoadIndicator indicator, const std::string& message) override;
    bool isLoadingShown() const override;
    UnitInfoHistoryDisplayManager& historyDisplayManager() override { return *historyDisplayManager_; }
    UnitInfoHistoryDatesDisplayManager& datesDisplayManager() override { return *datesDisplayManager_; }
    void scrollToSelectedRow() override;

    // UnitInfoHistoryDisplayManagerDelegate
    void loadNextDay() override;
    void selectDate(std::uint64_t localDayStart) override;
    void didSelect(const HistoryViewModel& history, const EventViewModel& event) override;

    // UnitInfoHistoryDatesDisplayManagerDelegate
    void datesDisplayManagerDidSelectDate(double unixDayStart) override;

    // The pull past the top: the day before the oldest loaded one.
    void handleRefresh();
    bool isShownDatePicker() const { return isShownDatePicker_; }

protected:
    void viewDidLoad() override;

private:
    void showDatePicker();
    void load(bool reset, double from, HistoryLoadIndicator indicator);
    // Left, Right and Home in the list: the day before or after the highlighted one, or today.
    void changeDay(HistoryListView::Day day);
    void setInteractive(bool interactive);
    // The failed load again, as the user first asked for it.
    void retryFailedLoad();

    const Localization& texts_;
    UnitInfoHistoryScreenClock clock_;
    IconFontLoader icons_;
    std::unique_ptr<UnitInfoHistoryDisplayManager> historyDisplayManager_;
    std::unique_ptr<UnitInfoHistoryDatesDisplayManager> datesDisplayManager_;
    HistoryListView* tableView_ = nullptr;
    UnitInfoHistoryDatesScrollView* datePickerView_ = nullptr;
    bool isShownDatePicker_ = false;
    // Over the list while a load has failed: why, and the button that asks again.
    PopUpWithButton* failureView_ = nullptr;
    struct Load {
        bool reset = false;
        double from = 0;
        HistoryLoadIndicator indicator = HistoryLoadIndicator::loadingView;
    };
    std::optional<Load> lastLoad_;
    std::optional<HistoryLoadIndicator> failed_;
};

// Wires a history screen for a unit, drawing on the card's map and telling the card's
// container; returns what the card calls on it.
std::shared_ptr<UnitInfoHistoryModuleInput>
configureUnitInfoHistory(UnitInfoHistoryViewController& view, Unit unit, std::weak_ptr<HistoryMapHost> map,
                         std::weak_ptr<UnitInfoContainerModuleInput> container,
                         UnitInfoHistoryInteractorDependencies dependencies);

} // namespace fleet
