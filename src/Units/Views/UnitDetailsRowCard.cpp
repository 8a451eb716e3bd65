#include "Units/Views/UnitDetailsRowCard.hpp"

namespace fleet {

UnitDetailsRowCard::UnitDetailsRowCard(QWidget* parent, std::shared_ptr<const UnitCardServices> services)
    : view_(new UnitDetailsView(parent)), services_(std::move(services))
{
    view_->setIconLoader(services_->iconLoader);
    view_->setBottomSeparatorVisible(false);
}

QWidget* UnitDetailsRowCard::widget()
{
    return view_;
}

void UnitDetailsRowCard::update(const Unit& unit)
{
    if (auto module = module_.lock()) {
        module->update(unit);
        return;
    }
    // The first bind of this row: one module for as long as the row lives.
    auto module = configureUnitDetails(*view_, unit, {}, *services_);
    module_ = module;
    module->updateView();
    module->observeSettings();
}

UnitRowCardFactory unitDetailsRowCards(std::shared_ptr<const UnitCardServices> services)
{
    return [services = std::move(services)](QWidget* parent) -> std::unique_ptr<UnitRowCard> {
        return std::make_unique<UnitDetailsRowCard>(parent, services);
    };
}

} // namespace fleet
