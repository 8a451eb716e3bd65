/*
 * Reads the vehicle catalogue and looks up vehicle names by key. `VehicleType::fromJson` checks
 * the nested arrays before handing each entry to `Vehicle::fromJson`, and `vehicleName` then
 * searches the resulting types.
 */
#include "Vehicle.hpp"

namespace fleet {

namespace {

// An array whose elements are all objects.
const Json* arrayOfObjects(const Json& json, std::string_view key)
{
    const Json* items = json::member(json, key);
    if (!items || !items->is_array())
        return nullptr;
    // A single element that is not an object rejects the whole array, while an empty array passes.
    for (const Json& item : *items)
        if (!item.is_object())
            return nullptr;
    return items;
}

} // namespace

std::optional<Vehicle> Vehicle::fromJson(const Json& json)
{
    auto key = json::read(json, "key", json::text);
    auto name = json::read(json, "name", json::text);
    if (!key || !name)
        return std::nullopt;
    return Vehicle{*key, *name, json::read(json, "comment", json::text)};
}

std::optional<VehicleType> VehicleType::fromJson(const Json& json)
{
    auto key = json::read(json, "key", json::text);
    auto name = json::read(json, "name", json::text);
    const Json* groups = arrayOfObjects(json, "items");
    // The emptiness test must precede `front()` below, which is undefined on an empty array.
    if (!key || !name || !groups || groups->empty())
        return std::nullopt;
    const Json* vehicles = arrayOfObjects(groups->front(), "items");
    // An empty inner array is accepted and gives a type without vehicles.
    if (!vehicles)
        return std::nullopt;
    VehicleType type{*key, *name, {}};
    // A vehicle lacking its key or name is dropped without failing the type.
    for (const Json& vehicle : *vehicles)
        if (auto read = Vehicle::fromJson(vehicle))
            type.types.push_back(std::move(*read));
    return type;
}

std::optional<std::string> VehicleType::vehicleName(std::string_view key, const std::vector<VehicleType>& types)
{
    for (const VehicleType& type : types)
        for (const Vehicle& vehicle : type.types)
            if (vehicle.key == key)
                return vehicle.name;
    return std::nullopt;
}

} // namespace fleet
