#pragma once

#include "Maps/MapsModule.hpp"
#include "Models/Unit.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fleet {

class DispatchQueue;
class UnitDataMessagesService;

struct PlaybackMapDependencies {
    // The unit's messages over the recording's period, looked up by Unix time.
    std::shared_ptr<UnitDataMessagesService> messages;
    std::function<MarkerViewModel(const Unit&)> makeMarker;
    // The address of a place; `done` runs once, on any thread, with the text or none.
    std::function<void(double latitude, double longitude, std::function<void(std::optional<std::string>)> done)>
        lookUpAddress;
    // Where the follower's state lives and every answer is handled.
    std::shared_ptr<DispatchQueue> mainQueue;
    // A steady clock in seconds (the address asks are spaced by it).
    std::function<double()> now;
};

// Where the maps of the recorded-video players learn the unit's past (the app fills it): its
// messages over a period (Unix seconds) and the address of a place (`done` once, any thread).
struct PlaybackMapSources {
    std::function<std::shared_ptr<UnitDataMessagesService>(std::int64_t unitId, double from, double to)> messages;
    std::function<void(double latitude, double longitude, std::function<void(std::optional<std::string>)> done)>
        lookUpAddress;
};

// Keeps the floating map of a recorded-video player on the unit where it was at the played
// moment: its own copy of the unit, moved to the position of the unit's message at that moment
// (else the last one before it, else the first) and shown on the map with its marker. Every
// moment it is given is the played moment's Unix time, the time base of the messages. The
// copy's address line is the address of its moved position, asked at most once a second: a move
// within the second after an ask waits for the second to end, and then the latest position is
// asked for. Without messages the map stays as it is.
//
// Main queue only; the messages' and the addresses' answers hop there first.
class PlaybackMapFollower : public std::enable_shared_from_this<PlaybackMapFollower> {
public:
    static constexpr double addressInterval = 1.0;

    static std::shared_ptr<PlaybackMapFollower> make(PlaybackMapDependencies dependencies, Unit unit);

    // Loads the messages; `loaded` runs on the main queue with whether the unit has any.
    void load(std::function<void(bool hasMessages)> loaded);
    bool hasMessages() const { return hasMessages_; }

    // The map shown (held weakly; none while hidden). A new map is moved to `time` at once.
    void setMap(std::weak_ptr<MapsModuleInput> map, std::optional<double> time = std::nullopt);
    // The played moment changed.
    void moveTo(double time);

    const Unit& unit() const { return unit_; }
    // Address asks sent so far.
    int addressAsks() const { return asks_; }

    // A follower of the unit over [from, to] whose address asks are spaced by the steady clock.
    static std::shared_ptr<PlaybackMapFollower> make(const PlaybackMapSources& sources,
                                                     std::function<MarkerViewModel(const Unit&)> makeMarker,
                                                     std::shared_ptr<DispatchQueue> mainQueue, Unit unit, double from,
                                                     double to);

    PlaybackMapFollower(PlaybackMapDependencies dependencies, Unit unit);

private:
    void showOnMap();
    void askAddressIfDue();
    void askAddress();

    const PlaybackMapDependencies dependencies_;
    Unit unit_;
    std::weak_ptr<MapsModuleInput> map_;
    bool hasMessages_ = false;
    // The place whose address the copy shows (or was asked), and when the last ask went.
    std::optional<std::pair<double, double>> addressPlace_;
    std::optional<double> lastAsk_;
    bool askWaiting_ = false; // a wait for the second to end is scheduled
    bool asking_ = false;
    int asks_ = 0;
};

} // namespace fleet
