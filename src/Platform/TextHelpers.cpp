/*
 * Converts between server text, typed values and the text a user is shown. The number functions
 * share one path: a plain decimal string is checked or built first, then formatted runs it through
 * an ICU formatter made for the language. If ICU fails, they fall back to the plain text, except
 * localizedString, which gives an empty one. intValue is the strict integer reader beneath
 * boolValue and compareVersion. The remaining functions split, count or normalise UTF-8 by
 * character rather than by byte.
 */
#include "TextHelpers.hpp"

#include "IcuSupport.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

#include <spdlog/spdlog.h>
#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/numberformatter.h>

namespace fleet {

namespace {

// Compares ASCII values directly, so the result does not depend on the C locale, and the bytes of
// a multi-byte UTF-8 character never count as digits.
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
    const auto allDigits = [](std::string_view part) { return std::all_of(part.begin(), part.end(), isDigit); };
    // An empty part passes allDigits, so ".5" is accepted; the last test rejects text with no
    // digit at all, such as "", "-" or ".". A second dot lands in the fraction and fails there.
    if (!allDigits(whole) || !allDigits(fraction) || (whole.empty() && fraction.empty()))
        return std::nullopt;
    hasFraction = dot != std::string_view::npos;
    // A missing whole part becomes "0": "-.5" gives "-0.5" and "+7" gives "7".
    return sign + (whole.empty() ? std::string("0") : std::string(whole)) + (hasFraction ? "." : "") +
           std::string(fraction);
}

// ICU calls do nothing once their status holds a failure, so one check after both calls covers
// them. The number travels as decimal text, which spares a long server number the rounding of a
// double.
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

} // namespace

std::string localizedNumber(std::string_view serverNumber, std::string_view languageCode)
{
    bool hasFraction = false;
    const auto decimal = serverDecimal(serverNumber, hasFraction);
    if (!decimal)
        return std::string(serverNumber);
    const icu::Locale locale = icuLocale(languageCode);
    // The presence of a dot picks the style. In English "1234.5" becomes "1,234.5" and "12.3456"
    // is rounded to "12.346", while "1234" stays "1234".
    auto formatter =
        hasFraction ? icu::number::NumberFormatter::withLocale(locale).precision(icu::number::Precision::maxFraction(3))
                    : icu::number::NumberFormatter::withLocale(locale)
                          .grouping(UNUM_GROUPING_OFF)
                          .precision(icu::number::Precision::integer());
    return formatted(formatter, *decimal).value_or(std::string(serverNumber));
}

std::string localizedString(std::int64_t value, std::string_view languageCode)
{
    const auto formatter = icu::number::NumberFormatter::withLocale(icuLocale(languageCode))
                               .grouping(UNUM_GROUPING_OFF)
                               .precision(icu::number::Precision::integer());
    return formatted(formatter, std::to_string(value)).value_or(std::string());
}

std::string localizedFixed(double value, int fractionDigits, std::string_view languageCode)
{
    // The precision goes to both snprintf and ICU, so it is limited once here for both; a negative
    // request counts as 0.
    fractionDigits = std::clamp(fractionDigits, 0, 15);
    char buffer[64];
    const int length = std::snprintf(buffer, sizeof buffer, "%.*f", fractionDigits, value);
    const std::string decimal(buffer, length > 0 ? std::min<std::size_t>(length, sizeof buffer - 1) : 0);
    // Infinity and NaN come back as printf spells them, without passing through the number
    // formatter.
    if (!std::isfinite(value))
        return decimal;
    // Rounding has already happened in snprintf: 0.125 with 2 digits arrives as "0.12". Asking ICU
    // for the same number of decimals keeps those digits and any trailing zeros.
    const auto formatter = icu::number::NumberFormatter::withLocale(icuLocale(languageCode))
                               .grouping(UNUM_GROUPING_OFF)
                               .precision(icu::number::Precision::fixedFraction(fractionDigits));
    return formatted(formatter, decimal).value_or(decimal);
}

std::string withCount(std::string format, std::int64_t count, std::string_view languageCode)
{
    const std::string number = localizedString(count, languageCode);
    const auto at = format.find("%@");
    if (at == std::string::npos)
        return format + " " + number;
    // The 2 is the length of "%@". Only the first placeholder is replaced; later ones stay in the
    // text.
    return format.replace(at, 2, number);
}

std::string withText(std::string format, std::string_view argument)
{
    const auto at = format.find("%@");
    if (at == std::string::npos)
        return format + " " + std::string(argument);
    return format.replace(at, 2, argument);
}

std::optional<std::int64_t> intValue(std::string_view text)
{
    // from_chars accepts a leading "-" but not "+", so the plus is removed by hand. Without the
    // second check "+-5" would then read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end must be compared as well:
    // "5.0" parses 5 but stops at the dot and gives none.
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
        // Valid JSON of another type, such as an array, gives none without a log entry.
        if (value.is_object())
            return value;
    } catch (const Json::exception& error) {
        spdlog::debug("{}", error.what());
    }
    return std::nullopt;
}

int compareVersion(std::string_view version, std::string_view other)
{
    // Cuts at every dot and keeps empty parts, so the result has at least one element: "1..2"
    // gives "1", "", "2", and "" gives one empty part. The parts are views into the arguments,
    // which outlive them here.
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
    // Reached when the common components are equal. Trailing zeros still count: "1.0" is greater
    // than "1", whereas "" equals "0" because both have one component of value 0.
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
        // UTF-8 continuation bytes have the bit pattern 10xxxxxx, which the mask tests. Length
        // starts at 1, so the loop advances even on malformed text.
        while (offset + length < text.size() && (static_cast<unsigned char>(text[offset + length]) & 0xC0) == 0x80)
            ++length;
        const std::string_view character = text.substr(offset, length);
        const bool highlighted =
            (numbers && length == 1 && isDigit(character[0])) || (symbols && (character == ":" || character == "+"));
        // A new piece starts only when the highlighting changes. With number alone, "12:30" gives
        // "12" highlighted, ":" regular and "30" highlighted; joined together, the pieces give
        // back the whole text.
        if (pieces.empty() || pieces.back().highlighted != highlighted)
            pieces.push_back({std::string(), highlighted});
        pieces.back().text += character;
        offset += length;
    }
    return pieces;
}

std::size_t userPerceivedLength(std::string_view text)
{
    if (text.empty())
        return 0;
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without a break iterator the count falls back to code points, which can be higher: "e"
    // followed by a combining accent is one cluster but two code points.
    if (U_FAILURE(status))
        return static_cast<std::size_t>(unicode.countChar32());
    // The iterator refers to this string rather than owning it, so unicode must stay unchanged and
    // alive until counting ends.
    characters->setText(unicode);
    std::size_t count = 0;
    // The iterator starts at boundary 0 and each next() moves to the end of one cluster, so the
    // number of steps is the number of clusters.
    for (int32_t at = characters->next(); at != icu::BreakIterator::DONE; at = characters->next())
        ++count;
    return count;
}

std::string canonicalText(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this shared instance; it must not be deleted.
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return std::string(text);
    // fromUTF8 replaces malformed bytes with U+FFFD, so such input comes back altered; the
    // original text is returned only when ICU reports an error.
    const icu::UnicodeString normalized = nfc->normalize(
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))), status);
    return U_SUCCESS(status) ? toUtf8(normalized) : std::string(text);
}

} // namespace fleet
