#pragma once

#include "Commands/Views/CommandsListModuleConfigurator.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace fleet {

class AppServices;
class NavigationController;
class Unit;
class ViewController;

// The command screens over the app's services: the commands list that an item's action sheet
// opens (from the unit card and from the work list), and what it leads to. Main queue only; lives
// as long as the shell.
class CommandScreens {
public:
    CommandScreens(AppServices& services, std::function<std::shared_ptr<NavigationController>()> navigation);

    CommandScreensDependencies dependencies() const;
    // Pushes the commands list of the units the sheet picked (one unit, or a group's). Units the
    // live fleet holds are taken from it; the others (a group's unmonitored units) as given.
    std::shared_ptr<ViewController> openCommands(const std::vector<Unit>& units);

private:
    AppServices& services_;
    std::function<std::shared_ptr<NavigationController>()> navigation_;
};

} // namespace fleet
