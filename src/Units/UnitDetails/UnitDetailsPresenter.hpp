#pragma once

#include "Units/UnitDetails/UnitDetailsInteractor.hpp"
#include "Units/UnitDetails/UnitDetailsModule.hpp"

#include <memory>

namespace fleet {

class Localization;

// The small card's presenter: turns the held snapshot into the card's parts and, for a new
// snapshot of the same unit, redraws only the parts whose inputs changed. The age and the
// duration depend on the server time and are redrawn with every snapshot and every tick.
//
// Ownership: the view holds the presenter (its output), the presenter holds the interactor;
// the view, the container and the presenter (from the interactor) are held weakly, so the
// module lives exactly as long as its view.
// Threads: the main queue only (the interactor hops there).
class UnitDetailsPresenter final : public UnitDetailsModuleInput,
                                   public UnitDetailsViewOutput,
                                   public UnitDetailsInteractorOutput,
                                   public std::enable_shared_from_this<UnitDetailsPresenter> {
public:
    // `texts` outlives the presenter.
    UnitDetailsPresenter(std::shared_ptr<UnitDetailsInteractor> interactor, const Localization& texts);

    std::weak_ptr<UnitDetailsViewInput> view;
    // The unit card screen when the card sits in one; none in list rows.
    std::weak_ptr<UnitDetailsContainer> container;
    bool isDisplayRing = true;

    const UnitDetailsInteractor& interactor() const { return *interactor_; }

    // UnitDetailsModuleInput
    void updateView() override;
    void observeSettings() override;
    void update(const Unit& unit) override;

    // UnitDetailsViewOutput
    void expendedUpButtonPressed() override;
    void expendedOutButtonPressed() override;
    void unitIconPressed() override;

    // UnitDetailsInteractorOutput
    void didUpdate(const Unit& previous) override;
    void didUpdateServerTime() override;
    void didChangeGeofencesAsAddresses(bool isGeofencesAsAddresses) override;

private:
    void updateWithoutData();
    void updateHasInfo(UnitDetailsViewInput& view);
    void updateLastMessageAge(UnitDetailsViewInput& view);
    void updateParking(UnitDetailsViewInput& view);
    void updateSpeed(UnitDetailsViewInput& view);
    void updateStartInfo(UnitDetailsViewInput& view);
    void updateDuration(UnitDetailsViewInput& view);
    void updateDistance(UnitDetailsViewInput& view);
    void updateTripInfo(UnitDetailsViewInput& view);
    void updateName(UnitDetailsViewInput& view);
    void updateIcon(UnitDetailsViewInput& view);
    void updateIgnition(UnitDetailsViewInput& view);
    void updateAddress(UnitDetailsViewInput& view, bool isGeofencesAsAddresses);
    std::string iconUrl(const Unit& unit) const;
    std::optional<TripState> displayTripState() const;

    const std::shared_ptr<UnitDetailsInteractor> interactor_;
    const Localization& texts_;
};

// A card module on a view for the unit: the presenter (which the view must hold as its
// output) wired to a new interactor. The caller then calls updateView() and
// observeSettings().
std::shared_ptr<UnitDetailsPresenter> makeUnitDetailsModule(std::weak_ptr<UnitDetailsViewInput> view, Unit unit,
                                                            std::weak_ptr<UnitDetailsContainer> container,
                                                            UnitDetailsDependencies dependencies,
                                                            const Localization& texts);

} // namespace fleet
