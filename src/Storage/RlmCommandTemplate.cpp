/*
 * Converts command templates to new store objects and back, working down from the template to its
 * props and from each prop to its values. The nested lists are stored inside the template's own
 * document through listOf and read back through valuesOf. Optional lists are written as empty
 * arrays when absent, and empty arrays are read as absent, so a list that was present but empty
 * comes back as none.
 */
#include "Storage/RlmCommandTemplate.hpp"

#include "Storage/RlmChildren.hpp"

namespace fleet {
namespace {

// A stored list read back, none when it is empty.
template <class Convert>
auto optionalValues(const Json* stored, Convert convert) -> std::optional<decltype(valuesOf(*stored, convert))>
{
    if (!stored)
        return std::nullopt;
    auto values = valuesOf(*stored, convert);
    // valuesOf also gives an empty vector for a stored value that is no array, so that case ends
    // as none too.
    if (values.empty())
        return std::nullopt;
    return values;
}

} // namespace

Json RlmValue::init(const CommandTemplateModel::Value& value)
{
    return {{"n", value.n}, {"v", value.v}};
}

CommandTemplateModel::Value RlmValue::toValue(const Json& stored)
{
    return {json::read(stored, "n", json::text).value_or(""), json::read(stored, "v", json::text).value_or("")};
}

Json RlmCommandProp::init(const CommandTemplateModel::CommandProp& prop)
{
    std::optional<std::string> validate;
    if (prop.validate)
        validate = std::string(rawValue(*prop.validate));
    return {{"id", prop.id},
            {"type", rawValue(prop.type)},
            {"label", prop.label},
            {"label2", storedOptional(prop.label2)},
            {"require", storedOptional(prop.require)},
            {"validate", storedOptional(validate)},
            {"default", storedOptional(prop.defaultValue)},
            {"title", storedOptional(prop.title)},
            {"maxLength", storedOptional(prop.maxLength)},
            {"value", listOf(prop.value.value_or(std::vector<CommandTemplateModel::Value>{}), RlmValue::init)}};
}

// The id and label fall back to empty text, while the optional members stay none when they cannot
// be read.
CommandTemplateModel::CommandProp RlmCommandProp::toProp(const Json& stored)
{
    auto text = [&](const char* key) { return json::read(stored, key, json::text); };
    CommandTemplateModel::CommandProp prop;
    prop.id = text("id").value_or("");
    // A type text that matches no case becomes `unknown`; the text itself is not kept, so saving
    // the prop again writes the raw value of `unknown`.
    prop.type = fromRawValue<CommandUIType>(text("type").value_or("")).value_or(CommandUIType::unknown);
    prop.label = text("label").value_or("");
    prop.label2 = text("label2");
    prop.require = json::read(stored, "require", json::int64);
    if (auto validate = text("validate"))
        prop.validate = fromRawValue<CommandValidationType>(*validate);
    prop.defaultValue = text("default");
    prop.title = text("title");
    prop.maxLength = json::read(stored, "maxLength", json::int64);
    prop.value = optionalValues(json::member(stored, "value"), RlmValue::toValue);
    return prop;
}

NewObject RlmCommandTemplate::init(const CommandTemplateModel& commandTemplate)
{
    // Starting from an array keeps "props" a list in the store even for a template without any.
    Json props = Json::array();
    if (commandTemplate.props)
        props = listOf(*commandTemplate.props, RlmCommandProp::init);
    Json stored{{"type", commandTemplate.typeName},
                {"icon", storedOptional(commandTemplate.icon)},
                {"name", commandTemplate.name},
                {"hw_format", commandTemplate.hw_format},
                {"props", std::move(props)}};
    return {className, std::move(stored), {}};
}

CommandTemplateModel RlmCommandTemplate::toTemplate(const Object& object)
{
    CommandTemplateModel commandTemplate;
    commandTemplate.typeName = json::text(object["type"]).value_or("");
    commandTemplate.icon = json::text(object["icon"]);
    commandTemplate.name = json::text(object["name"]).value_or("");
    commandTemplate.hw_format = json::int64(object["hw_format"]).value_or(0);
    // This address is not null, so here none comes from an empty list or from a value that is no
    // array.
    commandTemplate.props = optionalValues(&object["props"], RlmCommandProp::toProp);
    return commandTemplate;
}

} // namespace fleet
