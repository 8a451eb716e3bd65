// First: the session signal's header names a member `emit`, which the Qt headers would define away.
#include "Monitoring/SessionSignal.hpp"

#include "App/Views/UnitHistoryTab.hpp"

#include "App/AppServices.hpp"
#include "App/HistoryMapOnStrategy.hpp"
#include "History/Views/UnitInfoHistoryViewController.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"

namespace fleet {

UnitCardScreens::HistoryTabFactory unitHistoryTabFactory(AppServices& services)
{
    return [&services](const Unit& unit, std::weak_ptr<MapsModuleInput> map,
                       std::weak_ptr<UnitInfoContainerModuleInput> card) {
        UnitInfoHistoryScreenClock clock;
        clock.context = [&services] { return services.historySession()->current().context; };
        clock.logEvent = [&services](AnalyticsPathEvent event) { services.analytics().log(event); };
        auto screen = std::make_shared<UnitInfoHistoryViewController>(services.texts(), clock);
        // The screen holds its drawing weakly; the card keeps it beside the screen.
        auto drawing = std::make_shared<HistoryMapOnModule>(std::move(map));
        UnitCardScreens::HistoryTab tab;
        tab.module =
            configureUnitInfoHistory(*screen, unit, drawing, std::move(card), services.historyScreenDependencies());
        tab.screen = screen;
        tab.parts = drawing;
        return tab;
    };
}

} // namespace fleet
