/*
 * Sorts units and groups by name, and observes stored ones by id with an optional search term
 * applied in code. The two observe functions hand their class name and converters to
 * `observeItems`, which builds a query sorted by id and registers it with the storage service.
 * When ids and a non-empty term are both given, a `TermFilter` stands between the store's
 * deliveries and the caller's callback. It remembers the ids it last let through, so it must see
 * the deliveries one at a time and in order. `NameSearchTerm` folds terms and names the same way,
 * which is what makes a plain substring search enough.
 */
#include "Storage/StoredItemQueries.hpp"

#include "Platform/IcuSupport.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/RlmGroup.hpp"
#include "Storage/RlmUnit.hpp"
#include "Storage/StoredNameOrder.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace fleet {
namespace {

// Case-folded, decomposed and without combining marks.
std::u32string searchFolded(std::string_view text)
{
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.foldCase();
    // If the normalizer cannot be had or fails, the case-folded text is used as it is: case is
    // still ignored, but precomposed letters keep their marks.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_SUCCESS(status)) {
        icu::UnicodeString decomposed = nfd->normalize(unicode, status);
        if (U_SUCCESS(status))
            unicode = decomposed;
    }
    std::u32string folded;
    folded.reserve(static_cast<std::size_t>(unicode.length()));
    // After decomposition "Ábaco" is a, U+0301, b, a, c, o; dropping the mark U+0301 leaves
    // "abaco". The index moves by one or two UTF-16 units before the mark test, so a skipped mark
    // cannot stall the loop and a surrogate pair is read as one point.
    for (int32_t i = 0; i < unicode.length();) {
        const UChar32 point = unicode.char32At(i);
        i += U16_LENGTH(point);
        if (U_GET_GC_MASK(point) & U_GC_MN_MASK)
            continue;
        folded.push_back(static_cast<char32_t>(point));
    }
    return folded;
}

std::string utf8(const std::u32string& points)
{
    return toUtf8(icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(points.data()),
                                                static_cast<int32_t>(points.size())));
}

template <class T>
const T& itemOf(const T& item)
{
    return item;
}
// Chosen over the general overload for shared pointers, so one sort serves both kinds of list. The
// pointer must not be null.
template <class T>
const T& itemOf(const std::shared_ptr<const T>& item)
{
    return *item;
}

template <class T>
void sortByName(std::vector<T>& items)
{
    // `decltype(auto)` keeps the reference that `itemOf` returns; plain `auto` would copy the
    // whole item at each access during the sort.
    sortInNameOrder(items, [](const auto& item) -> decltype(auto) { return itemOf(item); });
}

// Narrows each delivery of the id query to the items whose names hold the term, and works
// out the index lists of the narrowed list. Lives on the result thread only.
template <class T>
class TermFilter {
public:
    explicit TermFilter(NameSearchTerm term) : term_(std::move(term)) {}

    // Example: 3, 5, 9 passed last time; now 3, 5, 7, 9 arrive with modifications 1, 2, 3, where 5
    // no longer matches and 7 newly does. The narrowed list is 3, 7, 9 with deletion 1 (in the old
    // list), insertion 1 and modification 2 (in the new one).
    QueryCollectionChange<T> filter(const QueryCollectionChange<T>& change)
    {
        // An error leaves `ids_` alone, so the next update is still compared with the last list
        // delivered.
        if (change.kind == QueryCollectionChange<T>::Kind::error)
            return change;
        QueryCollectionChange<T> narrowed;
        narrowed.kind = change.kind;
        // Maps each narrowed position to its position in the full list, which is what
        // `change.modifications` counts in.
        std::vector<int> sourceIndex;
        for (std::size_t i = 0; i < change.values.size(); ++i)
            if (term_.matches(change.values[i].name)) {
                narrowed.values.push_back(change.values[i]);
                sourceIndex.push_back(static_cast<int>(i));
            }
        std::vector<std::int64_t> ids;
        ids.reserve(narrowed.values.size());
        for (const auto& value : narrowed.values)
            ids.push_back(value.id);
        // Other kinds get no index lists, but their ids are still saved below as the base for the
        // next update.
        if (change.kind == QueryCollectionChange<T>::Kind::update) {
            const std::unordered_set<std::int64_t> now(ids.begin(), ids.end());
            const std::unordered_set<std::int64_t> before(ids_.begin(), ids_.end());
            const std::unordered_set<int> modified(change.modifications.begin(), change.modifications.end());
            for (std::size_t i = 0; i < ids_.size(); ++i)
                if (!now.count(ids_[i]))
                    narrowed.deletions.push_back(static_cast<int>(i));
            for (std::size_t j = 0; j < ids.size(); ++j) {
                // An item that has just come into the term is listed as inserted only, even when
                // the store reports it as modified.
                if (!before.count(ids[j]))
                    narrowed.insertions.push_back(static_cast<int>(j));
                else if (modified.count(sourceIndex[j]))
                    narrowed.modifications.push_back(static_cast<int>(j));
            }
        }
        // Replaced only after the comparison, because deletions are positions in the previous
        // list.
        ids_ = std::move(ids);
        return narrowed;
    }

private:
    NameSearchTerm term_;
    // Ids of the last narrowed list in delivered order; empty before the first delivery.
    std::vector<std::int64_t> ids_;
};

template <class T>
void observeItems(std::weak_ptr<const DataStorage> storage, const char* className,
                  std::function<T(const ObjectRead&, const Store&)> convert,
                  std::function<void(T&, const ObjectRead&)> update, std::optional<std::vector<std::int64_t>> ids,
                  std::optional<std::string> term, std::function<void(const QueryCollectionChange<T>&)> onChange,
                  TokenHandler tokenHandler)
{
    // If the service is already gone, the handler gets an empty token at once on the calling
    // thread and `onChange` is never called.
    auto service = storage.lock();
    if (!service) {
        if (tokenHandler)
            tokenHandler({});
        return;
    }
    Query query;
    // An empty list still adds the condition; only an absent one leaves the query open to every
    // stored item.
    if (ids)
        query.whereIn("id", *ids);
    query.sortedBy("id");
    const NameSearchTerm search(term.value_or(std::string{}));
    // The folded term is tested, so a term made only of combining marks counts as empty and
    // filters nothing.
    if (ids && !search.isEmpty()) {
        // Shared because `std::function` may copy the callback, and all copies must compare with
        // the same previous list.
        auto filter = std::make_shared<TermFilter<T>>(search);
        // The capture moves the caller's callback out before `onChange` is assigned, so the inner
        // name is the caller's callback and not the wrapper itself.
        onChange = [filter, onChange = std::move(onChange)](const QueryCollectionChange<T>& change) {
            onChange(filter->filter(change));
        };
    }
    service->observeCollection<T>(className, std::move(query), std::move(convert), std::move(update),
                                  std::move(onChange),
                                  tokenHandler ? std::move(tokenHandler) : TokenHandler([](DataStorageUpdateToken) {}));
}

} // namespace

void sortUnitsByName(std::vector<Unit>& units)
{
    sortByName(units);
}

void sortGroupsByName(std::vector<Group>& groups)
{
    sortByName(groups);
}

void sortSharedUnitsByName(std::vector<std::shared_ptr<const Unit>>& units)
{
    sortByName(units);
}

std::vector<std::int64_t> arrayFromIdSet(const std::set<std::int64_t>& ids)
{
    return {ids.begin(), ids.end()};
}

// `folded_` must stay declared before `foldedUtf8_`: members are initialized in declaration order,
// and the second is built from the first.
NameSearchTerm::NameSearchTerm(std::string_view term) : folded_(searchFolded(term)), foldedUtf8_(utf8(folded_)) {}

bool NameSearchTerm::matches(std::string_view name) const
{
    if (folded_.empty())
        return true;
    return searchFolded(name).find(folded_) != std::u32string::npos;
}

// The name must already have gone through `folded`; a raw "Truck" would not match the folded term
// "truck".
bool NameSearchTerm::matchesFolded(std::string_view foldedName) const
{
    return foldedUtf8_.empty() || foldedName.find(foldedUtf8_) != std::string_view::npos;
}

std::string NameSearchTerm::folded(std::string_view name)
{
    // Most names are ASCII, which folds to its lower case and has nothing to decompose.
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string lower(name);
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return lower;
    }
    return utf8(searchFolded(name));
}

void observeUnitsOnStorageQueue(std::weak_ptr<const DataStorage> storage, std::optional<std::vector<std::int64_t>> ids,
                                std::optional<std::string> term,
                                std::function<void(const QueryCollectionChange<Unit>&)> onChange,
                                TokenHandler tokenHandler)
{
    observeItems<Unit>(std::move(storage), RlmUnit::className, RlmUnit::readUnit, RlmUnit::readMovingState,
                       std::move(ids), std::move(term), std::move(onChange), std::move(tokenHandler));
}

void observeGroupsOnStorageQueue(std::weak_ptr<const DataStorage> storage, std::optional<std::vector<std::int64_t>> ids,
                                 std::optional<std::string> term,
                                 std::function<void(const QueryCollectionChange<Group>&)> onChange,
                                 TokenHandler tokenHandler)
{
    // The lambda drops the store argument that `toGroup` does not take. Groups pass an empty
    // update function, where units pass `readMovingState`.
    observeItems<Group>(
        std::move(storage), RlmGroup::className,
        [](const ObjectRead& read, const Store&) { return RlmGroup::toGroup(read.object()); }, {}, std::move(ids),
        std::move(term), std::move(onChange), std::move(tokenHandler));
}

} // namespace fleet
