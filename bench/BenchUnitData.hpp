// The unit data the store and poll benchmarks write, the shape a busy fleet's poll has.
#pragma once

#include "Base/Json.hpp"

#include <cstdint>
#include <string>

namespace fleet::bench {

// Unit `id`'s data as of poll `round`: a position, the last message, a dozen sensors and message
// parameters, and the mileage counter. Each round moves the unit and changes every value.
inline Json unitPollData(std::int64_t id, int round)
{
    Json sensors = Json::object(), params = Json::object();
    for (int i = 0; i < 12; ++i) {
        sensors[std::to_string(i + 1)] = {{"id", i + 1},
                                          {"n", "sensor " + std::to_string(i)},
                                          {"t", "custom"},
                                          {"c", "{}"},
                                          {"v", std::to_string(round * i)}};
        params["param" + std::to_string(i)] = {{"v", id + i + round}, {"at", 1700000000 + round}};
    }
    return {{"pos",
             {{"x", 37.6 + round * 1e-5},
              {"y", 55.7},
              {"z", 140},
              {"s", round % 90},
              {"c", 90},
              {"sc", 9},
              {"t", 1700000000 + round}}},
            {"lmsg", {{"t", 1700000000 + round}}},
            {"sens", std::move(sensors)},
            {"prms", std::move(params)},
            {"cnm", 1200.5 + round}};
}

} // namespace fleet::bench
