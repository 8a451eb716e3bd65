#pragma once

#include <array>
#include <string>
#include <string_view>

namespace fleet {

// Percent-encoding of every query item and form body of the Remote API: only ASCII
// letters, digits and - . _ ~ ! ' ( ) * stay as they are; every other byte of the UTF-8
// text becomes "%" and two upper-case hexadecimal digits.
std::string percentEncoded(std::string_view text);

// The same with another set of punctuation kept as it is (ASCII letters and digits always are).
std::string percentEncoded(std::string_view text, std::string_view keptPunctuation);
// The bytes that a percent-encoding keeps as they are: ASCII letters, digits and a set of
// punctuation (bytes past ASCII never are). Made once for a set that encodes many texts.
class PercentEncodingSet {
public:
    constexpr explicit PercentEncodingSet(std::string_view keptPunctuation)
    {
        for (char c = '0'; c <= '9'; ++c)
            kept_[static_cast<unsigned char>(c)] = true;
        for (char c = 'A'; c <= 'Z'; ++c) {
            kept_[static_cast<unsigned char>(c)] = true;
            kept_[static_cast<unsigned char>(c - 'A' + 'a')] = true;
        }
        for (char c : keptPunctuation)
            if (static_cast<unsigned char>(c) < 0x80)
                kept_[static_cast<unsigned char>(c)] = true;
    }
    constexpr bool keeps(char c) const { return kept_[static_cast<unsigned char>(c)]; }

private:
    std::array<bool, 256> kept_{};
};

// The percent-encoding of `text` with that set appended to `out`.
void appendPercentEncoded(std::string& out, std::string_view text, const PercentEncodingSet& kept);

// "%XX" sequences decoded to their bytes; a "%" that starts no such sequence stays as it is.
std::string percentDecoded(std::string_view text);

} // namespace fleet
