/*
 * Builds the text keys of stored records: integers are written in decimal and joined with the text
 * fields, in a fixed order, by one shared helper whose result is either used as it is or hashed.
 */
#include "Storage/RecordKeys.hpp"

#include "Base/Md5.hpp"

#include <initializer_list>

namespace fleet {

namespace {

// For "7", "ab" and "15" the result is "1:72:ab2:15"; an empty field still adds "0:".
std::string joinedFields(std::initializer_list<std::string_view> fields)
{
    std::string joined;
    for (std::string_view field : fields) {
        joined += std::to_string(field.size());
        joined += ':';
        joined += field;
    }
    return joined;
}

} // namespace

std::string compoundKey(std::int64_t id, std::string_view header, std::int64_t time)
{
    return joinedFields({std::to_string(id), header, std::to_string(time)});
}

std::string receivedMessageUniqueId(std::int64_t time, std::int64_t unitId, std::string_view text, std::int64_t userId,
                                    std::string_view name)
{
    return md5Hex(joinedFields({std::to_string(time), std::to_string(unitId), text, std::to_string(userId), name}));
}

} // namespace fleet
