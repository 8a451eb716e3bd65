/*
 * Converts only the host of an address between Unicode and its ASCII form, using libidn2. Both
 * public conversions find the host with hostRange, return early when there is nothing to convert,
 * and otherwise let convertHost splice the new host between the untouched parts. They differ on
 * failure: encoding falls back to the input, decoding gives the empty text.
 */
#include "IdnUrl.hpp"

#include <idn2.h>

#include <algorithm>
#include <cstdlib>

namespace fleet {

HostRange hostRange(std::string_view url)
{
    std::size_t begin = 0;
    if (const auto scheme = url.find("://"); scheme != std::string_view::npos)
        begin = scheme + 3;
    std::size_t end = begin;
    if (end < url.size() && url[end] == '[') { // an IPv6 literal holds ":" of its own
        const auto close = url.find(']', end);
        // The brackets stay inside the range; without a closing one the rest of the text counts as
        // host.
        end = close == std::string_view::npos ? url.size() : close + 1;
    }
    while (end < url.size() && url[end] != '/' && url[end] != '?' && url[end] != '#' && url[end] != ':')
        ++end;
    // A user name before "@" is no part of the host.
    const auto at = url.substr(begin, end - begin).rfind('@');
    if (at != std::string_view::npos)
        begin += at + 1;
    return {begin, end};
}

namespace {

template <typename Convert>
std::string convertHost(std::string_view url, Convert convert)
{
    const auto range = hostRange(url);
    // The copy gives libidn2 the terminating zero that a string_view lacks.
    const std::string host(url.substr(range.begin, range.end - range.begin));
    char* converted = nullptr;
    if (convert(host.c_str(), &converted) != IDN2_OK || converted == nullptr) {
        std::free(converted);
        return {};
    }
    std::string result(url.substr(0, range.begin));
    result += converted;
    result += url.substr(range.end);
    // The library allocated this buffer, so it is freed once its text has been copied.
    std::free(converted);
    return result;
}

bool isAscii(std::string_view text)
{
    // Where char is signed, bytes from 0x80 up are negative and would pass the comparison without
    // the cast.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

std::string idnEncodedUrl(std::string_view url)
{
    const auto range = hostRange(url);
    if (isAscii(url.substr(range.begin, range.end - range.begin)))
        return std::string(url);
    auto encoded = convertHost(url, [](const char* host, char** out) {
        const int status = idn2_to_ascii_8z(host, out, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
        // The second attempt uses the older mapping, which for instance turns "ß" into "ss", and
        // runs only when the first one fails.
        return status == IDN2_OK ? status : idn2_to_ascii_8z(host, out, IDN2_NFC_INPUT | IDN2_TRANSITIONAL);
    });
    return encoded.empty() ? std::string(url) : encoded;
}

std::string idnDecodedUrl(std::string_view url)
{
    const auto range = hostRange(url);
    std::string host(url.substr(range.begin, range.end - range.begin));
    // The lowered copy serves only the search, so "XN--" is found too; the conversion works on the
    // original text.
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (host.find("xn--") == std::string::npos)
        return std::string(url);
    return convertHost(url, [](const char* text, char** out) { return idn2_to_unicode_8z8z(text, out, 0); });
}

} // namespace fleet
