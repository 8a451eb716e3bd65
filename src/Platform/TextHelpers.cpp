#include "TextHelpers.hpp"

#include "AppLanguage.hpp"
#include "IcuSupport.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <regex>

#include <spdlog/spdlog.h>
#include <unicode/normalizer2.h>
#include <unicode/numberformatter.h>
#include <unicode/utf8.h>

namespace fleet {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The server's number syntax: an optional sign, digits, and an optional dot with digits.
// Returns the number without a leading "+", or none.
std::optional<std::string> serverDecimal(std::string_view text, bool& hasFraction)
{
    std::string_view rest = text;
    std::string sign;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        if (rest.front() == '-')
            sign = "-";
        rest.remove_prefix(1);
    }
    const auto dot = rest.find('.');
    const std::string_view whole = rest.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
    const auto allDigits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), isDigit);
    };
    if (!allDigits(whole) || !allDigits(fraction) || (whole.empty() && fraction.empty()))
        return std::nullopt;
    hasFraction = dot != std::string_view::npos;
    return sign + (whole.empty() ? std::string("0") : std::string(whole)) + (hasFraction ? "." : "")
        + std::string(fraction);
}

std::optional<std::string> formatted(const icu::number::LocalizedNumberFormatter& formatter, std::string_view decimal)
{
    UErrorCode status = U_ZERO_ERROR;
    const auto number =
        formatter.formatDecimal(icu::StringPiece(decimal.data(), static_cast<int32_t>(decimal.size())), status);
    icu::UnicodeString text = number.toString(status);
    if (U_FAILURE(status) || text.isEmpty())
        return std::nullopt;
    return toUtf8(text);
}

bool isValidUtf8(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t offset = 0;
    while (offset < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);
        if (c < 0)
            return false;
    }
    return true;
}

} // namespace

std::string localizedNumber(std::string_view serverNumber)
{
    bool hasFraction = false;
    const auto decimal = serverDecimal(serverNumber, hasFraction);
    if (!decimal)
        return std::string(serverNumber);
    const icu::Locale locale = icuLocale(appLanguageCode());
    auto formatter = hasFraction
        ? icu::number::NumberFormatter::withLocale(locale).precision(icu::number::Precision::maxFraction(3))
        : icu::number::NumberFormatter::withLocale(locale)
              .grouping(UNUM_GROUPING_OFF)
              .precision(icu::number::Precision::integer());
    return formatted(formatter, *decimal).value_or(std::string(serverNumber));
}

std::string localizedString(std::int64_t value)
{
    const auto formatter = icu::number::NumberFormatter::withLocale(icuLocale(appLanguageCode()))
                               .grouping(UNUM_GROUPING_OFF)
                               .precision(icu::number::Precision::integer());
    return formatted(formatter, std::to_string(value)).value_or(std::string());
}

std::optional<std::int64_t> intValue(std::string_view text)
{
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool boolValue(std::string_view text)
{
    const auto value = intValue(text);
    return value && *value != 0;
}

std::optional<Json> jsonDictionary(std::string_view text)
{
    try {
        Json value = Json::parse(text);
        if (value.is_object())
            return value;
    } catch (const Json::exception& error) {
        spdlog::debug("{}", error.what());
    }
    return std::nullopt;
}

int compareVersion(std::string_view version, std::string_view other)
{
    const auto components = [](std::string_view text) {
        std::vector<std::string_view> parts;
        std::size_t start = 0;
        while (true) {
            const auto dot = text.find('.', start);
            parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
            if (dot == std::string_view::npos)
                return parts;
            start = dot + 1;
        }
    };
    const auto number = [](std::string_view part) { return intValue(part).value_or(0); };
    const auto mine = components(version);
    const auto theirs = components(other);
    for (std::size_t index = 0; index < std::min(mine.size(), theirs.size()); ++index) {
        const auto a = number(mine[index]);
        const auto b = number(theirs[index]);
        if (a != b)
            return a > b ? 1 : -1;
    }
    if (mine.size() == theirs.size())
        return 0;
    return mine.size() > theirs.size() ? 1 : -1;
}

std::vector<HighlightedPiece> highlightedPieces(std::string_view text, const std::vector<HighlightElement>& elements)
{
    const bool numbers = std::find(elements.begin(), elements.end(), HighlightElement::number) != elements.end();
    const bool symbols = std::find(elements.begin(), elements.end(), HighlightElement::symbol) != elements.end();
    std::vector<HighlightedPiece> pieces;
    std::size_t offset = 0;
    while (offset < text.size()) {
        // One character: a lead byte and its continuation bytes.
        std::size_t length = 1;
        while (offset + length < text.size() && (static_cast<unsigned char>(text[offset + length]) & 0xC0) == 0x80)
            ++length;
        const std::string_view character = text.substr(offset, length);
        const bool highlighted = (numbers && length == 1 && isDigit(character[0]))
            || (symbols && (character == ":" || character == "+"));
        if (pieces.empty() || pieces.back().highlighted != highlighted)
            pieces.push_back({std::string(), highlighted});
        pieces.back().text += character;
        offset += length;
    }
    return pieces;
}

namespace {

void appendUtf8(std::string& out, UChar32 c)
{
    char buffer[U8_MAX_LENGTH];
    int32_t length = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(buffer), length, U8_MAX_LENGTH, c, error);
    if (!error)
        out.append(buffer, static_cast<std::size_t>(length));
}

// A character reference at the start of the text ("&amp;", "&#233;", "&#xE9;"): appends
// the character and gives the length used, or 0 when it is none of the known forms.
std::size_t decodeReference(std::string_view text, std::string& out)
{
    const auto end = text.find(';');
    if (end == std::string_view::npos || end < 2 || end > 10)
        return 0;
    const std::string_view body = text.substr(1, end - 1);
    if (body.front() == '#') {
        const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
        const std::string_view digits = body.substr(hex ? 2 : 1);
        std::uint32_t value = 0;
        const auto [last, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
        if (digits.empty() || error != std::errc() || last != digits.data() + digits.size() || value == 0
            || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return 0;
        appendUtf8(out, static_cast<UChar32>(value));
        return end + 1;
    }
    static const std::pair<std::string_view, UChar32> named[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0},
        {"copy", 0xA9}, {"reg", 0xAE}, {"deg", 0xB0}, {"laquo", 0xAB}, {"raquo", 0xBB},
        {"ndash", 0x2013}, {"mdash", 0x2014}, {"hellip", 0x2026}, {"euro", 0x20AC},
    };
    for (const auto& [name, character] : named) {
        if (body == name) {
            appendUtf8(out, character);
            return end + 1;
        }
    }
    return 0;
}

bool isHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string lowercaseTagName(std::string_view tag)
{
    std::string name;
    for (char c : tag) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            break;
        name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return name;
}

bool startsBlock(std::string_view name)
{
    static const std::string_view blocks[] = {"p", "div", "li", "tr", "ul", "ol", "table", "h1", "h2", "h3",
                                              "h4", "h5", "h6", "blockquote", "pre", "section", "article"};
    return std::find(std::begin(blocks), std::end(blocks), name) != std::end(blocks);
}

} // namespace

std::optional<std::string> htmlToString(std::string_view html)
{
    if (!isValidUtf8(html))
        return std::nullopt;
    std::string out;
    bool pendingSpace = false;
    const auto lineBreak = [&] {
        pendingSpace = false;
        if (!out.empty() && out.back() != '\n')
            out.push_back('\n');
    };
    std::size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        if (c == '<') {
            if (html.compare(i, 4, "<!--") == 0) {
                const auto close = html.find("-->", i + 4);
                i = close == std::string_view::npos ? html.size() : close + 3;
                continue;
            }
            const auto close = html.find('>', i + 1);
            const bool closing = i + 1 < html.size() && html[i + 1] == '/';
            const std::string name = lowercaseTagName(html.substr(i + (closing ? 2 : 1)));
            if (close == std::string_view::npos || name.empty()) {
                // Not a tag: the "<" is text.
                if (pendingSpace && !out.empty() && out.back() != '\n')
                    out.push_back(' ');
                pendingSpace = false;
                out.push_back(c);
                ++i;
                continue;
            }
            i = close + 1;
            if (!closing && (name == "script" || name == "style" || name == "head" || name == "title")) {
                std::size_t at = i;
                while (at < html.size()) {
                    at = html.find("</", at);
                    if (at == std::string_view::npos || lowercaseTagName(html.substr(at + 2)) == name)
                        break;
                    at += 2;
                }
                if (at == std::string_view::npos) {
                    i = html.size();
                } else {
                    const auto endClose = html.find('>', at);
                    i = endClose == std::string_view::npos ? html.size() : endClose + 1;
                }
                continue;
            }
            if (name == "br" || startsBlock(name))
                lineBreak();
            continue;
        }
        if (isHtmlSpace(c)) {
            pendingSpace = true;
            ++i;
            continue;
        }
        if (pendingSpace && !out.empty() && out.back() != '\n')
            out.push_back(' ');
        pendingSpace = false;
        if (c == '&') {
            if (const std::size_t used = decodeReference(html.substr(i), out)) {
                i += used;
                continue;
            }
        }
        out.push_back(c);
        ++i;
    }
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

std::optional<std::string> htmlStrippedText(std::string_view html)
{
    auto text = htmlToString(html);
    if (!text)
        return std::nullopt;
    static const std::regex tag("<[^>]+>");
    return std::regex_replace(*text, tag, " ");
}

std::string canonicalText(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return std::string(text);
    const icu::UnicodeString normalized = nfc->normalize(
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))), status);
    return U_SUCCESS(status) ? toUtf8(normalized) : std::string(text);
}

} // namespace fleet
