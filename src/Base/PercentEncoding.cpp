#include "PercentEncoding.hpp"

namespace fleet {

std::string percentEncoded(std::string_view text)
{
    return percentEncoded(text, "-._~!'()*");
}

std::string percentEncoded(std::string_view text, std::string_view keptPunctuation)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size() * 3);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          (c < 0x80 && keptPunctuation.find(ch) != std::string_view::npos);
        if (kept) {
            encoded += ch;
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 0x0F];
        }
    }
    return encoded;
}

} // namespace fleet
