#pragma once

#include "Units/Views/UnitDetailsModuleConfigurator.hpp"
#include "Units/Views/UnitRowCard.hpp"

#include <memory>

namespace fleet {

// The small unit card as the body of a list row: its module is assembled at the row's
// first bind and kept while the row is reused; later binds hand it the row's unit, and the
// card redraws only what differs.
class UnitDetailsRowCard final : public UnitRowCard {
public:
    // `texts` outlive the card.
    UnitDetailsRowCard(QWidget* parent, std::shared_ptr<const UnitCardServices> services, const Localization& texts);

    QWidget* widget() override;
    void update(const Unit& unit) override;
    QString spokenSummary() const override;

    UnitDetailsView& view() const { return *view_; }

private:
    UnitDetailsView* view_;
    std::shared_ptr<const UnitCardServices> services_;
    const Localization& texts_;
    std::weak_ptr<UnitDetailsModuleInput> module_;
};

// Rows whose body is the small unit card.
UnitRowCardFactory unitDetailsRowCards(std::shared_ptr<const UnitCardServices> services, const Localization& texts);

} // namespace fleet
