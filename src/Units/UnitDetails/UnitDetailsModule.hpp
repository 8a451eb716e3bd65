#pragma once

#include "Base/ObservationToken.hpp"
#include "Commons/DraggableViewState.hpp"
#include "Models/Unit.hpp"
#include "Models/User.hpp"
#include "Platform/TextHelpers.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class DataStorage;
class DispatchQueue;

// The protocols of the small unit card: the compact card of one unit that sits at the top of
// the unit card screen and is the body of every unit row in the units and groups lists. The
// view is a Qt widget that adopts UnitDetailsViewInput; the presenter and the interactor are
// plain C++ and are tested without a display.

// A text drawn in two fonts: highlighted pieces in the card's large font, the others small.
using UnitCardText = std::vector<HighlightedPiece>;

// One geofence shown in place of the address: its name and, when it has one, its colour
// (0xAARRGGBB; the mark is drawn fully opaque whatever the alpha).
struct UnitCardGeofence {
    std::string name;
    std::optional<std::uint32_t> color;
    friend bool operator==(const UnitCardGeofence&, const UnitCardGeofence&) = default;
};

// The card as the presenter sees it. Every call redraws one part; called on the main queue.
class UnitDetailsViewInput {
public:
    virtual ~UnitDetailsViewInput() = default;
    // The card's height (with or without data) and whether the ignition mark may show.
    virtual void setHasInfo(bool hasInfo) = 0;
    // The age badge: its colour name (empty for clear) and its text; without a text the badge
    // hides and the icon is drawn at 0.8 alpha.
    virtual void setLastMessageAge(const std::string& colorName, const std::optional<std::string>& text) = 0;
    virtual void setParkingVisible(bool isVisible) = 0;
    // The speed badge with the speed over its measure; none hides it.
    virtual void setSpeed(const std::optional<std::string>& speed, const std::string& measure) = 0;
    // The start of the trip or parking; none shows the no-data text in its place.
    virtual void setStartInfo(const std::optional<UnitCardText>& start) = 0;
    // The duration and the distance parts; none collapses the part to no width.
    virtual void setDuration(const std::optional<UnitCardText>& duration) = 0;
    virtual void setDistance(const std::optional<UnitCardText>& distance) = 0;
    // The last address as plain text, or the geofences the unit was last in.
    virtual void setAddress(const std::string& address) = 0;
    virtual void setGeofences(const std::vector<UnitCardGeofence>& geofences) = 0;
    // On, off, or none reported (the mark hides).
    virtual void setIgnition(std::optional<bool> isOn) = 0;
    // The icon's address; an empty one shows the placeholder.
    virtual void setIcon(const std::string& url) = 0;
    virtual void setRingVisible(bool isVisible) = 0;
    virtual void setName(const std::string& name) = 0;
};

// What the card's controls report.
class UnitDetailsViewOutput {
public:
    virtual ~UnitDetailsViewOutput() = default;
    virtual void expendedUpButtonPressed() = 0;
    virtual void expendedOutButtonPressed() = 0;
    virtual void unitIconPressed() = 0;
};

// What the embedding screen calls on the card. Every embedder calls updateView() and
// observeSettings(), in that order, once it has assembled the module, then hands each later
// snapshot of the unit to update(unit), which redraws only what changed.
class UnitDetailsModuleInput {
public:
    virtual ~UnitDetailsModuleInput() = default;
    virtual void updateView() = 0;
    virtual void observeSettings() = 0;
    virtual void update(const Unit& unit) = 0;
};

// What the card asks of the unit card screen it sits in; list rows have none.
class UnitDetailsContainer {
public:
    virtual ~UnitDetailsContainer() = default;
    virtual DraggableViewState currentUnitDetailsViewState() const = 0;
    virtual void setUnitDetailsViewState(DraggableViewState state, bool animated) = 0;
    virtual void didTapUnitIcon() = 0;
};

// What the card reads of the session and the store, filled by the composition root. Every
// member may be empty: the card then works without it (no user: km/h with no measure word and
// no settings observation; no ticks: the age changes only with a snapshot).
struct UnitDetailsDependencies {
    // The queue every view call runs on.
    std::shared_ptr<DispatchQueue> mainQueue;
    std::function<std::optional<User>()> currentUser;
    // Unix seconds, advanced by every poll.
    std::function<double()> serverTime;
    // Seconds added to a Unix time to give the server's wall-clock time (the user's zone).
    std::function<double()> gmtOffset;
    // The daylight-saving shift at a Unix time in the user's zone.
    std::function<double(double unixTime)> dstOffset;
    // The address of an item's icon (with the session), none without a path.
    std::function<std::optional<std::string>(const ItemImage&)> iconUrl;
    // Calls the function (on any thread) after every new server time of the poll.
    std::function<ObservationToken(std::function<void()>)> observeServerTime;
    // The store whose display settings of the signed-in user the card follows.
    std::shared_ptr<const DataStorage> storage;
    // The app language's code, for day and month names; "en" when empty.
    std::function<std::string()> languageCode;
    // Whether the device writes times with a day period; 24-hour when empty.
    std::function<bool()> uses12HourClock;
};

} // namespace fleet
