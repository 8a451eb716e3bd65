#include "UnitInfoService.hpp"

#include "MonitoringRequests.hpp"

#include "Base/Json.hpp"
#include "Models/SensorsParser.hpp"
#include "Network/ItemUpdate.hpp"
#include "Platform/DispatchGroup.hpp"
#include "Platform/SerialQueue.hpp"
#include "Storage/DataStorage.hpp"

namespace fleet {

namespace {

NetworkServiceError failure(NetworkServiceError::Kind kind)
{
    return NetworkServiceError::of(kind);
}

template <class Record>
Result<std::vector<Record>, NetworkServiceError> recordsOf(const NetworkResult& result)
{
    using Answer = Result<std::vector<Record>, NetworkServiceError>;
    if (result.errorIf())
        return Answer::failure(NetworkServiceError::transportFailure(*result.errorIf()));
    const Json& reply = result.value();
    if (!reply.is_object())
        return Answer::failure(failure(NetworkServiceError::Kind::unexpectedNetworkResponse));
    std::vector<Record> records;
    bool any = false;
    for (const auto& [key, list] : reply.items()) {
        if (!list.is_array() || list.empty() ||
            !std::all_of(list.begin(), list.end(), [](const Json& v) { return v.is_object(); }))
            continue;
        for (const auto& object : list) {
            any = true;
            auto record = Record::fromJson(object);
            if (!record)
                return Answer::failure(failure(NetworkServiceError::Kind::responseConvertingFailed));
            records.push_back(std::move(*record));
        }
    }
    if (!any)
        return Answer::failure(failure(NetworkServiceError::Kind::responseConvertingFailed));
    return Answer::success(std::move(records));
}

} // namespace

// One load of a unit: its results, and every caller waiting for them.
struct UnitInfoService::Load {
    std::mutex mutex;
    Unit unit;
    std::optional<std::string> hwName;
    std::optional<SensorTexts> sensors;
    std::vector<Completion> completions;
    DispatchGroup group;

    explicit Load(Unit value) : unit(std::move(value)) {}
};

std::shared_ptr<UnitInfoService> UnitInfoService::make(UnitInfoServiceDependencies dependencies,
                                                       const Localization& texts)
{
    return std::shared_ptr<UnitInfoService>(new UnitInfoService(std::move(dependencies), texts));
}

UnitInfoService::UnitInfoService(UnitInfoServiceDependencies dependencies, const Localization& texts)
    : dependencies_(std::move(dependencies)), texts_(texts),
      workQueue_(SerialQueue::on(dependencies_.background, "UnitInfoService.workQueue"))
{
}

UnitInfoService::LoadingState UnitInfoService::state() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

Result<std::vector<Driver>, NetworkServiceError> UnitInfoService::drivers(const NetworkResult& result)
{
    return recordsOf<Driver>(result);
}

Result<std::vector<Trailer>, NetworkServiceError> UnitInfoService::trailers(const NetworkResult& result)
{
    return recordsOf<Trailer>(result);
}

std::optional<std::string> UnitInfoService::hardwareName(const NetworkResult& result, std::int64_t hw)
{
    if (result.errorIf() || !result.value().is_array())
        return std::nullopt;
    for (const auto& entry : result.value()) {
        const Json* id = json::member(entry, "id");
        const Json* name = json::member(entry, "name");
        if (id && name && json::int64(*id) == hw && name->is_string())
            return name->get<std::string>();
    }
    return std::nullopt;
}

void UnitInfoService::loadUnitInfo(Unit unit, std::optional<std::string> hwName, std::optional<SensorTexts> sensors,
                                   int measure, Completion completion)
{
    std::shared_ptr<Load> load;
    {
        std::lock_guard lock(mutex_);
        auto running = loads_.find(unit.id);
        if (running != loads_.end()) {
            // A second ask while the unit loads waits for the same answers.
            std::lock_guard loadLock(running->second->mutex);
            running->second->completions.push_back(std::move(completion));
            return;
        }
        load = std::make_shared<Load>(std::move(unit));
        load->hwName = std::move(hwName);
        load->sensors = std::move(sensors);
        load->completions.push_back(std::move(completion));
        loads_[load->unit.id] = load;
        state_ = LoadingState::loading;
    }
    workQueue_->async([self = shared_from_this(), load, measure] { self->start(load, measure); });
}

void UnitInfoService::start(const std::shared_ptr<Load>& load, int measure)
{
    const auto& actions = *dependencies_.actions;
    const auto unitId = load->unit.id;
    const auto hw = load->unit.hw;
    // What the caller showed is replaced by this load's answers, none where a part fails.
    {
        std::lock_guard lock(load->mutex);
        load->hwName.reset();
        load->sensors.reset();
    }
    std::weak_ptr<DataStorage> storage = dependencies_.storage;
    std::vector<std::shared_ptr<NetworkRequestAction>> calls;
    // Drivers and trailers alike: the list replaces the unit's and is kept in the store.
    const auto people = [&](const char* svc, auto read, auto member, auto keep) {
        load->group.enter();
        calls.push_back(actions.makeAction(svc, Json{{"unitId", unitId}},
                                           [load, storage, read, member, keep](const NetworkResult& result) {
                                               auto found = read(result);
                                               if (found.isSuccess()) {
                                                   if (auto store = storage.lock())
                                                       ((*store).*keep)(load->unit.id, found.value());
                                                   std::lock_guard lock(load->mutex);
                                                   load->unit.*member = found.value();
                                               }
                                               load->group.leave();
                                           }));
    };
    people("resource/get_unit_drivers", &UnitInfoService::drivers, &Unit::drivers, &DataStorage::setDrivers);
    people("resource/get_unit_trailers", &UnitInfoService::trailers, &Unit::trailers, &DataStorage::setTrailers);
    if (hw) {
        load->group.enter();
        calls.push_back(actions.makeAction(
            "core/get_hw_types",
            Json{{"filterType", "id"}, {"filterValue", Json::array({std::to_string(*hw)})}, {"includeType", true}},
            [load, hw = *hw](const NetworkResult& result) {
                auto name = hardwareName(result, hw);
                {
                    std::lock_guard lock(load->mutex);
                    load->hwName = std::move(name);
                }
                load->group.leave();
            }));
    }
    const auto language = languageCode(dependencies_.preferredLanguages ? dependencies_.preferredLanguages()
                                                                        : std::vector<std::string>{});
    load->group.enter();
    calls.push_back(actions.makeAction("unit/get_events",
                                       Json{{"itemId", unitId},
                                            {"eventType", "ignition,sensors,lls"},
                                            {"ivalType", 0},
                                            {"ivalFrom", 0},
                                            {"ivalTo", 0},
                                            {"diffOnly", 0},
                                            {"measure", measure},
                                            {"detalization", 39},
                                            {"lang", language}},
                                       [load, &texts = texts_](const NetworkResult& result) {
                                           if (!result.errorIf() && result.value().is_object() &&
                                               !result.value().contains("error")) {
                                               std::lock_guard lock(load->mutex);
                                               load->sensors = SensorsParser::parse(result.value(), load->unit, texts);
                                           }
                                           load->group.leave();
                                       }));
    load->group.notify(dependencies_.mainQueue, [self = shared_from_this(), load] { self->finish(load); });
    actions.makeBatchAction(std::move(calls), BatchRequest::BatchRequestFlag::executeAll, {})->execute();
}

void UnitInfoService::finish(const std::shared_ptr<Load>& load)
{
    {
        std::lock_guard lock(mutex_);
        loads_.erase(load->unit.id);
        if (loads_.empty())
            state_ = LoadingState::loaded;
    }
    std::vector<Completion> completions;
    {
        std::lock_guard lock(load->mutex);
        completions = std::move(load->completions);
    }
    for (auto& completion : completions)
        if (completion)
            completion(load->unit, load->hwName, load->sensors);
}

void UnitInfoService::deliverUnit(Unit unit, std::optional<NetworkServiceError> error, UnitCompletion completion) const
{
    auto stored = dependencies_.storage->getUnitSync(unit.id);
    dependencies_.mainQueue->async([unit = stored ? std::move(*stored) : std::move(unit), error = std::move(error),
                                    completion = std::move(completion)]() mutable {
        if (completion)
            completion(std::move(unit), std::move(error));
    });
}

void UnitInfoService::deliverUnitInfo(std::optional<std::vector<ItemUpdate>> updates,
                                      std::optional<NetworkServiceError> error, Unit unit, UnitCompletion completion)
{
    if (error || !updates) {
        dependencies_.mainQueue->async(
            [unit = std::move(unit), error = std::move(error), completion = std::move(completion)]() mutable {
                if (completion)
                    completion(std::move(unit), std::move(error));
            });
        return;
    }
    std::weak_ptr<UnitInfoService> weak = weak_from_this();
    dependencies_.storage->applyItemUpdates(
        std::move(*updates), [weak, unit = std::move(unit), completion = std::move(completion)](bool) mutable {
            if (auto self = weak.lock())
                self->deliverUnit(std::move(unit), std::nullopt, std::move(completion));
        });
}

} // namespace fleet
