#pragma once

#include "Base/Json.hpp"
#include "Models/ItemTypes.hpp"

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace fleet {

// The target of a subscription entry: one item, all items of a kind, or a list of items.
struct UpdateDataFlagsRequestInfo {
    struct Id {
        std::int64_t id;
    };
    struct Type {
        ItemTypes type;
    };
    struct Col {
        std::vector<std::int64_t> ids;
    };
    std::variant<Id, Type, Col> target;

    static UpdateDataFlagsRequestInfo id(std::int64_t id) { return {Id{id}}; }
    static UpdateDataFlagsRequestInfo type(ItemTypes type) { return {Type{type}}; }
    static UpdateDataFlagsRequestInfo col(std::vector<std::int64_t> ids) { return {Col{std::move(ids)}}; }

    // {"type": "id" | "type" | "col", "data": …}
    Json dictionary() const;
};

enum class UpdateDataFlagsRequestMode {
    redefine = 0,
    add = 1,
    remove = 2
};
std::optional<UpdateDataFlagsRequestMode> updateDataFlagsRequestMode(std::int64_t rawValue);

// One entry of a "core/update_data_flags" subscription.
struct ItemEventsManagementSpec {
    UpdateDataFlagsRequestInfo dataFlagsInfo;
    UpdateDataFlagsRequestMode mode = UpdateDataFlagsRequestMode::redefine;
    std::uint64_t flags = 0;
    std::optional<std::uint64_t> maxCount; // sent as "maxItems"

    // The target's dictionary with "mode", "flags" and, when a limit is given, "maxItems".
    Json json() const;
};

} // namespace fleet
