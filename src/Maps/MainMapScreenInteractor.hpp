#pragma once

#include "Maps/MainMapScreen.hpp"
#include "Monitoring/LiveFleet.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace fleet {

// The map tab's data: the live fleet, followed while the tab is shown and paused while it is
// hidden, and searches and choices among its units. It keeps no units of its own.
//
// Threads: main queue only, where the fleet calls it back and the presenter calls it.
class MainMapScreenInteractor final : public MainMapScreenInteractorInput,
                                      public std::enable_shared_from_this<MainMapScreenInteractor> {
public:
    static std::shared_ptr<MainMapScreenInteractor> make(std::shared_ptr<LiveFleet> fleet);

    void setOutput(std::weak_ptr<MainMapScreenInteractorOutput> output) { output_ = std::move(output); }

    void startObservingUnits() override;
    void setShown(bool shown) override;
    void selectUnit(std::int64_t id) override;
    void search(const std::string& term) override;
    void clearSearch() override;

    const std::string& currentTerm() const { return currentTerm_; }
    bool isFollowing() const { return subscription_.isActive(); }

private:
    explicit MainMapScreenInteractor(std::shared_ptr<LiveFleet> fleet) : fleet_(std::move(fleet)) {}

    const std::shared_ptr<LiveFleet> fleet_;
    std::weak_ptr<MainMapScreenInteractorOutput> output_;
    FleetSubscription subscription_;
    bool shown_ = false;
    std::string currentTerm_;
};

} // namespace fleet
