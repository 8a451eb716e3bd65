#pragma once

#include "Base/Json.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

// One choice of vehicle class in the server's vehicle catalogue.
struct Vehicle {
    std::string key;
    std::string name;
    std::optional<std::string> comment;

    static std::optional<Vehicle> fromJson(const Json& json);
};

// One group of the vehicle catalogue. Its JSON holds "items", an array of dictionaries of
// which only the first is used; that one's own "items" holds the vehicles.
struct VehicleType {
    std::string key;
    std::string name;
    std::vector<Vehicle> types;

    // Nothing without "key" and "name", or when the nested "items" arrays are missing or
    // empty; vehicles that do not read are skipped.
    static std::optional<VehicleType> fromJson(const Json& json);

    // The name of the first vehicle with that key, walking the types in order.
    static std::optional<std::string> vehicleName(std::string_view key, const std::vector<VehicleType>& types);
};

} // namespace fleet
