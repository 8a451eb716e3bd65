#pragma once

#include "Base/ObservationToken.hpp"
#include "Models/Item.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace fleet {

// What the notifications list shows of a unit.
struct NotificationUnit {
    std::string name;
    std::optional<ItemImage> image;

    friend bool operator==(const NotificationUnit&, const NotificationUnit&) = default;
};

// The stored units by id: only messages about these units are listed.
using NotificationUnitMap = std::unordered_map<std::int64_t, NotificationUnit>;

// Where the notifications list finds the names and icons of many units, kept behind this one
// interface so that its source can change (today the units of the main store). Handlers run
// on any thread; the maps they receive are never changed afterwards.
class NotificationUnitsSource {
public:
    virtual ~NotificationUnitsSource() = default;
    // Asks the server for every unit (storing them), then reads the stored units, also when the
    // search failed; `completion` runs once with them.
    virtual void refresh(std::function<void(std::shared_ptr<const NotificationUnitMap>)> completion) = 0;
    // The stored units whenever a unit joins or leaves the store or its name or icon changes,
    // until the token is released.
    [[nodiscard]] virtual ObservationToken
    observe(std::function<void(std::shared_ptr<const NotificationUnitMap>)> onChange) = 0;
};

} // namespace fleet
