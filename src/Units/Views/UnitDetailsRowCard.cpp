/*
 * Wraps a card view as a list row's body and feeds it units: the first update() assembles the
 * module, and later ones reach it through a weak pointer, since the view's `output` owns it.
 */
#include "Units/Views/UnitDetailsRowCard.hpp"

namespace fleet {

UnitDetailsRowCard::UnitDetailsRowCard(QWidget* parent, std::shared_ptr<const UnitCardServices> services,
                                       const Localization& texts)
    : view_(new UnitDetailsView(texts, parent)), services_(std::move(services)), texts_(texts)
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
    auto module = configureUnitDetails(*view_, unit, {}, *services_, texts_);
    module_ = module;
    module->updateView();
    module->observeSettings();
}

QString UnitDetailsRowCard::spokenSummary() const
{
    return view_->summary();
}

UnitRowCardFactory unitDetailsRowCards(std::shared_ptr<const UnitCardServices> services, const Localization& texts)
{
    // The factory and its cards share one `services`, while `texts` is captured by reference and
    // so has to outlive the factory as well.
    return [services = std::move(services), &texts](QWidget* parent) -> std::unique_ptr<UnitRowCard> {
        return std::make_unique<UnitDetailsRowCard>(parent, services, texts);
    };
}

} // namespace fleet
