#pragma once

#include <string>
#include <string_view>

namespace fleet {

// Percent-encoding of every query item and form body of the Remote API: only ASCII
// letters, digits and - . _ ~ ! ' ( ) * stay as they are; every other byte of the UTF-8
// text becomes "%" and two upper-case hexadecimal digits.
std::string percentEncoded(std::string_view text);

// The same with another set of punctuation kept as it is (ASCII letters and digits always are).
std::string percentEncoded(std::string_view text, std::string_view keptPunctuation);

// "%XX" sequences decoded to their bytes; a "%" that starts no such sequence stays as it is.
std::string percentDecoded(std::string_view text);

} // namespace fleet
