#pragma once

#include "Models/VideoSettings.hpp"
#include "Monitoring/LiveFleet.hpp"
#include "Network/NetworkServiceError.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class ActionFactory;
class AnalyticsProvider;
class DataStorage;
class DispatchQueue;
class Localization;
class NetworkRequestAction;

// A unit the video tab lists: the live fleet's unit, and the camera settings read for it this
// load (the fleet's unit is shared and stays as the store has it).
struct VideoUnit {
    FleetUnit unit;
    VideoSettings settings;

    // The channels offered as cameras (bit 0 of their flags), in the settings' order.
    std::vector<std::int64_t> enabledChannels() const;
};

// "unit/get_video_settings" {"itemId"}, time-out 60 s; `completion` gets the list, or none when
// the call failed or brought none (readVideoSettingsReply), on the performer's queue.
std::shared_ptr<NetworkRequestAction>
videoSettingsRequest(const ActionFactory& factory, std::int64_t unitId,
                     std::function<void(std::optional<std::vector<VideoSettings::Settings>>)> completion);

class MonitoringManager;

// The list's `keepLive` over the session's subscription: one "core/batch" of
// "core/update_data_flags" for the unit (mode add, 0x200633; or redefine, 0x11) and
// "events/update_units" adding (removing) it; the replies are not read.
std::function<void(std::int64_t unitId, bool opened)> keepOpenedUnitLive(std::shared_ptr<const ActionFactory> actions,
                                                                         std::weak_ptr<MonitoringManager> monitoring);

// What the video units list is built from.
struct VideoUnitsListDependencies {
    std::shared_ptr<const ActionFactory> actions;
    // Where the templates the list reads are saved; may be none.
    std::shared_ptr<DataStorage> storage;
    std::shared_ptr<LiveFleet> fleet;
    // Where the list's state lives and every completion runs.
    std::shared_ptr<DispatchQueue> mainQueue;
    // The server search of the units with cameras ("whvm"), which refreshes them in the store;
    // `done` runs once it ended, whatever the outcome, on any thread.
    std::function<void(std::function<void()> done)> searchVideoUnits;
    // The most preferred first (the language of the command templates).
    std::function<std::vector<std::string>()> preferredLanguages;
    // A unit the user opened that is not monitored is kept live (true: flags 0x200633 added)
    // while its screens are open, and reduced again (false: back to 0x11).
    std::function<void(std::int64_t unitId, bool opened)> keepLive;
    const Localization* texts = nullptr;
};

// The data side of the video units list: which of the fleet's units have cameras the user may
// watch, in four stages (the rules of VideoUnitsSelection): the server search refreshes the units
// with cameras; of the fleet's units those with a video status and every viewing right stay;
// one "core/batch" asks each for its command templates and keeps those whose device knows a
// video command; a second asks each for its camera settings and keeps those with a camera and
// a channel mask.
//
// Main queue only: the state (the last full list, the search term, the load generation) lives
// there, and every completion hops there first. A load that a newer one overtook delivers
// nothing. Completions hold the interactor weakly.
class VideoUnitsListInteractor : public std::enable_shared_from_this<VideoUnitsListInteractor> {
public:
    static std::shared_ptr<VideoUnitsListInteractor> make(VideoUnitsListDependencies dependencies);

    using UnitsCompletion = std::function<void(std::vector<VideoUnit> units)>;
    using FailureCompletion = std::function<void(const NetworkServiceError& error)>;
    // A full load, filtered by the current term; the units in name order. When a unit's
    // command templates could not be loaded (so whether it has cameras is not known), `failed`
    // runs first, with the first of the failures.
    void loadUnits(UnitsCompletion completion, FailureCompletion failed = {});
    // The units whose names hold the term (case and accents folded); the term is kept as the
    // current one. An empty term gives the units as they are.
    std::vector<VideoUnit> filteredUnits(const std::vector<VideoUnit>& units, const std::string& term);
    // Reads a unit's settings again and replaces them in the full list; `done` gets them, also
    // when the call failed (they are then the default ones of its mask).
    void reloadVideoSettings(FleetUnit unit, std::function<void(const VideoSettings&)> done);

    bool isMonitored(std::int64_t unitId) const;
    void subscribe(std::int64_t unitId);
    void unsubscribe(std::int64_t unitId);
    // Calls `changed` (main queue) each time the fleet's monitored lists change, until the
    // subscription is released.
    [[nodiscard]] FleetSubscription observeMonitoredLists(std::function<void()> changed);

    // The last full list: made by a load without a term, searched by the term.
    const std::vector<VideoUnit>& allUnitsWithVideo() const { return allUnitsWithVideo_; }
    const std::optional<std::string>& currentTerm() const { return currentTerm_; }
    void setCurrentTerm(std::optional<std::string> term) { currentTerm_ = std::move(term); }

    explicit VideoUnitsListInteractor(VideoUnitsListDependencies dependencies);

private:
    struct Load;
    void loadCandidates(std::uint64_t generation, UnitsCompletion completion, FailureCompletion failed);
    void askTemplates(std::shared_ptr<Load> load);
    void askSettings(std::shared_ptr<Load> load);
    void finish(std::shared_ptr<Load> load);

    const VideoUnitsListDependencies dependencies_;
    std::vector<VideoUnit> allUnitsWithVideo_;
    std::optional<std::string> currentTerm_;
    std::uint64_t generation_ = 0;
};

// One row of the list: the unit's icon (its address; empty: no icon), name and camera count.
struct VideoUnitRow {
    std::int64_t unitId = 0;
    std::string name;
    std::string iconAddress;
    std::size_t cameraCount = 0;
    friend bool operator==(const VideoUnitRow&, const VideoUnitRow&) = default;
};

class VideoUnitsListViewInput {
public:
    virtual ~VideoUnitsListViewInput() = default;
    virtual void setupInitialState() = 0;
    virtual void showLoading() = 0;
    virtual void hideLoading() = 0;
    // The rows (the empty state when there are none) and the search field's placeholder.
    virtual void show(const std::vector<VideoUnitRow>& rows, const std::string& placeholder) = 0;
    // The list could not be made: the text in place of the rows, with a way to try again;
    // none takes it away.
    virtual void showLoadFailure(const std::optional<std::string>& text) = 0;
};

class VideoUnitsListViewOutput {
public:
    virtual ~VideoUnitsListViewOutput() = default;
    virtual void viewIsReady() = 0;
    virtual void viewWillAppear() = 0;
    virtual void viewWillDisappear() = 0;
    virtual void didChangeSearchText(const std::string& text) = 0;
    virtual void didSelectRow(std::size_t row) = 0;
    // After a failed load.
    virtual void didTapRetry() = 0;
};

class VideoUnitsListRouterInput {
public:
    virtual ~VideoUnitsListRouterInput() = default;
    // The unit's video screen; the camera settings are offered there when `isEditSettingsAvailable`.
    virtual void openVideoScreen(const VideoUnit& unit, bool isEditSettingsAvailable) = 0;
};

// What the presenter is given besides its interactor and router.
struct VideoUnitsListPresenterDependencies {
    std::shared_ptr<DispatchQueue> mainQueue;
    const Localization* texts = nullptr;
    std::shared_ptr<AnalyticsProvider> analytics;
    // The address of a unit's icon; empty when it has none.
    std::function<std::string(const Unit&)> iconAddress;
    // The remote switch "is_need_to_show_cameras_visibility_settings": fetched on the first
    // open of a unit; the answer may come on any thread.
    std::function<void(std::function<void(bool)>)> camerasSettingsSwitch;
};

// The video tab's first screen: every appearance loads the list anew (a loading veil until
// the first list shows), a search filters the last full list without a request, and a row
// opens the unit's video screen. A unit opened that is not monitored is kept live while its
// screens are open, and reduced once: when the list shows again, or when another unit is
// opened first. The list left for another tab forgets the unit opened. Main queue only.
class VideoUnitsListPresenter final : public VideoUnitsListViewOutput,
                                      public std::enable_shared_from_this<VideoUnitsListPresenter> {
public:
    VideoUnitsListPresenter(std::shared_ptr<VideoUnitsListInteractor> interactor,
                            std::shared_ptr<VideoUnitsListRouterInput> router,
                            VideoUnitsListPresenterDependencies dependencies);
    ~VideoUnitsListPresenter() override;

    std::weak_ptr<VideoUnitsListViewInput> view;

    void viewIsReady() override;
    void viewWillAppear() override;
    void viewWillDisappear() override;
    void didChangeSearchText(const std::string& text) override;
    void didSelectRow(std::size_t row) override;
    void didTapRetry() override;
    // A camera screen changed the opened unit's settings: they are read again, then
    // `didUpdateVideoSettings` tells the open screens.
    void didChangeVideoSettings();
    std::function<void(const VideoSettings&)> didUpdateVideoSettings;

    const std::vector<VideoUnit>& units() const { return shown_; }
    bool isLoaded() const { return isLoaded_; }
    std::optional<std::int64_t> selectedUnitId() const
    {
        return selected_ ? std::optional(selected_->id) : std::nullopt;
    }

private:
    void load();
    void show(std::vector<VideoUnit> units);
    void open(const VideoUnit& unit, bool camerasSettings);
    void keepLive(std::int64_t unitId);
    // The unit kept live goes back to the list's flags (unless it is monitored again).
    void releaseKept();

    const std::shared_ptr<VideoUnitsListInteractor> interactor_;
    const std::shared_ptr<VideoUnitsListRouterInput> router_;
    const VideoUnitsListPresenterDependencies dependencies_;
    std::vector<VideoUnit> shown_;
    // The unit last opened, until the list is left for another tab.
    FleetUnit selected_;
    // The unit this list keeps live, until it is reduced.
    std::optional<std::int64_t> kept_;
    // A row was chosen: the list disappears for its unit's screen, not for another tab.
    bool opening_ = false;
    // While a unit's screens are open (the list hidden): a new monitored list would take an
    // unmonitored opened unit's live flags away, so it is kept live again.
    FleetSubscription monitoredLists_;
    std::string lastTerm_;
    bool isLoaded_ = false;
    // What the last load's failure says, while its text stands in place of the rows.
    std::optional<std::string> loadFailure_;
};

} // namespace fleet
