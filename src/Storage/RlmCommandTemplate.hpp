#pragma once

#include "Models/CommandTemplateModel.hpp"
#include "Storage/StoredRecord.hpp"

namespace fleet {

// A choice of a stored command parameter.
struct RlmValue {
    static Json init(const CommandTemplateModel::Value& value);
    static CommandTemplateModel::Value toValue(const Json& stored);
};

// A stored command parameter; its input kind and validation are kept by their raw names.
struct RlmCommandProp {
    static Json init(const CommandTemplateModel::CommandProp& prop);
    // An unknown input kind reads as `unknown`, an unknown validation as none; an empty
    // list of choices as no list.
    static CommandTemplateModel::CommandProp toProp(const Json& stored);
};

// The stored template of a command, primary key `type` (the command type), with its
// parameters and their choices inside its document: saving a template of a stored type
// replaces it whole.
struct RlmCommandTemplate {
    static constexpr const char* className = "RlmCommandTemplate";

    static NewObject init(const CommandTemplateModel& commandTemplate);
    // An empty list of parameters reads as no list.
    static CommandTemplateModel toTemplate(const Object& object);
};

} // namespace fleet
