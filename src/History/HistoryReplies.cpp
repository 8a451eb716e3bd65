#include "HistoryReplies.hpp"

#include "Models/Unit.hpp"
#include "Network/ActionFactory.hpp"

#include <algorithm>
#include <charconv>

#include <spdlog/spdlog.h>

namespace fleet {

std::shared_ptr<NetworkRequestAction> makePackedMessagesAction(const ActionFactory& factory,
                                                               const HistoryTrackRequest& track,
                                                               NetworkCompletionHandler completion)
{
    const Json params = {{"itemId", track.id}, {"timeFrom", track.fromTime}, {"timeTo", track.toTime}};
    return factory.makeAction("messages/get_packed_messages", params, std::move(completion));
}

namespace HistoryReplies {

namespace {

using Kind = NetworkServiceError::Kind;

NetworkServiceError failed(Kind kind)
{
    return NetworkServiceError::of(kind);
}

std::optional<std::int64_t> decimal(const std::string& text)
{
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value, 10);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// The selector's type tables of every detector, re-packed; nothing when one is missing.
std::optional<Json> repacked(const Json& tables, const std::vector<std::string>& detectors, std::uint64_t timeFrom)
{
    Json object = {{"id", timeFrom}};
    for (const auto& name : detectors) {
        const Json* table = json::member(tables, name);
        if (!table || !table->is_object())
            return std::nullopt;
        object[name] = flatten(*table);
    }
    return object;
}

std::optional<HistoryModel> decoded(const Json& object)
{
    auto model = HistoryModel::decode(object);
    if (auto* record = std::get_if<HistoryModel>(&model))
        return std::move(*record);
    spdlog::debug("History record not decoded: {}", std::get<json::DecodingFailure>(model).description());
    return std::nullopt;
}

// Whether a sensor counts for fuel: every "fuel level" sensor, unless its configuration is
// an object whose "calc_fuel" is 0.
bool countsFuel(const Sensor& sensor)
{
    if (sensor.type != "fuel level")
        return false;
    const auto configuration = json::parse(sensor.configuration);
    if (!configuration) {
        spdlog::debug("Sensor {} configuration is not JSON", sensor.id);
        return true;
    }
    const auto calcFuel = json::read(*configuration, "calc_fuel", json::int64);
    return !(calcFuel && *calcFuel == 0);
}

} // namespace

Json flatten(const Json& typeTable)
{
    Json list = Json::array();
    if (!typeTable.is_object())
        return list;
    for (auto it = typeTable.begin(); it != typeTable.end(); ++it) {
        if (!it->is_array())
            continue;
        const auto id = decimal(it.key());
        for (Json entry : *it) {
            if (entry.is_object()) {
                if (id)
                    entry["id"] = *id;
                else
                    entry.erase("id");
            }
            list.push_back(std::move(entry));
        }
    }
    return list;
}

Result<std::string, NetworkServiceError> parsePackedTrack(const NetworkResult& result)
{
    if (result.errorIf())
        return Result<std::string, NetworkServiceError>::failure(failed(Kind::networkError));
    if (auto track = json::read(result.value(), "messages", json::text))
        return Result<std::string, NetworkServiceError>::success(std::move(*track));
    return Result<std::string, NetworkServiceError>::failure(failed(Kind::responseConvertingFailed));
}

Result<HistoryModel, NetworkServiceError> parseDayHistory(const NetworkResult& result,
                                                          const std::vector<std::string>& detectors,
                                                          std::uint64_t timeFrom)
{
    using R = Result<HistoryModel, NetworkServiceError>;
    if (result.errorIf())
        return R::failure(failed(Kind::networkError));
    const Json* selector = json::member(result.value(), "selector");
    if (!selector || !selector->is_object())
        return R::failure(failed(Kind::responseConvertingFailed));
    auto object = repacked(*selector, detectors, timeFrom);
    if (!object)
        return R::failure(failed(Kind::responseConvertingFailed));
    // The re-packed value is decoded as it stands: writing it out as text and reading it
    // back gives the same record.
    auto model = decoded(*object);
    if (!model)
        return R::failure(failed(Kind::responseConvertingFailed));
    return R::success(std::move(*model));
}

IntervalModels parseIntervalHistory(const NetworkResult& result, const std::vector<std::string>& detectors,
                                    std::uint64_t timeFrom, const Unit& unit)
{
    if (result.errorIf())
        return {{}, failed(Kind::networkError)};
    const Json* selector = json::member(result.value(), "selector");
    if (!selector || !selector->is_array())
        return {{}, failed(Kind::responseConvertingFailed)};
    for (const Json& interval : *selector)
        if (!interval.is_object())
            return {{}, failed(Kind::responseConvertingFailed)};
    IntervalModels reply;
    for (const Json& interval : *selector)
        if (auto model = repackInterval(interval, detectors, timeFrom, unit))
            reply.models.push_back(std::move(*model));
    return reply;
}

std::optional<HistoryModel> repackInterval(const Json& interval, const std::vector<std::string>& detectors,
                                           std::uint64_t timeFrom, const Unit& unit)
{
    const Json* tables = json::member(interval, "d");
    if (!tables || !tables->is_object())
        return std::nullopt;
    auto object = repacked(*tables, detectors, timeFrom);
    if (!object)
        return std::nullopt;

    std::optional<Json> firstTrip;
    if (const Json* trips = json::member(*object, "trips"); trips && !trips->empty() && trips->front().is_object())
        firstTrip = trips->front();

    const Json* summary = json::member(*tables, "summary");
    const Json* fuel = summary ? json::objectOf(*summary, "lls", json::isObject) : nullptr;
    if (fuel && firstTrip) {
        std::vector<std::int64_t> sensors;
        if (unit.sensors)
            for (const auto& sensor : *unit.sensors)
                if (countsFuel(sensor))
                    sensors.push_back(sensor.id);
        double sum = 0;
        for (auto it = fuel->begin(); it != fuel->end(); ++it) {
            const auto id = decimal(it.key());
            const auto consumption = json::read(*it, "consumption", json::number);
            const auto fillings = json::read(*it, "sumFillings", json::number);
            if (id && consumption && fillings && std::find(sensors.begin(), sensors.end(), *id) != sensors.end())
                sum += *consumption - *fillings;
        }
        (*firstTrip)["consumption"] = sum;
    }
    if (firstTrip)
        if (const Json* speedings = json::member(*object, "speedings"); speedings && speedings->is_array())
            (*firstTrip)["speedings"] = *speedings;
    (*object)["trips"] = Json::array({firstTrip ? std::move(*firstTrip) : Json()});
    return decoded(*object);
}

} // namespace HistoryReplies

} // namespace fleet
