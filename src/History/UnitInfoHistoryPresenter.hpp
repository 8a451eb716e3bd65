#pragma once

#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "UnitInfoHistoryInteractor.hpp"
#include "UnitInfoHistoryModule.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace fleet {

// What the history screen tells its presenter.
class UnitInfoHistoryViewOutput {
public:
    virtual ~UnitInfoHistoryViewOutput() = default;
    virtual void viewIsReady() = 0;
    virtual void didSelect(const HistoryViewModel& history, const EventViewModel& event) = 0;
    // The app became active again (the device's clock style may have changed meanwhile).
    virtual void applicationDidBecomeActive() = 0;
    // The day loads the screen asks for, each with the indicator it started.
    virtual void load(bool reset, double from, double to, HistoryLoadIndicator indicator) = 0;
};

struct UnitInfoHistoryPresenterSettings {
    // The rows' settings as they are now (the clock style, the session's time values); the
    // measure units come from the signed-in user.
    std::function<HistoryRowSettings()> rowSettings;
    std::function<void(AnalyticsPathEvent)> logEvent;
};

// Runs the history tab of the unit card: days into rows, a selected row onto the card's
// map, and the last selected event kept for the card. Main queue.
class UnitInfoHistoryPresenter final : public UnitInfoHistoryModuleInput,
                                       public UnitInfoHistoryViewOutput,
                                       public UnitInfoHistoryInteractorOutput,
                                       public std::enable_shared_from_this<UnitInfoHistoryPresenter> {
public:
    // `texts` outlives the presenter: the rows are in its language.
    UnitInfoHistoryPresenter(const Localization& texts, UnitInfoHistoryPresenterSettings settings);

    std::weak_ptr<UnitInfoHistoryViewInput> view;
    std::shared_ptr<UnitInfoHistoryInteractor> interactor;
    std::shared_ptr<UnitInfoHistoryRouterInput> router;
    std::weak_ptr<HistoryMapHost> mapsModuleInput;
    std::weak_ptr<UnitInfoContainerModuleInput> unitInfoModuleInput;

    using SelectedEvent = std::pair<std::optional<EventProtocol>, EventProtocol>;
    const std::optional<SelectedEvent>& lastSelectedEvent() const { return lastSelectedEvent_; }

    // UnitInfoHistoryModuleInput
    void update(const Unit& unit) override;
    void showLastSelectedEvent() override;
    void reloadLastSelectedEventRow() override;

    // UnitInfoHistoryViewOutput
    void viewIsReady() override;
    void didSelect(const HistoryViewModel& history, const EventViewModel& event) override;
    void applicationDidBecomeActive() override;
    void load(bool reset, double from, double to, HistoryLoadIndicator indicator) override;

    // UnitInfoHistoryInteractorOutput
    void show(const std::vector<HistoryTransferModel>& transferModels) override;
    void show(const HistoryTransferModel& transferModel) override;
    void didLoadTrack(const std::string& track) override;
    void loadInitialDay() override;
    void loadDidEnd() override;
    void loadDidFail(HistoryLoadIndicator indicator, const std::optional<NetworkServiceError>& error) override;
    void loadWasDropped(HistoryLoadIndicator indicator) override;
    void trackLoadDidFail() override;

    void didLoadTracks(const std::vector<std::string>& tracks);
    void didLoadTrack(const std::string& track, const std::string& highlighted);

    void showSelectedEvent(const EventProtocol& event, const std::optional<EventProtocol>& parent, const Unit& unit);
    void showOnMap(const EventProtocol& event, const std::optional<EventProtocol>& parent, const Unit& unit);

private:
    HistoryViewModel viewModel(const HistoryTransferModel& day) const;
    HistoryMap* map() const;
    // Shows the loading view for a track request, unless a load runs (the request would be
    // dropped, so none is made).
    bool beginTrackLoading();
    void endTrackLoading();

    const Localization& texts_;
    UnitInfoHistoryPresenterSettings settings_;
    std::optional<SelectedEvent> lastSelectedEvent_;
    // Whether the loading view shows for a track request of this presenter's.
    bool trackLoadingShown_ = false;
};

} // namespace fleet
