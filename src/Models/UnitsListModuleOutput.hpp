#pragma once

#include <cstdint>

namespace fleet {

// What a list of units shown over another screen (a map's cluster, its search results, the
// units a command does not reach) tells the screen that hosts it.
class UnitsListModuleOutput {
public:
    virtual ~UnitsListModuleOutput() = default;
    virtual void didSelectUnit(std::int64_t id) = 0;
    // The list asks to be removed.
    virtual void didCloseUnitsList() = 0;
};

} // namespace fleet
