#include "Storage/StoredNameOrder.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <span>
#include <vector>

namespace fleet {
namespace {

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Appends the folded code points of a UTF-8 text; invalid bytes become U+FFFD.
void appendFolded(std::vector<std::int32_t>& points, std::string_view text)
{
    if (isAscii(text)) {
        for (char c : text)
            points.push_back(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::vector<UChar> utf16(text.size() + 1);
    int32_t length = 0;
    u_strFromUTF8WithSub(utf16.data(), static_cast<int32_t>(utf16.size()), &length, text.data(),
                         static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status))
        return;
    // Folding may lengthen a text (ß folds to ss), at most threefold.
    std::vector<UChar> fold(static_cast<size_t>(length) * 3 + 1);
    int32_t foldedLength = u_strFoldCase(fold.data(), static_cast<int32_t>(fold.size()), utf16.data(), length,
                                         U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status))
        return;
    for (int32_t i = 0; i < foldedLength;) {
        UChar32 point;
        U16_NEXT(fold.data(), i, foldedLength, point);
        points.push_back(point);
    }
}

} // namespace

FoldedName foldName(std::string_view text)
{
    FoldedName points;
    points.reserve(text.size());
    appendFolded(points, text);
    return points;
}

namespace {

bool isDigit(UChar32 point)
{
    return point < 0x80 ? point >= '0' && point <= '9' : u_isdigit(point);
}

int digitValue(UChar32 point)
{
    return point < 0x80 ? point - '0' : u_charDigitValue(point);
}

// An ASCII text seen folded, code point by code point, without a copy.
struct FoldedAscii {
    std::string_view text;
    size_t size() const { return text.size(); }
    UChar32 operator[](size_t i) const
    {
        const char c = text[i];
        return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
    }
};

// Compares the digit runs that start at a[i] and b[j] by value and moves past them.
template <class Name>
int compareNumbers(const Name& a, size_t& i, const Name& b, size_t& j)
{
    auto skipZeros = [](const Name& s, size_t& k) {
        while (k < s.size() && isDigit(s[k]) && digitValue(s[k]) == 0)
            ++k;
    };
    skipZeros(a, i);
    skipZeros(b, j);
    size_t endA = i, endB = j;
    while (endA < a.size() && isDigit(a[endA]))
        ++endA;
    while (endB < b.size() && isDigit(b[endB]))
        ++endB;
    int result = 0;
    if (endA - i != endB - j) {
        result = endA - i < endB - j ? -1 : 1;
    } else {
        for (size_t k = 0; k < endA - i && result == 0; ++k) {
            int da = digitValue(a[i + k]), db = digitValue(b[j + k]);
            if (da != db)
                result = da < db ? -1 : 1;
        }
    }
    i = endA;
    j = endB;
    return result;
}

template <class Name>
int compareFolded(const Name& left, const Name& right)
{
    size_t i = 0, j = 0;
    while (i < left.size() && j < right.size()) {
        if (isDigit(left[i]) && isDigit(right[j])) {
            if (int result = compareNumbers(left, i, right, j))
                return result;
            continue;
        }
        if (left[i] != right[j])
            return left[i] < right[j] ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < left.size())
        return 1;
    if (j < right.size())
        return -1;
    return 0;
}

} // namespace

int compareNames(std::string_view a, std::string_view b)
{
    // Most names are ASCII, which folds letter by letter: compared where they are, the
    // store's collation and every sort in code spare two copies at each comparison.
    if (isAscii(a) && isAscii(b))
        return compareFolded(FoldedAscii{a}, FoldedAscii{b});
    return compareFoldedNames(foldName(a), foldName(b));
}

int compareFoldedNames(const FoldedName& left, const FoldedName& right)
{
    return compareFolded(left, right);
}

FoldedNames::FoldedNames(std::size_t count)
{
    // Most names are short: room for sixteen code points each spares most regrowth.
    points_.reserve(count * 16);
    starts_.reserve(count + 1);
}

void FoldedNames::add(std::string_view name)
{
    appendFolded(points_, name);
    starts_.push_back(points_.size());
}

int FoldedNames::compare(std::size_t a, std::size_t b) const
{
    const std::span<const std::int32_t> left(points_.data() + starts_[a], starts_[a + 1] - starts_[a]);
    const std::span<const std::int32_t> right(points_.data() + starts_[b], starts_[b + 1] - starts_[b]);
    return compareFolded(left, right);
}

bool storedNameOrder(std::string_view nameA, std::int64_t idA, std::string_view nameB, std::int64_t idB)
{
    if (int result = compareNames(nameA, nameB))
        return result < 0;
    return idA < idB;
}

} // namespace fleet
