#pragma once

// The interfaces of the history tab of the unit card: its view, its router, its module input
// for the card, and the card's map and container as the tab reaches them.

#include "Commons/ViewLoadingDisplayer.hpp"
#include "HistoryModel.hpp"
#include "HistoryViewModel.hpp"
#include "Models/UnitInfoHistoryModuleInput.hpp"

#include <string>
#include <vector>

namespace fleet {

class UnitInfoHistoryDatesDisplayManager;
class UnitInfoHistoryDisplayManager;
class Unit;

// Which of the screen's loading indicators a day load started: the full loading view (the
// first day, a picked date), the row above the list (an older day) or the one below it (a
// newer day).
enum class HistoryLoadIndicator {
    loadingView,
    top,
    bottom
};

enum class HistoryPinKind {
    parking = 0,
    fuel = 1
};

// One event pin: an image of the app's resources, 49 × 53 points.
struct HistoryPin {
    double latitude = 0;
    double longitude = 0;
    std::string imageName;
    HistoryPinKind kind = HistoryPinKind::parking;
    static constexpr double width = 49;
    static constexpr double height = 53;
    friend bool operator==(const HistoryPin&, const HistoryPin&) = default;
};

// What the history tab draws on the card's map (its current strategy).
class HistoryMap {
public:
    virtual ~HistoryMap() = default;
    // Removes the event pins and the tracks that earlier calls drew.
    virtual void clearDrawnObjects() = 0;
    virtual void showEventMarker(const HistoryPin& pin) = 0;
    // A packed track with its start and finish pins, the camera fitted to it.
    virtual void drawTrack(const std::string& encodedPath) = 0;
    virtual void drawTracks(const std::vector<std::string>& encodedPaths) = 0;
    // The track with a stretch of it highlighted, the camera fitted to the stretch.
    virtual void drawTrack(const std::string& encodedPath, const std::string& highlightedPath) = 0;
    virtual void drawHighlightedPath(const std::string& encodedPath) = 0;
    virtual void drawIgnitionInterval(const HistoryModel::Ignition& ignition) = 0;
};

// The card's map module: its map as it is now, none while no map is made.
class HistoryMapHost {
public:
    virtual ~HistoryMapHost() = default;
    virtual HistoryMap* currentMap() = 0;
};

// The unit card container, as the history tab tells it that an event is shown: the card
// goes to its event mode (the map may be redrawn) and its panel to the middle position.
class UnitInfoContainerModuleInput {
public:
    virtual ~UnitInfoContainerModuleInput() = default;
    virtual void showEventMode() = 0;
};

// What the presenter and the interactor call on the history screen.
class UnitInfoHistoryViewInput : public virtual ViewLoadingDisplayer {
public:
    virtual void setupView() = 0;
    virtual void reloadLastSelectedEventRow() = 0;
    virtual void loadInitialDay() = 0;
    // Ends every loading indicator.
    virtual void stopLoading() = 0;
    // Ends one indicator, the one a dropped request started.
    virtual void stopLoading(HistoryLoadIndicator indicator) = 0;
    // The load that `indicator` started failed: the message shows over the list with a button
    // that asks for the same day again, until then or until another day is asked for.
    virtual void showLoadFailure(HistoryLoadIndicator indicator, const std::string& message) = 0;
    virtual bool isLoadingShown() const = 0;
    virtual UnitInfoHistoryDisplayManager& historyDisplayManager() = 0;
    virtual UnitInfoHistoryDatesDisplayManager& datesDisplayManager() = 0;
    // The selected row scrolled to the middle of the list.
    virtual void scrollToSelectedRow() = 0;
};

// The module opens no other screen.
class UnitInfoHistoryRouterInput {
public:
    virtual ~UnitInfoHistoryRouterInput() = default;
};

} // namespace fleet
