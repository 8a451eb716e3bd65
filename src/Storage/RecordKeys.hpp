#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fleet {

// Keys of stored records made from their content, so that a record that arrives again maps to
// the one already stored. Each field enters the key as its byte length, ':' and its bytes:
// a field's content can never pass for a boundary, so records that differ in any one field
// never share a key ("1" + "2Speed" and "12" + "Speed" stay apart).

// The primary key of a stored user notification message, from its id, header and time.
std::string compoundKey(std::int64_t id, std::string_view header, std::int64_t time);

// The unique id of a received message, whether pushed, loaded from the server or carried over
// from the older store: the MD5 (32 upper-case hex digits) of its five identifying fields.
std::string receivedMessageUniqueId(std::int64_t time, std::int64_t unitId, std::string_view text, std::int64_t userId,
                                    std::string_view name);

} // namespace fleet
