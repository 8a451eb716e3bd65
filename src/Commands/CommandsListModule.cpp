#include "Commands/CommandsListModule.hpp"

#include "Platform/DispatchQueue.hpp"
#include "Platform/IcuSupport.hpp"
#include "Platform/Localization.hpp"

#include <algorithm>
#include <unordered_map>

namespace fleet {
namespace {

const CommandTemplateModel* templateOfType(const std::vector<CommandTemplateModel>& templates, const std::string& type)
{
    const auto found = std::find_if(templates.begin(), templates.end(),
                                    [&](const CommandTemplateModel& t) { return t.typeName == type; });
    return found == templates.end() ? nullptr : &*found;
}

std::string lowercased(const std::string& text, const std::string& languageCode)
{
    auto unicode = icu::UnicodeString::fromUTF8(text);
    unicode.toLower(icuLocale(languageCode));
    return toUtf8(unicode);
}

} // namespace

std::vector<std::size_t> CommandRow::unsupportedUnits(std::size_t unitCount) const
{
    std::vector<std::size_t> lacking;
    if (offeringUnits.size() >= unitCount)
        return lacking;
    lacking.reserve(unitCount - offeringUnits.size());
    auto offering = offeringUnits.begin();
    for (std::size_t place = 0; place < unitCount; ++place) {
        if (offering != offeringUnits.end() && *offering == place)
            ++offering;
        else
            lacking.push_back(place);
    }
    return lacking;
}

std::vector<CommandRow> buildCommandRows(const std::vector<FleetUnit>& units,
                                         const std::vector<CommandTemplateModel>& templates, const Localization& texts)
{
    std::unordered_map<std::string_view, const CommandTemplateModel*> templatesByType;
    for (const auto& commandTemplate : templates)
        templatesByType.emplace(commandTemplate.typeName, &commandTemplate);

    std::vector<CommandRow> rows;
    // Keyed by the units' own names, which outlive the build.
    std::unordered_map<std::string_view, std::size_t> rowOfName;
    for (std::size_t place = 0; place < units.size(); ++place) {
        if (!units[place])
            continue;
        for (const Command* command : availableCommandOrder(*units[place])) {
            const auto [found, added] = rowOfName.emplace(command->name, rows.size());
            if (added)
                rows.push_back({*command, {}, {}});
            auto& offering = rows[found->second].offeringUnits;
            if (offering.empty() || offering.back() != place)
                offering.push_back(place);
        }
    }

    const std::string notSupported = texts.text("NOT_SUPPORTED_FOR");
    for (auto& row : rows) {
        row.viewModel.name = row.command.name;
        if (row.offeringUnits.size() < units.size()) {
            // The units that lack it, in order, until the line is long enough.
            std::string details = notSupported;
            auto offering = row.offeringUnits.begin();
            for (std::size_t place = 0; place < units.size(); ++place) {
                if (offering != row.offeringUnits.end() && *offering == place) {
                    ++offering;
                    continue;
                }
                if (details.size() > detailsLimit) {
                    details += " …";
                    break;
                }
                details += " " + (units[place] ? units[place]->name : std::string());
            }
            row.viewModel.details = std::move(details);
        }
        const auto commandTemplate = templatesByType.find(row.command.commandType);
        row.viewModel.isTransition = row.command.params.empty() && commandTemplate != templatesByType.end() &&
                                     commandTemplate->second->props.has_value();
    }
    return rows;
}

std::string unsupportedUnitsTitle(std::size_t count, const Localization& texts)
{
    return texts.text("NOT_SUPPORTED_FOR") + std::to_string(count) + " " +
           lowercased(texts.text("UNITS_SIDE_MENU"), texts.languageCode());
}

CommandsListPresenter::CommandsListPresenter(std::vector<FleetUnit> units,
                                             std::shared_ptr<CommandsInteractorInput> interactor,
                                             std::shared_ptr<CommandsListRouterInput> router,
                                             std::shared_ptr<DispatchQueue> mainQueue, std::shared_ptr<LiveFleet> fleet,
                                             const Localization& texts)
    : units_(std::move(units)), interactor_(std::move(interactor)), router_(std::move(router)),
      mainQueue_(std::move(mainQueue)), fleet_(std::move(fleet)), texts_(texts)
{
}

void CommandsListPresenter::viewIsReady()
{
    if (auto v = view.lock())
        v->setupInitialState();
    if (fleet_) {
        std::weak_ptr<CommandsListPresenter> weak = weak_from_this();
        subscription_ =
            fleet_->subscribe([weak](const std::shared_ptr<const FleetSnapshot>& snapshot, const FleetChange& change) {
                if (auto self = weak.lock())
                    self->followFleet(snapshot, change);
            });
    }
    loadTemplates();
}

void CommandsListPresenter::loadTemplates()
{
    std::weak_ptr<CommandsListPresenter> weak = weak_from_this();
    deliveriesToCome_ = 2;
    loadFailure_.reset();
    interactor_->loadCommandTemplates(
        units_,
        [weak](std::vector<CommandTemplateModel> templates) {
            if (auto self = weak.lock())
                self->didLoad(std::move(templates));
        },
        [weak](const NetworkServiceError& error) {
            if (auto self = weak.lock())
                self->didFailToLoad(error);
        });
}

void CommandsListPresenter::didLoad(std::vector<CommandTemplateModel> templates)
{
    templates_ = std::move(templates);
    reloadRows();
    if (--deliveriesToCome_ <= 0 && retrying_) {
        retrying_ = false;
        if (auto v = view.lock())
            v->hideLoading();
    }
}

void CommandsListPresenter::didFailToLoad(const NetworkServiceError& error)
{
    loadFailure_ = texts_.text("COMMANDS_NOT_LOADED") + "\n" + error.localizedDescription(texts_);
    showLoadFailure();
}

void CommandsListPresenter::showLoadFailure()
{
    // A row without its template can do nothing: the list says why instead.
    const bool dead = std::any_of(rows_.begin(), rows_.end(), [this](const CommandRow& row) {
        return templateOfType(templates_, row.command.commandType) == nullptr;
    });
    if (auto v = view.lock())
        v->showLoadFailure(dead ? loadFailure_ : std::nullopt);
}

void CommandsListPresenter::didTapRetry()
{
    if (sending_)
        return;
    retrying_ = true;
    if (auto v = view.lock()) {
        v->showLoadFailure(std::nullopt);
        v->showLoading();
    }
    loadTemplates();
}

void CommandsListPresenter::reloadRows()
{
    rows_ = buildCommandRows(units_, templates_, texts_);
    auto v = view.lock();
    if (!v)
        return;
    std::vector<CommandsListViewModel> viewModels;
    viewModels.reserve(rows_.size());
    for (const auto& row : rows_)
        viewModels.push_back(row.viewModel);
    v->update(viewModels);
    if (loadFailure_)
        showLoadFailure();
}

void CommandsListPresenter::followFleet(const std::shared_ptr<const FleetSnapshot>& snapshot, const FleetChange& change)
{
    static const UnitKeys shown{Unit::Observed::name, Unit::Observed::commands};
    bool changed = false;
    for (auto& unit : units_) {
        if (!unit || !change.touchesUnit(unit->id, shown))
            continue;
        if (auto fresh = snapshot->sharedUnit(unit->id)) {
            unit = std::move(fresh);
            changed = true;
        }
    }
    if (changed)
        reloadRows();
}

void CommandsListPresenter::viewWillAppear()
{
    if (subscription_)
        subscription_.resume();
}

void CommandsListPresenter::viewDidDisappear()
{
    if (subscription_)
        subscription_.pause();
}

void CommandsListPresenter::didSelectCommand(std::size_t index)
{
    if (sending_ || index >= rows_.size())
        return;
    const CommandRow& row = rows_[index];
    const Command command = row.command;
    const CommandTemplateModel* commandTemplate = templateOfType(templates_, command.commandType);
    if (!commandTemplate)
        return;

    // The units that offer the command, each with its own command of that name.
    std::vector<FleetUnit> offering;
    std::vector<UnitCommand> commands;
    for (std::size_t place : row.offeringUnits) {
        const auto& unit = units_[place];
        if (!unit)
            continue;
        const auto own = availableCommands(*unit);
        const auto found =
            std::find_if(own.begin(), own.end(), [&](const Command& c) { return c.name == command.name; });
        offering.push_back(unit);
        commands.push_back({unit->id, found != own.end() ? found->params : command.params});
    }

    const bool sendsAtOnce = !command.params.empty() || !commandTemplate->props || commandTemplate->props->empty();
    if (!sendsAtOnce) {
        router_->openCommand(command, *commandTemplate, std::move(offering));
        return;
    }
    std::weak_ptr<CommandsListPresenter> weak = weak_from_this();
    auto go = [weak, command, commands]() mutable {
        if (auto self = weak.lock(); self && !self->sending_)
            self->send(command, std::move(commands));
    };
    auto v = view.lock();
    if (v && commandSending::needsConfirmation(command.commandType, commands.size()))
        v->confirmSend(commandSending::confirmation(command.name, commands.size(), texts_), std::move(go));
    else
        go();
}

void CommandsListPresenter::send(const Command& command, std::vector<UnitCommand> commands)
{
    interactor_->logCommandType(command.commandType);
    sending_ = true;
    if (auto v = view.lock())
        v->showLoading();
    const bool upload = command.commandType == commandSending::uploadType;
    std::weak_ptr<CommandsListPresenter> weak = weak_from_this();
    commandSending::send(*interactor_, *mainQueue_, upload ? deadlines.upload : deadlines.send, upload, command.name,
                         std::move(commands), [weak](const std::optional<CommandReport>& report) {
                             if (auto self = weak.lock())
                                 self->didSend(report);
                         });
}

void CommandsListPresenter::didSend(const std::optional<CommandReport>& report)
{
    sending_ = false;
    auto v = view.lock();
    if (!v)
        return;
    v->hideLoading();
    const auto banner =
        report ? commandSending::banner(
                     *report, [this](std::int64_t id) { return commandSending::unitName(units_, id); }, texts_)
               : commandSending::timedOut(texts_);
    v->showResultBanner(banner.text, banner.state);
}

void CommandsListPresenter::didTapAdditionalInfo(std::size_t index)
{
    if (index >= rows_.size())
        return;
    const auto places = rows_[index].unsupportedUnits(units_.size());
    if (places.empty())
        return;
    std::vector<FleetUnit> lacking;
    for (std::size_t place : places)
        if (units_[place])
            lacking.push_back(units_[place]);
    router_->openUnsupportedUnits(unsupportedUnitsTitle(places.size(), texts_), std::move(lacking));
}

void CommandsListPresenter::didTapBack()
{
    router_->close();
}

} // namespace fleet
