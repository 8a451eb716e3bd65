#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fleet {

// The key of a user's notification message: its id, header and time, each written as its
// byte length, ':' and its text, so that no two different messages share a key (id 1 with
// header "2Speed" and id 12 with header "Speed" stay apart).
std::string compoundKey(std::int64_t id, std::string_view header, std::int64_t time);

} // namespace fleet
