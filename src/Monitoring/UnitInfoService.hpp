#pragma once

#include "Models/Unit.hpp"
#include "Network/ActionFactory.hpp"
#include "Network/NetworkServiceError.hpp"
#include "Platform/DispatchQueue.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fleet {

class Localization;

class DataStorage;
class SerialQueue;
class WorkerPool;

using SensorTexts = std::vector<std::pair<std::string, std::string>>;

struct UnitInfoServiceDependencies {
    std::shared_ptr<const ActionFactory> actions;
    std::shared_ptr<DataStorage> storage;
    // Where every completion runs: the screens' queue.
    std::shared_ptr<DispatchQueue> mainQueue;
    // The device's preferred languages, the most preferred first.
    std::function<std::vector<std::string>()> preferredLanguages;
    // The pool the service's work queue runs on; a thread of its own when empty.
    std::shared_ptr<WorkerPool> background;
};

// What a unit's card needs beyond the monitoring subscription: its drivers and trailers (kept
// in the store and in the unit), its device type's name and its sensor values as they stand,
// loaded in one "core/batch". Each screen module that needs it makes its own.
//
// Threads: call from any thread; completions run on the main queue.
class UnitInfoService : public std::enable_shared_from_this<UnitInfoService> {
public:
    enum class LoadingState {
        notLoaded,
        loading,
        loaded
    };
    using Completion =
        std::function<void(Unit unit, std::optional<std::string> hwName, std::optional<SensorTexts> sensors)>;
    using UnitCompletion = std::function<void(Unit unit, std::optional<NetworkServiceError> error)>;

    // `texts` (the sensor values' words) outlives the service and its loads.
    static std::shared_ptr<UnitInfoService> make(UnitInfoServiceDependencies dependencies, const Localization& texts);

    // Loads the drivers, trailers, device type name (only with a `hw`) and sensors of `unit`
    // in one batch; `measure` is the user's measurement system. A part that fails leaves its
    // value none and, for drivers and trailers, the unit's lists as they were. A call for a
    // unit whose load runs joins it and gets its results; `hwName` and `sensors` are what
    // the caller shows now, handed back when the unit's data cannot be asked for.
    void loadUnitInfo(Unit unit, std::optional<std::string> hwName, std::optional<SensorTexts> sensors, int measure,
                      Completion completion);
    LoadingState state() const;

    // After a caller's own request about `unit`: the unit as the store holds it now (the given
    // one when the store has none) and the request's error.
    void deliverUnit(Unit unit, std::optional<NetworkServiceError> error, UnitCompletion completion) const;
    // After a caller's "core/update_data_flags" about `unit`: its items are stored first,
    // then the stored unit is delivered; with an error the store is not touched.
    void deliverUnitInfo(std::optional<std::vector<ItemUpdate>> updates, std::optional<NetworkServiceError> error,
                         Unit unit, UnitCompletion completion);

    // Drivers or trailers of a "resource/get_unit_drivers" / "…trailers" reply: the objects of
    // every list value, joined in the reply's order. No objects is `responseConvertingFailed`,
    // an object that does not read is `responseConvertingFailed` too.
    static Result<std::vector<Driver>, NetworkServiceError> drivers(const NetworkResult& result);
    static Result<std::vector<Trailer>, NetworkServiceError> trailers(const NetworkResult& result);
    // The name of device type `hw` in a "core/get_hw_types" reply, if any.
    static std::optional<std::string> hardwareName(const NetworkResult& result, std::int64_t hw);

private:
    struct Load;

    UnitInfoService(UnitInfoServiceDependencies dependencies, const Localization& texts);
    void start(const std::shared_ptr<Load>& load, int measure);
    void finish(const std::shared_ptr<Load>& load);

    const UnitInfoServiceDependencies dependencies_;
    const Localization& texts_;
    const std::shared_ptr<SerialQueue> workQueue_;
    mutable std::mutex mutex_;
    LoadingState state_ = LoadingState::notLoaded;
    // The running loads by unit id.
    std::map<std::int64_t, std::shared_ptr<Load>> loads_;
};

} // namespace fleet
