/*
 * Shows the units of one category and narrows them by a search in their names. New units and new
 * search text both end in `filterUnits`, which rebuilds `rows_` from `units_` and the folded names
 * and sends the result to the view. Row numbers coming back from the view are looked up in
 * `rows_`.
 */
#include "DashboardUnitsListModule.hpp"

#include "Platform/IcuSupport.hpp"

#include <unicode/normalizer2.h>

namespace fleet {

std::string dashboardSearchFold(std::string_view text)
{
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    // The root locale makes the result independent of the system's language, so both sides of a
    // comparison fold alike.
    unicode.toLower(icu::Locale::getRoot());
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status)) {
        // Composes after lower-casing: an "E" followed by a combining acute accent becomes the
        // single character "é". If ICU reports an error, the lower-case text is used as it is.
        icu::UnicodeString composed = nfc->normalize(unicode, status);
        if (U_SUCCESS(status))
            return toUtf8(composed);
    }
    return toUtf8(unicode);
}

DashboardUnitsListPresenter::DashboardUnitsListPresenter(std::vector<FleetUnit> units, std::string categoryName,
                                                         std::shared_ptr<DashboardUnitsListRouterInput> router)
    : units_(std::move(units)), categoryName_(std::move(categoryName)), router_(std::move(router))
{
    fold();
}

// Entry i belongs to `units_[i]`, so this must run after each change of `units_` and before the
// next search.
void DashboardUnitsListPresenter::fold()
{
    foldedNames_.clear();
    foldedNames_.reserve(units_.size());
    for (const auto& unit : units_)
        foldedNames_.push_back(dashboardSearchFold(unit->name));
}

void DashboardUnitsListPresenter::viewIsReady()
{
    auto v = view.lock();
    if (!v)
        return;
    v->setupInitialState();
    v->setTitle(categoryName_);
    filterUnits(filterText_);
}

void DashboardUnitsListPresenter::filterUnits(const std::string& text)
{
    filterText_ = text;
    rows_.clear();
    if (text.empty()) {
        rows_ = units_;
    } else {
        const std::string term = dashboardSearchFold(text);
        // Matches anywhere in the name and keeps the order of the units. For "Truck 1", "Van" and
        // "TRUCK 12", the search "ck 1" leaves two rows, while the view still gets 3 as the count.
        for (std::size_t i = 0; i < units_.size(); ++i)
            if (foldedNames_[i].find(term) != std::string::npos)
                rows_.push_back(units_[i]);
    }
    if (auto v = view.lock())
        v->update(rows_, units_.size());
}

void DashboardUnitsListPresenter::update(std::vector<FleetUnit> units)
{
    units_ = std::move(units);
    fold();
    // Runs the current search again on the new units, so the rows never mix old and new ones.
    filterUnits(filterText_);
}

void DashboardUnitsListPresenter::didSelectUnit(std::size_t row)
{
    // The index counts the filtered rows, not all units; one past the end is ignored.
    if (row < rows_.size() && router_)
        router_->openUnitCard(rows_[row]);
}

void DashboardUnitsListPresenter::didRequestActions(std::size_t row)
{
    if (row < rows_.size() && router_)
        router_->openItemActions(rows_[row]);
}

void DashboardUnitsListPresenter::didTapBack()
{
    if (router_)
        router_->back();
}

} // namespace fleet
