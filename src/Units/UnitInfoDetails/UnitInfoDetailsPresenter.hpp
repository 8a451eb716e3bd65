#pragma once

#include "Base/ObservationToken.hpp"
#include "Models/Vehicle.hpp"
#include "Units/UnitInfoDetails/UnitInfoDetailsModule.hpp"

#include <cstdint>
#include <memory>
#include <optional>

namespace fleet {

class Localization;

class UnitInfoDetailsInteractorOutput {
public:
    virtual ~UnitInfoDetailsInteractorOutput() = default;
    virtual void didLoadInfo(const Unit& unit, const std::optional<std::string>& hwName,
                             const std::optional<SensorTexts>& sensors) = 0;
    virtual void didFailToLoad(const std::string& reason) = 0;
};

// The tab's data: subscribes the unit to the extended data flags while the tab shows it,
// loads the vehicle types, the device type's name, drivers, trailers and sensor texts, and
// then follows the stored unit.
//
// Threads: every step hops to the main queue before it touches the held unit or the caches,
// and each load carries the number of the unit it was started for: a reply or a stored
// change that arrives after the tab moved to another unit is dropped, so the tab never shows
// the previous unit's data under the new one. Made with make_shared.
class UnitInfoDetailsInteractor final : public std::enable_shared_from_this<UnitInfoDetailsInteractor> {
public:
    static constexpr std::uint64_t detailFlags = 0xF0339B;
    static constexpr std::uint64_t monitoringFlags = 0x200633;

    // `texts` outlives the interactor.
    UnitInfoDetailsInteractor(Unit unit, UnitInfoDetailsDependencies dependencies, const Localization& texts);

    std::weak_ptr<UnitInfoDetailsInteractorOutput> output;

    const Unit& unit() const { return unit_; }
    const UnitInfoDetailsDependencies& dependencies() const { return dependencies_; }
    UnitInfoContext context() const;

    // Subscribes with "add" 0xF0339B and loads the details; the answer is didLoadInfo or
    // didFailToLoad.
    void subscribeToUnitData();
    // Returns the unit to the monitoring flags ("redefine" 0x200633).
    void unsubscribeFromUnitData();
    // Another unit: the old one is returned, the caches and the observation dropped, and the
    // whole load runs for the new one.
    void update(const Unit& unit);

private:
    void sendFlags(std::int64_t unitId, int mode, std::uint64_t flags, std::function<void(bool ok)> completion);
    void loadTypeLibrary(std::uint64_t generation);
    void loadUnitInfo(std::uint64_t generation);
    void observeUnit(std::uint64_t generation);
    bool isCurrent(std::uint64_t generation) const { return generation == generation_; }
    void hop(std::function<void(UnitInfoDetailsInteractor&)> step);

    Unit unit_;
    const UnitInfoDetailsDependencies dependencies_;
    std::shared_ptr<UnitInfoService> unitInfoService_;
    std::optional<std::string> hwName_;
    std::optional<SensorTexts> sensorsInfo_;
    std::optional<std::vector<VehicleType>> vehicleTypes_;
    std::uint64_t generation_ = 0;
    ObservationToken token_;
    const Localization& texts_;
};

// The tab's presenter: shows the loading view until the first sections, builds the sections
// after every load and stored change (keeping open sections open), acts on rows, and keeps
// the unit subscribed while the tab shows it. Main queue only.
class UnitInfoDetailsPresenter final : public UnitInfoDetailsViewOutput,
                                       public UnitInfoDetailsModuleInput,
                                       public UnitInfoDetailsInteractorOutput,
                                       public std::enable_shared_from_this<UnitInfoDetailsPresenter> {
public:
    // `texts` outlives the presenter.
    UnitInfoDetailsPresenter(std::shared_ptr<UnitInfoDetailsInteractor> interactor, const Localization& texts);

    std::weak_ptr<UnitInfoDetailsViewInput> view;
    std::weak_ptr<UnitInfoBannerHost> container;

    const UnitInfoSections& models() const { return models_; }

    // UnitInfoDetailsViewOutput
    void viewDidLoad() override;
    void viewDidDisappear() override;
    void didSelectRow(int section, int row) override;
    void didLongPressRow(int section, int row) override;
    void call(const std::string& phone) override;
    void copyNumber(const std::string& phone) override;
    void didActivateLink(const std::string& url) override;

    // UnitInfoDetailsModuleInput
    void update(const Unit& unit) override;

    // UnitInfoDetailsInteractorOutput
    void didLoadInfo(const Unit& unit, const std::optional<std::string>& hwName,
                     const std::optional<SensorTexts>& sensors) override;
    void didFailToLoad(const std::string& reason) override;

    // The subscription is sent again when the tab shows again after it disappeared.
    void viewWillAppear();

private:
    void copy(const std::string& value);
    // Shows the unit's sections at once when it came with its data (a unit of the live fleet
    // has its name and what the monitoring keeps of it), else the loading view; the details'
    // load rebuilds them either way.
    void showWhileLoading(UnitInfoDetailsViewInput& view);

    const std::shared_ptr<UnitInfoDetailsInteractor> interactor_;
    UnitInfoSections models_;
    bool isSubscribed_ = false;
    bool isLoadingShown_ = false;
    const Localization& texts_;
};

std::shared_ptr<UnitInfoDetailsPresenter> makeUnitInfoDetailsModule(std::weak_ptr<UnitInfoDetailsViewInput> view,
                                                                    Unit unit,
                                                                    std::weak_ptr<UnitInfoBannerHost> container,
                                                                    UnitInfoDetailsDependencies dependencies,
                                                                    const Localization& texts);

} // namespace fleet
