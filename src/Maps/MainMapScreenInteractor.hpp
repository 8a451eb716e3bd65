#pragma once

#include "Base/ObservationToken.hpp"
#include "Maps/MainMapScreen.hpp"
#include "Storage/StoreChanges.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class DataStorage;
class DispatchQueue;
class MonitoredListsProvider;

// The map tab's data: it observes the stored units that live monitoring subscribes, follows
// the announcements of a new monitored list and of the end of monitoring, and tells the
// presenter (on the main queue) of a new list of units or of the units whose markers changed.
// Units added to or removed from the store, and a first delivery whose units differ from the
// ones held, reach the map too. The search looks through the held units by name; it never
// narrows what the map shows.
//
// Threads: the store delivers on its result thread, announcements arrive on monitoring's
// threads, the presenter's calls on the main queue. The held units and the term are kept
// under one lock; a delivery of an observation that a newer one replaced is dropped.
class MainMapScreenInteractor final : public MainMapScreenInteractorInput,
                                      public std::enable_shared_from_this<MainMapScreenInteractor> {
public:
    // Whether a unit's marker must be drawn again (`now` against the `held` copy).
    using MarkerDiffers = std::function<bool(const Unit& now, const Unit& held)>;

    static std::shared_ptr<MainMapScreenInteractor> make(std::shared_ptr<MonitoredListsProvider> lists,
                                                         std::weak_ptr<const DataStorage> storage,
                                                         std::shared_ptr<DispatchQueue> mainQueue,
                                                         MarkerDiffers differs);
    ~MainMapScreenInteractor() override;

    void setOutput(std::weak_ptr<MainMapScreenInteractorOutput> output) { output_ = std::move(output); }

    void startObservingUnits() override;
    void selectUnit(std::int64_t id) override;
    void search(const std::string& term) override;
    void clearSearch() override;

    // A new monitored list: a new observation unless the held units are these, in this order.
    void startMonitoring(const std::vector<std::int64_t>& ids);
    void stopMonitoring();
    // A delivery of the observation of the given generation (the store's result thread).
    void unitsDidChange(std::uint64_t generation, const QueryCollectionChange<Unit>& change);

    std::vector<Unit> units() const;
    std::string currentTerm() const;
    // How many observations were started.
    std::uint64_t observationCount() const;

private:
    MainMapScreenInteractor(std::shared_ptr<MonitoredListsProvider> lists, std::weak_ptr<const DataStorage> storage,
                            std::shared_ptr<DispatchQueue> mainQueue, MarkerDiffers differs);
    void onMain(std::function<void(MainMapScreenInteractorOutput&)> effect) const;
    // Starts observing `ids`; with `readAt`, only when no announcement came since that count
    // was taken (the list read then is older than the announced one).
    void observe(const std::vector<std::int64_t>& ids, std::optional<std::uint64_t> readAt);

    const std::shared_ptr<MonitoredListsProvider> lists_;
    const std::weak_ptr<const DataStorage> storage_;
    const std::shared_ptr<DispatchQueue> mainQueue_;
    const MarkerDiffers differs_;
    std::weak_ptr<MainMapScreenInteractorOutput> output_;
    ObservationToken listToken_;
    ObservationToken stopToken_;

    mutable std::mutex mutex_;
    DataStorageUpdateToken unitsToken_;
    std::uint64_t generation_ = 0;
    std::uint64_t observations_ = 0;
    std::uint64_t announcements_ = 0; // new lists and ends of monitoring heard
    std::vector<Unit> units_;         // by name
    std::string currentTerm_;
};

} // namespace fleet
