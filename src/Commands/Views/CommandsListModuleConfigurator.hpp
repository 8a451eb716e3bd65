#pragma once

#include "Commands/CommandModule.hpp"
#include "Commands/CommandsListModule.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace fleet {

class AnalyticsProvider;
class CommandDetailViewController;
class CommandViewController;
class CommandsListViewController;
class Localization;
class NavigationController;

// What the command screens are made with, given by the composition root.
struct CommandScreensDependencies {
    // Each screen's own command service is made from these.
    CommandFacadeDependencies service;
    std::shared_ptr<AnalyticsProvider> analytics;
    // The units of the list follow it while the list shows; none: they stay as given.
    std::shared_ptr<LiveFleet> fleet;
    // The app's one navigation stack, which the screens are pushed on.
    std::function<std::shared_ptr<NavigationController>()> navigation;
};

// A wired commands list for the units, not yet shown; the caller pushes it. Its router pushes the
// parameter form, whose router pushes the value picker; the list of a command's unsupported units
// is presented over the list. `texts` outlives the screens.
std::shared_ptr<CommandsListViewController> assembleCommandsList(std::vector<FleetUnit> units,
                                                                 const CommandScreensDependencies& dependencies,
                                                                 const Localization& texts);

// A wired parameter form for the command, its template and the units that offer it.
std::shared_ptr<CommandViewController> assembleCommand(std::vector<FleetUnit> units, const Command& command,
                                                       const CommandTemplateModel& commandTemplate,
                                                       const CommandScreensDependencies& dependencies,
                                                       const Localization& texts);

// The value picker of a form's list parameter, reporting to `delegate`.
std::shared_ptr<CommandDetailViewController>
assembleValuePicker(const CommandDetailViewModel& viewModel,
                    std::weak_ptr<CommandDetailViewControllerDelegate> delegate, const Localization& texts);

} // namespace fleet
