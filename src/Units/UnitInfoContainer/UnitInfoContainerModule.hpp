#pragma once

#include "Base/ObservationToken.hpp"
#include "Commons/DraggableViewState.hpp"
#include "Models/Unit.hpp"
#include "Models/UnitInfoHistoryModuleInput.hpp"
#include "Models/User.hpp"
#include "Monitoring/LiveFleet.hpp"
#include "Storage/StoreChanges.hpp"
#include "Units/UnitDetails/UnitDetailsModule.hpp"
#include "Units/UnitInfoDetails/UnitInfoDetailsModule.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fleet {

class ActionFactory;
class DataStorage;
class DispatchQueue;
class UserDefaults;
class UserObserver;

// The unit card screen: the map behind, the header with the unit's name, the "INFO" and
// "EVENTS" tabs, and a panel over the map that holds the small card and the chosen tab.
// Plain C++ protocols; the view, the router and the map are Qt parts given by the shell.

enum class UnitInfoSegment : int {
    info = 0,
    history = 1
};

// Monitoring follows live updates on the map; an event mode shows a history event there, and
// `canUpdateMap` says whether a move of the panel may frame that event again. Two modes are
// equal when their kinds are.
struct UnitInfoMode {
    enum class Kind {
        monitoring,
        event
    };
    Kind kind = Kind::monitoring;
    bool canUpdateMap = false;

    static UnitInfoMode monitoring() { return {}; }
    static UnitInfoMode event(bool canUpdateMap) { return {Kind::event, canUpdateMap}; }
    friend bool operator==(const UnitInfoMode& a, const UnitInfoMode& b) { return a.kind == b.kind; }
};

// What the card needs of the map behind it (the map module, adapted by the shell).
class UnitCardMap {
public:
    virtual ~UnitCardMap() = default;
    // Selects the unit's marker and moves the camera to it.
    virtual void show(const Unit& unit, bool animated) = 0;
    virtual void updateMarker(const Unit& unit, bool forced) = 0;
    // Replaces every marker.
    virtual void setMarkers(std::span<const FleetUnit> units) = 0;
    virtual void regroupMarkers() = 0;
    virtual void zoomOutToMinimum() = 0;
    virtual void clearDrawnObjects() = 0;
    virtual void setMapPadding(double top, double left, double bottom, double right) = 0;
    virtual void setControlsVisible(bool isVisible) = 0;
    // Whether the camera follows the user's own position.
    virtual bool isFollowingUser() const = 0;
    virtual void stopFollowingUser() = 0;
};

// What the map reports to the card.
class UnitCardMapOutput {
public:
    virtual ~UnitCardMapOutput() = default;
    virtual void didSelectUnit(const Unit& unit) = 0;
    virtual void didSelectCluster(const std::vector<std::int64_t>& unitIds) = 0;
    virtual void didMoveMapByGesture() = 0;
    virtual void didReloadMap() = 0;
};

class UnitInfoContainerViewInput {
public:
    virtual ~UnitInfoContainerViewInput() = default;
    virtual void setInitialState(DraggableViewState state, UnitInfoSegment segment) = 0;
    virtual void setupViews() = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual DraggableViewState currentUnitDetailsViewState() const = 0;
    virtual void setUnitDetailsViewState(DraggableViewState state, bool animated) = 0;
    // The small card's step buttons.
    virtual void setExpendUpButtonEnabled(bool isEnabled) = 0;
    virtual void setExpendOutButtonEnabled(bool isEnabled) = 0;
    virtual void showResultBanner(const std::string& text, bool isSuccess) = 0;
};

class UnitInfoContainerViewOutput {
public:
    virtual ~UnitInfoContainerViewOutput() = default;
    virtual void viewIsReady() = 0;
    virtual void showInfoTab() = 0;
    virtual void showHistoryTab() = 0;
    virtual void didTapMoreButton() = 0;
    virtual void setExpendUpButtonEnabled(bool isEnabled, DraggableViewState state) = 0;
    virtual void setExpendOutButtonEnabled(bool isEnabled, DraggableViewState state) = 0;
    virtual void didChangeMapPadding(double top, double left, double bottom, double right) = 0;
    virtual void back() = 0;
    // The card is being closed (not just covered).
    virtual void viewWillClose() = 0;
};

class UnitInfoContainerRouterInput {
public:
    virtual ~UnitInfoContainerRouterInput() = default;
    virtual std::weak_ptr<UnitCardMap> embedMapsModule(std::weak_ptr<UnitCardMapOutput> output) = 0;
    virtual std::weak_ptr<UnitDetailsModuleInput>
    embedUnitDetailsModule(const Unit& unit, std::weak_ptr<UnitDetailsContainer> container) = 0;
    // Shows the tab, made the first time and kept for later visits.
    virtual std::weak_ptr<UnitInfoDetailsModuleInput> showInfoTab(const Unit& unit,
                                                                  std::weak_ptr<UnitInfoBannerHost> host) = 0;
    virtual std::weak_ptr<UnitInfoHistoryModuleInput> showHistoryTab(const Unit& unit) = 0;
    virtual void showClusterList(const std::vector<Unit>& units) = 0;
    virtual void close() = 0;
    virtual void showActions(const Unit& unit) = 0;
};

// Where back leads: with two or more unit cards on the stack, to the main tabs; with one, to
// the screen under it.
enum class UnitCardCloseAction {
    popOne,
    popToMainTabs,
    none
};
UnitCardCloseAction unitCardCloseAction(int unitCardsOnStack, bool hasMainTabs);

// What the card reads and sends, filled by the composition root.
struct UnitInfoContainerDependencies {
    std::shared_ptr<DispatchQueue> mainQueue;
    // The units the user monitors, whose markers the card's map shows.
    std::shared_ptr<LiveFleet> fleet;
    std::shared_ptr<const ActionFactory> actions;
    std::shared_ptr<DataStorage> storage;
    UserDefaults* userDefaults = nullptr;
    std::function<std::optional<User>()> currentUser;
    std::function<double()> serverTime;
    std::function<void(const std::string&)> logEvent;
};

// Reads of the remembered tab and panel position.
namespace unitCardMemory {
constexpr const char* lastInfoTabIndexKey = "lastInfoTabIndex";
constexpr const char* lastInfoTabStateKey = "lastInfoTabState";
UnitInfoSegment lastTab(const UserDefaults* defaults);
DraggableViewState lastPanelState(const UserDefaults* defaults);
} // namespace unitCardMemory

// The units a card follows, in name order, shared with the live fleet's snapshot.
using CardUnits = std::shared_ptr<const std::vector<FleetUnit>>;

class UnitInfoContainerInteractorOutput {
public:
    virtual ~UnitInfoContainerInteractorOutput() = default;
    // Every followed unit (the first result, or a new list of them), and the changed ones of
    // each later update (the card's own unit always among them when it changed). On the main
    // queue, or on the storage result thread for a session without a saved list.
    virtual void didLoadUnits(const CardUnits& units) = 0;
    virtual void didUpdateUnits(const std::vector<FleetUnit>& changed) = 0;
};

// The card's live data: its unit and the units the user monitors. With a saved list ("monu"
// when "m_mm" is "1", else "m_monu") those are the live fleet's units; without one the
// session first subscribes up to 100 units and follows what the server sent in the store.
//
// Threads: the fleet calls back on the main queue, the store on its result thread; `unit`
// and `units` are guarded by a mutex, so the presenter reads a consistent value on the main
// queue.
class UnitInfoContainerInteractor final : public std::enable_shared_from_this<UnitInfoContainerInteractor> {
public:
    UnitInfoContainerInteractor(Unit unit, UnitInfoContainerDependencies dependencies);

    std::weak_ptr<UnitInfoContainerInteractorOutput> output;

    Unit unit() const;
    void setUnit(Unit unit);
    // None before the first result.
    CardUnits units() const;

    // Follows the signed-in user's custom properties; nothing without a user.
    void observeUser();
    // For the user's delivery (and its tests).
    void didUpdateUser(const User& user);
    void observeUnits(std::vector<std::int64_t> ids);
    void handleUnitsChange(const QueryCollectionChange<Unit>& change);

private:
    // Follows the live fleet, from the main queue.
    void followFleet();
    void fleetDidChange(const std::shared_ptr<const FleetSnapshot>& snapshot, const FleetChange& change);
    // The changed units whose markers differ from `before`, and the card's own unit, which
    // takes the new value.
    std::vector<FleetUnit> changedMarkers(const std::vector<FleetUnit>& modified,
                                          const std::function<const Unit*(std::int64_t)>& before);

    const UnitInfoContainerDependencies dependencies_;
    mutable std::mutex mutex_;
    Unit unit_;
    CardUnits units_;
    FleetSubscription fleetSubscription_; // main queue
    std::shared_ptr<UserObserver> userObserver_;
    ObservationToken unitsToken_;
    std::uint64_t unitsGeneration_ = 0;
};

// Main queue only (store results hop there).
class UnitInfoContainerPresenter final : public UnitInfoContainerViewOutput,
                                         public UnitInfoContainerInteractorOutput,
                                         public UnitCardMapOutput,
                                         public UnitDetailsContainer,
                                         public UnitInfoBannerHost,
                                         public std::enable_shared_from_this<UnitInfoContainerPresenter> {
public:
    UnitInfoContainerPresenter(std::shared_ptr<UnitInfoContainerInteractor> interactor,
                               std::shared_ptr<UnitInfoContainerRouterInput> router,
                               UnitInfoContainerDependencies dependencies);

    std::weak_ptr<UnitInfoContainerViewInput> view;

    UnitInfoMode mode() const { return mode_; }
    // Every assignment runs the mode rule: from an event back to monitoring, the map's drawn
    // event goes and all markers are drawn again.
    void setMode(UnitInfoMode mode);
    const UnitInfoContainerInteractor& interactor() const { return *interactor_; }

    // UnitInfoContainerViewOutput
    void viewIsReady() override;
    void showInfoTab() override;
    void showHistoryTab() override;
    void didTapMoreButton() override;
    void setExpendUpButtonEnabled(bool isEnabled, DraggableViewState state) override;
    void setExpendOutButtonEnabled(bool isEnabled, DraggableViewState state) override;
    void didChangeMapPadding(double top, double left, double bottom, double right) override;
    void back() override;
    void viewWillClose() override;

    // UnitInfoContainerInteractorOutput
    void didLoadUnits(const CardUnits& units) override;
    void didUpdateUnits(const std::vector<FleetUnit>& changed) override;

    // UnitCardMapOutput
    void didSelectUnit(const Unit& unit) override;
    void didSelectCluster(const std::vector<std::int64_t>& unitIds) override;
    void didMoveMapByGesture() override;
    void didReloadMap() override;
    // The cluster list's choice.
    void didSelectUnit(std::int64_t unitId);

    // UnitDetailsContainer
    DraggableViewState currentUnitDetailsViewState() const override;
    void setUnitDetailsViewState(DraggableViewState state, bool animated) override;
    void didTapUnitIcon() override;

    // UnitInfoBannerHost
    void showResultBanner(const std::string& text, bool isSuccess) override;

private:
    void showMarkers(const std::vector<FleetUnit>& units);
    void storeTab(UnitInfoSegment segment);

    const std::shared_ptr<UnitInfoContainerInteractor> interactor_;
    const std::shared_ptr<UnitInfoContainerRouterInput> router_;
    const UnitInfoContainerDependencies dependencies_;
    std::weak_ptr<UnitCardMap> map_;
    std::weak_ptr<UnitDetailsModuleInput> unitDetails_;
    std::weak_ptr<UnitInfoDetailsModuleInput> infoTab_;
    std::weak_ptr<UnitInfoHistoryModuleInput> historyTab_;
    UnitInfoMode mode_;
};

std::shared_ptr<UnitInfoContainerPresenter>
makeUnitInfoContainerModule(std::weak_ptr<UnitInfoContainerViewInput> view, Unit unit,
                            std::shared_ptr<UnitInfoContainerRouterInput> router,
                            UnitInfoContainerDependencies dependencies);

} // namespace fleet
