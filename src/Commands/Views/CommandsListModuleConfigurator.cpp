#include "Commands/Views/CommandsListModuleConfigurator.hpp"

#include "Commands/Views/CommandDetailViewController.hpp"
#include "Commands/Views/CommandViewController.hpp"
#include "Commands/Views/CommandsListViewController.hpp"
#include "Commons/Views/NavigationController.hpp"

namespace fleet {
namespace {

// Pops the screen when it is the one on top.
void popIfTop(const std::function<std::shared_ptr<NavigationController>()>& navigationOf,
              const std::weak_ptr<ViewController>& screen)
{
    auto navigation = navigationOf ? navigationOf() : nullptr;
    auto shown = screen.lock();
    if (navigation && shown && navigation->topViewController() == shown)
        navigation->popViewController(true);
}

class CommandsListRouter final : public CommandsListRouterInput {
public:
    CommandsListRouter(std::weak_ptr<ViewController> screen, CommandScreensDependencies dependencies,
                       const Localization& texts)
        : screen_(std::move(screen)), dependencies_(std::move(dependencies)), texts_(texts)
    {
    }

    void openCommand(const Command& command, const CommandTemplateModel& commandTemplate,
                     std::vector<FleetUnit> units) override
    {
        auto navigation = dependencies_.navigation ? dependencies_.navigation() : nullptr;
        if (navigation)
            navigation->pushViewController(
                assembleCommand(std::move(units), command, commandTemplate, dependencies_, texts_), true);
    }

    void openUnsupportedUnits(const std::string& title, std::vector<FleetUnit> units) override
    {
        auto screen = screen_.lock();
        if (!screen)
            return;
        std::vector<std::string> names;
        for (const auto& unit : units)
            if (unit)
                names.push_back(unit->name);
        screen->present(std::make_shared<CommandUnitsPopUpViewController>(title, std::move(names), texts_));
    }

    void close() override { popIfTop(dependencies_.navigation, screen_); }

private:
    std::weak_ptr<ViewController> screen_;
    CommandScreensDependencies dependencies_;
    const Localization& texts_;
};

class CommandRouter final : public CommandRouterInput {
public:
    CommandRouter(std::weak_ptr<ViewController> screen,
                  std::function<std::shared_ptr<NavigationController>()> navigation, const Localization& texts)
        : screen_(std::move(screen)), navigation_(std::move(navigation)), texts_(texts)
    {
    }

    void openValuePicker(const CommandDetailViewModel& viewModel,
                         std::weak_ptr<CommandDetailViewControllerDelegate> delegate) override
    {
        auto navigation = navigation_ ? navigation_() : nullptr;
        if (navigation)
            navigation->pushViewController(assembleValuePicker(viewModel, std::move(delegate), texts_), true);
    }

    void close() override { popIfTop(navigation_, screen_); }

private:
    std::weak_ptr<ViewController> screen_;
    std::function<std::shared_ptr<NavigationController>()> navigation_;
    const Localization& texts_;
};

} // namespace

std::shared_ptr<CommandsListViewController> assembleCommandsList(std::vector<FleetUnit> units,
                                                                 const CommandScreensDependencies& dependencies,
                                                                 const Localization& texts)
{
    auto screen = std::make_shared<CommandsListViewController>(texts);
    auto presenter = std::make_shared<CommandsListPresenter>(
        std::move(units), std::make_shared<CommandInteractor>(dependencies.service, dependencies.analytics),
        std::make_shared<CommandsListRouter>(screen, dependencies, texts), dependencies.service.mainQueue,
        dependencies.fleet, texts);
    presenter->view = screen->weakAs<CommandsListViewInput>();
    screen->output = presenter;
    return screen;
}

std::shared_ptr<CommandViewController> assembleCommand(std::vector<FleetUnit> units, const Command& command,
                                                       const CommandTemplateModel& commandTemplate,
                                                       const CommandScreensDependencies& dependencies,
                                                       const Localization& texts)
{
    auto screen = std::make_shared<CommandViewController>(texts);
    auto presenter = std::make_shared<CommandPresenter>(
        std::move(units), command, commandTemplate,
        std::make_shared<CommandInteractor>(dependencies.service, dependencies.analytics),
        std::make_shared<CommandRouter>(screen, dependencies.navigation, texts), dependencies.service.mainQueue, texts);
    presenter->view = screen->weakAs<CommandViewInput>();
    screen->output = presenter;
    return screen;
}

std::shared_ptr<CommandDetailViewController>
assembleValuePicker(const CommandDetailViewModel& viewModel,
                    std::weak_ptr<CommandDetailViewControllerDelegate> delegate, const Localization& texts)
{
    auto screen = std::make_shared<CommandDetailViewController>(texts);
    screen->viewModel = viewModel;
    screen->delegate = std::move(delegate);
    return screen;
}

} // namespace fleet
