/*
 * Opens the commands list over the app's navigation stack. openCommands() asks for the stack,
 * swaps the given units for the ones the live fleet holds, and assembles the list with a fresh set
 * from dependencies() before pushing it. The services are kept by reference, and closures in the
 * dependencies point into them, so they must outlive the screens built here.
 */
#include "App/Views/CommandScreens.hpp"

#include "App/AppServices.hpp"
#include "Commands/Views/CommandsListViewController.hpp"
#include "Commons/Views/NavigationController.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/Localization.hpp"
#include "Session/Session.hpp"

namespace fleet {

CommandScreens::CommandScreens(AppServices& services, std::function<std::shared_ptr<NavigationController>()> navigation)
    : services_(services), navigation_(std::move(navigation))
{
}

CommandScreensDependencies CommandScreens::dependencies() const
{
    CommandScreensDependencies d;
    d.service.actions = services_.sharedActionFactory();
    d.service.storage = services_.dataStorage();
    d.service.mainQueue = services_.mainQueue();
    // Read through the session at each call, so the list follows the server time instead of a
    // value frozen when the screen was built.
    d.service.serverTime = [session = &services_.session()] { return session->serverTime(); };
    d.service.preferredLanguages = [texts = &services_.texts()] {
        return std::vector<std::string>{texts->languageCode()};
    };
    d.analytics = services_.sharedAnalytics();
    d.fleet = services_.liveFleet();
    d.navigation = navigation_;
    return d;
}

std::shared_ptr<ViewController> CommandScreens::openCommands(const std::vector<Unit>& units)
{
    auto navigation = navigation_ ? navigation_() : nullptr;
    if (!navigation || units.empty())
        return nullptr;
    const auto snapshot = services_.liveFleet() ? services_.liveFleet()->snapshot() : nullptr;
    std::vector<FleetUnit> picked;
    picked.reserve(units.size());
    for (const auto& unit : units) {
        // With units 7 and 9 chosen and just 7 in the snapshot, 7 is the shared live unit and 9 a
        // copy of the given one.
        FleetUnit held = snapshot ? snapshot->sharedUnit(unit.id) : nullptr;
        picked.push_back(held ? std::move(held) : std::make_shared<const Unit>(unit));
    }
    auto screen = assembleCommandsList(std::move(picked), dependencies(), services_.texts());
    navigation->pushViewController(screen, true);
    return screen;
}

} // namespace fleet
