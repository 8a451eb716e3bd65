#pragma once

#include "Base/RawValue.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

// How a command parameter is entered.
enum class CommandUIType {
    unknown,
    label,
    text,
    textarea,
    file,
    list,
    multilist,
    radios,
    checkbox,
    latlon
};

template <>
struct RawValues<CommandUIType> {
    static constexpr std::array<std::string_view, 10> names{
        "unknown", "label", "text", "textarea", "file", "list", "multilist", "radios", "checkbox", "latlon",
    };
};

// How a command parameter's text is checked.
enum class CommandValidationType {
    none,
    integer,
    float_
};

template <>
struct RawValues<CommandValidationType> {
    static constexpr std::array<std::string_view, 3> names{"none", "integer", "float"};
};

// A command that the server offers for a kind of device, with its parameters.
struct CommandTemplateModel {
    // One choice of a list parameter.
    struct Value {
        std::string n;
        std::string v;
        friend bool operator==(const Value&, const Value&) = default;
    };

    struct CommandProp {
        std::string id;
        CommandUIType type = CommandUIType::unknown;
        std::string label;
        std::optional<std::string> label2;
        std::optional<std::int64_t> require;
        std::optional<CommandValidationType> validate;
        std::optional<std::string> defaultValue;
        std::optional<std::string> title;
        std::optional<std::int64_t> maxLength;
        std::optional<std::vector<Value>> value;
        friend bool operator==(const CommandProp&, const CommandProp&) = default;
    };

    std::string typeName;
    std::optional<std::string> icon;
    std::string name;
    std::int64_t hw_format = 0;
    std::optional<std::vector<CommandProp>> props;
    friend bool operator==(const CommandTemplateModel&, const CommandTemplateModel&) = default;
};

} // namespace fleet
