#pragma once

#include <string>
#include <string_view>

namespace fleet {

// Percent-encoding of every query item and form body of the Remote API: only ASCII
// letters, digits and - . _ ~ ! ' ( ) * stay as they are; every other byte of the UTF-8
// text becomes "%" and two upper-case hexadecimal digits.
std::string percentEncoded(std::string_view text);

} // namespace fleet
