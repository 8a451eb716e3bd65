#include "FeaturesParsingService.hpp"

namespace fleet {

std::optional<Features> FeaturesParsingServiceImpl::parse(const Json& reply)
{
    const Json* features = json::member(reply, "features");
    if (!features || !features->is_object())
        return std::nullopt;
    Features result;
    result.isUnlim = json::read(*features, "unlim", json::boolean).value_or(false);
    // One value that is no whole number makes the list untrustworthy as a whole, so none of
    // its services is taken.
    const Json* services = json::objectOf(*features, "svcs", json::isInteger);
    if (!services)
        return result;
    for (const auto& [name, value] : services->items()) {
        const auto feature = fromRawValue<FeatureServiceRepresentation>(name);
        if (!feature)
            continue;
        const auto flag = json::int64(value);
        // Report templates are the one service that 0 turns on as well.
        const bool isEnabled = flag == 1 || (*feature == FeatureServiceRepresentation::reporttemplates && flag == 0);
        result.services.push_back({*feature, isEnabled});
    }
    return result;
}

} // namespace fleet
