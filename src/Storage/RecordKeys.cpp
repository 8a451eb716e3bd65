#include "Storage/RecordKeys.hpp"

namespace fleet {
namespace {

void appendField(std::string& key, std::string_view field)
{
    key += std::to_string(field.size());
    key += ':';
    key += field;
}

} // namespace

std::string compoundKey(std::int64_t id, std::string_view header, std::int64_t time)
{
    std::string key;
    appendField(key, std::to_string(id));
    appendField(key, header);
    appendField(key, std::to_string(time));
    return key;
}

} // namespace fleet
