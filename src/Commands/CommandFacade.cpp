/*
 * Loads command templates, sends commands to units, and uploads a configuration file that each
 * unit is then told to apply. The free functions read replies and build parameter texts; the
 * service turns them into requests through the action factory. Replies and store reads arrive on
 * other queues, so what one call gathers lives in a shared record made for that call
 * (TemplateLoad, Sending or Upload), and its outcome is handed over on the main queue. Follow-ups
 * hold the service weakly and report nothing once it is released. Template loading depends on the
 * order of work on the store's queue: the first read, then the replies' saves, then the second
 * delivery.
 */
#include "Commands/CommandFacade.hpp"

#include "Base/DecimalText.hpp"
#include "Network/ActionFactory.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Storage/DataStorage.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace fleet {
namespace {

using Templates = std::vector<CommandTemplateModel>;

// A record of the given body kind for the factory's server and session.
std::shared_ptr<NetworkRequestAction> typedAction(const ActionFactory& factory, URLRequestType type, std::string svc,
                                                  Json params, NetworkCompletionHandler completion)
{
    // The factory fills in server, session and time-out, so the request is first built by it in
    // the default kind. For another kind a second record repeats each of those fields and changes
    // just the type; a field added to NetworkRequest has to be passed on here too.
    auto base = factory.makeRequest(std::move(svc), std::move(params), std::move(completion));
    if (type == URLRequestType::default_)
        return factory.makeAction(base);
    return factory.makeAction(std::make_shared<NetworkRequest>(type, base->server(), base->serverSuffix(), base->sid(),
                                                               base->svc(), base->params(), base->timeoutInterval(),
                                                               base->completionHandler()));
}

// The command types a unit offers, without repeats, in the order of its commands.
std::vector<std::string> offeredTypes(const Unit& unit)
{
    // A linear search of the result keeps the order of first appearance: commands of types b, a, b
    // give [b, a]. Commands that `isOfferedCommand` turns down for the unit's `uacl` add no type.
    std::vector<std::string> types;
    if (!unit.commands)
        return types;
    for (const auto& command : *unit.commands)
        if (isOfferedCommand(command, unit.uacl) &&
            std::find(types.begin(), types.end(), command.commandType) == types.end())
            types.push_back(command.commandType);
    return types;
}

// What one load shares between the store's read, the replies and the deliveries.
struct TemplateLoad {
    // Guards every field below: the store's queue writes `stored`, the replies' callbacks write
    // the rest, and the second delivery reads them all.
    std::mutex mutex;
    // Every stored template of a type some unit offers, in the store's order.
    Templates stored;
    // What the replies brought, and the folded names of the replies before the current one.
    Templates fromServer;
    // Keys made by `CommandTemplateModel::nameKey`, so lookups have to fold a name the same way
    // first.
    std::unordered_set<std::string> serverNames;
    // The first call that brought no templates.
    std::optional<NetworkServiceError> failure;
};

// The first delivery (see loadCommandTemplates), and the stored templates the second one falls
// back to, in one pass over the units and one over the store's templates.
Templates storedDelivery(const std::vector<FleetUnit>& units, const Templates& stored, Templates& offeredStored)
{
    // The keys are views into `stored`, which must stay unchanged while the map is in use.
    // `emplace` keeps an existing entry, so when two stored templates share a type the first one
    // stands for it.
    std::unordered_map<std::string_view, std::size_t> positionOfType;
    for (std::size_t i = 0; i < stored.size(); ++i)
        positionOfType.emplace(stored[i].typeName, i);
    // Marks by position rather than collecting at once, so that a template offered by several
    // units enters `offeredStored` a single time and in the store's order.
    std::vector<bool> offered(stored.size(), false);
    Templates delivery;
    std::vector<std::size_t> picked;
    for (const auto& unit : units) {
        if (!unit)
            continue;
        picked.clear();
        // One missing type drops the whole unit from this delivery, but the loop goes on to mark
        // the types it does find. With a unit offering a and b and a store holding just a, the
        // delivery gets nothing from the unit, while a still becomes a fallback for the second
        // delivery.
        bool complete = true;
        for (const auto& type : offeredTypes(*unit)) {
            const auto found = positionOfType.find(type);
            if (found == positionOfType.end()) {
                complete = false;
                continue;
            }
            picked.push_back(found->second);
            offered[found->second] = true;
        }
        if (!complete)
            continue;
        // `picked` follows the order of the unit's commands; sorting the positions brings back the
        // store's order. Commands whose templates sit at 2 and 0 give [2, 0], delivered as 0 then
        // 2.
        std::sort(picked.begin(), picked.end());
        for (std::size_t position : picked)
            delivery.push_back(stored[position]);
    }
    for (std::size_t i = 0; i < stored.size(); ++i)
        if (offered[i])
            offeredStored.push_back(stored[i]);
    return delivery;
}

// Adds one reply to the shared record. Replies count in the order in which their callbacks run,
// since a name already brought by an earlier one wins over the same name here.
void mergeReply(TemplateLoad& load, const Templates& templates)
{
    std::lock_guard lock(load.mutex);
    std::vector<std::string> names;
    for (const auto& commandTemplate : templates) {
        auto key = CommandTemplateModel::nameKey(commandTemplate.name);
        if (load.serverNames.count(key))
            continue;
        load.fromServer.push_back(commandTemplate);
        names.push_back(std::move(key));
    }
    // The names join the set after the loop, not inside it, so a template is compared with earlier
    // replies and never with its own. Two templates named "Reset" and "reset" in one reply both
    // stay; a "RESET" in the next reply is left out.
    load.serverNames.insert(names.begin(), names.end());
}

// The second delivery: the replies' templates, then the stored ones of types no reply brought.
Templates serverDelivery(TemplateLoad& load)
{
    std::lock_guard lock(load.mutex);
    Templates delivery = load.fromServer;
    // These views point into `load.fromServer`, not into the growing `delivery`, whose
    // reallocation could leave them dangling. The lock held for the whole function keeps their
    // source unchanged.
    std::unordered_set<std::string_view> types;
    for (const auto& commandTemplate : load.fromServer)
        types.insert(commandTemplate.typeName);
    // A stored template has to be new in both type and name. One of a type no reply brought is
    // still dropped when a reply carried its name under another type, so the list does not show
    // that name twice.
    for (const auto& commandTemplate : load.stored)
        if (!types.count(commandTemplate.typeName) &&
            !load.serverNames.count(CommandTemplateModel::nameKey(commandTemplate.name)))
            delivery.push_back(commandTemplate);
    return delivery;
}

// For the log: 7 and 12 give "[7, 12]", no ids give "[]".
std::string unitIdsText(const std::vector<std::int64_t>& ids)
{
    std::string text = "[";
    for (std::size_t i = 0; i < ids.size(); ++i)
        text += (i ? ", " : "") + std::to_string(ids[i]);
    return text + "]";
}

} // namespace

Result<Templates, NetworkServiceError> readHardwareCommands(const NetworkResult& result)
{
    using Read = Result<Templates, NetworkServiceError>;
    // The error is ruled out before `value()` is asked for the reply.
    if (result.errorIf())
        return Read::failure(NetworkServiceError::transportFailure(*result.errorIf()));
    const Json& reply = result.value();
    if (!reply.is_object())
        return Read::failure(NetworkServiceError::of(NetworkServiceError::Kind::unexpectedNetworkResponse));
    Templates templates;
    for (const auto& [type, value] : reply.items()) {
        if (!value.is_object())
            continue;
        Json object = value;
        // The member's key is the command type, so it replaces any "type" the object itself
        // carries. This is done on a copy because the reply is const.
        object["type"] = type;
        templates.push_back(CommandTemplateModel::fromJson(object));
    }
    // An error answer ends here as well: {"error":4} is an object, but its one member is a number
    // and yields no template, so the outcome is `responseConvertingFailed` and the code itself is
    // not passed on.
    if (templates.empty())
        return Read::failure(NetworkServiceError::of(NetworkServiceError::Kind::responseConvertingFailed));
    return Read::success(std::move(templates));
}

// Cuts a language tag to its leading part: "de-DE" gives "de". The first entry alone decides; when
// it is empty the answer is "en", even if other languages follow.
std::string commandLanguage(const std::vector<std::string>& preferredLanguages)
{
    if (preferredLanguages.empty() || preferredLanguages.front().empty())
        return "en";
    return preferredLanguages.front().substr(0, 2);
}

std::shared_ptr<NetworkRequestAction>
hardwareCommandsRequest(const ActionFactory& factory, std::int64_t deviceTypeId, std::int64_t unitId,
                        bool withTemplates, const std::string& lang,
                        std::function<void(const Result<Templates, NetworkServiceError>&)> completion,
                        std::shared_ptr<DataStorage> storage)
{
    Json params{
        {"deviceTypeId", deviceTypeId}, {"unitId", unitId}, {"template", withTemplates ? "1" : "0"}, {"lang", lang}};
    // The store is captured weakly, so a request still under way does not keep it alive; if it is
    // gone by the time of the reply, the save is skipped and the completion still runs.
    return factory.makeAction("core/get_hw_cmds", std::move(params),
                              [completion = std::move(completion), storage = std::weak_ptr<DataStorage>(storage),
                               unitId](const NetworkResult& result) {
                                  auto read = readHardwareCommands(result);
                                  if (const auto* templates = read.valueIf()) {
                                      spdlog::debug("got {} command templates for unit {}", templates->size(), unitId);
                                      // The templates are copied into the queued save because
                                      // `read` is handed to the completion right after. Queuing
                                      // the save first is what lets a completion queue a read
                                      // behind it; swapping the two steps would break
                                      // loadCommandTemplates, whose second delivery counts on that
                                      // order.
                                      if (auto store = storage.lock())
                                          store->performOnIOQueue([weak = storage, templates = *templates](auto) {
                                              if (auto store = weak.lock())
                                                  store->saveCommandTemplates(templates);
                                          });
                                  }
                                  if (completion)
                                      completion(read);
                              });
}

// The separator depends on whether any text has been gathered, not on the value's position. So
// ("a", "", "b") gives "a||b", while ("", "", "b") gives just "b". No "|" inside a value is
// escaped.
std::string commandParamText(const std::vector<std::string>& values)
{
    std::string text;
    for (const auto& value : values) {
        if (text.empty())
            text = value;
        else
            text += "|" + value;
    }
    return text;
}

std::string uploadEventHash(double serverTime)
{
    return "eventHash" + secondsText(serverTime);
}

// Written by hand so that the member order and the lack of spaces stay fixed. The path goes in
// unescaped, which holds as long as the constant has no quote, backslash or control character.
// Unit 42 ends the text with "itemId":42}.
std::string configFileCommandParam(std::int64_t unitId)
{
    return R"({"type":1,"path":")" + std::string(CommandFacade::configFilePath) + R"(","itemId":)" +
           std::to_string(unitId) + "}";
}

// Each name is folded once, before sorting, rather than in every comparison. The loop takes
// commands by reference so that the stored addresses are those of the unit's own elements;
// changing or reallocating `commands` invalidates the result.
std::vector<const Command*> availableCommandOrder(const Unit& unit)
{
    std::vector<std::pair<std::string, const Command*>> keyed;
    if (unit.commands) {
        keyed.reserve(unit.commands->size());
        for (const auto& command : *unit.commands)
            if (isOfferedCommand(command, unit.uacl))
                keyed.emplace_back(CommandTemplateModel::nameKey(command.name), &command);
    }
    // The comparison looks at the folded name alone; the stable sort then leaves "Lock" and "lock"
    // in the order the unit lists them.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const Command*> order;
    order.reserve(keyed.size());
    for (const auto& [key, command] : keyed)
        order.push_back(command);
    return order;
}

// Returns copies, so unlike the pointers of availableCommandOrder the result may outlive the unit.
std::vector<Command> availableCommands(const Unit& unit)
{
    std::vector<Command> commands;
    for (const Command* command : availableCommandOrder(unit))
        commands.push_back(*command);
    return commands;
}

// The constructor is private, which rules out `make_shared`. The service has to be owned by a
// `shared_ptr`: without one `weak_from_this` is empty, each follow-up would take the service for
// released, and no report would arrive.
std::shared_ptr<CommandFacade> CommandFacade::make(CommandFacadeDependencies dependencies)
{
    return std::shared_ptr<CommandFacade>(new CommandFacade(std::move(dependencies)));
}

CommandFacade::CommandFacade(CommandFacadeDependencies dependencies) : dependencies_(std::move(dependencies)) {}

// The service is checked when the block runs on the main queue, not when it is queued, so a
// release in between silences the report. The check keeps no reference during the completion,
// which may therefore drop the last one itself.
void CommandFacade::finish(ReportCompletion completion, CommandReport report) const
{
    if (!completion)
        return;
    dependencies_.mainQueue->async(
        [weak = weak_from_this(), completion = std::move(completion), report = std::move(report)] {
            if (weak.lock())
                completion(report);
        });
}

void CommandFacade::loadCommandTemplates(std::vector<FleetUnit> units, TemplatesCompletion completion,
                                         FailureCompletion failed)
{
    auto main = dependencies_.mainQueue;
    // Used for both deliveries, so it copies the completion instead of moving it. The inner lambda
    // is `mutable` so that the templates can be moved on to the completion; a const capture would
    // be copied.
    auto deliver = [main, weak = weak_from_this(), completion](Templates templates) {
        main->async([weak, completion, templates = std::move(templates)]() mutable {
            if (weak.lock() && completion)
                completion(std::move(templates));
        });
    };
    // Callers count on two deliveries, so both are made even though there is nothing to read or
    // ask for.
    if (units.empty()) {
        deliver({});
        deliver({});
        return;
    }
    auto load = std::make_shared<TemplateLoad>();
    auto storage = dependencies_.storage;
    // Queued before any request is built, so this read comes ahead of the saves that the replies
    // queue. A store that is gone or yields no templates makes the first delivery empty instead of
    // skipping it.
    storage->performOnIOQueue([units, load, deliver](std::shared_ptr<const DataStorage> self) {
        const auto stored = self ? self->getCommandTemplatesSync() : std::nullopt;
        Templates offeredStored;
        Templates first = stored ? storedDelivery(units, *stored, offeredStored) : Templates{};
        {
            std::lock_guard lock(load->mutex);
            // Kept before the first delivery goes out; serverDelivery later takes its fallbacks
            // from here, without a second read of the store.
            load->stored = std::move(offeredStored);
        }
        deliver(std::move(first));
    });

    // Asked for once, so every call of the batch uses the same language.
    const std::string lang = commandLanguage(dependencies_.preferredLanguages ? dependencies_.preferredLanguages()
                                                                              : std::vector<std::string>{});
    std::vector<std::shared_ptr<NetworkRequestAction>> calls;
    calls.reserve(units.size());
    for (const auto& unit : units) {
        if (!unit)
            continue;
        // The callback holds the shared record and not the service, so replies are merged and
        // saved even after a release; just the deliveries are then dropped.
        calls.push_back(hardwareCommandsRequest(
            *dependencies_.actions, 0, unit->id, true, lang,
            [load](const Result<Templates, NetworkServiceError>& read) {
                if (const auto* templates = read.valueIf()) {
                    mergeReply(*load, *templates);
                } else {
                    std::lock_guard lock(load->mutex);
                    // Later failures are ignored, so the one reported is that of the callback that
                    // ran first.
                    if (!load->failure)
                        load->failure = read.error();
                }
            },
            storage));
    }
    // The replies' saves are queued on the store's queue before this hop, and the first
    // delivery's read before them, so the second delivery follows both.
    dependencies_.actions
        ->makeBatchAction(std::move(calls), BatchRequest::BatchRequestFlag::executeAll,
                          [storage, load, deliver, main, weak = weak_from_this(),
                           failed](const std::optional<NetworkRequestError>& error) {
                              // The store is held strongly here, unlike in the single request: the
                              // second delivery has to pass through its queue even when the
                              // service has been released meanwhile.
                              storage->performOnIOQueue(
                                  [load, deliver, main, weak, failed, error](std::shared_ptr<const DataStorage>) {
                                      // Delivered before the failure is looked at, so that the
                                      // templates are queued on the main queue ahead of `failed`.
                                      deliver(serverDelivery(*load));
                                      std::optional<NetworkServiceError> failure;
                                      {
                                          std::lock_guard lock(load->mutex);
                                          failure = load->failure;
                                      }
                                      // A call's own failure takes precedence because it is more
                                      // specific; the batch's error counts when no call recorded
                                      // one.
                                      if (!failure && error)
                                          failure = NetworkServiceError::transportFailure(*error);
                                      if (failure && failed)
                                          main->async([weak, failed, failure = *failure] {
                                              if (weak.lock())
                                                  failed(failure);
                                          });
                                  });
                          })
        ->execute();
}

void CommandFacade::sendCommand(const std::string& name, const std::vector<std::string>& values,
                                const std::vector<std::int64_t>& unitIds, ReportCompletion completion)
{
    // Joined once and copied for each unit: ("on", "5") for units 7 and 9 gives {7, "on|5"} and
    // {9, "on|5"}. An id given twice is sent to twice.
    const std::string param = commandParamText(values);
    std::vector<UnitCommand> commands;
    commands.reserve(unitIds.size());
    for (auto id : unitIds)
        commands.push_back({id, param});
    sendCommand(name, std::move(commands), std::move(completion));
}

void CommandFacade::sendCommand(const std::string& name, std::vector<UnitCommand> commands, ReportCompletion completion)
{
    if (commands.empty()) {
        spdlog::debug("Send command {}: no units", name);
        return finish(std::move(completion), CommandReport::notStarted());
    }
    // The ids are copied out before the requests are built, and just the longest parameter's size
    // is noted for the log, so that no value ends up there.
    CommandReport report;
    std::size_t longest = 0;
    for (const auto& command : commands) {
        report.unitIds.push_back(command.unitId);
        longest = std::max(longest, command.param.size());
    }
    spdlog::debug("Send command {} for unitIds = {}, parameter of up to {} bytes", name, unitIdsText(report.unitIds),
                  longest);

    // Position i means the same unit in `commands`, `report.unitIds` and `results`, so a repeated
    // unit id keeps an outcome per command. There is no lock: each result has to be stored before
    // `done` reads them.
    struct Sending {
        CommandReport report;
        std::vector<std::optional<NetworkServiceError>> results;
    };
    auto sending = std::make_shared<Sending>();
    sending->results.resize(commands.size());
    sending->report = std::move(report);
    // Must run once per send, since it appends to `failures` and a second run would list them
    // twice. Walking the slots by index gives the failures in the order of the units, whatever
    // order the replies came in.
    auto done = [weak = weak_from_this(), sending, completion = std::move(completion)] {
        auto self = weak.lock();
        if (!self)
            return;
        for (std::size_t i = 0; i < sending->results.size(); ++i)
            if (sending->results[i])
                sending->report.failures.push_back({sending->report.unitIds[i], *sending->results[i]});
        if (!sending->report.failures.empty())
            spdlog::debug("Command failed for {} of {} units", sending->report.failures.size(),
                          sending->report.unitIds.size());
        self->finish(completion, sending->report);
    };
    // A single command goes without a batch, so its own callback has to store the result first and
    // then finish the send.
    if (commands.size() == 1) {
        execCommandRequest(commands[0].unitId, name, "", commands[0].param, commandTimeout, 0,
                           [sending, done](const std::optional<NetworkServiceError>& error) {
                               sending->results[0] = error;
                               done();
                           })
            ->execute();
        return;
    }
    std::vector<std::shared_ptr<NetworkRequestAction>> calls;
    calls.reserve(commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i)
        calls.push_back(execCommandRequest(
            commands[i].unitId, name, "", commands[i].param, commandTimeout, 0,
            [sending, i](const std::optional<NetworkServiceError>& error) { sending->results[i] = error; }));
    // The batch's splitting hands every call its reply before it completes the batch.
    dependencies_.actions
        ->makeBatchAction(std::move(calls), BatchRequest::BatchRequestFlag::executeAll,
                          [done](const std::optional<NetworkRequestError>&) { done(); })
        ->execute();
}

void CommandFacade::uploadConfigFile(const std::vector<std::string>& lines, const std::vector<std::int64_t>& unitIds,
                                     const std::string& commandName, ReportCompletion completion)
{
    // The lines become one text joined with "|", not with line breaks: "a" and "b" are uploaded as
    // "a|b", and an empty first line leaves no trace.
    const std::string text = commandParamText(lines);
    std::vector<UnitCommand> files;
    files.reserve(unitIds.size());
    for (auto id : unitIds)
        files.push_back({id, text});
    uploadConfigFiles(commandName, std::move(files), std::move(completion));
}

void CommandFacade::uploadConfigFiles(const std::string& commandName, std::vector<UnitCommand> files,
                                      ReportCompletion completion)
{
    if (files.empty()) {
        spdlog::debug("Upload file with command {}: no units", commandName);
        return finish(std::move(completion), CommandReport::notStarted());
    }
    // Unlike a batch, the units' chains are independent and nothing ends them together.
    // `remaining` counts those still running, and the mutex covers the moment when two of them end
    // at once.
    struct Upload {
        std::mutex mutex;
        CommandReport report;
        std::vector<std::optional<NetworkServiceError>> results;
        std::size_t remaining = 0;
        ReportCompletion completion;
    };
    auto upload = std::make_shared<Upload>();
    upload->results.resize(files.size());
    // Set to the full count before the first chain starts. Counting up inside the loop could let
    // an early chain reach zero and report while others were yet to begin.
    upload->remaining = files.size();
    upload->completion = std::move(completion);
    std::size_t longest = 0;
    for (const auto& file : files) {
        upload->report.unitIds.push_back(file.unitId);
        longest = std::max(longest, file.param.size());
    }
    spdlog::debug("Upload file with command {} for unitIds = {}, file of up to {} bytes", commandName,
                  unitIdsText(upload->report.unitIds), longest);
    // Taken once, so all units of this upload carry the same hash; without a clock the time counts
    // as 0.
    const std::string eventHash = uploadEventHash(dependencies_.serverTime ? dependencies_.serverTime() : 0);

    // One unit's chain has ended; the last one reports.
    auto ended = [upload](const std::shared_ptr<const CommandFacade>& self, std::size_t i,
                          const std::optional<NetworkServiceError>& error) {
        std::unique_lock lock(upload->mutex);
        upload->results[i] = error;
        // Three files count 3, 2, 1, 0: the first two chains to end return here and the third
        // reports. Each chain must therefore end exactly once, on whichever step it stops.
        if (--upload->remaining > 0)
            return;
        for (std::size_t k = 0; k < upload->results.size(); ++k)
            if (upload->results[k])
                upload->report.failures.push_back({upload->report.unitIds[k], *upload->results[k]});
        // Released before logging and reporting, so that no outside code runs under the lock. The
        // record is settled by then, as no chain is left to write to it.
        lock.unlock();
        if (!upload->report.failures.empty())
            spdlog::debug("Upload failed for {} of {} units", upload->report.failures.size(),
                          upload->report.unitIds.size());
        self->finish(upload->completion, upload->report);
    };

    std::weak_ptr<const CommandFacade> weak = weak_from_this();
    // Each chain is built from its end: `apply` is the last step, `put` owns it, and the removal
    // started at the bottom owns `put`. Every step sends the next request from its reply, so a
    // unit's three calls never overlap.
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::int64_t unitId = files[i].unitId;
        auto apply = [weak, ended, i, unitId, commandName](const std::optional<NetworkServiceError>& error) {
            auto self = weak.lock();
            // A released service leaves the chain without counting it as ended, so `remaining`
            // stays above zero and the upload makes no report.
            if (!self)
                return;
            if (error) {
                // The device would be told to apply a file that did not arrive.
                spdlog::debug("Upload to unit {} failed; its file is not applied", unitId);
                return ended(self, i, error);
            }
            self->execCommandRequest(unitId, commandName, "", configFileCommandParam(unitId), commandTimeout,
                                     configFileFlags,
                                     [weak, ended, i](const std::optional<NetworkServiceError>& result) {
                                         if (auto facade = weak.lock())
                                             ended(facade, i, result);
                                     })
                ->execute();
        };
        // The text is moved out of `files`, which is why its size was measured earlier. The
        // parameter is unnamed because the removal's outcome does not matter here: the upload goes
        // ahead either way.
        auto put = [weak, unitId, eventHash, data = std::move(files[i].param),
                    apply = std::move(apply)](const std::optional<NetworkServiceError>&) {
            auto self = weak.lock();
            if (!self)
                return;
            self->putFileRequest(unitId, 1, configFileFolder, 0, eventHash, configFileName, data, apply)->execute();
        };
        removeFileRequest(unitId, 1, configFilePath, std::move(put))->execute();
    }
}

std::optional<NetworkServiceError> CommandFacade::readCallReply(const NetworkResult& result)
{
    if (result.errorIf())
        return NetworkServiceError::transportFailure(*result.errorIf());
    const Json& reply = result.value();
    // A binary value stands for a body that was not JSON. It is sorted out before "error" is
    // looked up in the reply.
    if (reply.is_binary())
        return NetworkServiceError::of(NetworkServiceError::Kind::unexpectedNetworkResponse);
    // A reply counts as a success unless it carries a code other than 0: {"error":0} and {} give
    // no error, {"error":7} gives `errorInResponse`.
    if (auto code = json::read(reply, "error", json::int64); code && *code != 0)
        return NetworkServiceError::errorInResponse(tolvarJsonError::fromCode(*code));
    return std::nullopt;
}

std::shared_ptr<NetworkRequestAction>
CommandFacade::execCommandRequest(std::int64_t itemId, const std::string& commandName, const std::string& linkType,
                                  const std::string& param, int timeout, int flags, CallCompletion completion) const
{
    Json params{{"itemId", itemId}, {"commandName", commandName}, {"linkType", linkType},
                {"param", param},   {"timeout", timeout},         {"flags", flags}};
    return typedAction(*dependencies_.actions, URLRequestType::default_, "unit/exec_cmd", std::move(params),
                       [completion = std::move(completion)](const NetworkResult& result) {
                           if (completion)
                               completion(readCallReply(result));
                       });
}

std::shared_ptr<NetworkRequestAction>
CommandFacade::putFileRequest(std::int64_t itemId, int storageType, const std::string& path, int writeType,
                              const std::string& eventHash, const std::string& filename, const std::string& filedata,
                              CallCompletion completion) const
{
    // The text travels as a binary value, byte for byte, so it need not be valid UTF-8 as a JSON
    // string would. Its companion type `uploadFile` marks the request as one that carries a file.
    Json params{{"itemId", itemId},
                {"storageType", storageType},
                {"path", path},
                {"writeType", writeType},
                {"eventHash", eventHash},
                {"filename", filename},
                {"filedata", Json::binary(std::vector<std::uint8_t>(filedata.begin(), filedata.end()))}};
    return typedAction(*dependencies_.actions, URLRequestType::uploadFile, "file/put", std::move(params),
                       [completion = std::move(completion)](const NetworkResult& result) {
                           if (completion)
                               completion(readCallReply(result));
                       });
}

std::shared_ptr<NetworkRequestAction> CommandFacade::removeFileRequest(std::int64_t itemId, int storageType,
                                                                       const std::string& path,
                                                                       CallCompletion completion) const
{
    Json params{{"itemId", itemId}, {"storageType", storageType}, {"path", path}};
    return typedAction(*dependencies_.actions, URLRequestType::removeFile, "file/rm", std::move(params),
                       [completion = std::move(completion)](const NetworkResult& result) {
                           if (completion)
                               completion(readCallReply(result));
                       });
}

} // namespace fleet
