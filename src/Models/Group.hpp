#pragma once

#include "Models/Item.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

// A unit group: a named set of units that the groups list shows together. Two groups are
// equal when their ids are.
class Group : public Item {
public:
    enum class Observed {
        name,
        unitIds,
        imageInfo
    };

    explicit Group(std::int64_t id);
    Group(const Group&) = default;
    Group& operator=(const Group&) = default;
    Group(Group&&) = default;
    Group& operator=(Group&&) = default;

    // Nothing when "id" does not read.
    static std::optional<Group> fromJson(const Json& json);

    // Applies a full or partial item JSON in place.
    void update(const Json& json) override;

    friend bool operator==(const Group& a, const Group& b) { return a.id == b.id; }

    std::string name;
    std::vector<std::int64_t> unitIds;
    // Set only from the stored group.
    std::optional<std::vector<CustomProp>> customProps;
    std::uint64_t uacl = 0;
    std::optional<ItemImage> imageInfo;
};

template <>
struct RawValues<Group::Observed> {
    static constexpr std::array<std::string_view, 3> names{"name", "unitIds", "imageInfo"};
};

} // namespace fleet

template <>
struct std::hash<fleet::Group> {
    std::size_t operator()(const fleet::Group& group) const noexcept { return std::hash<std::int64_t>{}(group.id); }
};
