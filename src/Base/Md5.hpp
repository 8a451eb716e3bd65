#pragma once

#include <string>
#include <string_view>

namespace fleet {

// The MD5 digest (RFC 1321) of the bytes as 32 upper-case hexadecimal digits, two per byte in
// byte order. It makes record ids from their content; it is no protection of anything.
std::string md5Hex(std::string_view bytes);

} // namespace fleet
