#include "CommandTemplateModel.hpp"

#include "Item.hpp"
#include "Platform/IcuSupport.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace fleet {
namespace {

constexpr std::array<std::string_view, 5> sentElsewhere{"send_position", "upload_sw", "download_msgs", "send_route",
                                                        "send_waypoints"};

// A text, or the decimal text of an integer.
std::optional<std::string> textOrInteger(const Json& value)
{
    if (auto text = json::text(value))
        return text;
    if (value.is_number_integer())
        if (auto number = json::int64(value))
            return std::to_string(*number);
    return std::nullopt;
}

// A list whose elements are all objects.
const Json* objects(const Json& object, std::string_view key)
{
    const Json* list = json::member(object, key);
    if (!list || !list->is_array())
        return nullptr;
    if (!std::all_of(list->begin(), list->end(), [](const Json& element) { return element.is_object(); }))
        return nullptr;
    return list;
}

std::optional<CommandTemplateModel::CommandProp> propFromJson(const Json& object)
{
    auto id = json::read(object, "id", json::text);
    auto type = json::read(object, "type", json::text);
    auto label = json::read(object, "label", json::text);
    std::optional<CommandUIType> uiType = type ? fromRawValue<CommandUIType>(*type) : std::nullopt;
    if (!id || !uiType || !label)
        return std::nullopt;
    CommandTemplateModel::CommandProp prop;
    prop.id = std::move(*id);
    prop.type = *uiType;
    prop.label = std::move(*label);
    prop.label2 = json::read(object, "label2", json::text);
    prop.require = json::read(object, "require", json::int64);
    prop.title = json::read(object, "title", json::text);
    prop.maxLength = json::read(object, "maxLength", json::int64);
    if (auto validate = json::read(object, "validate", json::text))
        prop.validate = fromRawValue<CommandValidationType>(*validate);
    if (const Json* value = json::member(object, "default"))
        prop.defaultValue = textOrInteger(*value);
    if (const Json* choices = objects(object, "value")) {
        prop.value.emplace();
        for (const Json& choice : *choices) {
            auto text = [&](const char* key) {
                const Json* found = json::member(choice, key);
                return found ? textOrInteger(*found).value_or("") : std::string();
            };
            prop.value->push_back({text("n"), text("v")});
        }
    }
    return prop;
}

} // namespace

bool isOfferedCommand(const Command& command, std::uint64_t uacl)
{
    return command.name.rfind("__app__", 0) != 0 && (command.accessLevel & ~uacl) == 0 &&
           std::find(sentElsewhere.begin(), sentElsewhere.end(), command.commandType) == sentElsewhere.end();
}

CommandTemplateModel CommandTemplateModel::fromJson(const Json& object)
{
    CommandTemplateModel model;
    model.typeName = json::read(object, "type", json::text).value_or("");
    model.icon = json::read(object, "icon", json::text);
    model.name = json::read(object, "name", json::text).value_or("");
    model.hw_format = json::read(object, "hw_format", json::int64).value_or(0);
    if (const Json* props = objects(object, "props")) {
        model.props.emplace();
        for (const Json& prop : *props)
            if (auto read = propFromJson(prop))
                model.props->push_back(std::move(*read));
    }
    return model;
}

int CommandTemplateModel::compareNames(const CommandTemplateModel& a, const CommandTemplateModel& b)
{
    const auto left = icu::UnicodeString::fromUTF8(a.name);
    const auto right = icu::UnicodeString::fromUTF8(b.name);
    return left.caseCompare(right, U_FOLD_CASE_DEFAULT);
}

bool CommandTemplateModel::sameName(const CommandTemplateModel& a, const CommandTemplateModel& b)
{
    return compareNames(a, b) == 0;
}

std::string CommandTemplateModel::nameKey(std::string_view name)
{
    // Most names are ASCII, whose case folding is lowering; ICU folds the rest.
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string lower(name);
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return lower;
    }
    auto folded = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    folded.foldCase(U_FOLD_CASE_DEFAULT);
    return toUtf8(folded);
}

} // namespace fleet
