/*
 * Asks the server to send the message parameters of a set of units, then turns what lands in the
 * store into one deduplicated list that can be searched. A load goes from the flag request to a
 * read and collection on the work queue, then to the main queue, where the list is kept and the
 * caller answered. Searches run over that kept list without a new request, so they find nothing
 * until a load has succeeded. The destructor takes the flag back for the units of the latest load.
 */
#include "Notifications/ParameterMessageListModule.hpp"

#include "Monitoring/MonitoringRequests.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Storage/DataStorage.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <unordered_set>

namespace fleet {

namespace {

constexpr const char* operationName = "ParameterMessageListInteractor";

std::string lowered(std::string text)
{
    // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
    // char can hold for bytes above 127.
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Adding and removing both build their request here, so they name the same flag and differ only in
// mode.
ItemEventsManagementSpec parametersSpec(std::vector<std::int64_t> ids, UpdateDataFlagsRequestMode mode)
{
    ItemEventsManagementSpec spec;
    spec.dataFlagsInfo = UpdateDataFlagsRequestInfo::col(std::move(ids));
    spec.mode = mode;
    spec.flags = messageParametersFlag;
    return spec;
}

} // namespace

ParameterMessageListInteractor::ParameterMessageListInteractor(ParameterMessageListDependencies dependencies)
    : dependencies_(std::move(dependencies))
{
    // Checked through the member because the parameter has already been moved from. A throw here
    // also means the destructor does not run, so it can use the actions without a null check.
    const auto& d = dependencies_;
    if (!d.actions || !d.storage || !d.serverTime || !d.mainQueue || !d.workQueue)
        throw std::invalid_argument("ParameterMessageListInteractor needs every dependency");
}

ParameterMessageListInteractor::~ParameterMessageListInteractor()
{
    // Only the flag this step added goes: the live fleet's own subscription of the units, and
    // units it does not follow at all, stay as they were.
    updateDataFlags(*dependencies_.actions, dependencies_.storage,
                    parametersSpec(unitIds_, UpdateDataFlagsRequestMode::remove), nullptr, operationName)
        ->execute();
}

std::vector<MessageParam> ParameterMessageListInteractor::collectMessageParams(const std::vector<Unit>& units,
                                                                               double serverTime)
{
    // Units are walked in the given order and the first fresh entry of a name wins, even if a
    // later unit has a newer one.
    std::vector<MessageParam> params;
    std::unordered_set<std::string> names;
    for (const auto& unit : units) {
        if (!unit.messageParams)
            continue;
        for (const auto& param : *unit.messageParams) {
            // With a server time of 1000000 the limit is 1000000 - 604800 = 395200: a time of
            // 395199 is dropped, 395200 stays. The age test comes before the name is recorded, so
            // a stale entry does not hide a fresh one of the same name from a later unit.
            if (param.time && *param.time < serverTime - messageParameterAge)
                continue;
            if (names.insert(param.name).second)
                params.push_back(param);
        }
    }
    return params;
}

std::vector<MessageParam> ParameterMessageListInteractor::withSelected(std::vector<MessageParam> params,
                                                                       const std::string& selectedParam,
                                                                       double serverTime)
{
    // The rule's parameter that no unit reports any more is still the rule's.
    const bool listed = std::any_of(params.begin(), params.end(),
                                    [&](const MessageParam& param) { return param.name == selectedParam; });
    // With "temp" chosen and "fuel", "rpm" collected, the result is "temp", "fuel", "rpm". The
    // comparison is exact, so a name differing only in case counts as not listed.
    if (!selectedParam.empty() && !listed)
        params.insert(params.begin(), MessageParam{selectedParam, std::nullopt, serverTime});
    return params;
}

void ParameterMessageListInteractor::loadMessageParams(
    std::vector<std::int64_t> unitIds, std::string selectedParam,
    std::function<void(std::optional<std::vector<MessageParam>>)> completion)
{
    // Remembered before the request goes out, so the destructor can remove the flag even if no
    // reply has come by then.
    unitIds_ = unitIds;
    // Held weakly so that a pending reply does not keep the interactor alive and put off the
    // flag's removal.
    std::weak_ptr<ParameterMessageListInteractor> weak = weak_from_this();
    const auto main = dependencies_.mainQueue;
    const auto work = dependencies_.workQueue;
    const auto storage = dependencies_.storage;
    const auto serverTime = dependencies_.serverTime;
    // Both outcomes end here. The hop to the main queue comes before any member is touched, which
    // keeps the list free of locking.
    auto finish = [weak, main, selectedParam, completion](std::optional<std::vector<MessageParam>> params) {
        main->async([weak, selectedParam, completion, params = std::move(params)]() mutable {
            const auto self = weak.lock();
            if (!self)
                return;
            // A failed load leaves the previously kept list as it was. A successful one is stored
            // before the completion runs, because the presenter's completion calls search at once.
            if (params) {
                params = withSelected(std::move(*params), selectedParam, self->dependencies_.serverTime());
                self->messageParams_ = *params;
            }
            if (completion)
                completion(std::move(params));
        });
    };
    // The subscription's reply is in the store when its completion runs: the units are read
    // from there on the work queue, never on the main one.
    updateDataFlags(
        *dependencies_.actions, storage, parametersSpec(std::move(unitIds), UpdateDataFlagsRequestMode::add),
        [work, storage, serverTime, ids = unitIds_, finish](const std::optional<std::vector<std::int64_t>>& updated) {
            // A missing reply and one that names no units both count as failure. Units that
            // replied but have no parameters give an empty list instead, to which the chosen
            // parameter can still be added.
            if (!updated || updated->empty()) {
                finish(std::nullopt);
                return;
            }
            // Works on captured copies alone, so the interactor may go away while the units are
            // being read.
            work->async([storage, serverTime, ids, finish] {
                storage->getUnits(ids, [serverTime, finish](std::vector<Unit> units) {
                    finish(collectMessageParams(units, serverTime()));
                });
            });
        },
        operationName)
        ->execute();
}

std::vector<MessageParam> ParameterMessageListInteractor::search(const std::string& text) const
{
    if (text.empty())
        return messageParams_;
    // Both sides are lowered, so "TEMP" finds "Engine temp"; a match anywhere in the name is
    // enough.
    const auto term = lowered(text);
    std::vector<MessageParam> found;
    for (const auto& param : messageParams_)
        if (lowered(param.name).find(term) != std::string::npos)
            found.push_back(param);
    return found;
}

} // namespace fleet
