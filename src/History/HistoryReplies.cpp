/*
 * Builds the request for a packed track and turns history replies into HistoryModel records or
 * errors. The history parsers check in a fixed order: transport failure, the server's own error,
 * the shape of the reply, then the records. The shape checks must stay ahead of the decoding,
 * since later steps dereference tables that those checks proved present. A day fails as a whole,
 * while an interval that cannot be read is dropped from its list. Tables are decoded in place, so
 * the pointers handed along refer into the reply.
 */
#include "HistoryReplies.hpp"

#include "Models/Unit.hpp"
#include "Monitoring/LiveState.hpp"
#include "Network/ActionFactory.hpp"
#include "Network/ErrorParser.hpp"

#include <algorithm>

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

// A reply that is the server's error instead of the history says so: its code tells the user
// more than the parts it lacks.
std::optional<NetworkServiceError> serverError(const Json& reply)
{
    ErrorParser parser;
    parser.parse(reply);
    // A parsed code of success counts as no error, which lets such a reply go on to the shape
    // checks.
    if (!parser.error || *parser.error == ReplyError{TolvarJsonError::success})
        return std::nullopt;
    return NetworkServiceError::errorInResponse(*parser.error);
}

// Whether every detector has its type table.
bool hasTables(const Json& tables, const std::vector<std::string>& detectors)
{
    // A table has to exist as an object but may be empty. With no detectors the answer is true.
    for (const auto& name : detectors) {
        const Json* table = json::member(tables, name);
        if (!table || !table->is_object())
            return false;
    }
    return true;
}

// The tables are read where they lie: gathering them into one object first would copy every
// record of the reply once more.
std::optional<HistoryModel> decoded(HistoryModel::Decoded model)
{
    // The parameter is taken by value so that the record can be moved out. A failure is only
    // logged here; the caller decides whether it fails the reply or drops one interval.
    if (auto* record = std::get_if<HistoryModel>(&model))
        return std::move(*record);
    spdlog::debug("History record not decoded: {}", std::get<json::DecodingFailure>(model).description());
    return std::nullopt;
}

// The first record of a type table, as the first of its flattened list.
const Json* firstRecord(const Json& table)
{
    // Members that are no array or are empty are passed over: {"3": [], "5": [a, b]} gives a. The
    // pointer refers into `table`, and the record it finds may be of any JSON kind.
    for (const Json& group : table)
        if (group.is_array() && !group.empty())
            return &group.front();
    return nullptr;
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
    // Only a readable 0 excludes the sensor; a "calc_fuel" that is missing or does not read as an
    // integer leaves it counted.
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
        const auto id = decimalId(it.key());
        // Each entry is copied because its "id" is rewritten while the table stays as it is. {"7":
        // [{"a": 1}], "x": [{"id": 3}]} becomes [{"a": 1, "id": 7}, {}]. Entries that are no
        // object go in unchanged.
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
        return Result<std::string, NetworkServiceError>::failure(
            NetworkServiceError::transportFailure(*result.errorIf()));
    if (auto track = json::read(result.value(), "messages", json::text))
        return Result<std::string, NetworkServiceError>::success(std::move(*track));
    return Result<std::string, NetworkServiceError>::failure(failed(Kind::responseConvertingFailed));
}

Result<HistoryModel, NetworkServiceError>
parseDayHistory(const NetworkResult& result, const std::vector<std::string>& detectors, std::uint64_t timeFrom)
{
    using R = Result<HistoryModel, NetworkServiceError>;
    if (result.errorIf())
        return R::failure(NetworkServiceError::transportFailure(*result.errorIf()));
    if (auto error = serverError(result.value()))
        return R::failure(std::move(*error));
    const Json* selector = json::member(result.value(), "selector");
    if (!selector || !selector->is_object())
        return R::failure(failed(Kind::responseConvertingFailed));
    if (!hasTables(*selector, detectors))
        return R::failure(failed(Kind::responseConvertingFailed));
    // `timeFrom` becomes the record's id. Models compare by id alone, so two days loaded with the
    // same start are equal whatever they hold.
    auto model = decoded(HistoryModel::decodeTables(*selector, detectors, timeFrom));
    if (!model)
        return R::failure(failed(Kind::responseConvertingFailed));
    return R::success(std::move(*model));
}

IntervalModels parseIntervalHistory(const NetworkResult& result, const std::vector<std::string>& detectors,
                                    std::uint64_t timeFrom, const Unit& unit)
{
    if (result.errorIf())
        return {{}, NetworkServiceError::transportFailure(*result.errorIf())};
    if (auto error = serverError(result.value()))
        return {{}, std::move(*error)};
    const Json* selector = json::member(result.value(), "selector");
    if (!selector || !selector->is_array())
        return {{}, failed(Kind::responseConvertingFailed)};
    // A separate pass, so that one entry of the wrong kind fails the reply before any interval is
    // decoded.
    for (const Json& interval : *selector)
        if (!interval.is_object())
            return {{}, failed(Kind::responseConvertingFailed)};
    IntervalModels reply;
    // A record is large: the list is made at its size once rather than grown.
    reply.models.reserve(selector->size());
    // The result can be shorter than the selector, so positions in the two need not match. The
    // records all get the same id and therefore compare equal.
    for (const Json& interval : *selector)
        if (auto model = repackInterval(interval, detectors, timeFrom, unit))
            reply.models.push_back(std::move(*model));
    return reply;
}

std::optional<HistoryModel> repackInterval(const Json& interval, const std::vector<std::string>& detectors,
                                           std::uint64_t timeFrom, const Unit& unit)
{
    const Json* tables = json::member(interval, "d");
    if (!tables || !tables->is_object() || !hasTables(*tables, detectors))
        return std::nullopt;
    // hasTables proved only the requested tables present, so "trips" is looked up and dereferenced
    // only when it is among the detectors.
    const bool hasTrips = std::find(detectors.begin(), detectors.end(), "trips") != detectors.end();
    const Json* firstTrip = hasTrips ? firstRecord(*json::member(*tables, "trips")) : nullptr;
    if (!firstTrip || !firstTrip->is_object()) {
        spdlog::debug("History interval without a first trip");
        return std::nullopt;
    }

    HistoryModel::IntervalTrip extras;
    const Json* summary = json::member(*tables, "summary");
    if (const Json* fuel = summary ? json::objectOf(*summary, "lls", json::isObject) : nullptr) {
        std::vector<std::int64_t> sensors;
        if (unit.sensors)
            for (const auto& sensor : *unit.sensors)
                if (countsFuel(sensor))
                    sensors.push_back(sensor.id);
        double sum = 0;
        // A sensor adds its consumption less its fillings, and only if both are numbers and its id
        // is among those counted. With 50 and 30 for one sensor and 12 and 0 for another, the sum
        // is 20 + 12 = 32.
        for (auto it = fuel->begin(); it != fuel->end(); ++it) {
            const auto id = decimalId(it.key());
            const auto consumption = json::read(*it, "consumption", json::number);
            const auto fillings = json::read(*it, "sumFillings", json::number);
            if (id && consumption && fillings && std::find(sensors.begin(), sensors.end(), *id) != sensors.end())
                sum += *consumption - *fillings;
        }
        // Set whenever the summary's "lls" object was found, even if no sensor matched and the sum
        // is 0; it then replaces the trip's own figure. Otherwise it stays unset and the trip's
        // own "consumption" is read.
        extras.consumption = sum;
    }
    // The pointer refers into `tables`, which outlives the decode call below. hasTables has
    // already established that a requested "speedings" table is there.
    if (std::find(detectors.begin(), detectors.end(), "speedings") != detectors.end())
        extras.speedings = json::member(*tables, "speedings");
    return decoded(HistoryModel::decodeInterval(*tables, detectors, timeFrom, *firstTrip, extras));
}

} // namespace HistoryReplies

} // namespace fleet
