#pragma once

#include "Base/Json.hpp"
#include "Base/RawValue.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

struct Command;

// The command types the platform knows. A unit command of a type outside this list is still
// offered; `_video_timeline` is the video archive's own request.
enum class CommandType {
    block_engine,
    unblock_engine,
    send_position,
    query_pos,
    custom_msg,
    driver_msg,
    output_on,
    output_off,
    query_photo,
    query_ddd,
    query_photo_cam,
    set_report_interval,
    upload_cfg,
    upload_sw,
    download_msgs,
    send_route,
    send_waypoints,
    queclink_gtbsi,
    queclink_gtsri,
    kovrin_torch,
    kovrin_service,
    request_configuration,
    unknown,
    video_timeline
};

template <>
struct RawValues<CommandType> {
    static constexpr std::array<std::string_view, 24> names{
        "block_engine",    "unblock_engine",
        "send_position",   "query_pos",
        "custom_msg",      "driver_msg",
        "output_on",       "output_off",
        "query_photo",     "query_ddd",
        "query_photo_cam", "set_report_interval",
        "upload_cfg",      "upload_sw",
        "download_msgs",   "send_route",
        "send_waypoints",  "queclink_gtbsi",
        "queclink_gtsri",  "kovrin_torch",
        "kovrin_service",  "request_configuration",
        "unknown",         "_video_timeline",
    };
};

// Whether a unit offers the command to a user with the rights `uacl` on it: not one of the
// app's own ("__app__…"), needing no right outside `uacl`, and not of a type that other
// screens send (positions, software, message downloads, routes and waypoints).
bool isOfferedCommand(const Command& command, std::uint64_t uacl);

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

    // One template object of a "core/get_hw_cmds" reply, read leniently: it never fails, and a
    // missing or ill-typed key takes its default. A parameter without a text "id", "label" and a
    // known "type" is left out; "props" holding anything but objects gives no parameters at all.
    static CommandTemplateModel fromJson(const Json& object);

    // Templates are one command to a user when their names are equal with letter case
    // ignored; compareNames orders them so, without locale rules (<0, 0, >0). The record's ==
    // compares every field, as the store's round trip needs.
    static bool sameName(const CommandTemplateModel& a, const CommandTemplateModel& b);
    static int compareNames(const CommandTemplateModel& a, const CommandTemplateModel& b);
    // The name with its letter case folded: equal for names that sameName finds equal.
    static std::string nameKey(std::string_view name);

    friend bool operator==(const CommandTemplateModel&, const CommandTemplateModel&) = default;
};

} // namespace fleet
