#pragma once

#include <map>
#include <string>
#include <string_view>

namespace fleet::test {

// Undoes %XX escapes (and, in form bodies, "+" for a space); a malformed escape stays as it is.
std::string percentDecode(const std::string& text, bool plusIsSpace);
// Escapes every byte but ASCII letters, digits and the characters of `unreserved`.
std::string percentEncode(const std::string& text, std::string_view unreserved = "-._~");
// "a=1&b=2" into its decoded pairs; the first of two equal names wins.
std::map<std::string, std::string> parseFormPairs(const std::string& text, bool plusIsSpace);

} // namespace fleet::test
