#pragma once

#include "EventLoadingFacade.hpp"
#include "HistoryTransferModel.hpp"
#include "HistoryViewModel.hpp"
#include "Models/Unit.hpp"
#include "Models/User.hpp"
#include "UnitInfoHistoryModule.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fleet {

class ActionFactory;
class DataStorage;
class DispatchQueue;
class UserDefaults;

// What the interactor tells the presenter. Main queue.
class UnitInfoHistoryInteractorOutput {
public:
    virtual ~UnitInfoHistoryInteractorOutput() = default;
    virtual void show(const std::vector<HistoryTransferModel>& transferModels) = 0;
    virtual void show(const HistoryTransferModel& transferModel) = 0;
    virtual void didLoadTrack(const std::string& track) = 0;
    // The screen's next steps: the first day, and the ends of loads that brought no day.
    virtual void loadInitialDay() = 0;
    // The running load found nothing: every indicator ends.
    virtual void loadDidEnd() = 0;
    // The running load failed (with the call's error when one is known): every indicator ends,
    // and the screen says so with a way to ask for the day again.
    virtual void loadDidFail(HistoryLoadIndicator indicator, const std::optional<NetworkServiceError>& error) = 0;
    // A request made while another load ran was dropped: only its own indicator ends.
    virtual void loadWasDropped(HistoryLoadIndicator indicator) = 0;
    virtual void trackLoadDidFail() = 0;
};

struct UnitInfoHistoryInteractorDependencies {
    // This screen's own history loader.
    std::shared_ptr<EventLoadingFacade> loader;
    // For the sensors request.
    std::shared_ptr<const ActionFactory> actions;
    std::shared_ptr<DataStorage> storage;
    std::shared_ptr<DispatchQueue> mainQueue;
    // The signed-in user, none without one.
    std::function<std::optional<User>()> user;
    // Where the clock style seen last is kept ("HOUR_TIME_FORMAT"), and its default.
    UserDefaults* defaults = nullptr;
    std::string hourFormatDefault = "HH:mm";
    // The device's time pattern as it is now ("HH:mm", "h:mm a").
    std::function<std::string()> currentHourFormat;
};

// The history tab's door to the history data: one day at a time, the event behind a
// selected row, and the track of one event. Main queue.
//
// Every load request gets one answer. A load asked for while another runs ends only the
// indicator it started, except a picked date (a load with reset), which waits for the
// running load and then runs; days of loads started before a reset or a unit change are
// dropped.
class UnitInfoHistoryInteractor : public std::enable_shared_from_this<UnitInfoHistoryInteractor> {
public:
    static constexpr const char* hourFormatKey = "HOUR_TIME_FORMAT";

    static std::shared_ptr<UnitInfoHistoryInteractor> make(Unit unit,
                                                           UnitInfoHistoryInteractorDependencies dependencies);

    std::weak_ptr<UnitInfoHistoryInteractorOutput> output;

    const Unit& unit() const { return unit_; }
    // Another unit: its days start anew.
    void setUnit(Unit unit);
    const std::vector<HistoryTransferModel>& transferModels() const { return transferModels_; }
    const std::shared_ptr<EventLoadingFacade>& loader() const { return dependencies_.loader; }
    bool isLoading() const;
    std::optional<User> user() const;

    void loadSensorsIfNeeded();
    void checkHourFormat();
    // The event of a row, found by the row's id and kind, and its parent (a speeding's trip)
    // or none. The kind tells the total row, whatever its place in the day.
    std::pair<std::optional<EventProtocol>, std::optional<EventProtocol>>
    event(std::uint64_t dayId, std::uint64_t eventId, EventType type) const;
    void loadTrack(std::int64_t itemId, double from, double to);
    void loadTracks(std::vector<HistoryTrackRequest> requests,
                    std::function<void(std::vector<std::optional<std::string>>, bool failed)> completion);
    void load(bool reset, double from, double to, HistoryLoadIndicator indicator);
    void append(HistoryTransferModel day);

    // "m_gia" of the user's custom properties read as a non-zero integer.
    static bool geofencesAsAddresses(const std::optional<User>& user);

private:
    struct Request {
        double from = 0;
        double to = 0;
        HistoryLoadIndicator indicator = HistoryLoadIndicator::loadingView;
    };
    UnitInfoHistoryInteractor(Unit unit, UnitInfoHistoryInteractorDependencies dependencies);
    std::string currentHourFormat() const;
    void start(const Request& request);
    // After any load's last answer: a picked date that waited runs now.
    void runPending();
    std::shared_ptr<UnitInfoHistoryInteractorOutput> out() const { return output.lock(); }

    Unit unit_;
    UnitInfoHistoryInteractorDependencies dependencies_;
    std::vector<HistoryTransferModel> transferModels_;
    // Bumped by every reset and unit change; answers of older loads bring no days.
    std::uint64_t generation_ = 0;
    std::optional<Request> pending_;
};

} // namespace fleet
