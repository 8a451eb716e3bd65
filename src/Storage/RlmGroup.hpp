#pragma once

#include "Models/Group.hpp"
#include "Storage/StoredRecord.hpp"

namespace fleet {

// The stored unit group, primary key `id`; its icon, custom properties and unit ids are
// kept inside its document.
struct RlmGroup {
    static constexpr const char* className = "RlmGroup";

    static NewObject init(const Group& group);
    static Group toGroup(const Object& object);
    // Applies a group's item data in place and gives the children it replaced; the icon is
    // replaced by every update that carries "uri" or "ugi".
    static ReplacedChildren update(Object& object, const Json* data);
};

} // namespace fleet
