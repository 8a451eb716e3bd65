/*
 * Turns bytes into percent-encoded text and back. Both percentEncoded overloads build a set of
 * kept bytes and leave the work to appendPercentEncoded, which counts first and then writes;
 * percentDecoded goes the other way in a single pass.
 */
#include "PercentEncoding.hpp"

#include "Base/HexDigit.hpp"

namespace fleet {

std::string percentEncoded(std::string_view text)
{
    static constexpr PercentEncodingSet unreserved("-._~!'()*");
    std::string encoded;
    appendPercentEncoded(encoded, text, unreserved);
    return encoded;
}

std::string percentEncoded(std::string_view text, std::string_view keptPunctuation)
{
    std::string encoded;
    appendPercentEncoded(encoded, text, PercentEncodingSet(keptPunctuation));
    return encoded;
}

void appendPercentEncoded(std::string& out, std::string_view text, const PercentEncodingSet& kept)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    // The room is made once: the icon addresses of a whole fleet are encoded at every delivery
    // of a list.
    std::size_t escaped = 0;
    for (char ch : text)
        escaped += !kept.keeps(ch);
    const std::size_t start = out.size();
    // An escaped byte takes three places instead of one: "a b" needs 3 + 2 = 5 for "a%20b". The
    // unchecked writes below fill exactly this room. `text` must not lie in `out`, whose memory
    // may move here.
    out.resize(start + text.size() + 2 * escaped);
    char* at = out.data() + start;
    for (char ch : text) {
        if (kept.keeps(ch)) {
            *at++ = ch;
        } else {
            const auto c = static_cast<unsigned char>(ch);
            *at++ = '%';
            *at++ = hex[c >> 4];
            *at++ = hex[c & 0x0F];
        }
    }
}

std::string percentDecoded(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Two characters must follow the "%": "%41" gives "A", while "%4" is copied unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexDigitValue(text[i + 1]);
            const int low = hexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                result += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

} // namespace fleet
