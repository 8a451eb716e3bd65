#pragma once

#include "Base/Json.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

// A number the server sent as text ("12", "-3", "12.5", always with a dot as decimal
// separator), shown in the language `languageCode` (the app's is `Localization::languageCode()`):
// decimal style with the language's separators when it has a fraction, no grouping otherwise.
// Any other text comes back unchanged.
std::string localizedNumber(std::string_view serverNumber, std::string_view languageCode);

// The integer in the language `languageCode`, without grouping.
std::string localizedString(std::int64_t value, std::string_view languageCode);
// The value with exactly `fractionDigits` decimals (rounded as printf rounds), in the language's
// decimal separator and without grouping: 1000.4 with 3 is "1000.400" in English.
std::string localizedFixed(double value, int fractionDigits, std::string_view languageCode);
// A text of one argument, "%@", with the count in its place (written as localizedString does);
// a text without it gets the count after a blank.
std::string withCount(std::string format, std::int64_t count, std::string_view languageCode);
// The text with `argument` in the place of its first "%@"; after a blank without one.
std::string withText(std::string format, std::string_view argument);

// A signed base-10 integer with an optional "+" or "-" and nothing around the digits;
// none when empty, not such a number, or out of range (" 5" and "5.0" give none).
std::optional<std::int64_t> intValue(std::string_view text);

// True exactly when intValue gives a value other than 0 ("-3" is true, "true" is false).
bool boolValue(std::string_view text);

// The JSON text's object; none for anything else. A parse error is logged at debug level.
std::optional<Json> jsonDictionary(std::string_view text);

// Compares dotted versions component by component as integers (an empty or non-numeric
// component counts as 0); with equal common components the longer one is greater.
// Gives -1, 0 or 1: "1.10" against "1.9" is 1, "1.2" against "1.2.1" is -1.
int compareVersion(std::string_view version, std::string_view other);

enum class HighlightElement {
    number, // the digits
    symbol, // characters that contain ":" or "+"
};

// One run of characters that share the same font.
struct HighlightedPiece {
    std::string text;
    bool highlighted = false;

    bool operator==(const HighlightedPiece&) const = default;
};

// The text cut into runs of highlighted and regular characters: with number, the digits;
// with symbol, ":" and "+". A view draws the runs in its highlight and regular fonts.
std::vector<HighlightedPiece> highlightedPieces(std::string_view text, const std::vector<HighlightElement>& elements);

// The user-perceived characters (grapheme clusters) of a UTF-8 text: what a length limit a
// user is shown counts, not bytes or code units.
std::size_t userPerceivedLength(std::string_view text);

// The text in Unicode normalisation form C, so that texts equal to a reader compare equal.
std::string canonicalText(std::string_view text);

// The first item of each name, in input order. Names compare exactly (case, blanks and
// punctuation count) except that Unicode normalisation does not.
template <class Item>
std::vector<Item> uniqueByName(const std::vector<Item>& items)
{
    std::vector<Item> result;
    std::vector<std::string> names;
    for (const Item& item : items) {
        std::string name = canonicalText(item.name);
        bool seen = false;
        for (const std::string& known : names) {
            if (known == name) {
                seen = true;
                break;
            }
        }
        if (!seen) {
            names.push_back(std::move(name));
            result.push_back(item);
        }
    }
    return result;
}

} // namespace fleet
